// Results that finish away from the script's flow (downloads, dialogs, saves, devices) wait here as
// request records until the update stage for asynchronous results turns each into an Other event
// whose ds_map scripts read through async_load.
#pragma once

#include <cstdint>
#include <mutex>

struct HTTP_REQ_CONTEXT;

// Builds the record's result map, stores its ds_map index in *asyncLoad and answers the Other event
// number to raise (below 60: none).
using AsyncProcessFunction = int32_t (*)(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad);
using AsyncRecordFunction = void (*)(HTTP_REQ_CONTEXT* record);

// Other event numbers of asynchronous results.
enum AsyncEventKind : int32_t {
    ASYNC_IMAGE_LOADED = 60,
    ASYNC_SOUND_LOADED = 61,
    ASYNC_HTTP = 62,
    ASYNC_DIALOG = 63,
    ASYNC_CLOUD = 67,
    ASYNC_NETWORKING = 68,
    ASYNC_STEAM = 69,
    ASYNC_SOCIAL = 70,
    ASYNC_PUSH = 71,
    ASYNC_SAVE_LOAD = 72,
    ASYNC_AUDIO_RECORDING = 73,
    ASYNC_AUDIO_PLAYBACK = 74,
    ASYNC_SYSTEM_EVENT = 75,
    ASYNC_AUDIO_PLAYBACK_ENDED = 80,
};
// The event's display name, or null for a number that is no asynchronous event.
const char* Async_EventName(int32_t eventNumber);

// States of a record.
enum AsyncRequestState : int32_t {
    ASYNC_STATE_CREATED = 1,
    ASYNC_STATE_RECEIVING = 3,
    ASYNC_STATE_OPENED = 5,
    ASYNC_STATE_OPENED_POST = 6,
    ASYNC_STATE_FINISHED = 7,
    ASYNC_STATE_WAIT_POST = 8,
    ASYNC_STATE_WAIT_GET = 9,
    ASYNC_STATE_WAIT_FULL = 10,
};

// A request record. Construction links it into the request list; the dispatch unlinks and deletes
// it after its event. Records live in memory-manager blocks.
struct HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT(const char* url, int32_t size, AsyncProcessFunction process, AsyncRecordFunction cleanup,
                     void* user, bool appendAtEnd);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t* data = nullptr;  // capacity bytes, 0xFF-filled at construction
    void* user = nullptr;
    char* url = nullptr;
    AsyncProcessFunction process = nullptr;
    AsyncRecordFunction cleanup = nullptr;
    AsyncRecordFunction poll = nullptr;
    uint8_t active = 1;
    int32_t state = ASYNC_STATE_CREATED;
    int32_t id = 0;
    int32_t httpStatus = 200;
    int32_t headersMap = -1;
    int32_t capacity = 0;
    int32_t received = 0;
    int32_t contentLength = -1;
};

// The event record of a queued event.
struct AsyncEventRecord {
    int32_t mapIndex;
    int32_t eventNumber;
    int32_t bufferIndex;  // -1: none
};

// One key of a result map: a text when text is set, else the number.
struct AsyncMapEntry {
    const char* key;
    const char* text;
    double real;
};

// What the queue needs of the data structures, the buffers, the event machinery and the HTTP
// transport; their owners install these at start-up. Unset members do nothing (a map made through an
// unset hook is -1).
struct AsyncHooks {
    int32_t (*createMap)() = nullptr;  // a new empty ds_map's index
    int32_t (*createMapFromEntries)(const AsyncMapEntry* entries, int32_t count) = nullptr;
    void (*destroyMap)(int32_t index) = nullptr;  // nothing when the slot is already empty
    void (*freeBuffer)(int32_t index) = nullptr;
    // Runs asynchronous Other event eventNumber (the sequences' handlers, then every instance that
    // has it); async_load names the map meanwhile.
    void (*raiseOtherEvent)(int32_t eventNumber) = nullptr;
    // The data-structure lock; a private recursive lock stands in while these are unset.
    void (*lockDs)() = nullptr;
    void (*unlockDs)() = nullptr;
    // Runs the queued deferred script calls; the queue calls it with both locks held.
    void (*runDeferredCalls)() = nullptr;
};
void Async_SetHooks(const AsyncHooks& hooks);
const AsyncHooks& Async_Hooks();

// The value of the built-in variable async_load: the map of the event that runs, else -1.
extern int32_t g_AsyncLoadMap;

// The request-list lock; always taken before the data-structure lock.
std::recursive_mutex& HttpMutex();
HTTP_REQ_CONTEXT* Async_RequestListHead();
// The id the next record gets; producers hand it to the script before creating the record.
int32_t Async_PeekNextId();
// The counter itself, for native libraries that take request ids from it.
int32_t* Async_NextIdCounter();

// The queue owns the map (and the buffer) from here on.
void Async_QueueEvent(int32_t mapIndex, int32_t eventNumber);
void Async_QueueEventWithBuffer(int32_t mapIndex, int32_t bufferIndex, int32_t eventNumber);
int32_t Async_EventProcess(HTTP_REQ_CONTEXT* record, void* eventRecord, int32_t* asyncLoad);
void Async_EventCleanup(HTTP_REQ_CONTEXT* record);
// Unlinks a record that could not be started and deletes it; no event.
void Async_RemoveRequest(HTTP_REQ_CONTEXT* record);

// The per-frame dispatch of the update stage for asynchronous results.
void Async_ProcessQueue();

// Deletes every record without events and restarts the ids (a restart, and tests).
void Async_Reset();
