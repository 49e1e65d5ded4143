// Public operations on buses, effects, emitters, the listener and the engine settings.
#include <algorithm>
#include <cmath>

#include "runner/audio/api/kkal.h"
#include "runner/audio/bus/bus_graph.h"
#include "runner/audio/device/alc_device.h"
#include "runner/audio/voice/emitter_table.h"
#include "runner/audio/voice/listener.h"
#include "runner/audio/voice/prepare.h"

namespace {

constexpr const char* kNoBus = "Handle did not map to an existing audio bus\n";
constexpr const char* kNoEffect = "Handle did not map to an existing audio effect\n";

KKALResult NoGraph() {
    return KKAL_SetLastError(KKAL_RESULT_NOT_INITIALISED, "Audio mixer has not been initialised\n");
}

// The graph and the bus of a handle: 2 without the graph, 5 without the bus.
KKALResult ResolveBus(int32_t handle, AudioBusGraph** graph, AudioBusNode** bus) {
    *graph = Audio_GetBusGraph();
    if (!*graph) return NoGraph();
    *bus = (*graph)->FindBus(handle);
    return *bus ? KKAL_RESULT_OK : KKAL_ReportInvalidIndex(kNoBus);
}

// The emitter lookup warns of an index outside the table (-1 is silently no emitter).
KKALResult ResolveEmitter(int32_t index, AudioEmitter** emitter) {
    *emitter = Audio_GetEmitter(index);
    return *emitter ? KKAL_RESULT_OK
                    : KKAL_ReportInvalidIndex("Index did not map to an existing audio emitter\n");
}

// 2 without the listener, 5 for any index but 0.
KKALResult ResolveListener(int32_t index) {
    if (!g_AudioListener)
        return KKAL_SetLastError(KKAL_RESULT_NOT_INITIALISED, "Audio listener has not been initialised\n");
    if (index != 0) return KKAL_ReportInvalidIndex("Index did not map to an existing audio listener\n");
    return KKAL_RESULT_OK;
}

// Calls f(instance, source) for every attached instance that is active, not stopping and voiced.
template <class F>
void ForEachLiveAttached(AudioEmitter* e, F f) {
    for (AudioNoise* v : e->instances)
        if (v && v->active && v->stopCountdown == 0 && v->voice >= 0) f(v, Audio_GetVoiceSource(v->voice));
}

float NonNegative(double value) {
    return value > 0.0 ? static_cast<float>(value) : 0.0f;
}

}  // namespace

KKALResult KKAL_BusCreate(int32_t* bus) {
    if (!bus) return KKAL_ReportNullParameter();
    AudioBusGraph* graph = Audio_GetBusGraph();
    if (!graph) return NoGraph();
    *bus = graph->CreateBus();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusFree(int32_t handle) {
    if (handle == 0) return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION, "Cannot free main audio bus\n");
    AudioBusGraph* graph = Audio_GetBusGraph();
    if (!graph) return KKAL_RESULT_OK;
    AudioBusNode* bus = graph->FindBus(handle);
    if (!bus) return KKAL_ReportInvalidIndex(kNoBus);
    graph->FreeBus(bus);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusClearEmitters(int32_t handle) {
    AudioBusGraph* graph;
    AudioBusNode* bus;
    if (KKALResult r = ResolveBus(handle, &graph, &bus)) return r;
    if (bus == graph->GetMainBus())
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION,
                                 "Cannot clear emitters on the main audio bus\n");
    for (AudioEmitter* e : Audio_GetEmitterTable())
        if (e && e->bus == bus) graph->AttachEmitterToMain(e);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusGetEmitters(int32_t handle, int32_t* emitters) {
    if (!emitters) return KKAL_ReportNullParameter();
    AudioBusGraph* graph;
    AudioBusNode* bus;
    if (KKALResult r = ResolveBus(handle, &graph, &bus)) return r;
    const std::vector<AudioEmitter*>& table = Audio_GetEmitterTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] && table[i]->active && table[i]->bus == bus) *emitters++ = static_cast<int32_t>(i);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusGetEmitterCount(int32_t handle, int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    AudioBusGraph* graph;
    AudioBusNode* bus;
    if (KKALResult r = ResolveBus(handle, &graph, &bus)) return r;
    *count = static_cast<int32_t>(bus->GetEmitters().size());
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusGetParam(int32_t handle, int32_t param, double* value) {
    if (!value) return KKAL_ReportNullParameter();
    AudioBusGraph* graph;
    AudioBusNode* bus;
    if (KKALResult r = ResolveBus(handle, &graph, &bus)) return r;
    if (param == 0)
        *value = bus->GetBypass() ? 1.0 : 0.0;
    else if (param == 1)
        *value = bus->GetGain();
    else
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION, "Attempted to get unknown bus parameter\n");
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusSetParam(int32_t handle, int32_t param, double value) {
    AudioBusGraph* graph;
    AudioBusNode* bus;
    if (KKALResult r = ResolveBus(handle, &graph, &bus)) return r;
    if (param == 0)
        bus->SetBypass(value != 0.0);
    else if (param == 1)
        bus->SetGain(value);
    else
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION, "Attempted to set unknown bus parameter\n");
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusSetEffect(int32_t handle, int32_t slot, int32_t effectHandle) {
    AudioBusGraph* graph;
    AudioBusNode* bus;
    if (KKALResult r = ResolveBus(handle, &graph, &bus)) return r;
    std::shared_ptr<AudioEffect> effect = graph->FindEffect(effectHandle);
    if (!effect) return KKAL_ReportInvalidIndex(kNoEffect);
    bus->SetEffect(slot, std::move(effect));
    return KKAL_RESULT_OK;
}

KKALResult KKAL_BusClearEffect(int32_t handle, int32_t slot, int32_t* effectHandle) {
    if (!effectHandle) return KKAL_ReportNullParameter();
    AudioBusGraph* graph = Audio_GetBusGraph();
    if (!graph) return NoGraph();
    if (slot >= kAudioBusEffectSlots)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE,
                                 "Attempted to clear a non-existent effect slot\n");
    AudioBusNode* bus = graph->FindBus(handle);
    if (!bus) return KKAL_ReportInvalidIndex(kNoBus);
    std::shared_ptr<AudioEffect> effect = slot >= 0 ? bus->GetEffect(slot) : nullptr;
    if (!effect)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_OPERATION, "Attempted to clear an empty bus slot\n");
    bus->SetEffect(slot, nullptr);
    *effectHandle = effect->GetId();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EffectCreate(int32_t type, const double* params, int32_t* effect) {
    if (!effect) return KKAL_ReportNullParameter();
    AudioBusGraph* graph = Audio_GetBusGraph();
    if (!graph) return NoGraph();
    *effect = graph->CreateEffect(type, params);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EffectFree(int32_t effect) {
    if (AudioBusGraph* graph = Audio_GetBusGraph()) graph->FreeEffect(effect);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EffectSetParam(int32_t effectHandle, int32_t param, double value) {
    AudioBusGraph* graph = Audio_GetBusGraph();
    if (!graph) return NoGraph();
    std::shared_ptr<AudioEffect> effect = graph->FindEffect(effectHandle);
    if (!effect) return KKAL_ReportInvalidIndex(kNoEffect);
    effect->SetParam(param, value);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EffectSetSubEffect(int32_t composite, int32_t slot, int32_t effect) {
    AudioBusGraph* graph = Audio_GetBusGraph();
    if (!graph) return NoGraph();
    switch (graph->SetSubEffect(composite, slot, effect)) {
        case AudioSubEffectResult::Ok:
            return KKAL_RESULT_OK;
        case AudioSubEffectResult::NoComposite:
            return KKAL_ReportInvalidIndex(kNoEffect);
        case AudioSubEffectResult::BadSlot:
            break;
    }
    // A slot the composite does not have would be written out of bounds: refuse it.
    return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE, "Effect does not have the given sub-effect slot\n");
}

KKALResult KKAL_EmitterCreate(int32_t* index) {
    if (!index) return KKAL_ReportNullParameter();
    std::vector<AudioEmitter*>& table = Audio_GetEmitterTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] && !table[i]->active) {
            table[i]->Reset();
            table[i]->active = true;
            *index = static_cast<int32_t>(i);
            return KKAL_RESULT_OK;
        }
    }
    auto* e = new AudioEmitter();
    e->active = true;
    table.push_back(e);
    *index = static_cast<int32_t>(table.size()) - 1;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterExists(int32_t index, bool* exists) {
    if (!exists) return KKAL_ReportNullParameter();
    const std::vector<AudioEmitter*>& table = Audio_GetEmitterTable();
    *exists =
        index >= 0 && index < static_cast<int32_t>(table.size()) && table[index] && table[index]->active;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterFree(int32_t index) {
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    std::vector<int32_t> handles;
    ForEachLiveAttached(e,
                        [&](AudioNoise* v, int32_t) { handles.push_back(static_cast<int32_t>(v->handle)); });
    for (int32_t h : handles) KKAL_AudioStop(h);
    if (AudioBusGraph* graph = Audio_GetBusGraph()) graph->AttachEmitterToMain(e);
    e->active = false;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterSetBus(int32_t index, int32_t handle) {
    AudioBusGraph* graph;
    AudioBusNode* bus;
    if (KKALResult r = ResolveBus(handle, &graph, &bus)) return r;
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    graph->AttachEmitter(e, bus);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterGetBus(int32_t index, int32_t* handle) {
    if (!handle) return KKAL_ReportNullParameter();
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    if (!e->bus) return KKAL_ReportInvalidIndex(kNoBus);
    *handle = e->bus->GetId();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterSetPosition(int32_t index, double x, double y, double z) {
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    e->posX = static_cast<float>(x);
    e->posY = static_cast<float>(y);
    e->posZ = static_cast<float>(z);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterGetPosition(int32_t index, float* x, float* y, float* z) {
    if (!x || !y || !z) return KKAL_ReportNullParameter();
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    *x = e->posX;
    *y = e->posY;
    *z = e->posZ;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterSetVelocity(int32_t index, double x, double y, double z) {
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    e->velX = static_cast<float>(x);
    e->velY = static_cast<float>(y);
    e->velZ = static_cast<float>(z);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterGetVelocity(int32_t index, float* x, float* y, float* z) {
    if (!x || !y || !z) return KKAL_ReportNullParameter();
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    *x = e->velX;
    *y = e->velY;
    *z = e->velZ;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterSetFalloff(int32_t index, double referenceDistance, double maxDistance,
                                  double factor) {
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    e->referenceDistance = static_cast<float>(referenceDistance);
    e->maxDistance = static_cast<float>(maxDistance);
    e->falloffFactor = static_cast<float>(factor);
    ForEachLiveAttached(e, [e](AudioNoise*, int32_t source) {
        alSourcef(source, AL_REFERENCE_DISTANCE, e->referenceDistance);
        KKAL_CHECK_AL_IN("Setting source reference distance", "KKAL_EmitterSetFalloff");
        alSourcef(source, AL_MAX_DISTANCE, e->maxDistance);
        KKAL_CHECK_AL_IN("Setting source max distance", "KKAL_EmitterSetFalloff");
        alSourcef(source, AL_ROLLOFF_FACTOR, e->falloffFactor);
        KKAL_CHECK_AL_IN("Setting source rolloff factor", "KKAL_EmitterSetFalloff");
    });
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterSetGain(int32_t index, double gain) {
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    e->gain = NonNegative(gain);
    ForEachLiveAttached(e, [](AudioNoise* v, int32_t source) {
        alSourcef(source, AL_GAIN, v->GetGain());
        KKAL_CHECK_AL_IN("Setting source gain", "KKAL_EmitterSetGain");
    });
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterGetGain(int32_t index, float* gain) {
    if (!gain) return KKAL_ReportNullParameter();
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    *gain = e->gain;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterSetPitch(int32_t index, double pitch) {
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    e->pitch = NonNegative(pitch);
    ForEachLiveAttached(e, [](AudioNoise* v, int32_t source) {
        alSourcef(source, AL_PITCH, v->GetPitch());
        KKAL_CHECK_AL_IN("Setting source pitch", "KKAL_EmitterSetPitch");
    });
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterGetPitch(int32_t index, float* pitch) {
    if (!pitch) return KKAL_ReportNullParameter();
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    *pitch = e->pitch;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterSetListenerMask(int32_t index, int32_t mask) {
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    e->listenerMask = mask;
    ForEachLiveAttached(e, [mask](AudioNoise* v, int32_t source) {
        v->listenerMask = static_cast<uint32_t>(mask);
        alSourceSetListenerMask(source, mask);
        KKAL_CHECK_AL_IN("Setting source listener mask", "KKAL_EmitterSetListenerMask");
    });
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterGetListenerMask(int32_t index, int32_t* mask) {
    if (!mask) return KKAL_ReportNullParameter();
    AudioEmitter* e;
    if (KKALResult r = ResolveEmitter(index, &e)) return r;
    *mask = e->listenerMask;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EmitterGetCounts(int32_t* highestIndex, int32_t* tableSize, int32_t* activeCount) {
    if (!highestIndex || !tableSize || !activeCount) return KKAL_ReportNullParameter();
    const std::vector<AudioEmitter*>& table = Audio_GetEmitterTable();
    *tableSize = static_cast<int32_t>(table.size());
    *highestIndex = *tableSize - 1;
    int32_t active = 0;
    for (AudioEmitter* e : table) active += e && e->active ? 1 : 0;
    *activeCount = active;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerGetCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    *count = 1;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerGetData(int32_t index, KKALListenerData* data) {
    if (!data) return KKAL_ReportNullParameter();
    if (KKALResult r = ResolveListener(index)) return r;
    const AudioListener& l = *g_AudioListener;
    *data = KKALListenerData{l.position[0], l.position[1], l.position[2], l.velocity[0],
                             l.velocity[1], l.velocity[2], l.at[0],       l.at[1],
                             l.at[2],       l.up[0],       l.up[1],       l.up[2]};
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerGetInfo(int32_t index, KKALListenerInfo* info) {
    if (!info) return KKAL_ReportNullParameter();
    if (index != 0) return KKAL_ReportInvalidIndex("Index did not map to an existing audio listener\n");
    *info = KKALListenerInfo{"default", 1, 0};
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerSetPosition(int32_t index, double x, double y, double z) {
    if (KKALResult r = ResolveListener(index)) return r;
    g_AudioListener->SetPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerSetVelocity(int32_t index, double x, double y, double z) {
    if (KKALResult r = ResolveListener(index)) return r;
    g_AudioListener->SetVelocity(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX,
                                       double upY, double upZ) {
    if (KKALResult r = ResolveListener(index)) return r;
    g_AudioListener->SetOrientation(static_cast<float>(atX), static_cast<float>(atY), static_cast<float>(atZ),
                                    static_cast<float>(upX), static_cast<float>(upY),
                                    static_cast<float>(upZ));
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerSetGain(int32_t index, float gain) {
    if (KKALResult r = ResolveListener(index)) return r;
    g_AudioListener->SetGain(gain > 0.0f ? gain : 0.0f);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_ListenerGetGain(int32_t index, float* gain) {
    if (!gain) return KKAL_ReportNullParameter();
    if (KKALResult r = ResolveListener(index)) return r;
    *gain = g_AudioListener->GetGain();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineSetFalloffModel(int32_t model) {
    static constexpr int32_t kModels[] = {AL_NONE,
                                          AL_INVERSE_DISTANCE,
                                          AL_INVERSE_DISTANCE_CLAMPED,
                                          AL_LINEAR_DISTANCE,
                                          AL_LINEAR_DISTANCE_CLAMPED,
                                          AL_EXPONENT_DISTANCE,
                                          AL_EXPONENT_DISTANCE_CLAMPED,
                                          AL_INVERSE_DISTANCE_SCALED,
                                          AL_EXPONENT_DISTANCE_SCALED};
    if (model < 0 || model > 8)
        return KKAL_SetLastError(KKAL_RESULT_INVALID_VALUE, "Value does not map to an audio falloff model\n");
    alDistanceModel(kModels[model]);
    KKAL_CHECK_AL("Setting distance model");
    g_AudioFalloffModel = model;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineSetNumVoices(int32_t count) {
    int32_t n = std::clamp(count, 2, kAudioMaxVoices);
    n = std::min(n + n % 4, kAudioMaxVoices);
    if (n == g_Voices.voiceCount) return KKAL_RESULT_OK;
    KKAL_Log(KKAL_LOG_INFO, "Audio setting channel count to %d\n", n);
    KKAL_AudioStopAll(true);
    Audio_DeleteSources();
    if (PlaybackEndTracker* tracker = PlaybackEndTracker_Get()) tracker->EndAll();
    Audio_CreateSources(n);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineGetSampleRate(int32_t* rate) {
    if (!rate) return KKAL_ReportNullParameter();
    ALCdevice_struct* device = Audio_GetOutputDevice();
    if (!device)
        return KKAL_SetLastError(KKAL_RESULT_NOT_INITIALISED,
                                 "Audio output device has not been initialised\n");
    *rate = device->frequency;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineGetVoiceCount(int32_t* count) {
    if (!count) return KKAL_ReportNullParameter();
    DeviceContext* context = alcGetCurrentContext();
    if (!context)
        return KKAL_SetLastError(KKAL_RESULT_NOT_INITIALISED, "Audio context has not been initialised\n");
    int32_t n = 0;
    for (DeviceSource* s = context->sourcesHead; s; s = s->next) ++n;
    *count = n;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineGetVoiceInfo(KKALVoiceInfo* records) {
    if (!records) return KKAL_ReportNullParameter();
    DeviceContext* context = alcGetCurrentContext();
    if (!context)
        return KKAL_SetLastError(KKAL_RESULT_NOT_INITIALISED, "The audio context has not been initialised\n");
    KKALMutexLock hold(context->lock);
    for (DeviceSource* s = context->sourcesHead; s; s = s->next, ++records) {
        const DeviceBuffer* b = s->currentBuffer;
        records->source = s->name;
        records->buffer = b ? b->name : -1;
        records->label = b && !b->nameText.empty() ? b->nameText.c_str() : "none";
        records->buffersProcessed = s->buffersProcessed;
        records->buffersQueued = s->buffersQueued;
        records->gain = static_cast<int32_t>(s->gainInEffect * 65535.0f);
        records->position = static_cast<int32_t>(s->offset);
        records->progress =
            b && b->length > 0 ? static_cast<float>(s->offset) / static_cast<float>(b->length) : 0.0f;
        switch (s->state) {
            case AL_INITIAL:
                records->state = SourceDebugState::Initial;
                break;
            case AL_PLAYING:
                records->state = SourceDebugState::Playing;
                break;
            case AL_PAUSED:
                records->state = SourceDebugState::Paused;
                break;
            case AL_STOPPED:
                records->state = SourceDebugState::Stopped;
                break;
            default:
                break;
        }
    }
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineIsAvailable(bool* available) {
    if (!available) return KKAL_ReportNullParameter();
    *available = true;
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineSetListenerMask(int32_t mask) {
    AudioEmitter_SetDefaultListenerMask(mask);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_EngineGetListenerMask(int32_t* mask) {
    if (!mask) return KKAL_ReportNullParameter();
    *mask = AudioEmitter_GetDefaultListenerMask();
    return KKAL_RESULT_OK;
}

KKALResult KKAL_DbToLinear(double decibels, double* linear) {
    if (!linear) return KKAL_ReportNullParameter();
    *linear = std::pow(10.0, decibels / 20.0);
    return KKAL_RESULT_OK;
}

KKALResult KKAL_LinearToDb(double linear, double* decibels) {
    if (!decibels) return KKAL_ReportNullParameter();
    *decibels = 20.0 * std::log10(linear);
    return KKAL_RESULT_OK;
}
