#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runner/audio/assets/audio_buffer.h"
#include "runner/audio/effects/audio_effect.h"

class KKALMutex;
class AudioBusNode;
struct AudioNoise;

constexpr int32_t kAudioBusEffectSlots = 8;

// One emitter record; records are reused, never freed before shutdown. Bus lists hold their
// addresses, so a record must not move (keep records by pointer).
struct AudioEmitter {
    float posX = 0, posY = 0, posZ = 0;
    float velX = 0, velY = 0, velZ = 0;
    bool active = false;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;
    std::vector<AudioNoise*> instances;
    AudioBusNode* bus = nullptr;

    // Defaults, then attached to the main bus of the current graph (when one exists).
    AudioEmitter();
    // The same on a reused record; keeps the instance list's storage.
    void Reset();

    // Takes the first slot that is null or holds an inactive instance, else appends; the index.
    int32_t AttachNoise(AudioNoise* noise);
    // Clears the first slot holding the noise and the noise's emitter.
    void DetachNoise(AudioNoise* noise);
    // Sets the bus and routes the sources of the attached instances to it; no emitter list change.
    void SetBus(AudioBusNode* newBus);
    AudioBusNode* GetBus() const { return bus; }
};

// The library's default listener mask for new and reused emitters.
void AudioEmitter_SetDefaultListenerMask(int32_t mask);
int32_t AudioEmitter_GetDefaultListenerMask();

// One bus: eight effect slots, then the gain stage, over its mix buffer.
class AudioBusNode {
  public:
    // graphLock guards the slots against the mixer; the graph passes its own lock.
    explicit AudioBusNode(KKALMutex* graphLock = nullptr);
    ~AudioBusNode();
    AudioBusNode(const AudioBusNode&) = delete;
    AudioBusNode& operator=(const AudioBusNode&) = delete;

    int32_t GetId() const { return id_; }
    bool GetBypass() const { return bypass_.load(std::memory_order_relaxed); }
    void SetBypass(bool bypass) { bypass_.store(bypass, std::memory_order_relaxed); }
    double GetGain() const { return gain_.load(std::memory_order_relaxed); }
    void SetGain(double gain);

    // A copy of slot 0-7; empty for any other slot.
    std::shared_ptr<AudioEffect> GetEffect(int32_t slot) const;
    // Slot 0-7 takes the reference under the graph lock; other slots only release it.
    void SetEffect(int32_t slot, std::shared_ptr<AudioEffect> effect);

    std::vector<AudioEmitter*>& GetEmitters() { return emitters_; }
    AudioBuffer& GetBuffer() { return buffer_; }

    // Runs the slots then the gain stage over the mix buffer (mixing thread, graph lock held).
    void ProcessEffects(int32_t channels, int32_t frames);

  private:
    friend class AudioBusGraph;
    KKALMutex* graphLock_;
    int32_t id_;
    std::atomic<bool> bypass_{false};
    std::atomic<double> gain_{1.0};
    GainEffect gainStage_;
    std::shared_ptr<AudioEffect> slots_[kAudioBusEffectSlots];
    AudioBuffer buffer_;
    std::vector<AudioEmitter*> emitters_;
};

// Result of the checked sub-effect setter.
enum class AudioSubEffectResult {
    Ok,
    NoComposite,  // the composite handle names no effect
    BadSlot,      // the composite has no such slot (or is not a composite)
};

// Buses, their effects and emitters, and the per-block mix. One exists from KKAL_Init to
// KKAL_Shutdown.
class AudioBusGraph {
  public:
    AudioBusGraph();
    ~AudioBusGraph();
    AudioBusGraph(const AudioBusGraph&) = delete;
    AudioBusGraph& operator=(const AudioBusGraph&) = delete;

    // The graph lock (recursive): guards the bus list, slots and emitter lists against the mixer.
    void Lock();
    void Unlock();

    int32_t CreateBus();
    void FreeBus(AudioBusNode* bus);
    AudioBusNode* FindBus(int32_t id);
    AudioBusNode* GetMainBus() { return mainBus_; }
    const std::vector<AudioBusNode*>& GetBuses() const { return buses_; }

    // Effects kept by handle. CreateEffect uses the current output format; -1 when the type
    // makes no effect.
    int32_t CreateEffect(int32_t type, const double* params);
    int32_t CreateEffect(int32_t type, const double* params, const OutputFormat& format);
    std::shared_ptr<AudioEffect> FindEffect(int32_t handle);
    void FreeEffect(int32_t handle);
    // Stores a weak reference to the sub effect (empty when subHandle names none) in a slot of
    // the composite, under the graph lock, checking the slot.
    AudioSubEffectResult SetSubEffect(int32_t compositeHandle, int32_t slot, int32_t subHandle);
    void UpdateEffectsFormat(const OutputFormat& format);

    void AttachEmitter(AudioEmitter* emitter, AudioBusNode* bus);
    void AttachEmitterToMain(AudioEmitter* emitter);

    // Mixing thread, graph lock held for the whole block: Resize, then the mixer adds each
    // source into its bus's GetBuffer() (using GetOutputBuffer() as work space), resizes the
    // output buffer to (device channels, frames) and calls Mix with it.
    void Resize(int32_t sourceChannels, int32_t deviceChannels, int32_t frames);
    AudioBuffer& GetOutputBuffer() { return output_; }
    void Mix(float* out, int32_t channels, int32_t frames);
    void MixMainBus(AudioBusNode* mainBus, float* out, int32_t channels, int32_t frames);

  private:
    KKALMutex* lock_;
    KKALMutex* effectsLock_;
    AudioBusNode* mainBus_;
    std::vector<AudioBusNode*> buses_;
    AudioBuffer output_;
    std::unordered_map<int32_t, std::shared_ptr<AudioEffect>> effects_;
};

// The library's graph; set by KKAL_Init, cleared by KKAL_Shutdown, read by the mixer.
AudioBusGraph* Audio_GetBusGraph();
void Audio_SetBusGraph(AudioBusGraph* graph);
