#include "runner/audio/runner/audio_structs.h"

#include <cfloat>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "runner/audio/api/kkal.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/property/property.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"

namespace {

// The element index the runtime hands an accessor for the whole property, however it widens it.
bool IsWhole(int64_t index) {
    return static_cast<int32_t>(index) == ARRAY_INDEX_NONE;
}

// ---- parameter tables ---------------------------------------------------------------------------

#define BYPASS_ROW \
    { "bypass", 0, 1, 0, true }
const EffectParamInfo kBitcrusher[] = {BYPASS_ROW,
                                       {"gain", 0, DBL_MAX, 1, false},
                                       {"factor", 1, 100, 20, true},
                                       {"resolution", 2, 16, 8, true},
                                       {"mix", 0, 1, 0.8, false}};
const EffectParamInfo kDelay[] = {
    BYPASS_ROW, {"time", 0, 5, 0.2, false}, {"feedback", 0, 1, 0.5, false}, {"mix", 0, 1, 0.35, false}};
const EffectParamInfo kGain[] = {BYPASS_ROW, {"gain", 0, DBL_MAX, 0.5, false}};
const EffectParamInfo kHPF2[] = {BYPASS_ROW, {"cutoff", 10, 21600, 1500, false}, {"q", 1, 100, 1.5, false}};
const EffectParamInfo kLPF2[] = {BYPASS_ROW, {"cutoff", 10, 21600, 500, false}, {"q", 1, 100, 1.5, false}};
const EffectParamInfo kReverb1[] = {
    BYPASS_ROW, {"size", 0, 1, 0.7, false}, {"damp", 0, 1, 0.1, false}, {"mix", 0, 1, 0.35, false}};
const EffectParamInfo kTremolo[] = {BYPASS_ROW,
                                    {"rate", 0, 20, 5, false},
                                    {"intensity", 0, 1, 1, false},
                                    {"offset", 0, 1, 0, false},
                                    {"shape", 0, 4, 0, true}};
const EffectParamInfo kPeakEQ[] = {BYPASS_ROW,
                                   {"freq", 10, 21600, 1500, false},
                                   {"q", 1, 100, 1, false},
                                   {"gain", 0.000001, DBL_MAX, 0.01, false}};
const EffectParamInfo kHiShelf[] = {BYPASS_ROW,
                                    {"freq", 10, 21600, 5000, false},
                                    {"q", 1, 100, 1, false},
                                    {"gain", 0.000001, DBL_MAX, 0.01, false}};
const EffectParamInfo kLoShelf[] = {BYPASS_ROW,
                                    {"freq", 10, 21600, 500, false},
                                    {"q", 1, 100, 1, false},
                                    {"gain", 0.000001, DBL_MAX, 0.01, false}};
const EffectParamInfo kEQ[] = {BYPASS_ROW};
const EffectParamInfo kCompressor[] = {BYPASS_ROW,
                                       {"ingain", 0, DBL_MAX, 1, false},
                                       {"threshold", 0.001, 1, 0.125, false},
                                       {"ratio", 1, DBL_MAX, 4, false},
                                       {"attack", 0.001, 0.1, 0.05, false},
                                       {"release", 0.01, 1, 0.25, false},
                                       {"outgain", 0, DBL_MAX, 1, false}};
const EffectParamInfo kBusParams[] = {BYPASS_ROW, {"gain", 0, DBL_MAX, 1, false}};
#undef BYPASS_ROW

struct EffectClass {
    const EffectParamInfo* rows;
    int32_t rowCount;
    const char* className;
    const char* prototypeName;
};

#define CLASS_OF(table, name) \
    { table, static_cast<int32_t>(sizeof table / sizeof table[0]), name, name "Prototype" }
const EffectClass kClasses[AUDIO_EFFECT_TYPE_COUNT] = {
    CLASS_OF(kBitcrusher, "BitcrusherEffect"),
    CLASS_OF(kDelay, "DelayEffect"),
    CLASS_OF(kGain, "GainEffect"),
    CLASS_OF(kHPF2, "HPF2Effect"),
    CLASS_OF(kLPF2, "LPF2Effect"),
    CLASS_OF(kReverb1, "Reverb1Effect"),
    CLASS_OF(kTremolo, "TremoloEffect"),
    CLASS_OF(kPeakEQ, "PeakEQEffect"),
    CLASS_OF(kHiShelf, "HiShelfEffect"),
    CLASS_OF(kLoShelf, "LoShelfEffect"),
    CLASS_OF(kEQ, "EQEffect"),
    CLASS_OF(kCompressor, "CompressorEffect"),
};
#undef CLASS_OF

const char* const kBandNames[kEQBands] = {"locut", "loshelf", "eq1", "eq2", "eq3", "eq4", "hishelf", "hicut"};
const int32_t kBandTypes[kEQBands] = {AUDIO_EFFECT_HPF2,    AUDIO_EFFECT_LOSHELF, AUDIO_EFFECT_PEAKEQ,
                                      AUDIO_EFFECT_PEAKEQ,  AUDIO_EFFECT_PEAKEQ,  AUDIO_EFFECT_PEAKEQ,
                                      AUDIO_EFFECT_HISHELF, AUDIO_EFFECT_LPF2};

bool IsFilter(int32_t type) {
    return type == AUDIO_EFFECT_HPF2 || type == AUDIO_EFFECT_LPF2 || type == AUDIO_EFFECT_PEAKEQ ||
           type == AUDIO_EFFECT_HISHELF || type == AUDIO_EFFECT_LOSHELF;
}

// Clamps against a row: above the maximum gives the maximum; not above the minimum (NaN included)
// gives the minimum; integral rows are floored.
double Clamp(const EffectParamInfo& row, double value) {
    double v = value > row.maximum ? row.maximum : value;
    if (!(v > row.minimum)) v = row.minimum;
    return row.isInteger ? std::floor(v) : v;
}

double ToReal(const RValue* v) {
    return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v);
}

double Single(double v) {
    return static_cast<double>(static_cast<float>(v));
}

// ---- handles released on the main thread ----------------------------------------------------------

std::mutex g_pendingLock;
std::vector<int32_t> g_pendingBuses;
std::vector<int32_t> g_pendingEffects;
thread_local bool t_onCollectorThread = false;

void ReleaseEffect(int32_t handle) {
    if (t_onCollectorThread) {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        g_pendingEffects.push_back(handle);
    } else {
        KKAL_EffectFree(handle);
    }
}

// ---- bus handle map ---------------------------------------------------------------------------

std::mutex g_busMapLock;
std::unordered_map<int32_t, AudioBusStruct*> g_busMap;
AudioBusStruct* g_mainBus = nullptr;
KKObjectBase* g_busPrototype = nullptr;
KKObjectBase* g_effectPrototypes[AUDIO_EFFECT_TYPE_COUNT] = {};

// Freeing every object (the end of a pass) takes the prototypes and the main struct with it.
void ForgetObjects() {
    g_busPrototype = nullptr;
    for (KKObjectBase*& p : g_effectPrototypes) p = nullptr;
    g_mainBus = nullptr;
    std::lock_guard<std::mutex> lock(g_busMapLock);
    g_busMap.clear();
}

void ListenForFreeAll() {
    static bool listening = false;
    if (!listening) GC_AddFreeAllListener(ForgetObjects);
    listening = true;
}

AudioBusStruct* BusOf(CInstance* self) {
    KKObjectBase* obj = Self_AsObject(self);
    return obj && obj->objectKind == OBJECT_KIND_AUDIO_BUS ? static_cast<AudioBusStruct*>(obj) : nullptr;
}

AudioEffectStruct* EffectOf(CInstance* self) {
    KKObjectBase* obj = Self_AsObject(self);
    return obj && obj->objectKind == OBJECT_KIND_AUDIO_EFFECT ? static_cast<AudioEffectStruct*>(obj)
                                                              : nullptr;
}

AudioEffectStruct* EffectOfValue(const RValue* v) {
    KKObjectBase* obj = RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
    return obj && obj->objectKind == OBJECT_KIND_AUDIO_EFFECT ? static_cast<AudioEffectStruct*>(obj)
                                                              : nullptr;
}

void ResultStruct(RValue* result, KKObjectBase* obj) {
    FreeValueIfCounted(result);
    result->flags = 0;
    if (obj) {
        SetValueToObject(result, obj);
    } else {
        result->bits = 0;
        result->kind = VALUE_UNDEFINED;
    }
}

// ---- bus property hooks -----------------------------------------------------------------------

RValue* AudioBus_GetBypass(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    AssignBool(result, Audio_BusGetParam(BusOf(self), 0) != 0.0);
    return result;
}
RValue* AudioBus_SetBypass(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    if (AudioBusStruct* bus = BusOf(self)) bus->SetParam(0, RValue_ToBool(args[0]) ? 1.0 : 0.0);
    return result;
}
RValue* AudioBus_GetGain(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    AssignReal(result, Audio_BusGetParam(BusOf(self), 1));
    return result;
}
RValue* AudioBus_SetGain(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    if (AudioBusStruct* bus = BusOf(self)) bus->SetParam(1, ToReal(args[0]));
    return result;
}

RValue* AudioBus_GetEffects(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    AudioBusStruct* bus = BusOf(self);
    const int64_t index = args[0]->i64;
    if (IsWhole(index)) {
        // A copy of the slots: writing into it changes nothing on the bus.
        Audio_NewArray(result, kAudioBusSlots, [&](RValue* cell, int32_t i) {
            AudioEffectStruct* fx = bus ? bus->GetEffect(i) : nullptr;
            ResultStruct(cell, fx);
        });
        return result;
    }
    if (index >= kAudioBusSlots) {
        Error_Raise("Invalid index %d for array of size %d.", static_cast<int32_t>(index), kAudioBusSlots);
        return result;
    }
    ResultStruct(result, index < 0 || !bus ? nullptr : bus->GetEffect(static_cast<int32_t>(index)));
    return result;
}

RValue* AudioBus_SetEffects(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    AudioBusStruct* bus = BusOf(self);
    const int64_t index = args[1]->i64;
    if (IsWhole(index)) {
        Error_Raise("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return result;
    }
    if (index >= kAudioBusSlots) {
        Error_Raise("Invalid index %d for array of size %d.", static_cast<int32_t>(index), kAudioBusSlots);
        return result;
    }
    if (AudioEffectStruct* fx = EffectOfValue(args[0])) {
        if (bus) bus->SetEffect(static_cast<int32_t>(index), fx);
    } else if (RValue_Kind(args[0]) == VALUE_UNDEFINED) {
        if (bus && index >= 0) bus->ClearEffect(static_cast<int32_t>(index));
    } else {
        Error_Raise("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    }
    return result;
}

const ObjectPropertyEntry kBusHooks[] = {
    {"bypass", AudioBus_GetBypass, AudioBus_SetBypass},
    {"gain", AudioBus_GetGain, AudioBus_SetGain},
    {"effects", AudioBus_GetEffects, AudioBus_SetEffects},
};

// ---- effect property hooks ----------------------------------------------------------------------

RValue* AudioEffectStruct_GetType(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    AudioEffectStruct* fx = EffectOf(self);
    FreeValueIfCounted(result);
    result->flags = 0;
    result->bits = 0;
    result->i32 = fx ? fx->type : -1;
    result->kind = VALUE_INT32;
    return result;
}
RValue* AudioEffectStruct_GetBypass(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    AudioEffectStruct* fx = EffectOf(self);
    AssignBool(result, fx && fx->params[0] != 0.0);
    return result;
}
RValue* AudioEffectStruct_SetBypass(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    if (AudioEffectStruct* fx = EffectOf(self)) fx->SetParam(0, RValue_ToBool(args[0]) ? 1.0 : 0.0);
    return result;
}
template <int Row>
RValue* AudioEffectStruct_GetRow(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    AudioEffectStruct* fx = EffectOf(self);
    AssignReal(result, fx && static_cast<size_t>(Row) < fx->params.size() ? fx->params[Row] : 0.0);
    return result;
}
template <int Row>
RValue* AudioEffectStruct_SetRow(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    AudioEffectStruct* fx = EffectOf(self);
    if (fx && static_cast<size_t>(Row) < fx->params.size()) fx->SetParam(Row, Single(ToReal(args[0])));
    return result;
}
template <int Band>
RValue* EQEffectStruct_GetBand(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    AudioEffectStruct* fx = EffectOf(self);
    ResultStruct(result, fx ? fx->bands[Band] : nullptr);
    return result;
}

const CompiledFunction kRowGetters[] = {nullptr,
                                        AudioEffectStruct_GetRow<1>,
                                        AudioEffectStruct_GetRow<2>,
                                        AudioEffectStruct_GetRow<3>,
                                        AudioEffectStruct_GetRow<4>,
                                        AudioEffectStruct_GetRow<5>,
                                        AudioEffectStruct_GetRow<6>};
const CompiledFunction kRowSetters[] = {nullptr,
                                        AudioEffectStruct_SetRow<1>,
                                        AudioEffectStruct_SetRow<2>,
                                        AudioEffectStruct_SetRow<3>,
                                        AudioEffectStruct_SetRow<4>,
                                        AudioEffectStruct_SetRow<5>,
                                        AudioEffectStruct_SetRow<6>};
const CompiledFunction kBandGetters[kEQBands] = {EQEffectStruct_GetBand<0>, EQEffectStruct_GetBand<1>,
                                                 EQEffectStruct_GetBand<2>, EQEffectStruct_GetBand<3>,
                                                 EQEffectStruct_GetBand<4>, EQEffectStruct_GetBand<5>,
                                                 EQEffectStruct_GetBand<6>, EQEffectStruct_GetBand<7>};

// The hook table of a type: "type", "bypass", then the further rows or the EQ's bands.
std::vector<ObjectPropertyEntry> HooksOf(int32_t type) {
    std::vector<ObjectPropertyEntry> hooks = {
        {"type", AudioEffectStruct_GetType, nullptr},
        {"bypass", AudioEffectStruct_GetBypass, AudioEffectStruct_SetBypass}};
    if (type == AUDIO_EFFECT_EQ) {
        for (int32_t b = 0; b < kEQBands; ++b) hooks.push_back({kBandNames[b], kBandGetters[b], nullptr});
        return hooks;
    }
    const EffectClass& c = kClasses[type];
    for (int32_t r = 1; r < c.rowCount; ++r)
        hooks.push_back({c.rows[r].name, kRowGetters[r], kRowSetters[r]});
    return hooks;
}

// The options' value of a row, or its default; single precision as scripts store it.
double OptionValue(KKObjectBase* options, const EffectParamInfo& row) {
    double value = row.defaultValue;
    if (options && Object_HasProperty(options, row.name)) {
        RValue v = MakeUnset();
        Object_GetPropertyValue(options, &v, row.name);
        value = ToReal(&v);
    }
    return Single(value);
}

int32_t EngineRate() {
    int32_t rate = 48000;
    if (Audio_ReportError(KKAL_EngineGetSampleRate(&rate)) != KKAL_RESULT_OK) rate = 48000;
    return rate;
}

}  // namespace

// ---- effect structs -------------------------------------------------------------------------------

class BitcrusherEffectStruct : public AudioEffectStruct {
  public:
    BitcrusherEffectStruct() : AudioEffectStruct(AUDIO_EFFECT_BITCRUSHER) {}
};
class DelayEffectStruct : public AudioEffectStruct {
  public:
    DelayEffectStruct() : AudioEffectStruct(AUDIO_EFFECT_DELAY) {}
};
class GainEffectStruct : public AudioEffectStruct {
  public:
    GainEffectStruct() : AudioEffectStruct(AUDIO_EFFECT_GAIN) {}
};
class Reverb1EffectStruct : public AudioEffectStruct {
  public:
    Reverb1EffectStruct() : AudioEffectStruct(AUDIO_EFFECT_REVERB1) {}
};
class TremoloEffectStruct : public AudioEffectStruct {
  public:
    TremoloEffectStruct() : AudioEffectStruct(AUDIO_EFFECT_TREMOLO) {}
};
class CompressorEffectStruct : public AudioEffectStruct {
  public:
    CompressorEffectStruct() : AudioEffectStruct(AUDIO_EFFECT_COMPRESSOR) {}
};

// The five filters: their frequency (row 1) is limited by the output rate rather than the table.
void FilterEffectStruct_SetParam(AudioEffectStruct* fx, int32_t index, double value) {
    if (index != 1) {
        fx->SetParamBase(index, value);
        return;
    }
    const double upper = EngineRate() * 0.45;
    double v = value > upper ? upper : value;
    if (!(v > 10.0)) v = 10.0;
    fx->params[1] = v;
    if (fx->Live())
        for (int32_t h : fx->instances) KKAL_EffectSetParam(h, 1, v);
}

class FilterEffectStruct : public AudioEffectStruct {
  public:
    explicit FilterEffectStruct(int32_t t) : AudioEffectStruct(t) {}
    void SetParam(int32_t index, double value) override { FilterEffectStruct_SetParam(this, index, value); }
};
class HPF2EffectStruct : public FilterEffectStruct {
  public:
    HPF2EffectStruct() : FilterEffectStruct(AUDIO_EFFECT_HPF2) {}
};
class LPF2EffectStruct : public FilterEffectStruct {
  public:
    LPF2EffectStruct() : FilterEffectStruct(AUDIO_EFFECT_LPF2) {}
};
class PeakEQEffectStruct : public FilterEffectStruct {
  public:
    PeakEQEffectStruct() : FilterEffectStruct(AUDIO_EFFECT_PEAKEQ) {}
};
class HiShelfEffectStruct : public FilterEffectStruct {
  public:
    HiShelfEffectStruct() : FilterEffectStruct(AUDIO_EFFECT_HISHELF) {}
};
class LoShelfEffectStruct : public FilterEffectStruct {
  public:
    LoShelfEffectStruct() : FilterEffectStruct(AUDIO_EFFECT_LOSHELF) {}
};

// The EQ: a composite whose eight band structs become the sub-effects of each library EQ.
class EQEffectStruct : public AudioEffectStruct {
  public:
    explicit EQEffectStruct(KKObjectBase* options);
    int32_t Instantiate() override {
        const int32_t handle = AudioEffectStruct::Instantiate();
        for (int32_t b = 0; b < kEQBands; ++b) {
            const int32_t h = bands[b] ? bands[b]->Instantiate() : -1;
            KKAL_EffectSetSubEffect(handle, b, h);
        }
        return handle;
    }
};

AudioEffectStruct::AudioEffectStruct(int32_t effectType)
    : type(effectType), generation(Audio_LibraryGeneration()) {
    objectKind = OBJECT_KIND_AUDIO_EFFECT;
    GC_RegisterObject(this);
    const EffectClass& c = kClasses[effectType];
    const std::vector<ObjectPropertyEntry> hooks = HooksOf(effectType);
    InitWithPrototype(&g_effectPrototypes[effectType], c.className, c.prototypeName, hooks.data(),
                      static_cast<int32_t>(hooks.size()));
    params.assign(static_cast<size_t>(c.rowCount), 0.0);
}

AudioEffectStruct::~AudioEffectStruct() {
    if (Live())
        for (int32_t h : instances) ReleaseEffect(h);
}

bool AudioEffectStruct::Live() const {
    return Audio_IsStarted() && generation == Audio_LibraryGeneration();
}

bool AudioEffectStruct::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    const bool marking = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marking)
        for (AudioEffectStruct* band : bands)
            if (band) KKObjectBase::PushOnMarkStack(band, false);
    return marking;
}

void AudioEffectStruct::Free(bool keepTable) {
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void AudioEffectStruct::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ReleaseMembers(keepTable, list);
    t_onCollectorThread = true;
    delete this;
    t_onCollectorThread = false;
}

const EffectParamInfo* AudioEffectStruct::GetParamTable(int32_t* rows) const {
    return AudioEffect_ParamTable(type, rows);
}

void AudioEffectStruct::SetParamBase(int32_t index, double value) {
    int32_t rows = 0;
    const EffectParamInfo* table = GetParamTable(&rows);
    if (index < 0 || index >= rows) return;
    const double v = Clamp(table[index], value);
    params[static_cast<size_t>(index)] = v;
    if (Live())
        for (int32_t h : instances) KKAL_EffectSetParam(h, index, v);
}

void AudioEffectStruct::SetParam(int32_t index, double value) {
    SetParamBase(index, value);
}

int32_t AudioEffectStruct::Instantiate() {
    if (!Live()) {
        // Handles of an earlier library start name nothing now: the struct starts over with this one.
        instances.clear();
        generation = Audio_LibraryGeneration();
    }
    int32_t handle = -1;
    if (Audio_ReportError(KKAL_EffectCreate(type, params.data(), &handle)) != KKAL_RESULT_OK) return -1;
    instances.push_back(handle);
    return handle;
}

void AudioEffectStruct::ForgetInstance(int32_t handle) {
    for (size_t i = 0; i < instances.size(); ++i) {
        if (instances[i] != handle) continue;
        if (Live()) KKAL_EffectFree(handle);
        instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

EQEffectStruct::EQEffectStruct(KKObjectBase* options) : AudioEffectStruct(AUDIO_EFFECT_EQ) {
    SetParamBase(0, OptionValue(options, kEQ[0]));
    for (int32_t b = 0; b < kEQBands; ++b) {
        KKObjectBase* given = nullptr;
        if (options) {
            RValue v = MakeUnset();
            Object_GetProperty(options, &v, kBandNames[b]);
            if (RValue_Kind(&v) == VALUE_OBJECT) given = v.obj;
        }
        bands[b] = AudioEffectStruct_Build(kBandTypes[b], given);
        if (given || !bands[b]) continue;
        // Absent bands: a low cut and a high cut that pass everything, and shelves and peaks that make
        // the default curve (or a flat one when options were given without the band).
        const double none = options ? 0.0 : 1.0;
        const struct {
            double freq, gainDb;
        } kDefaults[kEQBands] = {{10, 0},   {200, 12 * none}, {500, -24 * none}, {1000, 0},
                                 {2000, 0}, {3000, 0},        {5000, 18 * none}, {21600, 0}};
        bands[b]->SetParam(1, kDefaults[b].freq);
        if (kBandTypes[b] == AUDIO_EFFECT_HPF2 || kBandTypes[b] == AUDIO_EFFECT_LPF2)
            bands[b]->SetParam(2, 1.0);
        else
            bands[b]->SetParam(3, Audio_DbToLin(kDefaults[b].gainDb));
    }
    for (AudioEffectStruct* band : bands)
        if (band) GC_WriteBarrier(this, band);
}

const EffectParamInfo* AudioEffect_ParamTable(int32_t type, int32_t* rows) {
    if (type < 0 || type >= AUDIO_EFFECT_TYPE_COUNT) {
        *rows = 0;
        return nullptr;
    }
    *rows = kClasses[type].rowCount;
    return kClasses[type].rows;
}

AudioEffectStruct* AudioEffectStruct_Build(int32_t type, KKObjectBase* options) {
    ListenForFreeAll();
    AudioEffectStruct* fx = nullptr;
    switch (type) {
        case AUDIO_EFFECT_BITCRUSHER:
            fx = new BitcrusherEffectStruct();
            break;
        case AUDIO_EFFECT_DELAY:
            fx = new DelayEffectStruct();
            break;
        case AUDIO_EFFECT_GAIN:
            fx = new GainEffectStruct();
            break;
        case AUDIO_EFFECT_HPF2:
            fx = new HPF2EffectStruct();
            break;
        case AUDIO_EFFECT_LPF2:
            fx = new LPF2EffectStruct();
            break;
        case AUDIO_EFFECT_REVERB1:
            fx = new Reverb1EffectStruct();
            break;
        case AUDIO_EFFECT_TREMOLO:
            fx = new TremoloEffectStruct();
            break;
        case AUDIO_EFFECT_PEAKEQ:
            fx = new PeakEQEffectStruct();
            break;
        case AUDIO_EFFECT_HISHELF:
            fx = new HiShelfEffectStruct();
            break;
        case AUDIO_EFFECT_LOSHELF:
            fx = new LoShelfEffectStruct();
            break;
        case AUDIO_EFFECT_EQ:
            return new EQEffectStruct(options);
        case AUDIO_EFFECT_COMPRESSOR:
            fx = new CompressorEffectStruct();
            break;
        default:
            return nullptr;
    }
    int32_t rows = 0;
    const EffectParamInfo* table = fx->GetParamTable(&rows);
    for (int32_t r = 0; r < rows; ++r) {
        const double value = OptionValue(options, table[r]);
        if (r == 1 && IsFilter(type))
            fx->SetParam(1, value);
        else
            fx->SetParamBase(r, value);
    }
    return fx;
}

AudioEffectStruct* AudioEffectStruct_Create(int32_t type, KKObjectBase* options) {
    return AudioEffectStruct_Build(type, options);
}

// ---- bus structs ------------------------------------------------------------------------------

AudioBusStruct::AudioBusStruct(int32_t handle)
    : KKObjectBase(3, VALUE_UNSET), busHandle(handle), generation(Audio_LibraryGeneration()) {
    ListenForFreeAll();
    objectKind = OBJECT_KIND_AUDIO_BUS;
    GC_RegisterObject(this);
    InitWithPrototype(&g_busPrototype, "AudioBus", "AudioBusPrototype", kBusHooks, 3);
    params = {kBusParams[0].defaultValue, kBusParams[1].defaultValue};
}

AudioBusStruct::~AudioBusStruct() {
    {
        std::lock_guard<std::mutex> lock(g_busMapLock);
        const auto it = g_busMap.find(busHandle);
        if (it != g_busMap.end() && it->second == this) g_busMap.erase(it);
    }
    if (this == g_mainBus) {
        g_mainBus = nullptr;
    } else if (busHandle != 0 && Live()) {
        if (t_onCollectorThread) {
            std::lock_guard<std::mutex> lock(g_pendingLock);
            g_pendingBuses.push_back(busHandle);
        } else {
            Audio_ReportError(KKAL_BusFree(busHandle));
        }
    }
}

bool AudioBusStruct::Live() const {
    return Audio_IsStarted() && generation == Audio_LibraryGeneration();
}

bool AudioBusStruct::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    const bool marking = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marking)
        for (AudioEffectStruct* fx : effects)
            if (fx) KKObjectBase::PushOnMarkStack(fx, false);
    return marking;
}

void AudioBusStruct::Free(bool keepTable) {
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void AudioBusStruct::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ReleaseMembers(keepTable, list);
    t_onCollectorThread = true;
    delete this;
    t_onCollectorThread = false;
}

void AudioBusStruct::SetParam(int32_t index, double value) {
    if (index < 0 || index > 1) return;
    const double v = Clamp(kBusParams[index], value);
    params[static_cast<size_t>(index)] = v;
    Audio_BusSetParam(this, index, v);
}

AudioEffectStruct* AudioBusStruct::GetEffect(int32_t slot) const {
    return static_cast<uint32_t>(slot) < static_cast<uint32_t>(kAudioBusSlots) ? effects[slot] : nullptr;
}

void AudioBusStruct::ClearEffect(int32_t slot) {
    if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(kAudioBusSlots)) return;
    int32_t handle = -1;
    if (Live()) Audio_ReportError(KKAL_BusClearEffect(busHandle, slot, &handle));
    if (handle != -1 && effects[slot]) effects[slot]->ForgetInstance(handle);
    effects[slot] = nullptr;
}

void AudioBusStruct::SetEffect(int32_t slot, AudioEffectStruct* effect) {
    if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(kAudioBusSlots)) return;
    ClearEffect(slot);
    effects[slot] = effect;
    if (!effect) return;
    GC_WriteBarrier(this, effect);
    if (!Live()) return;
    const int32_t handle = effect->Instantiate();
    KKAL_BusSetEffect(busHandle, slot, handle);
}

const EffectParamInfo* AudioBusStruct_GetParamTable() {
    return kBusParams;
}

AudioBusStruct* AudioBusStruct_Create() {
    int32_t handle = -1;
    if (Audio_ReportError(KKAL_BusCreate(&handle)) != KKAL_RESULT_OK) return nullptr;
    auto* bus = new AudioBusStruct(handle);
    std::lock_guard<std::mutex> lock(g_busMapLock);
    g_busMap[handle] = bus;
    return bus;
}

void AudioBusStruct_CreateMain() {
    if (g_mainBus) return;
    g_mainBus = new AudioBusStruct(0);
    GC_AddRoot(g_mainBus);
}

AudioBusStruct* AudioBusStruct_GetMain() {
    return g_mainBus;
}

AudioBusStruct* AudioBusStruct_Find(int32_t handle) {
    if (g_mainBus && g_mainBus->GetHandle() == handle) return g_mainBus;
    std::lock_guard<std::mutex> lock(g_busMapLock);
    const auto it = g_busMap.find(handle);
    return it == g_busMap.end() ? nullptr : it->second;
}

void AudioBusStruct_Forget(int32_t handle) {
    std::lock_guard<std::mutex> lock(g_busMapLock);
    g_busMap.erase(handle);
}

void AudioStructs_ReleasePending() {
    std::vector<int32_t> buses, fx;
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        buses.swap(g_pendingBuses);
        fx.swap(g_pendingEffects);
    }
    for (int32_t h : fx) KKAL_EffectFree(h);
    for (int32_t h : buses) Audio_ReportError(KKAL_BusFree(h));
}

void AudioStructs_Shutdown() {
    if (g_mainBus) {
        // The struct outlives the library only as an inert bus: it no longer names a library bus.
        GC_RemoveRoot(g_mainBus);
        g_mainBus = nullptr;
    }
    std::lock_guard<std::mutex> lock(g_busMapLock);
    g_busMap.clear();
}

void Audio_NewArray(RValue* result, int32_t count, const std::function<void(RValue* cell, int32_t i)>& fill) {
    RValue array;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    array.arr = Array_Create();
    array.arr->ownerStamp = g_CurrentArrayOwner;
    {
        WriteOwnerScope owner(array.arr->holder);
        for (int32_t i = count - 1; i >= 0; --i) {
            RValue* cell = Array_ElementForWrite(&array, i);
            if (!cell) continue;
            fill(cell, i);
            if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj) GC_WriteBarrier(array.arr->holder, cell->obj);
        }
    }
    FreeValueIfCounted(result);
    *result = array;
}

bool AudioBus_GetMainVariable(CInstance*, int32_t, RValue* result) {
    ResultStruct(result, g_mainBus);
    return true;
}
