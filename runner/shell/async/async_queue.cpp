#include "runner/shell/async/async_queue.h"

#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/http/http_request.h"

int32_t g_AsyncLoadMap = -1;

namespace {

AsyncHooks g_hooks;
HTTP_REQ_CONTEXT* g_head = nullptr;
int32_t g_nextId = 0;

std::recursive_mutex& StandInDsMutex() {
    static std::recursive_mutex lock;
    return lock;
}

void LockDs() {
    if (g_hooks.lockDs)
        g_hooks.lockDs();
    else
        StandInDsMutex().lock();
}

void UnlockDs() {
    if (g_hooks.unlockDs)
        g_hooks.unlockDs();
    else
        StandInDsMutex().unlock();
}

struct DsLock {
    DsLock() { LockDs(); }
    ~DsLock() { UnlockDs(); }
    DsLock(const DsLock&) = delete;
    DsLock& operator=(const DsLock&) = delete;
};

void DestroyMap(int32_t index) {
    if (index >= 0 && g_hooks.destroyMap) g_hooks.destroyMap(index);
}

// Unlinks record; the caller holds the request lock.
void Unlink(HTTP_REQ_CONTEXT* record) {
    for (HTTP_REQ_CONTEXT** link = &g_head; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
    }
}

void QueueEvent(int32_t mapIndex, int32_t bufferIndex, int32_t eventNumber) {
    auto* event = static_cast<AsyncEventRecord*>(
        MemoryManager_Alloc(sizeof(AsyncEventRecord), __FILE__, __LINE__, true));
    *event = AsyncEventRecord{mapIndex, eventNumber, bufferIndex};
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, Async_EventProcess, Async_EventCleanup, event, true);
    record->state = ASYNC_STATE_FINISHED;
}

void RaiseProgress(HTTP_REQ_CONTEXT* record) {
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"status", nullptr, 1.0},
        {"url", record->url ? record->url : "", 0.0},
        {"contentLength", nullptr, static_cast<double>(record->contentLength)},
        {"sizeDownloaded", nullptr, static_cast<double>(record->received)},
    };
    const int32_t map = g_hooks.createMapFromEntries ? g_hooks.createMapFromEntries(entries, 5) : -1;
    g_AsyncLoadMap = map;
    if (g_hooks.raiseOtherEvent) g_hooks.raiseOtherEvent(ASYNC_HTTP);
    DestroyMap(map);
    g_AsyncLoadMap = -1;
}

bool IsRaisedEvent(int32_t n) {
    return n >= 60 && n <= 80 && n != 65 && (n < 76 || n > 79);
}

}  // namespace

const char* Async_EventName(int32_t eventNumber) {
    switch (eventNumber) {
        case ASYNC_IMAGE_LOADED:
            return "Image Loaded";
        case ASYNC_SOUND_LOADED:
            return "Sound Loaded";
        case ASYNC_HTTP:
            return "HTTP";
        case ASYNC_DIALOG:
            return "Dialog";
        case ASYNC_CLOUD:
            return "Cloud";
        case ASYNC_NETWORKING:
            return "Networking";
        case ASYNC_STEAM:
            return "Steam";
        case ASYNC_SOCIAL:
            return "Social";
        case ASYNC_PUSH:
            return "Push";
        case ASYNC_SAVE_LOAD:
            return "Save-Load";
        case ASYNC_AUDIO_RECORDING:
            return "Audio Recording";
        case ASYNC_AUDIO_PLAYBACK:
            return "Audio Playback";
        case ASYNC_SYSTEM_EVENT:
            return "System Event";
        case ASYNC_AUDIO_PLAYBACK_ENDED:
            return "Audio Playback Ended";
        default:
            return nullptr;
    }
}

void Async_SetHooks(const AsyncHooks& hooks) {
    g_hooks = hooks;
}

const AsyncHooks& Async_Hooks() {
    return g_hooks;
}

std::recursive_mutex& HttpMutex() {
    static std::recursive_mutex lock;
    return lock;
}

HTTP_REQ_CONTEXT* Async_RequestListHead() {
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    return g_head;
}

int32_t Async_PeekNextId() {
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    return g_nextId;
}

int32_t* Async_NextIdCounter() {
    return &g_nextId;
}

void* HTTP_REQ_CONTEXT::operator new(size_t size) {
    return MemoryManager_Alloc(size, __FILE__, __LINE__, true);
}

void HTTP_REQ_CONTEXT::operator delete(void* p) {
    MemoryManager_FreeDefault(p);
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* urlText, int32_t size, AsyncProcessFunction processFn,
                                   AsyncRecordFunction cleanupFn, void* userRecord, bool appendAtEnd) {
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    DsLock ds;
    user = userRecord;
    url = urlText ? String_Duplicate(urlText) : nullptr;
    process = processFn;
    cleanup = cleanupFn;
    if (size > 0) {
        data = static_cast<uint8_t*>(
            MemoryManager_Alloc(static_cast<uint64_t>(size), __FILE__, __LINE__, false));
        std::memset(data, 0xFF, static_cast<size_t>(size));
        capacity = size;
    }
    if (appendAtEnd && g_head) {
        HTTP_REQ_CONTEXT* last = g_head;
        while (last->next) last = last->next;
        last->next = this;
    } else {
        next = g_head;
        g_head = this;
    }
    id = g_nextId++;
    headersMap = g_hooks.createMap ? g_hooks.createMap() : -1;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    if (data) MemoryManager_FreeDefault(data);
    if (url) MemoryManager_FreeDefault(url);
    data = nullptr;
    url = nullptr;
    if (headersMap != -1) {
        DsLock ds;
        DestroyMap(headersMap);
        headersMap = -1;
    }
}

void Async_QueueEvent(int32_t mapIndex, int32_t eventNumber) {
    QueueEvent(mapIndex, -1, eventNumber);
}

void Async_QueueEventWithBuffer(int32_t mapIndex, int32_t bufferIndex, int32_t eventNumber) {
    QueueEvent(mapIndex, bufferIndex, eventNumber);
}

int32_t Async_EventProcess(HTTP_REQ_CONTEXT*, void* eventRecord, int32_t* asyncLoad) {
    auto* event = static_cast<AsyncEventRecord*>(eventRecord);
    if (!event) return 0;
    *asyncLoad = event->mapIndex;
    // The dispatch destroys the map after the event; destroying it again at cleanup could hit a map
    // that a script made meanwhile in the same slot.
    event->mapIndex = -1;
    return event->eventNumber;
}

void Async_EventCleanup(HTTP_REQ_CONTEXT* record) {
    if (!record || !record->user) return;
    auto* event = static_cast<AsyncEventRecord*>(record->user);
    {
        DsLock ds;
        DestroyMap(event->mapIndex);
    }
    if (event->bufferIndex >= 0 && g_hooks.freeBuffer) g_hooks.freeBuffer(event->bufferIndex);
    MemoryManager_FreeDefault(event);
    record->user = nullptr;
}

void Async_RemoveRequest(HTTP_REQ_CONTEXT* record) {
    if (!record) return;
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    Unlink(record);
    delete record;
}

void Async_ProcessQueue() {
    // Waiting HTTP threads start and finished ones are reaped first.
    HTTP_ReapThreads();
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    DsLock ds;
    if (g_hooks.runDeferredCalls) g_hooks.runDeferredCalls();
    HTTP_REQ_CONTEXT* record = g_head;
    while (record) {
        if (!record->active) {
            record = record->next;
            continue;
        }
        if (record->poll) record->poll(record);
        if (record->state == ASYNC_STATE_RECEIVING && record->process) {
            RaiseProgress(record);
            record = record->next;
        } else if (record->state == ASYNC_STATE_FINISHED) {
            Unlink(record);
            g_AsyncLoadMap = -1;
            if (record->process) {
                int32_t load = -1;
                const int32_t number = record->process(record, record->user, &load);
                g_AsyncLoadMap = load;
                if (IsRaisedEvent(number) && g_hooks.raiseOtherEvent) g_hooks.raiseOtherEvent(number);
                DestroyMap(g_AsyncLoadMap);
            }
            g_AsyncLoadMap = -1;
            if (record->cleanup) record->cleanup(record);
            delete record;
            record = g_head;
        } else {
            record = record->next;
        }
    }
}

void Async_Reset() {
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    while (g_head) {
        HTTP_REQ_CONTEXT* record = g_head;
        g_head = record->next;
        if (record->cleanup) record->cleanup(record);
        delete record;
    }
    g_nextId = 0;
    g_AsyncLoadMap = -1;
}
