// The generational, incremental mark-and-sweep collector of collected objects: the object table,
// five generations with remembered sets filled by the write barrier, a time-budgeted marking pass,
// a dispose phase, the sweep, promotion and compaction, and a thread that frees swept objects.
// Everything here runs on the main thread, between events, except the freeing thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "runner/core/containers/hash_map.h"
#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/gc/object_base.h"

constexpr int32_t GC_GENERATION_COUNT = 5;

// Every registered collected object by slot.
struct GCObjectTable {
    KKObjectBase** slots = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t hint = 0;
    int32_t* freeRanges = nullptr;  // (first, last) pairs used as a stack
    int32_t freeRangesLength = 0;   // in int32 units
    int32_t freeRangesCapacity = 0;

    static int32_t AddObject(KKObjectBase* obj);
};

struct GCGeneration {
    PtrHashMap* rememberedSet = nullptr;
    int32_t index = 0;
    int32_t minSlot = INT32_MAX;
    int32_t maxSlot = -1;
    int32_t lastCollectedFrame = -1;
    int32_t touchedBaseline = 0;
    int32_t collectedBaseline = 0;
    int32_t objectsTouched = 0;
    int32_t objectsCollected = 0;
    float collectedRatioBaseline = 4096.0f;
    int32_t maxAgeBaseline = 0;
    int32_t maxAge = 0;
    int32_t baselineGeneration = 0;
    int64_t traversalTime = 0;

    void ExtendSlotRange(int32_t slot) {
        if (slot < minSlot) minSlot = slot;
        if (slot > maxSlot) maxSlot = slot;
    }
    void Remember(KKObjectBase* obj);
    void ForgetObject(KKObjectBase* obj);
};

// What the freeing thread gives back to the main thread.
struct GCReleaseList {
    RValueCellChain cells;
    struct Decref {
        RValue* cell;
        uint8_t pooled;
    };
    Decref* decrefs = nullptr;
    int32_t decrefCount = 0;
    int32_t decrefCapacity = 0;
    GCArrayThing** holders = nullptr;
    int32_t holderCount = 0;
    int32_t holderCapacity = 0;
    // Strings and arrays moved out of storage the thread frees at once (slot arrays, a method's
    // value): the main thread releases them as it does the decref list's cells.
    RValue* values = nullptr;
    int32_t valueCount = 0;
    int32_t valueCapacity = 0;
    KKObjectBase* recycledHead[OBJECT_KIND_COUNT] = {};
    KKObjectBase* recycledTail[OBJECT_KIND_COUNT] = {};

    void AddDecref(RValue* cell, bool pooled);
    void AddHolder(GCArrayThing* holder);
    // Takes over a string or array value; false when the list could not grow.
    bool AddValue(const RValue* value);
};

// Settings (process-wide).
struct GCSettings {
    bool generationalOn = true;
    bool enabled = true;  // gc_enable; off with -headless
    bool threadInUse = true;
    bool threadWanted = true;
    bool callDisposeOnFree = true;
    int64_t timeBudget = 100;  // microseconds of marking per step
    int32_t timeCheckInterval = 32;
};
extern GCSettings g_GCSettings;

// Where the collector stands between steps.
enum class GCPhase : int32_t {
    Idle,
    Marking,
    SweepPostponed,  // dispose methods ran; the sweep waits for the next step
    Compacting,      // the object table is compacted after a pass
    Sweeping,        // marking done, the dispose and sweep walks under way
};

// Collector state of the running program, for the statistics built-ins and tests.
struct GCState {
    uint32_t pass = 1;
    int32_t gcFrame = 0;
    int32_t nextGeneration = 0;
    int32_t generationCollected = 0;
    GCPhase phase = GCPhase::Idle;
    int32_t collectingGeneration = 0;
    int32_t markBound = 5;
    bool forceMark = true;
    int32_t sweepFirst = 0;
    int32_t sweepEnd = 0;
    int32_t touchedCount = 0;
    float workEstimate = 0.0f;
    int64_t markDebt = 0;  // mark items owed to the pace of allocation, carried over steps
    int32_t lastObjectCount = -1;
    bool collectRequested = false;
    bool stepCompleted = false;
    int32_t disposeVariableId = -1;
    std::atomic<uint32_t> collectionTime{0};
};
extern GCState g_GCState;
extern GCObjectTable g_GCObjectTable;
extern GCGeneration g_GCGenerations[GC_GENERATION_COUNT];
// Mark bitmap of the running pass, one bit per table slot.
extern uint32_t* g_GCMarkBitmap;
extern int32_t g_GCMarkBitmapBits;

// ---- driver ---------------------------------------------------------------------------

// One driver step: -1 continues or starts the adaptive collection; 0..4 forces a full collection
// of that generation. Never called while script code is on the native stack.
void GC_Collect(int32_t generation);
void GC_CollectPass(int32_t generation, int32_t frame, bool forced);
// Complete collection of every generation, then waits for the freeing thread and flushes.
void GC_CollectNow();
// gc_collect: the next step abandons an unfinished pass and collects generation 3 (the debug
// overlay asks for all of them, 4).
void GC_RequestCollection(int32_t generation = 3);

// ---- write barrier and write owners ---------------------------------------------------

void GC_WriteBarrier(KKObjectBase* container, KKObjectBase* stored);
void GC_PushWriteOwner(KKObjectBase* obj);
void GC_PopWriteOwners(int n);
// Pushes a write owner and pops it on every exit, script exceptions included.
class WriteOwnerScope {
  public:
    explicit WriteOwnerScope(KKObjectBase* owner) { GC_PushWriteOwner(owner); }
    ~WriteOwnerScope() { GC_PopWriteOwners(1); }
    WriteOwnerScope(const WriteOwnerScope&) = delete;
    WriteOwnerScope& operator=(const WriteOwnerScope&) = delete;
};
KKObjectBase* GC_GetWriteOwner();

// ---- roots and registration -----------------------------------------------------------

// The root container (the global object's set of objects that must stay alive).
extern GCObjectContainer* g_GCRootContainer;
void GC_SetRootContainer(GCObjectContainer* container);
// Whether the collector reclaims what nothing reaches: generational collection is on and the game's
// root set exists. Owners that let go of a collected object delete it themselves only when not.
bool GC_IsRunning();
void GC_AddRoot(KKObjectBase* obj);
void GC_RemoveRoot(KKObjectBase* obj);
// Takes the object out of the remembered sets of generations 0 to its own.
void GC_ForgetObject(KKObjectBase* obj);
int32_t GC_GetAllocationGeneration();
// While set, new objects go to generation 4 (the game data being processed).
void GC_SetAllocationGeneration(int32_t generation);
// Registers an object in the table with the allocation generation and the current pass.
int32_t GC_RegisterObject(KKObjectBase* obj);
// Takes an object out of the table (and the remembered sets) without freeing it.
void GC_UnregisterObject(KKObjectBase* obj);
// Frees one unreachable object on the main thread.
void GC_FreeObject(KKObjectBase* obj, bool keepTable);
// Frees an object already out of the table on the freeing thread, into the release list.
void GC_FreeObjectOnCollectorThread(KKObjectBase* obj, GCReleaseList* list);
// Found unreachable by a pass whose sweep is under way: it is freed within the next steps, so nothing
// may take hold of it again (a weak reference reads it as gone).
bool GC_IsCondemned(const KKObjectBase* obj);
// Pushes an object on the mark stack of the running pass.
void GC_PushOnMarkStack(KKObjectBase* obj, bool forced);
// Pushes what a value references (array holder, object).
void RValue_PushOnMarkStack(const RValue* v);

// Large containers are scanned a chunk of children per mark item, so that no single item outlasts
// the step's budget; a cursor on the mark stack carries the rest to a later item (of this step or
// the next). `cursor` is the one being continued, or null for the first chunk.
constexpr int32_t GC_SCAN_CHUNK = 256;
// Children [cursor's index, count) of a value array, a chunk of them.
void GC_ScanValues(KKObjectBase* owner, int32_t part, const RValue* items, int64_t count,
                   GCScanCursor* cursor);
// A chunk of the slots of one of the runner's open-addressing maps; `push(entry)` pushes what an
// occupied entry holds.
template <typename Map, typename Push>
void GC_ScanMap(KKObjectBase* owner, int32_t part, const Map* map, GCScanCursor* cursor, Push&& push);
// Asks for the scan of `part` to go on from `index` in a later mark item.
void GC_ContinueScan(KKObjectBase* owner, int32_t part, int64_t index, uint32_t removals, uint32_t reorders,
                     GCScanCursor* cursor);
// Counts work done by a mark item besides the item itself, in children visited, for the time checks.
void GC_AddScanWork(int64_t children);
// The barrier of a move in place: values of `container` that moved without a store (a deletion
// shifting the rest down, a sort, a reversal, an insertion making room) are pushed when the running
// pass has scanned the container only in part, since some may have moved behind its scan cursor.
void GC_NoteMovedValues(KKObjectBase* container, const RValue* values, int64_t count);

template <typename Map, typename Push>
void GC_ScanMap(KKObjectBase* owner, int32_t part, const Map* map, GCScanCursor* cursor, Push&& push) {
    if (!map) return;
    int64_t from = 0;
    if (cursor && cursor->reorders == map->reorders) {
        // Each removal since moved entries back by one slot at most.
        const int64_t back = static_cast<uint32_t>(map->removals - cursor->removals);
        from = cursor->index > back ? cursor->index - back : 0;
    }
    const int64_t end = from + GC_SCAN_CHUNK < map->capacity ? from + GC_SCAN_CHUNK : map->capacity;
    for (int64_t i = from; i < end; ++i)
        if (map->entries[i].hash) push(map->entries[i]);
    GC_AddScanWork(end - from);
    if (end < map->capacity) GC_ContinueScan(owner, part, end, map->removals, map->reorders, cursor);
}

// What the collector needs of the areas around it.
struct GCHooks {
    // Whether a game is running (dispose methods are looked for only then); unset: running.
    bool (*gameRunning)() = nullptr;
    // Frame rate used to pace the freeing thread; unset: 60.
    int32_t (*frameRate)() = nullptr;
    // The runner's main-thread check: reports `text` when called off the main thread and carries
    // on. The object table and the write barrier call it; unset: no check.
    void (*checkMainThread)(const char* text) = nullptr;
};
extern GCHooks g_GCHooks;
// Microsecond clock; tests inject their own.
void GC_SetClock(int64_t (*clock)());
int64_t GC_Now();

// ---- freeing thread -------------------------------------------------------------------

void GC_StartThread();
void GC_StopThread();
bool GC_ThreadRunning();
// Waits until the thread has freed every handed batch.
void GC_WaitForThread();
void GC_ProcessDecrefList();

// ---- reset and statistics -------------------------------------------------------------

// Once the game data is processed: the global object becomes a root of the oldest generation and
// gets the root container (member "@@ObjectContainer@@"); the freeing thread starts. Objects made
// meanwhile go to the oldest generation (GC_SetAllocationGeneration) by the caller's choice.
void GC_SetupGlobalObject(KKObjectBase* global);
void GC_ReleaseGlobalObjects();
void GC_Reset();
// Frees every registered object at once, whatever refers to it (shutdown and tests).
void GC_FreeAllObjects();
// Owners that cache a collected object register here; GC_FreeAllObjects calls each afterwards so
// the cache is dropped. The call must only forget pointers: the objects are already gone.
// Registering the same function twice has no further effect.
void GC_AddFreeAllListener(void (*forget)());
int32_t GC_LiveObjectCount();

struct GCStats {
    int32_t objectsTouched;
    int32_t objectsCollected;
    int64_t traversalTime;
    uint32_t collectionTime;
    int32_t gcFrame;
    int32_t generationCollected;
    int32_t numGenerations;
    int32_t objectsInGeneration[GC_GENERATION_COUNT];
};
void GC_GetStats(GCStats* stats);
// gc_target_frame_time: negative budgets are stored as 0.
void GC_SetTargetFrameTime(int64_t microseconds);
int64_t GC_GetTargetFrameTime();
