// Script-visible audio buses and effects: native structs over the library's buses and effects. A bus
// struct holds the library bus handle and the effect structs of its eight slots; an effect struct is a
// description (type and clamped parameters) instantiated into a new library effect per slot it sits in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runner/core/gc/object_base.h"

struct EffectParamInfo {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool isInteger;
};

enum AudioEffectType : int32_t {
    AUDIO_EFFECT_BITCRUSHER = 0,
    AUDIO_EFFECT_DELAY = 1,
    AUDIO_EFFECT_GAIN = 2,
    AUDIO_EFFECT_HPF2 = 3,
    AUDIO_EFFECT_LPF2 = 4,
    AUDIO_EFFECT_REVERB1 = 5,
    AUDIO_EFFECT_TREMOLO = 6,
    AUDIO_EFFECT_PEAKEQ = 7,
    AUDIO_EFFECT_HISHELF = 8,
    AUDIO_EFFECT_LOSHELF = 9,
    AUDIO_EFFECT_EQ = 10,
    AUDIO_EFFECT_COMPRESSOR = 11,
    AUDIO_EFFECT_TYPE_COUNT = 12,
};

constexpr int32_t kAudioBusSlots = 8;
constexpr int32_t kEQBands = 8;

class AudioEffectStruct : public KKObjectBase {
  public:
    explicit AudioEffectStruct(int32_t type);
    ~AudioEffectStruct() override;
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;

    virtual int32_t Instantiate();
    virtual void SetParam(int32_t index, double value);
    const EffectParamInfo* GetParamTable(int32_t* rows) const;
    // Drops one library instance (a bus slot let go of it) and frees that library effect.
    void ForgetInstance(int32_t handle);
    std::vector<double>& GetParams() { return params; }
    // The base clamp-store-push, without the filters' frequency rule.
    void SetParamBase(int32_t index, double value);

    // Whether the library this struct's handles belong to is still the running one.
    bool Live() const;

    int32_t type;
    uint32_t generation;
    std::vector<double> params;
    std::vector<int32_t> instances;
    AudioEffectStruct* bands[kEQBands] = {};  // EQ only
};

// Builds a struct of a type (0..11) from an options struct or null; null for another type.
AudioEffectStruct* AudioEffectStruct_Build(int32_t type, KKObjectBase* options);
AudioEffectStruct* AudioEffectStruct_Create(int32_t type, KKObjectBase* options);
// The parameter table of a type, null outside 0..11.
const EffectParamInfo* AudioEffect_ParamTable(int32_t type, int32_t* rows);

class AudioBusStruct : public KKObjectBase {
  public:
    explicit AudioBusStruct(int32_t handle);
    ~AudioBusStruct() override;
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;

    int32_t GetHandle() const { return busHandle; }
    void SetParam(int32_t index, double value);
    std::vector<double>& GetParams() { return params; }
    AudioEffectStruct* GetEffect(int32_t slot) const;
    void SetEffect(int32_t slot, AudioEffectStruct* effect);
    // Empties a slot (the library effect of that slot is freed).
    void ClearEffect(int32_t slot);

    bool Live() const;

    int32_t busHandle;
    uint32_t generation;
    std::vector<double> params;
    AudioEffectStruct* effects[kAudioBusSlots] = {};
};

const EffectParamInfo* AudioBusStruct_GetParamTable();
AudioBusStruct* AudioBusStruct_Create();
void AudioBusStruct_CreateMain();
AudioBusStruct* AudioBusStruct_GetMain();
AudioBusStruct* AudioBusStruct_Find(int32_t handle);
void AudioBusStruct_Forget(int32_t handle);
// Library buses and effects whose structs the collector freed on its own thread are released here,
// on the main thread (every frame's audio update, and shutdown).
void AudioStructs_ReleasePending();
// Shutdown: the main struct stops being a root; the handle map is emptied.
void AudioStructs_Shutdown();

// Makes *result a new array of count elements, each cell set by fill(cell, index) (last first, so the
// array is sized once); what result held is released.
void Audio_NewArray(RValue* result, int32_t count, const std::function<void(RValue* cell, int32_t i)>& fill);

// The built-in variable audio_bus_main.
bool AudioBus_GetMainVariable(CInstance* self, int32_t arrayIndex, RValue* result);
