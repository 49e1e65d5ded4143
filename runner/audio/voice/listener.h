// The one listener, the library's play request, and the set-up of a new sound instance's
// device source from it; also the loop operations on a playing instance.
#pragma once

#include <cstdint>

struct AudioAsset;
struct AudioEmitter;
struct AudioNoise;
struct AudioPlayParams;

// Where a played sound is heard from: around the listener, at a position, or at an emitter.
enum class SoundPlacement : int32_t { Plain = 0, AtPosition = 1, OnEmitter = 2 };

class AudioListener {
  public:
    AudioListener();

    float position[3];
    float velocity[3];
    float at[3];
    float up[3];
    float gain;

    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
    float GetGain() const { return gain; }
    void SetGain(float g);
    // Pushes position, velocity and orientation to the device context.
    void Update();
};

// Exists from KKAL_Init to KKAL_Shutdown; null otherwise.
extern AudioListener* g_AudioListener;

struct NoisePlayRequest {
    SoundPlacement mode = SoundPlacement::Plain;
    float x = 0, y = 0, z = 0;
    float referenceDistance = 0;
    float maxDistance = 1.0f;
    float falloffFactor = 1.0f;
    AudioAsset* asset = nullptr;
    int32_t assetHandle = -1;
    AudioEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0;
    bool loop = false;
    float gain = 1.0f;
    float offset = -1.0f;
    float pitch = 1.0f;
    int32_t listenerMask = 1;

    void Bind(int32_t assetHandle, int32_t emitterIndex, double priority, bool loop);
    void Init(int32_t assetHandle, double priority, bool loop);
    void FromParams(const AudioPlayParams& params);
    // True when the request is rejected (the reason is logged).
    bool Check() const;
};

void Audio_SetupSoundNoise(AudioNoise* noise, const NoisePlayRequest& request);
void ConfigureSource(AudioNoise* noise, const NoisePlayRequest& request);

// Loop operations on a live instance; they do nothing otherwise.
void SetLoopStart(AudioNoise* noise, double seconds);
void SetLoopEnd(AudioNoise* noise, double seconds);
void SetLoopState(AudioNoise* noise, bool on);
