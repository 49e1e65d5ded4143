#include "runner/audio/runner/runner_audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <vector>

#include "runner/audio/assets/audio_asset.h"
#include "runner/audio/base/callbacks.h"
#include "runner/audio/runner/audio_chunks.h"
#include "runner/audio/runner/audio_structs.h"
#include "runner/audio/voice/groups.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/general/general.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/thread/thread.h"

namespace {

bool g_enabled = true;
// Read by the collector's freeing thread when it frees audio structs.
std::atomic<bool> g_started{false};
std::atomic<uint32_t> g_generation{0};
AudioDebugHooks g_debugHooks;
std::unordered_set<int32_t> g_knownFiles;  // sounds whose file is known to be present

void DebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugLine(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (DebugConsole) DebugConsole->Output("%s", text);
}

// A getter: the no-audio value unless the library writes the out-variable.
template <class Out, class F, class... A>
Out Get(Out none, F f, A... a) {
    if (!g_enabled) return none;
    Out out = none;
    Audio_ReportError(f(a..., &out));
    return out;
}

template <class F, class... A>
void Set(F f, A... a) {
    if (g_enabled) Audio_ReportError(f(a...));
}

// Buffer sounds and queue entries play from the buffer's own bytes: the count on the buffer keeps
// buffer_delete from freeing them under the mixer.
void AddBufferUser(int32_t buffer) {
    if (CBuffer* b = BufferManager_GetBuffer(buffer)) ++b->asyncUseCount;
}

void RemoveBufferUser(int32_t buffer) {
    CBuffer* b = BufferManager_GetBuffer(buffer);
    if (b && --b->asyncUseCount < 0) DebugLine("Decrementing buffer ref count to less than zero\n");
}

int32_t NewMap(const AsyncMapEntry* entries, int32_t count) {
    const AsyncHooks& hooks = Async_Hooks();
    return hooks.createMapFromEntries ? hooks.createMapFromEntries(entries, count) : -1;
}

template <size_t N>
void PostEvent(const AsyncMapEntry (&entries)[N], int32_t eventNumber) {
    const int32_t map = NewMap(entries, static_cast<int32_t>(N));
    if (map >= 0) Async_QueueEvent(map, eventNumber);
}

// ---- host callbacks ---------------------------------------------------------------------------

void* Audio_HostAlloc(size_t size) {
    return MemoryManager_Alloc(size, __FILE__, __LINE__, true);
}
void* Audio_HostAllocAligned(size_t alignment, size_t size) {
    return MemoryManager_AllocAligned(size, alignment, __FILE__, __LINE__);
}
void Audio_HostFree(void* p) {
    MemoryManager_FreeDefault(p);
}

void Audio_HostLog(int32_t, const char* format, ...) {
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (DebugConsole) DebugConsole->Output("%s", text);
}

void* Audio_HostMutexCreate() {
    auto* m = new (std::nothrow) Mutex();
    if (m) m->Init("");
    return m;
}
void Audio_HostMutexDestroy(void* p) {
    if (!p) return;
    auto* m = static_cast<Mutex*>(p);
    m->Destroy();
    delete m;
}
void Audio_HostMutexLock(void* p) {
    static_cast<Mutex*>(p)->Lock();
}
void Audio_HostMutexUnlock(void* p) {
    static_cast<Mutex*>(p)->Unlock();
}

// A library thread: the runner thread object and its stop request, which ends its sleeps at once.
struct HostThread {
    CThread thread;
    KKALStopWord stop;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
};

// The library thread running on this thread; null on the runner's own threads.
thread_local HostThread* t_hostThread = nullptr;

int HostThreadEntry(void* p) {
    auto* t = static_cast<HostThread*>(p);
    t_hostThread = t;
    t->entry(t->argument);
    return 0;
}

void Audio_HostThreadCreate(void** outHandle, void (*entry)(void*), void* argument) {
    auto* t = new HostThread();
    t->entry = entry;
    t->argument = argument;
    *outHandle = t;
    Thread_Start(&t->thread, HostThreadEntry, t, THREAD_PRIORITY_NORMAL);
}

void Audio_HostThreadJoin(void* handle) {
    if (!handle) return;
    auto* t = static_cast<HostThread*>(handle);
    t->stop.Stop();
    Thread_Wake(&t->thread);
    Thread_Join(&t->thread);
    Thread_Destroy(&t->thread);
    delete t;
}

bool Audio_HostThreadShouldStop(void* handle) {
    return static_cast<HostThread*>(handle)->stop.Stopped();
}

void Audio_HostSleep(uint32_t ms) {
    HostThread* t = t_hostThread;
    if (t == nullptr) return Thread_SleepMilliseconds(static_cast<int32_t>(ms));
    t->stop.Sleep(ms);
}

void PostRecordingEvents() {
    int32_t n = 0;
    if (KKAL_InputGetCount(&n) != KKAL_RESULT_OK) return;
    for (int32_t i = 0; i < n; ++i) {
        int32_t size = 0;
        if (KKAL_InputGetDataSize(i, &size) != KKAL_RESULT_OK || size <= 0) continue;
        const int32_t index = BufferManager_CreateBuffer(size, kBufferFast, 0);
        CBuffer* buffer = BufferManager_GetBuffer(index);
        if (!buffer) return;
        if (KKAL_InputGetData(i, buffer->data, size) != KKAL_RESULT_OK) {
            DebugLine("Error: Failed to fetch data for audio input handle %d\n", i);
            BufferManager_FreeBuffer(index);
            return;
        }
        buffer->usedSize = std::min<uint64_t>(static_cast<uint64_t>(size), buffer->size);
        const AsyncMapEntry entries[] = {{"buffer_id", nullptr, static_cast<double>(index)},
                                         {"channel_index", nullptr, static_cast<double>(i)},
                                         {"data_len", nullptr, static_cast<double>(size)}};
        const int32_t map = NewMap(entries, 3);
        if (map < 0) {
            BufferManager_FreeBuffer(index);
            return;
        }
        Async_QueueEventWithBuffer(map, index, ASYNC_AUDIO_RECORDING);
    }
}

void FreeReleasedGroupData() {
    const void* released = nullptr;
    while (KKAL_GroupPopReleasedData(&released) == KKAL_RESULT_OK)
        MemoryManager_FreeDefault(const_cast<void*>(released));
}

// Buffer checks shared by buffer sounds and queue entries; false after raising the first failure.
bool CheckBuffer(const char* who, CBuffer* buffer, int32_t index) {
    if (!buffer) {
        Error_Raise("%s: invalid buffer id: %d\n", who, index);
        return false;
    }
    if (buffer->type == kBufferGrow) {
        Error_Raise("%s: unsupported buffer type (buffer_grow)\n", who);
        return false;
    }
    if (buffer->usedSize == 0) {
        Error_Raise("%s: buffer with index %d is empty\n", who, index);
        return false;
    }
    return true;
}

bool RangeFits(CBuffer* buffer, int32_t offset, int32_t length) {
    return static_cast<int64_t>(offset) + static_cast<int64_t>(length) <=
           static_cast<int64_t>(buffer->usedSize);
}

int32_t BytesPerSample(int32_t format) {
    return format == 1 ? 1 : 2;
}

bool RateOk(int32_t rate) {
    return rate >= 8000 && rate <= 48000;
}

}  // namespace

// ---- switch, reporting and lifecycle ----------------------------------------------------------

void Audio_SetEnabled(bool enabled) {
    g_enabled = enabled;
}

bool Audio_IsEnabled() {
    return g_enabled;
}

bool Audio_IsStarted() {
    return g_started;
}

uint32_t Audio_LibraryGeneration() {
    return g_generation;
}

KKALResult Audio_ReportError(KKALResult code) {
    if (code == KKAL_RESULT_OK || code == 8) return code;
    if (code >= 1 && code <= 7)
        DebugLine("Warning: %s", KKAL_GetErrorString());
    else
        DebugLine("[kkal] Unknown error - please report this as a bug!\n");
    return code;
}

bool Audio_Init() {
    const bool started = Audio_StartLibrary();
    Audio_CreateMainBus();
    return started;
}

void Audio_CreateMainBus() {
    if (g_started) AudioBusStruct_CreateMain();
}

bool Audio_StartLibrary() {
    if (!g_enabled || g_started) return true;
    static const KKALAllocatorFunctions allocator{Audio_HostAlloc, Audio_HostAllocAligned, Audio_HostFree};
    Audio_ReportError(KKAL_SetAllocatorFunctions(&allocator));
    KKALFilesystemFunctions files{};
    Audio_HostFileOps(&files);
    Audio_ReportError(KKAL_SetFilesystemFunctions(&files));
    static const KKALLoggingFunctions logging{Audio_HostLog};
    Audio_ReportError(KKAL_SetLoggingFunction(&logging));
    static const KKALMutexFunctions mutexes{Audio_HostMutexCreate, Audio_HostMutexDestroy,
                                            Audio_HostMutexLock, Audio_HostMutexUnlock};
    Audio_ReportError(KKAL_SetMutexFunctions(&mutexes));
    static const KKALThreadFunctions threads{Audio_HostThreadCreate, Audio_HostThreadJoin, Audio_HostSleep,
                                             Audio_HostThreadShouldStop};
    Audio_ReportError(KKAL_SetThreadFunctions(&threads));
    ++g_generation;
    g_started = Audio_ReportError(KKAL_Init()) == KKAL_RESULT_OK;
    return g_started;
}

void Audio_Shutdown() {
    AudioGroup_DropPending();
    if (!g_started) {
        // A load that failed before the library started has still read the data file's groups and
        // sounds: they go now, or the next start would find their slots taken.
        g_AudioGroups.Clear();
        FreeReleasedGroupData();
        Audio_ClearAssetTables();
        return;
    }
    AudioStructs_ReleasePending();
    AudioStructs_Shutdown();
    Audio_ReportError(KKAL_Shutdown());
    FreeReleasedGroupData();  // the groups the shutdown let go of hand their file images back
    g_started = false;
    // Handles of this start mean nothing to the next one.
    g_knownFiles.clear();
}

void Audio_StopAll(int32_t stopFlag) {
    if (g_enabled) Audio_ReportError(KKAL_AudioStopAll(stopFlag != 0));
}

void Audio_StopAll() {
    Audio_StopAll(1);
}

void Audio_Update() {
    if (!g_enabled || !g_started) return;
    AudioStructs_ReleasePending();
    Audio_ReportError(KKAL_Tick());
    AudioEndedEvent ended;
    while (KKAL_AudioPopEndedEvent(&ended) == KKAL_RESULT_OK) {
        const AsyncMapEntry entries[] = {{"sound_id", nullptr, static_cast<double>(ended.instance)},
                                         {"asset_id", nullptr, static_cast<double>(ended.asset)},
                                         {"was_stopped", nullptr, ended.stopped ? 1.0 : 0.0}};
        PostEvent(entries, ASYNC_AUDIO_PLAYBACK_ENDED);
    }
    Audio_PostQueueBufferEvents();
    AudioGroup_ProcessLoadedFiles();
    int32_t group = -1;
    while (KKAL_GroupPopLoaded(&group) == KKAL_RESULT_OK) {
        const AsyncMapEntry entries[] = {{"type", "audiogroup_load", 0.0},
                                         {"group_id", nullptr, static_cast<double>(group)}};
        PostEvent(entries, ASYNC_SAVE_LOAD);
    }
    FreeReleasedGroupData();
    PostRecordingEvents();
}

void Audio_StreamUpdate() {
    if (g_enabled && g_started) Audio_ReportError(KKAL_StreamUpdate());
}

void Audio_SyncGroupUpkeep() {
    Audio_StreamUpdate();
}

void Audio_PostQueueBufferEvents() {
    if (!g_enabled) return;
    int32_t n = 0;
    if (KKAL_QueueGetEventCount(&n) != KKAL_RESULT_OK || n <= 0) return;
    std::vector<QueueBufferEvent> records(static_cast<size_t>(n));
    KKAL_QueuePopEvents(records.data());
    for (const QueueBufferEvent& r : records) {
        RemoveBufferUser(r.bufferId);
        const AsyncMapEntry entries[] = {{"queue_id", nullptr, static_cast<double>(r.queue)},
                                         {"buffer_id", nullptr, static_cast<double>(r.bufferId)},
                                         {"queue_shutdown", nullptr, r.shutdown ? 1.0 : 0.0}};
        PostEvent(entries, ASYNC_AUDIO_PLAYBACK);
    }
}

void Audio_PostSystemStatusEvent() {
    bool available = false;
    if (g_enabled) Audio_ReportError(KKAL_EngineIsAvailable(&available));
    const AsyncMapEntry entries[] = {{"event_type", "audio_system_status", 0.0},
                                     {"status", available ? "available" : "unavailable", 0.0}};
    PostEvent(entries, ASYNC_SYSTEM_EVENT);
}

void Audio_PostSystemStatus() {
    Audio_PostSystemStatusEvent();
}

void Audio_SetDebugHooks(const AudioDebugHooks& hooks) {
    g_debugHooks = hooks;
}

const AudioDebugHooks& Audio_DebugHooks() {
    return g_debugHooks;
}

void Audio_SetDebug(bool enabled) {
    if (g_enabled) g_DebugOverlay.openMask = enabled ? 0x40000010u : 0u;
}

// ---- sounds and sound instances ---------------------------------------------------------------

int32_t Audio_PlaySound(const AudioPlayParams& params) {
    if (!g_enabled) return -1;
    const char* path = nullptr;
    Audio_ReportError(KKAL_AssetGetPath(params.sound, &path));
    if (path && *path && !g_knownFiles.count(params.sound)) {
        if (File_ExistsUtf8(path))
            g_knownFiles.insert(params.sound);
        else
            Error_Raise("Failed to find streamed sound with path '%s'\n", path);
    }
    int32_t handle = -1;
    Audio_ReportError(KKAL_AudioPlay(&params, &handle));
    return handle;
}

bool Audio_SoundExists(int32_t handle) {
    return Get<bool>(false, KKAL_AudioExists, handle);
}
float Audio_SoundGetLength(int32_t handle) {
    return Get<float>(-1.0f, KKAL_AudioGetLength, handle);
}
float Audio_SoundGetGain(int32_t handle) {
    return Get<float>(0.0f, KKAL_AudioGetGain, handle);
}
void Audio_SoundSetGain(int32_t handle, float gain, int32_t fadeMs) {
    Set(KKAL_AudioSetGain, handle, gain, fadeMs);
}
float Audio_SoundGetPitch(int32_t handle) {
    return Get<float>(1.0f, KKAL_AudioGetPitch, handle);
}
void Audio_SoundSetPitch(int32_t handle, float pitch) {
    Set(KKAL_AudioSetPitch, handle, pitch);
}
float Audio_SoundGetTrackPosition(int32_t handle) {
    return Get<float>(0.0f, KKAL_AudioGetPlaybackPosition, handle);
}
void Audio_SoundSetTrackPosition(int32_t handle, float seconds) {
    Set(KKAL_AudioSetPlaybackPosition, handle, seconds);
}
bool Audio_SoundGetLoop(int32_t handle) {
    return Get<bool>(false, KKAL_AudioGetLoop, handle);
}
void Audio_SoundSetLoop(int32_t handle, bool loop) {
    Set(KKAL_AudioSetLoop, handle, loop ? 1 : 0);
}
double Audio_SoundGetLoopStart(int32_t handle) {
    return Get<double>(0.0, KKAL_AudioGetLoopStart, handle);
}
void Audio_SoundSetLoopStart(int32_t handle, double seconds) {
    Set(KKAL_AudioSetLoopStart, handle, seconds);
}
double Audio_SoundGetLoopEnd(int32_t handle) {
    return Get<double>(0.0, KKAL_AudioGetLoopEnd, handle);
}
void Audio_SoundSetLoopEnd(int32_t handle, double seconds) {
    Set(KKAL_AudioSetLoopEnd, handle, seconds);
}
uint32_t Audio_SoundGetListenerMask(int32_t handle) {
    return static_cast<uint32_t>(Get<int32_t>(0, KKAL_AudioGetListenerMask, handle));
}
void Audio_SoundSetListenerMask(int32_t handle, uint32_t mask) {
    Set(KKAL_AudioSetListenerMask, handle, static_cast<int32_t>(mask));
}
int32_t Audio_SoundGetAsset(int32_t instance) {
    return Get<int32_t>(-1, KKAL_AudioGetAsset, instance);
}
int32_t Audio_SoundGetGroup(int32_t handle) {
    return Get<int32_t>(-1, KKAL_AudioGetGroup, handle);
}
int32_t Audio_SoundGetType(int32_t asset) {
    return Get<int32_t>(-1, KKAL_AssetGetType, asset);
}
std::string Audio_SoundGetName(int32_t handle) {
    const char* name = Get<const char*>(nullptr, KKAL_AudioGetName, handle);
    return name ? name : "<undefined>";
}
const char* Audio_AssetName(int32_t asset) {
    if (asset < 0 || asset >= kAudioInstanceHandleBase) return nullptr;
    return Get<const char*>(nullptr, KKAL_AudioGetName, asset);
}
int32_t Audio_AssetSlots() {
    std::vector<int32_t> ids;
    Audio_AssetsGetIds(&ids);
    int32_t slots = 0;
    for (int32_t id : ids) slots = std::max(slots, id + 1);
    return slots;
}
int32_t Audio_SoundFindByName(const char* name) {
    if (!g_enabled) return -1;
    int32_t index = -1;
    KKAL_AssetGetIndex(name, &index);
    return index;
}
bool Audio_IsPlaying(int32_t handle) {
    return Get<bool>(false, KKAL_AudioIsPlaying, handle);
}
bool Audio_IsPaused(int32_t handle) {
    return Get<bool>(false, KKAL_AudioIsPaused, handle);
}
void Audio_StopSound(int32_t handle) {
    Set(KKAL_AudioStop, handle);
}
void Audio_PauseSound(int32_t handle) {
    Set(KKAL_AudioPause, handle);
}
void Audio_ResumeSound(int32_t handle) {
    Set(KKAL_AudioResume, handle);
}
void Audio_PauseAll() {
    Set(KKAL_AudioPauseAll);
}
void Audio_ResumeAll() {
    Set(KKAL_AudioResumeAll);
}
void Audio_AssetsGetIds(std::vector<int32_t>* ids) {
    if (!g_enabled) return;
    int32_t count = 0;
    if (Audio_ReportError(KKAL_AssetGetCount(&count)) != KKAL_RESULT_OK || count < 0) return;
    if (ids->size() < static_cast<size_t>(count)) ids->resize(static_cast<size_t>(count), 0);
    Audio_ReportError(KKAL_AssetGetAll(ids->data()));
}

// ---- emitters ---------------------------------------------------------------------------------

int32_t Audio_EmitterCreate() {
    return Get<int32_t>(-1, KKAL_EmitterCreate);
}
bool Audio_EmitterExists(int32_t index) {
    return Get<bool>(false, KKAL_EmitterExists, index);
}
void Audio_EmitterFree(int32_t index) {
    Set(KKAL_EmitterFree, index);
}
float Audio_EmitterGetGain(int32_t index) {
    return Get<float>(0.0f, KKAL_EmitterGetGain, index);
}
void Audio_EmitterSetGain(int32_t index, double gain) {
    Set(KKAL_EmitterSetGain, index, gain);
}
float Audio_EmitterGetPitch(int32_t index) {
    return Get<float>(1.0f, KKAL_EmitterGetPitch, index);
}
void Audio_EmitterSetPitch(int32_t index, double pitch) {
    Set(KKAL_EmitterSetPitch, index, pitch);
}
uint32_t Audio_EmitterGetListenerMask(int32_t index) {
    return static_cast<uint32_t>(Get<int32_t>(1, KKAL_EmitterGetListenerMask, index));
}
void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask) {
    Set(KKAL_EmitterSetListenerMask, index, static_cast<int32_t>(mask));
}
void Audio_EmitterGetPosition(int32_t index, float* x, float* y, float* z) {
    *x = *y = *z = 0.0f;
    if (g_enabled) Audio_ReportError(KKAL_EmitterGetPosition(index, x, y, z));
}
void Audio_EmitterSetPosition(int32_t index, double x, double y, double z) {
    Set(KKAL_EmitterSetPosition, index, x, y, z);
}
void Audio_EmitterGetVelocity(int32_t index, float* x, float* y, float* z) {
    *x = *y = *z = 0.0f;
    if (g_enabled) Audio_ReportError(KKAL_EmitterGetVelocity(index, x, y, z));
}
void Audio_EmitterSetVelocity(int32_t index, double x, double y, double z) {
    Set(KKAL_EmitterSetVelocity, index, x, y, z);
}
void Audio_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor) {
    Set(KKAL_EmitterSetFalloff, index, reference, maximum, factor);
}
AudioBusStruct* Audio_EmitterGetBus(int32_t index) {
    const int32_t bus = Get<int32_t>(-1, KKAL_EmitterGetBus, index);
    return bus < 0 ? nullptr : AudioBusStruct_Find(bus);
}
void Audio_EmitterSetBus(int32_t index, AudioBusStruct* bus) {
    if (bus) Set(KKAL_EmitterSetBus, index, bus->GetHandle());
}
int32_t Audio_EmitterGetCounts(int32_t* highestIndex, int32_t* tableSize) {
    if (!g_enabled) return 0;
    int32_t active = 0;
    Audio_ReportError(KKAL_EmitterGetCounts(highestIndex, tableSize, &active));
    return active;
}

// ---- listener and engine settings -------------------------------------------------------------

void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z) {
    Set(KKAL_ListenerSetPosition, listener, x, y, z);
}
void Audio_ListenerSetVelocity(int32_t listener, double x, double y, double z) {
    Set(KKAL_ListenerSetVelocity, listener, x, y, z);
}
void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX,
                                  double upY, double upZ) {
    Set(KKAL_ListenerSetOrientation, listener, atX, atY, atZ, upX, upY, upZ);
}
int32_t Audio_ListenerGetData(int32_t listener) {
    if (!g_enabled) return -1;
    KKALListenerData d{};
    if (Audio_ReportError(KKAL_ListenerGetData(listener, &d)) != KKAL_RESULT_OK) return -1;
    const AsyncMapEntry entries[] = {
        {"x", nullptr, d.posX},       {"y", nullptr, d.posY},       {"z", nullptr, d.posZ},
        {"vx", nullptr, d.velX},      {"vy", nullptr, d.velY},      {"vz", nullptr, d.velZ},
        {"lookat_x", nullptr, d.atX}, {"lookat_y", nullptr, d.atY}, {"lookat_z", nullptr, d.atZ},
        {"up_x", nullptr, d.upX},     {"up_y", nullptr, d.upY},     {"up_z", nullptr, d.upZ}};
    return NewMap(entries, 12);
}
int32_t Audio_GetListenerCount() {
    return Get<int32_t>(0, KKAL_ListenerGetCount);
}
int32_t Audio_GetListenerInfo(int32_t listener) {
    if (!g_enabled) return -1;
    KKALListenerInfo info{};
    if (Audio_ReportError(KKAL_ListenerGetInfo(listener, &info)) != KKAL_RESULT_OK) return -1;
    const AsyncMapEntry entries[] = {{"name", info.name ? info.name : "", 0.0},
                                     {"mask", nullptr, static_cast<double>(info.mask)},
                                     {"index", nullptr, static_cast<double>(info.index)}};
    return NewMap(entries, 3);
}
uint32_t Audio_GetListenerMask() {
    return static_cast<uint32_t>(Get<int32_t>(0, KKAL_EngineGetListenerMask));
}
void Audio_SetListenerMask(uint32_t mask) {
    Set(KKAL_EngineSetListenerMask, static_cast<int32_t>(mask));
}
float Audio_GetMasterGain(int32_t listener) {
    return Get<float>(0.0f, KKAL_ListenerGetGain, listener);
}
void Audio_SetMasterGain(int32_t listener, float gain) {
    Set(KKAL_ListenerSetGain, listener, gain);
}
void Audio_SetFalloffModel(int32_t model) {
    Set(KKAL_EngineSetFalloffModel, model);
}
void Audio_SetNumVoices(int32_t count) {
    Set(KKAL_EngineSetNumVoices, count);
}
bool Audio_SystemIsAvailable() {
    return Get<bool>(false, KKAL_EngineIsAvailable);
}
int32_t Audio_SystemGetKind() {
    return 1;
}
double Audio_LinToDb(double linear) {
    return Get<double>(-std::numeric_limits<double>::infinity(), KKAL_LinearToDb, linear);
}
double Audio_DbToLin(double decibels) {
    return Get<double>(0.0, KKAL_DbToLinear, decibels);
}
std::vector<KKALVoiceInfo> Audio_VoicesGetInfo() {
    std::vector<KKALVoiceInfo> voices;
    const int32_t n = Get<int32_t>(0, KKAL_EngineGetVoiceCount);
    if (n <= 0) return voices;
    voices.resize(static_cast<size_t>(n));
    if (Audio_ReportError(KKAL_EngineGetVoiceInfo(voices.data())) != KKAL_RESULT_OK) voices.clear();
    return voices;
}

// ---- buses and effects ------------------------------------------------------------------------

AudioBusStruct* Audio_BusCreate() {
    return g_enabled && g_started ? AudioBusStruct_Create() : nullptr;
}
void Audio_BusDestroy(AudioBusStruct* bus) {
    if (!bus) return;
    if (g_enabled && g_started && bus != AudioBusStruct_GetMain())
        Audio_ReportError(KKAL_BusFree(bus->GetHandle()));
    AudioBusStruct_Forget(bus->GetHandle());
}
void Audio_BusClearEmitters(AudioBusStruct* bus) {
    if (bus) Set(KKAL_BusClearEmitters, bus->GetHandle());
}
std::vector<int32_t> Audio_BusGetEmitters(AudioBusStruct* bus) {
    std::vector<int32_t> emitters;
    if (!bus) return emitters;
    const int32_t n = Get<int32_t>(0, KKAL_BusGetEmitterCount, bus->GetHandle());
    if (n <= 0) return emitters;
    emitters.resize(static_cast<size_t>(n));
    if (Audio_ReportError(KKAL_BusGetEmitters(bus->GetHandle(), emitters.data())) != KKAL_RESULT_OK)
        emitters.clear();
    return emitters;
}
double Audio_BusGetParam(AudioBusStruct* bus, int32_t param) {
    if (!bus || !bus->Live()) return 0.0;
    return Get<double>(0.0, KKAL_BusGetParam, bus->GetHandle(), param);
}
void Audio_BusSetParam(AudioBusStruct* bus, int32_t param, double value) {
    if (bus && bus->Live()) Set(KKAL_BusSetParam, bus->GetHandle(), param, value);
}
AudioEffectStruct* Audio_EffectCreate(int32_t type, KKObjectBase* options) {
    return g_enabled ? AudioEffectStruct_Create(type, options) : nullptr;
}

// ---- audio groups -----------------------------------------------------------------------------

std::vector<int32_t> Audio_GroupGetAssets(int32_t group) {
    std::vector<int32_t> assets;
    const int32_t n = Get<int32_t>(0, KKAL_GroupGetAssetCount, group);
    if (n <= 0) return assets;
    assets.resize(static_cast<size_t>(n));
    if (Audio_ReportError(KKAL_GroupGetAssets(group, assets.data())) != KKAL_RESULT_OK) assets.clear();
    return assets;
}
float Audio_GroupGetGain(int32_t group) {
    return Get<float>(0.0f, KKAL_GroupGetGain, group);
}
void Audio_GroupSetGain(int32_t group, float gain, int32_t fadeMs) {
    Set(KKAL_GroupSetGain, group, gain, fadeMs);
}
double Audio_GroupGetLoadProgress(int32_t group) {
    return Get<double>(0.0, KKAL_GroupGetLoadProgress, group);
}
std::string Audio_GroupGetName(int32_t group) {
    const char* name = Get<const char*>(nullptr, KKAL_GroupGetName, group);
    return name ? name : "<undefined>";
}
bool Audio_GroupIsLoaded(int32_t group) {
    if (!g_enabled) return false;
    int32_t state = 0;
    if (Audio_ReportError(KKAL_GroupGetState(group, &state)) != KKAL_RESULT_OK) return false;
    return state == 2;
}
void Audio_GroupStopAll(int32_t group) {
    Set(KKAL_GroupStopAll, group);
}
bool Audio_GroupUnload(int32_t group) {
    return g_enabled && Audio_ReportError(KKAL_GroupUnload(group)) == KKAL_RESULT_OK;
}

// ---- buffer sounds, queues and streams ---------------------------------------------------------

int32_t Audio_BufferSoundCreate(int32_t index, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels) {
    if (!g_enabled) return -1;
    const char* who = "audio_create_buffer_sound";
    CBuffer* buffer = BufferManager_GetBuffer(index);
    if (!CheckBuffer(who, buffer, index)) return -1;
    if (format != 1 && format != 4) {
        Error_Raise("%s: unsupported format (use buffer_u8 or buffer_s16)\n", who);
        return -1;
    }
    if (!RateOk(rate)) {
        Error_Raise("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", who);
        return -1;
    }
    if (offset < 0) {
        Error_Raise("%s: offset cannot be a negative value\n", who);
        return -1;
    }
    if (!RangeFits(buffer, offset, length)) {
        Error_Raise("%s: not enough data in buffer to create sound with offset %d length %d", who, offset,
                    length);
        return -1;
    }
    if (static_cast<uint32_t>(channels) > 2) {
        Error_Raise("%s: channels should be audio_mono, audio_stereo, or audio_3d", who);
        return -1;
    }
    if (length <= 0) {
        Error_Raise("%s: length must be greater than zero", who);
        return -1;
    }
    int32_t handle = -1;
    Audio_ReportError(KKAL_BufferSoundCreate(buffer->data, index, BytesPerSample(format), rate, offset,
                                             length, channels, &handle));
    if (handle != -1) AddBufferUser(index);
    return handle;
}

bool Audio_BufferSoundFree(int32_t sound) {
    if (!g_enabled) return false;
    int32_t buffer = -1;
    if (Audio_ReportError(KKAL_BufferSoundFree(sound, &buffer)) != KKAL_RESULT_OK || buffer < 0) return false;
    RemoveBufferUser(buffer);
    return true;
}

int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool report) {
    if (!g_enabled) return -1;
    const char* who = "audio_create_play_queue";
    if (static_cast<uint32_t>(channels) > 2) {
        Error_Raise("%s: channels should be audio_mono, audio_stereo, or audio_3d", who);
        return -1;
    }
    if (!RateOk(rate)) {
        Error_Raise("%s: unsupported sample rate (use a value between 8kHz and 48kHz)\n", who);
        return -1;
    }
    if (format != 1 && format != 4) {
        Error_Raise("%s: unsupported format (use buffer_u8 or buffer_s16)", who);
        return -1;
    }
    int32_t handle = -1;
    Audio_ReportError(KKAL_QueueCreate(BytesPerSample(format), rate, channels, report, &handle));
    return handle;
}

int32_t Audio_QueueSound(int32_t queue, int32_t index, int32_t offset, int32_t length) {
    if (!g_enabled) return -1;
    const char* who = "audio_queue_sound";
    CBuffer* buffer = BufferManager_GetBuffer(index);
    if (!CheckBuffer(who, buffer, index)) return -1;
    if (offset < 0) {
        Error_Raise("%s: offset cannot be a negative value\n", who);
        return -1;
    }
    if (!RangeFits(buffer, offset, length)) {
        Error_Raise("%s: not enough data in buffer to queue sound with offset %d and length %d", who, offset,
                    length);
        return -1;
    }
    if (length <= 0) {
        Error_Raise("%s: length must be greater than zero", who);
        return -1;
    }
    int32_t instance = -1;
    Audio_ReportError(KKAL_QueueBuffer(queue, buffer->data, index, offset, length, &instance));
    if (instance != -1) AddBufferUser(index);
    return instance;
}

bool Audio_QueueFree(int32_t queue) {
    if (!g_enabled) return false;
    const bool freed = Audio_ReportError(KKAL_QueueFree(queue)) == KKAL_RESULT_OK;
    Audio_PostQueueBufferEvents();
    return freed;
}

int32_t Audio_StreamCreate(const char* fileName) {
    if (!g_enabled) return -1;
    char path[1024] = {};
    // The resolvers refuse ".." and absolute names with an empty path, which then counts as missing.
    if (LoadSave_SaveFileExists(fileName)) {
        LoadSave_ResolveSavePath(path, sizeof path, fileName);
    } else if (LoadSave_BundleFileExists(fileName)) {
        LoadSave_ResolveBundlePath(path, sizeof path, fileName);
    }
    if (!path[0]) {
        Error_Raise("audio_create_stream: could not find file '%s'\n", fileName ? fileName : "");
        return -1;
    }
    int32_t handle = -1;
    if (Audio_ReportError(KKAL_StreamCreate(path, &handle)) == KKAL_RESULT_OK) g_knownFiles.insert(handle);
    return handle;
}

int32_t Audio_StreamDestroy(int32_t handle) {
    if (!g_enabled) return -1;
    if (Audio_ReportError(KKAL_StreamDestroy(handle)) != KKAL_RESULT_OK) return -1;
    g_knownFiles.erase(handle);
    return 1;
}

int32_t Audio_BufferUsers(int32_t buffer) {
    const CBuffer* b = BufferManager_GetBuffer(buffer);
    return b ? b->asyncUseCount : 0;
}

// ---- sync groups ------------------------------------------------------------------------------

int32_t Audio_SyncGroupCreate(bool loop) {
    return Get<int32_t>(-1, KKAL_SyncGroupCreate, loop);
}
void Audio_SyncGroupDestroy(int32_t group) {
    Set(KKAL_SyncGroupDestroy, group);
}
int32_t Audio_SyncGroupPlay(int32_t group, int32_t sound) {
    return Get<int32_t>(-1, KKAL_SyncGroupPlay, group, sound);
}
void Audio_SyncGroupStart(int32_t group) {
    Set(KKAL_SyncGroupStart, group);
}
void Audio_SyncGroupStop(int32_t group) {
    Set(KKAL_SyncGroupStop, group);
}
void Audio_SyncGroupPause(int32_t group) {
    Set(KKAL_SyncGroupPause, group);
}
void Audio_SyncGroupResume(int32_t group) {
    Set(KKAL_SyncGroupResume, group);
}
bool Audio_SyncGroupIsPlaying(int32_t group) {
    return Get<bool>(false, KKAL_SyncGroupIsPlaying, group);
}
bool Audio_SyncGroupIsPaused(int32_t group) {
    return Get<bool>(false, KKAL_SyncGroupIsPaused, group);
}
float Audio_SyncGroupGetTrackPos(int32_t group) {
    return Get<float>(0.0f, KKAL_SyncGroupGetTrackPosition, group);
}
void Audio_SyncGroupDebug(int32_t group) {
    if (!g_enabled) return;
    g_DebugOverlay.openMask = group == -1 ? 0u : 0x40000020u;
    Audio_ReportError(KKAL_SyncGroupSetDebug(group));
}

void Audio_SyncGroupDrawDebug() {
    const AudioDebugHooks& h = g_debugHooks;
    if (!g_enabled || !g_started || !h.drawOutlinedText || !h.fillRect || !h.lineHeight) return;
    const auto text = [&h](float y, uint32_t fill, const char* format, auto... args) {
        char line[512];
        std::snprintf(line, sizeof line, format, args...);
        h.drawOutlinedText(10.0f, y, 0xff000000u, fill, line);
    };
    int32_t n = 0;
    KKAL_SyncGroupGetDebugChannelCount(&n);
    std::vector<SyncGroupDebugTrack> tracks(static_cast<size_t>(std::max(n, 0)));
    SyncGroupDebugInfo info{};
    info.tracks = tracks.empty() ? nullptr : tracks.data();
    if (KKAL_SyncGroupGetDebugInfo(&info) != KKAL_RESULT_OK) {
        text(100.0f, 0xffffffffu, "Audio Sync Count %d", info.slotCount);
        return;
    }
    const float lineHeight = h.lineHeight();
    text(100.0f, 0xffffffffu, "Audio Sync Count %d Debug %d, %d channels, %d fails", info.slotCount,
         info.group, info.trackCount, info.restarts);
    float y = 100.0f + 2.0f * lineHeight;
    for (int32_t b = 0; b < info.buffersQueued; ++b) {
        const float x = 10.0f + 105.0f * static_cast<float>(b);
        h.fillRect(x, y, 100.0f, lineHeight, 0xffffffffu);
        if (b == 0) h.fillRect(x + info.bufferProgress * 100.0f, y, 1.0f, lineHeight, 0xff0000ffu);
    }
    text(y, 0xffffffffu, "%d buffers queued", info.buffersQueued);
    y += 2.0f * lineHeight;
    const int32_t shown = std::min(info.trackCount, static_cast<int32_t>(tracks.size()));
    for (int32_t i = 0; i < shown; ++i) {
        const SyncGroupDebugTrack& t = tracks[static_cast<size_t>(i)];
        uint32_t colour = 0xff0000ffu;
        switch (info.state) {
            case SourceDebugState::Initial:
                colour = 0xff00ffffu;
                break;
            case SourceDebugState::Paused:
                colour = 0xffff0000u;
                break;
            case SourceDebugState::Stopped:
                colour = 0xffff00ffu;
                break;
            case SourceDebugState::Playing:
                colour = t.muted ? 0xff00ff00u : 0xff0000ffu;
                break;
        }
        text(y, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", t.trackIndex,
             t.assetName ? t.assetName : "NULL", static_cast<long long>(t.streamLength), t.channels,
             t.sampleRate, static_cast<long long>(t.trackLength), static_cast<long long>(info.position));
        y += lineHeight;
    }
}

// ---- recording --------------------------------------------------------------------------------

int32_t Audio_RecorderGetCount() {
    return Get<int32_t>(0, KKAL_InputGetDeviceCount);
}
int32_t Audio_RecorderGetInfo(int32_t device) {
    if (!g_enabled) return -1;
    const char* name = nullptr;
    if (Audio_ReportError(KKAL_InputGetDeviceName(device, &name)) != KKAL_RESULT_OK) return -1;
    const AsyncMapEntry entries[] = {{"name", name ? name : "", 0.0},
                                     {"index", nullptr, static_cast<double>(device)},
                                     {"data_format", nullptr, 4.0},
                                     {"sample_rate", nullptr, 16000.0},
                                     {"channels", nullptr, 0.0}};
    return NewMap(entries, 5);
}
int32_t Audio_RecordingStart(int32_t device) {
    return Get<int32_t>(-1, KKAL_InputStart, device);
}
int32_t Audio_RecordingStop(int32_t handle) {
    if (!g_enabled) return -1;
    return Audio_ReportError(KKAL_InputStop(handle)) == KKAL_RESULT_OK ? 0 : -1;
}
