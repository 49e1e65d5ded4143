// The collector: object table, generations and remembered sets, write barrier, incremental marking
// under a time budget, the dispose phase, sweep, promotion and compaction, and the hand-over of
// swept objects to the freeing thread.
#include "runner/core/gc/collector.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/call/call.h"
#include "runner/core/memory/memory.h"
#include "runner/core/object/object_model.h"
#include "runner/core/variable/varnames.h"

GCSettings g_GCSettings;
GCState g_GCState;
GCObjectTable g_GCObjectTable;
GCGeneration g_GCGenerations[GC_GENERATION_COUNT];
uint32_t* g_GCMarkBitmap = nullptr;
int32_t g_GCMarkBitmapBits = 0;
GCObjectContainer* g_GCRootContainer = nullptr;

GCHooks g_GCHooks;

namespace {

constexpr const char* kAllocationWarning =
    "You are allocating a struct/array on a thread - this can also be caused by putting an object\\array "
    "into "
    "a data structure (i.e. a ds_map) on a thread";
constexpr const char* kCopyWarning =
    "You are copying a struct/array to another struct/array or a data structure on a thread";

int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
int64_t (*g_Clock)() = SteadyMicros;

int32_t g_AllocationGeneration = 0;

struct MarkEntry {
    KKObjectBase* obj;
    uint8_t valueFlag;
    uint8_t forced;
    int32_t scan;  // a scan cursor to continue (index in g_Scans), or -1
};
std::vector<MarkEntry> g_MarkStack;
size_t g_ResumeIndex = 0;

// Scan cursors of the running marking pass, the free ones among them, and the objects flagged as
// scanned in part. A cursor's part is kScanRemembered for the remembered set of the pass's
// generation (no object), kScanDropped once its object has left the table.
constexpr int32_t kScanRemembered = -1;
constexpr int32_t kScanDropped = -2;
std::vector<GCScanCursor> g_Scans;
std::vector<int32_t> g_FreeScans;
std::vector<KKObjectBase*> g_PartlyScanned;
// Set by GC_ContinueScan while a cursor is being continued: the cursor goes on.
bool g_ScanGoesOn = false;
int64_t g_ScanWork = 0;
std::vector<uint32_t> g_Bitmap;

std::vector<KKObjectBase*> g_WriteOwners;

// Hand-over to the freeing thread. The main thread touches the batch and the release list only
// while completed == requested.
std::vector<KKObjectBase*> g_FreeBatch;
int32_t g_HandedCount = 0;
std::atomic<int32_t> g_RequestedBatches{0};
std::atomic<int32_t> g_CompletedBatches{0};
GCReleaseList g_ReleaseList;

std::thread g_Thread;
std::atomic<bool> g_ThreadStop{false};
std::mutex g_WakeLock;
std::condition_variable g_Wake;

// A fatal error ends the process with std::exit while the freeing thread may still run; a joinable
// std::thread destroyed at exit would abort the process instead of letting it end with its code.
// Declared after the thread and its wake-up pair, so it goes first.
struct ThreadStopAtExit {
    ~ThreadStopAtExit() {
        if (!g_Thread.joinable()) return;
        if (g_Thread.get_id() == std::this_thread::get_id()) {
            g_Thread.detach();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(g_WakeLock);
            g_ThreadStop.store(true, std::memory_order_release);
        }
        g_Wake.notify_one();
        g_Thread.join();
    }
} g_ThreadStopAtExit;

void Warn(const char* text) {
    if (MainConsole) MainConsole->Output("%s\n", text);
}

void CheckMainThread(const char* warning) {
    if (g_GCHooks.checkMainThread) g_GCHooks.checkMainThread(warning);
}

PtrHashMap* RememberedSet(GCGeneration& gen) {
    if (!gen.rememberedSet) gen.rememberedSet = new PtrHashMap(16);
    return gen.rememberedSet;
}

bool InSweepRange(int32_t slot) {
    return slot >= g_GCState.sweepFirst && slot < g_GCState.sweepEnd;
}

bool ThreadActive() {
    return g_GCSettings.threadInUse && g_Thread.joinable();
}

bool ThreadCaughtUp() {
    return g_CompletedBatches.load(std::memory_order_acquire) ==
           g_RequestedBatches.load(std::memory_order_relaxed);
}

void PushFreeRange(int32_t first, int32_t last) {
    GCObjectTable& t = g_GCObjectTable;
    // A sweep releases slots in rising order: a run of them joins the range on top, so a burst of
    // garbage costs one range, not a pair of entries per slot.
    if (t.freeRangesLength >= 2 && t.freeRanges[t.freeRangesLength - 1] + 1 == first &&
        t.freeRanges[t.freeRangesLength - 2] <= t.freeRanges[t.freeRangesLength - 1]) {
        t.freeRanges[t.freeRangesLength - 1] = last;
        return;
    }
    if (t.freeRangesLength + 2 > t.freeRangesCapacity) {
        int32_t cap = std::max(8, t.freeRangesCapacity * 2);
        auto* grown = static_cast<int32_t*>(MemoryManager_Realloc(
            t.freeRanges, sizeof(int32_t) * static_cast<uint64_t>(cap), __FILE__, __LINE__));
        if (!grown) return;  // the slot is still found by the scans
        t.freeRanges = grown;
        t.freeRangesCapacity = cap;
    }
    t.freeRanges[t.freeRangesLength++] = first;
    t.freeRanges[t.freeRangesLength++] = last;
}

// Clears a table slot and offers it for reuse.
void ReleaseSlot(int32_t slot) {
    GCObjectTable& t = g_GCObjectTable;
    t.slots[slot] = nullptr;
    PushFreeRange(slot, slot);
    t.hint = std::min(t.hint, slot);
    --t.count;
}

void ForgetMoving(KKObjectBase* obj);

void ForgetEverywhere(KKObjectBase* obj) {
    for (auto& gen : g_GCGenerations)
        if (gen.rememberedSet) gen.rememberedSet->Remove(obj);
    ForgetMoving(obj);
    obj->flags &= ~OBJECT_FLAG_REMEMBERED;
}

bool GrowTable() {
    GCObjectTable& t = g_GCObjectTable;
    int32_t reserved = std::max(0, g_GCState.sweepEnd - g_GCState.sweepFirst);
    int32_t cap = std::max((t.capacity + reserved) * 3 / 2, t.capacity + 64);
    auto* grown = static_cast<KKObjectBase**>(MemoryManager_Realloc(
        t.slots, sizeof(KKObjectBase*) * static_cast<uint64_t>(cap), __FILE__, __LINE__));
    if (!grown) return false;
    std::memset(static_cast<void*>(grown + t.capacity), 0, sizeof(KKObjectBase*) * (cap - t.capacity));
    t.slots = grown;
    PushFreeRange(t.capacity, cap - 1);
    t.capacity = cap;
    return true;
}

int32_t FindFreeSlot() {
    GCObjectTable& t = g_GCObjectTable;
    const int32_t first = g_GCState.sweepFirst, end = g_GCState.sweepEnd;
    const int32_t reserved = std::max(0, end - first);
    auto usable = [&](int32_t i) { return (i < first || i >= end) && !t.slots[i]; };
    while (t.freeRangesLength >= 2) {
        int32_t* pair = &t.freeRanges[t.freeRangesLength - 2];
        int32_t candidate = pair[0];
        if (++pair[0] > pair[1]) t.freeRangesLength -= 2;
        if (candidate >= 0 && candidate < t.capacity && usable(candidate)) return candidate;
    }
    for (int32_t i = t.hint; i < std::min(t.capacity, first); ++i)
        if (usable(i)) return i;
    int32_t from = std::max(end, t.hint);
    int32_t span = t.capacity - from - reserved + end;
    for (int32_t n = 0, i = from; n < span; ++n, ++i) {
        if (i >= t.capacity) i = 0;
        if (usable(i)) return i;
    }
    for (int32_t i = std::max(end, 0); i < std::min(t.hint, t.capacity); ++i)
        if (usable(i)) return i;
    return -1;
}

int64_t AgeOf(const KKObjectBase* obj) {
    return static_cast<int64_t>(g_GCState.pass) - obj->creationPass;
}

// The main thread's half of freeing a counted cell the freeing thread handed back.
void ReleaseHandedCell(RValue* cell) {
    switch (RValue_Kind(cell)) {
        case VALUE_ARRAY:
            if (g_ArrayCopyOnWrite && cell->arr) --cell->arr->refCount;
            break;
        case VALUE_STRING:
            FreeValue(cell);
            break;
        default:
            Warn("Invalid rval found in decref list");
            break;
    }
    cell->bits = 0;
    cell->flags = 0;
    cell->kind = VALUE_UNSET;
}

// Frees what the sweep handed over, into the release list (freeing thread, or main thread when
// the thread is not in use). Holders of the previous batch go first: their items were decremented
// by the main thread in between.
void DeleteLastHolder(GCReleaseList& list) {
    GCArrayThing* holder = list.holders[--list.holderCount];
    if (!holder) {
        Warn("NULL array found in free list");
        return;
    }
    if (!holder->array) Warn("Array in free list is malformed");
    delete holder;
}

void FreeHandedBatch() {
    GCReleaseList& list = g_ReleaseList;
    while (list.holderCount > 0) DeleteLastHolder(list);
    for (int32_t i = 0; i < g_HandedCount; ++i) GC_FreeObjectOnCollectorThread(g_FreeBatch[i], &list);
}

// Paced on the real clock: tests inject the main thread's clock only.
void GC_ThreadMain() {
    int64_t previousStart = -1;
    int64_t sleepFor = 0;
    while (!g_ThreadStop.load(std::memory_order_acquire)) {
        int64_t start = SteadyMicros();
        bool waiting = g_CompletedBatches.load(std::memory_order_relaxed) <
                       g_RequestedBatches.load(std::memory_order_acquire);
        int64_t deadline = start;
        if (previousStart >= 0) {
            int32_t fps = g_GCHooks.frameRate ? g_GCHooks.frameRate() : 60;
            if (fps < 2) fps = 1;
            int64_t frameTime = 1000000 / fps;
            int64_t elapsed = waiting ? start - previousStart : frameTime;
            deadline = start + std::min({elapsed, frameTime, int64_t{40000}});
        }
        if (waiting) {
            FreeHandedBatch();
            g_CompletedBatches.fetch_add(1, std::memory_order_release);
        }
        int64_t now = SteadyMicros();
        if (previousStart >= 0) {
            g_GCState.collectionTime.store(static_cast<uint32_t>(now - start), std::memory_order_relaxed);
            double x = static_cast<double>(deadline - now) * 0.7;
            if (sleepFor <= x)
                sleepFor += static_cast<int64_t>(static_cast<double>(deadline - now - sleepFor) * 0.02);
            else
                sleepFor = static_cast<int64_t>(x);
            if (sleepFor < 0) sleepFor = 0;
        }
        previousStart = start;
        // Woken early when a batch is handed over or the thread is stopped. A round that freed
        // nothing waits for just that: an idle collector has no pace to keep, and waking it every
        // frame only costs the system.
        const auto due = [] {
            return g_ThreadStop.load(std::memory_order_acquire) ||
                   g_CompletedBatches.load(std::memory_order_relaxed) <
                       g_RequestedBatches.load(std::memory_order_acquire);
        };
        std::unique_lock<std::mutex> lock(g_WakeLock);
        if (waiting)
            g_Wake.wait_for(lock, std::chrono::microseconds(sleepFor > 0 ? sleepFor : 1000), due);
        else
            g_Wake.wait(lock, due);
    }
}

void HandBatchToThread() {
    g_HandedCount = static_cast<int32_t>(g_FreeBatch.size());
    {
        std::lock_guard<std::mutex> lock(g_WakeLock);
        g_RequestedBatches.fetch_add(1, std::memory_order_release);
    }
    g_Wake.notify_one();
}

bool ProcessDecrefSlice(int64_t deadline);

// With the freeing thread off, the sweep's batch is freed on the main thread a slice at a time over
// the steps after the sweep, in the thread's order: the last batch's holders, the objects, the
// counts they handed back, then this batch's holders.
struct LocalFreeing {
    bool pending = false;
    int32_t stage = 0;
    int32_t cursor = 0;
};
LocalFreeing g_LocalFreeing;

void StartLocalFreeing() {
    g_HandedCount = static_cast<int32_t>(g_FreeBatch.size());
    g_LocalFreeing = LocalFreeing{true, 0, 0};
}

// Moves on until the deadline; true when the batch is freed.
bool LocalFreeingSlice(int64_t deadline) {
    LocalFreeing& f = g_LocalFreeing;
    if (!f.pending) return true;
    GCReleaseList& list = g_ReleaseList;
    constexpr int32_t kFreesPerClockRead = 32;
    int32_t done = 0;
    auto outOfTime = [&] {
        return ++done % kFreesPerClockRead == 0 && deadline != INT64_MAX && GC_Now() > deadline;
    };
    auto deleteHolders = [&] {
        while (list.holderCount > 0) {
            if (outOfTime()) return false;
            DeleteLastHolder(list);
        }
        return true;
    };
    if (f.stage == 0) {
        if (!deleteHolders()) return false;
        f.stage = 1;
    }
    if (f.stage == 1) {
        while (f.cursor < g_HandedCount) {
            if (outOfTime()) return false;
            GC_FreeObjectOnCollectorThread(g_FreeBatch[static_cast<size_t>(f.cursor++)], &list);
        }
        f.stage = 2;
    }
    if (f.stage == 2) {
        if (!ProcessDecrefSlice(deadline)) return false;
        f.stage = 3;
    }
    if (!deleteHolders()) return false;
    f = LocalFreeing{};
    return true;
}

// Frees the sweep's batch on the main thread, in the same order as the thread would.
void FreeBatchHere() {
    g_HandedCount = static_cast<int32_t>(g_FreeBatch.size());
    FreeHandedBatch();
    GC_ProcessDecrefList();
    FreeHandedBatch();  // the holders of this batch, now that their items are released
}

// Shrinks a young generation's remembered set that has become mostly empty.
void ShrinkRememberedSet(GCGeneration& gen) {
    PtrHashMap* set = gen.rememberedSet;
    if (!set || set->capacity <= 16 || set->used * 16 >= set->capacity) return;
    int32_t want = std::max(16, static_cast<int32_t>(set->used * 1.6666666));
    int32_t cap = 1;
    while (cap < want) cap *= 2;
    if (cap > set->capacity) return;
    auto* fresh = new PtrHashMap(cap);
    set->ForEach([fresh](void* key, void* value) { fresh->Insert(key, value); });
    delete set;
    gen.rememberedSet = fresh;
}

void ResetGeneration(GCGeneration& gen, int32_t index) {
    if (gen.rememberedSet) gen.rememberedSet->Clear();
    gen.index = index;
    gen.minSlot = INT32_MAX;
    gen.maxSlot = -1;
    gen.lastCollectedFrame = -1;
    gen.touchedBaseline = gen.collectedBaseline = 0;
    gen.objectsTouched = gen.objectsCollected = 0;
    gen.collectedRatioBaseline = 4096.0f;
    gen.maxAgeBaseline = gen.maxAge = 0;
    gen.baselineGeneration = 0;
    gen.traversalTime = 0;
}

// The largest age among the collected generation's remembered objects when the pass began.
int32_t g_PassAgeNoted = 0;

// Forgets every scan cursor and the flags of the objects scanned in part (end of marking, or a pass
// abandoned).
void DropScans() {
    for (KKObjectBase* obj : g_PartlyScanned) obj->flags &= ~OBJECT_FLAG_PARTLY_SCANNED;
    g_PartlyScanned.clear();
    g_Scans.clear();
    g_FreeScans.clear();
    g_ScanGoesOn = false;
    g_ScanWork = 0;
}

// A chunk of the remembered set of the pass's generation: its objects are roots of the pass.
void ScanRemembered(GCScanCursor* cursor) {
    const int32_t g = g_GCState.collectingGeneration;
    GC_ScanMap(nullptr, kScanRemembered, g_GCGenerations[g].rememberedSet, cursor,
               [g](const PtrHashMap::Entry& e) {
                   auto* obj = static_cast<KKObjectBase*>(e.key);
                   if (obj->generation == g)
                       g_PassAgeNoted = std::max<int32_t>(g_PassAgeNoted, static_cast<int32_t>(AgeOf(obj)));
                   GC_PushOnMarkStack(obj, true);
               });
}

// Runs the mark item of a scan cursor: the next chunk of its part.
void ContinueScanEntry(int32_t slot) {
    GCScanCursor cursor = g_Scans[static_cast<size_t>(slot)];
    g_ScanGoesOn = false;
    if (cursor.part == kScanRemembered)
        ScanRemembered(&cursor);
    else if (cursor.part != kScanDropped && cursor.obj)
        cursor.obj->GCScanPart(&cursor);
    if (g_ScanGoesOn) {
        g_Scans[static_cast<size_t>(slot)] = cursor;
        g_MarkStack.push_back(MarkEntry{cursor.obj, 0, 0, slot});
    } else {
        g_FreeScans.push_back(slot);
    }
    g_ScanGoesOn = false;
}

// Calls a dispose method with self = the object and no arguments.
void CallDisposeMethod(KKObjectBase* self, RValue* method) {
    RValue result = MakeUndefined();
    Method_Call(Object_AsSelf(self), Object_AsSelf(self), &result, 0, method, nullptr);
    FreeValueIfCounted(&result);
}

// Looks for the dispose methods of an unreachable object and runs them; true when one ran.
bool RunDisposeMethods(KKObjectBase* obj, int32_t disposeMemberId) {
    RValue* method = obj->FindDisposeMethod();
    if (method && RValue_Kind(method) == VALUE_UNSET) method = nullptr;
    // A plain struct's own "dispose" runs here too, before the sweep, so that an object it keeps
    // alive (itself included) is not freed under it.
    RValue* member = nullptr;
    if (g_GCSettings.callDisposeOnFree && disposeMemberId >= 0 && obj->objectKind == OBJECT_KIND_STRUCT &&
        !obj->slotArray) {
        for (KKObjectBase* o = obj; o && !member; o = o->prototype)
            member = o->FindMapMember(disposeMemberId);
        if (member && !(RValue_Kind(member) == VALUE_OBJECT && Value_IsCallable(member))) member = nullptr;
    }
    if (!method && !member) return false;
    // Marked first: a method that raises is not run again while the object stays unreachable.
    obj->flags |= OBJECT_FLAG_DISPOSED;
    if (method) CallDisposeMethod(obj, method);
    if (member) CallDisposeMethod(obj, member);
    return true;
}

// Promotion and compaction of the slots of a finished pass. It may run over several steps; no
// pass starts until it is done.
struct CompactState {
    bool active = false;
    int32_t g = 0;
    int32_t cursor = 0;
    int32_t end = -1;
    int32_t placed = -1;
    int32_t lastFinal = -1;
};
CompactState g_Compact;

// Where the dispose and sweep walks of a pass whose marking is done stand (GCPhase::Sweeping).
struct FinishState {
    int32_t cursor = 0;
    bool sweeping = false;  // the dispose walk is done
    bool disposed = false;  // some dispose method ran: nothing is swept this pass
    int32_t live = 0;
    int32_t seen = 0;
    int32_t tableCount = 0;
};
FinishState g_Finish;

// Generation an object has once the running compaction has reached it.
int32_t GenerationAfterCompaction(const KKObjectBase* obj) {
    const CompactState& c = g_Compact;
    if (c.active && obj->gcSlot >= c.cursor && obj->gcSlot <= c.end && obj->generation < c.g - 1)
        return obj->generation + 1;
    return obj->generation;
}

// Moves on until the deadline; true when the compaction is finished.
bool CompactSlice(int64_t deadline) {
    CompactState& c = g_Compact;
    GCObjectTable& t = g_GCObjectTable;
    int32_t visited = 0;
    for (; c.cursor <= c.end && c.cursor < t.capacity; ++c.cursor) {
        if ((++visited & 255) == 0 && deadline != INT64_MAX && GC_Now() > deadline) return false;
        KKObjectBase* obj = t.slots[c.cursor];
        if (!obj) continue;
        if (obj->generation < c.g - 1) ++obj->generation;
        int32_t target = c.cursor;
        for (int32_t i = c.placed + 1; i < c.cursor; ++i) {
            if (!t.slots[i]) {
                target = i;
                break;
            }
        }
        if (target != c.cursor) {
            t.slots[target] = obj;
            t.slots[c.cursor] = nullptr;
            obj->gcSlot = target;
        }
        c.placed = c.lastFinal = target;
        g_GCGenerations[obj->generation].ExtendSlotRange(target);
    }
    t.freeRangesLength = 0;
    int32_t from = c.lastFinal < 0 ? 0 : c.lastFinal + 1;
    if (from <= t.capacity - 1) PushFreeRange(from, t.capacity - 1);
    t.hint = std::min(t.hint, from);
    c.active = false;
    return true;
}

// Remembered sets of younger generations moving up one generation after a pass: each set is taken
// out whole (its generation gets an empty one) and its objects are remembered in the next
// generation a slice at a time, before the compaction goes on. Objects leaving the table are
// taken out of these sets too (ForgetEverywhere).
struct MoveUp {
    PtrHashMap* set;
    int32_t to;
    int64_t cursor;
    uint32_t removals;
};
std::vector<MoveUp> g_MoveUps;

void ForgetMoving(KKObjectBase* obj) {
    for (MoveUp& m : g_MoveUps) m.set->Remove(obj);
}

void DropMoveUps() {
    for (MoveUp& m : g_MoveUps) delete m.set;
    g_MoveUps.clear();
}

// Moves on until the deadline; true when every set has moved.
bool MoveUpSlice(int64_t deadline) {
    int32_t visited = 0;
    while (!g_MoveUps.empty()) {
        MoveUp& m = g_MoveUps.back();
        // A removal since the last slice moved entries back by one slot at most.
        const int64_t back = static_cast<uint32_t>(m.set->removals - m.removals);
        m.cursor = m.cursor > back ? m.cursor - back : 0;
        m.removals = m.set->removals;
        for (; m.cursor < m.set->capacity; ++m.cursor) {
            if ((++visited & 255) == 0 && deadline != INT64_MAX && GC_Now() > deadline) return false;
            if (const PtrHashMap::Entry& e = m.set->entries[m.cursor]; e.hash)
                g_GCGenerations[m.to].Remember(static_cast<KKObjectBase*>(e.key));
        }
        delete m.set;
        g_MoveUps.pop_back();
    }
    return true;
}

// What follows a sweep: the batch freed here when the thread is off, the remembered sets move up,
// then promotion and compaction.
bool AfterSweepSlice(int64_t deadline) {
    if (!LocalFreeingSlice(deadline)) return false;
    if (!MoveUpSlice(deadline)) return false;
    return !g_Compact.active || CompactSlice(deadline);
}

}  // namespace

// ---- clock and settings -----------------------------------------------------------------

void GC_SetClock(int64_t (*clock)()) {
    g_Clock = clock ? clock : SteadyMicros;
}

int64_t GC_Now() {
    return g_Clock();
}

void GC_SetTargetFrameTime(int64_t microseconds) {
    g_GCSettings.timeBudget = microseconds < 0 ? 0 : microseconds;
}

int64_t GC_GetTargetFrameTime() {
    return g_GCSettings.timeBudget;
}

// ---- table and generations ---------------------------------------------------------------

int32_t GCObjectTable::AddObject(KKObjectBase* obj) {
    CheckMainThread(kAllocationWarning);
    GCObjectTable& t = g_GCObjectTable;
    int32_t reserved = std::max(0, g_GCState.sweepEnd - g_GCState.sweepFirst);
    if (t.capacity - reserved <= t.count && !GrowTable()) return -1;
    int32_t slot = FindFreeSlot();
    if (slot < 0) {
        if (!GrowTable()) return -1;
        slot = FindFreeSlot();
        if (slot < 0) return -1;
    }
    t.slots[slot] = obj;
    ++t.count;
    t.hint = slot;
    return slot;
}

void GCGeneration::Remember(KKObjectBase* obj) {
    obj->flags |= OBJECT_FLAG_REMEMBERED;
    PtrHashMap* set = RememberedSet(*this);
    if (!set->Find(obj)) set->Insert(obj, obj);
}

void GCGeneration::ForgetObject(KKObjectBase* obj) {
    if (rememberedSet) rememberedSet->Remove(obj);
}

int32_t GC_GetAllocationGeneration() {
    return g_AllocationGeneration;
}

void GC_SetAllocationGeneration(int32_t generation) {
    g_AllocationGeneration = std::clamp(generation, 0, GC_GENERATION_COUNT - 1);
}

int32_t GC_RegisterObject(KKObjectBase* obj) {
    int32_t slot = GCObjectTable::AddObject(obj);
    obj->gcSlot = slot;
    obj->generation = GC_GetAllocationGeneration();
    obj->creationPass = g_GCState.pass;
    if (slot >= 0) g_GCGenerations[obj->generation].ExtendSlotRange(slot);
    return slot;
}

namespace {
// Roots asked for while the game data is read, before the root set exists: they join it when it is
// made (shared prototypes, curves and other objects the data file makes). The freeing thread may
// unregister objects while the main thread adds, hence the lock.
std::mutex g_EarlyRootsLock;
std::vector<KKObjectBase*> g_EarlyRoots;
std::atomic<bool> g_HaveEarlyRoots{false};  // spares every freed object the lock

void ForgetEarlyRoot(KKObjectBase* obj) {
    if (!g_HaveEarlyRoots.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(g_EarlyRootsLock);
    g_EarlyRoots.erase(std::remove(g_EarlyRoots.begin(), g_EarlyRoots.end(), obj), g_EarlyRoots.end());
    g_HaveEarlyRoots.store(!g_EarlyRoots.empty(), std::memory_order_release);
}

std::vector<KKObjectBase*> TakeEarlyRoots() {
    std::lock_guard<std::mutex> lock(g_EarlyRootsLock);
    g_HaveEarlyRoots.store(false, std::memory_order_release);
    return std::exchange(g_EarlyRoots, {});
}
}  // namespace

void GC_UnregisterObject(KKObjectBase* obj) {
    ForgetEarlyRoot(obj);
    GCObjectTable& t = g_GCObjectTable;
    if (obj->gcSlot >= 0 && obj->gcSlot < t.capacity && t.slots[obj->gcSlot] == obj) ReleaseSlot(obj->gcSlot);
    obj->gcSlot = -1;
    if (obj->flags & OBJECT_FLAG_REMEMBERED) ForgetEverywhere(obj);
    if (obj->flags & OBJECT_FLAG_ON_MARK_STACK) {
        for (size_t i = g_ResumeIndex; i < g_MarkStack.size(); ++i)
            if (g_MarkStack[i].obj == obj && g_MarkStack[i].scan < 0) g_MarkStack[i].obj = nullptr;
        obj->flags &= ~OBJECT_FLAG_ON_MARK_STACK;
    }
    if (obj->flags & OBJECT_FLAG_PARTLY_SCANNED) {
        for (GCScanCursor& cursor : g_Scans)
            if (cursor.obj == obj) {
                cursor.obj = nullptr;
                cursor.part = kScanDropped;
            }
        g_PartlyScanned.erase(std::remove(g_PartlyScanned.begin(), g_PartlyScanned.end(), obj),
                              g_PartlyScanned.end());
        obj->flags &= ~OBJECT_FLAG_PARTLY_SCANNED;
    }
    if (g_GCRootContainer == obj) g_GCRootContainer = nullptr;
    if (g_GlobalObject == obj) g_GlobalObject = nullptr;
}

int32_t GC_LiveObjectCount() {
    return g_GCObjectTable.count;
}

// ---- marking -----------------------------------------------------------------------------

void GC_PushOnMarkStack(KKObjectBase* obj, bool forced) {
    if (!obj || (obj->flags & OBJECT_FLAG_ON_MARK_STACK) || obj->markStamp == g_GCState.pass) return;
    if (!forced && obj->generation > g_GCState.markBound) return;
    obj->flags |= OBJECT_FLAG_ON_MARK_STACK;
    g_MarkStack.push_back(MarkEntry{obj, 0, static_cast<uint8_t>(forced), -1});
}

void RValue_PushOnMarkStack(const RValue* v) {
    switch (RValue_Kind(v)) {
        case VALUE_ARRAY:
            if (v->arr) GC_PushOnMarkStack(v->arr->holder, false);
            break;
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            GC_PushOnMarkStack(v->obj, false);
            break;
        default:
            break;
    }
}

void GC_AddScanWork(int64_t children) {
    g_ScanWork += children;
}

void GC_ContinueScan(KKObjectBase* owner, int32_t part, int64_t index, uint32_t removals, uint32_t reorders,
                     GCScanCursor* cursor) {
    const GCScanCursor next{owner, index, removals, reorders, part};
    if (cursor) {
        // The cursor being continued: its mark item is pushed again once the chunk is done.
        *cursor = next;
        g_ScanGoesOn = true;
        return;
    }
    int32_t slot;
    if (!g_FreeScans.empty()) {
        slot = g_FreeScans.back();
        g_FreeScans.pop_back();
        g_Scans[static_cast<size_t>(slot)] = next;
    } else {
        slot = static_cast<int32_t>(g_Scans.size());
        g_Scans.push_back(next);
    }
    if (owner && !(owner->flags & OBJECT_FLAG_PARTLY_SCANNED)) {
        owner->flags |= OBJECT_FLAG_PARTLY_SCANNED;
        g_PartlyScanned.push_back(owner);
    }
    g_MarkStack.push_back(MarkEntry{owner, 0, 0, slot});
}

void GC_ScanValues(KKObjectBase* owner, int32_t part, const RValue* items, int64_t count,
                   GCScanCursor* cursor) {
    const int64_t from = cursor ? std::min(cursor->index, count) : 0;
    const int64_t end = std::min(count, from + GC_SCAN_CHUNK);
    for (int64_t i = from; i < end; ++i) RValue_PushOnMarkStack(&items[i]);
    g_ScanWork += end - from;
    if (end < count) GC_ContinueScan(owner, part, end, 0, 0, cursor);
}

void GC_NoteMovedValues(KKObjectBase* container, const RValue* values, int64_t count) {
    if (!container || !(container->flags & OBJECT_FLAG_PARTLY_SCANNED) || g_GCState.phase != GCPhase::Marking)
        return;
    for (int64_t i = 0; i < count; ++i) RValue_PushOnMarkStack(&values[i]);
}

// ---- write barrier and write owners -------------------------------------------------------

void GC_WriteBarrier(KKObjectBase* container, KKObjectBase* stored) {
    if (!g_GCSettings.generationalOn) return;
    CheckMainThread(kCopyWarning);
    if (!container || !stored) return;
    GCState& s = g_GCState;
    auto mayBeSwept = [&](KKObjectBase* o) {
        return s.phase == GCPhase::Marking && InSweepRange(o->gcSlot) && o->markStamp < s.pass &&
               o->generation <= s.collectingGeneration;
    };
    bool pushed = false;
    if (mayBeSwept(stored) && (container->markStamp == s.pass || !InSweepRange(container->gcSlot))) {
        GC_PushOnMarkStack(stored, false);
        pushed = true;
    }
    const int32_t containerGeneration =
        s.phase == GCPhase::Compacting ? GenerationAfterCompaction(container) : container->generation;
    if (stored->generation < containerGeneration) {
        g_GCGenerations[stored->generation].Remember(stored);
        if (!pushed && mayBeSwept(stored)) GC_PushOnMarkStack(stored, false);
        for (int32_t k = stored->generation + 1; k < containerGeneration; ++k)
            g_GCGenerations[k].Remember(container);
    }
}

void GC_PushWriteOwner(KKObjectBase* obj) {
    if (!g_GCSettings.generationalOn) return;
    g_WriteOwners.push_back(obj);
}

void GC_PopWriteOwners(int n) {
    size_t drop = n > 0 ? static_cast<size_t>(n) : 0;
    g_WriteOwners.resize(drop >= g_WriteOwners.size() ? 0 : g_WriteOwners.size() - drop);
}

KKObjectBase* GC_GetWriteOwner() {
    return g_WriteOwners.empty() ? nullptr : g_WriteOwners.back();
}

// ---- roots --------------------------------------------------------------------------------

void GC_SetRootContainer(GCObjectContainer* container) {
    g_GCRootContainer = container;
}

bool GC_IsCondemned(const KKObjectBase* obj) {
    const GCState& s = g_GCState;
    return obj && s.phase == GCPhase::Sweeping && InSweepRange(obj->gcSlot) && obj->markStamp != s.pass &&
           obj->generation <= s.collectingGeneration;
}

bool GC_IsRunning() {
    return g_GCSettings.generationalOn && g_GCRootContainer != nullptr;
}

void GC_AddRoot(KKObjectBase* obj) {
    if (!obj) return;
    if (!g_GCRootContainer) {
        std::lock_guard<std::mutex> lock(g_EarlyRootsLock);
        if (std::find(g_EarlyRoots.begin(), g_EarlyRoots.end(), obj) == g_EarlyRoots.end())
            g_EarlyRoots.push_back(obj);
        g_HaveEarlyRoots.store(true, std::memory_order_release);
        return;
    }
    g_GCRootContainer->Insert(obj);
    GC_WriteBarrier(g_GCRootContainer, obj);
}

void GC_RemoveRoot(KKObjectBase* obj) {
    if (!obj) return;
    ForgetEarlyRoot(obj);
    if (!g_GCRootContainer) return;
    g_GCRootContainer->Remove(obj);
}

void GC_ForgetObject(KKObjectBase* obj) {
    if (!obj) return;
    for (int32_t k = 0; k <= obj->generation && k < GC_GENERATION_COUNT; ++k)
        g_GCGenerations[k].ForgetObject(obj);
}

// ---- freeing ------------------------------------------------------------------------------

void GCReleaseList::AddDecref(RValue* cell, bool pooled) {
    if (decrefCount == decrefCapacity) {
        int32_t cap = std::max(1, decrefCapacity * 2);
        auto* grown = static_cast<Decref*>(
            MemoryManager_Realloc(decrefs, sizeof(Decref) * static_cast<uint64_t>(cap), __FILE__, __LINE__));
        if (!grown) return;
        decrefs = grown;
        decrefCapacity = cap;
    }
    decrefs[decrefCount++] = Decref{cell, static_cast<uint8_t>(pooled)};
}

void GCReleaseList::AddHolder(GCArrayThing* holder) {
    if (holderCount == holderCapacity) {
        int32_t cap = std::max(1, holderCapacity * 2);
        auto* grown = static_cast<GCArrayThing**>(MemoryManager_Realloc(
            holders, sizeof(GCArrayThing*) * static_cast<uint64_t>(cap), __FILE__, __LINE__));
        if (!grown) return;
        holders = grown;
        holderCapacity = cap;
    }
    holders[holderCount++] = holder;
}

bool GCReleaseList::AddValue(const RValue* value) {
    if (valueCount == valueCapacity) {
        int32_t cap = std::max(8, valueCapacity * 2);
        auto* grown = static_cast<RValue*>(
            MemoryManager_Realloc(values, sizeof(RValue) * static_cast<uint64_t>(cap), __FILE__, __LINE__));
        if (!grown) return false;
        values = grown;
        valueCapacity = cap;
    }
    values[valueCount++] = *value;
    return true;
}

void GC_FreeObject(KKObjectBase* obj, bool keepTable) {
    if (!obj) return;
    if (obj->objectKind == OBJECT_KIND_METHOD) {
        GC_UnregisterObject(obj);
        obj->Free(keepTable);
        return;
    }
    GC_UnregisterObject(obj);
    obj->generation = 0;
    obj->className = nullptr;
    obj->prototype = nullptr;
    obj->flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t kind = obj->objectKind;
    bool recyclable = KKObjectBase_IsRecyclableKind(kind);
    obj->ClearWeakRefs();
    obj->Free(keepTable);
    if (recyclable) KKObjectBase_Recycle(obj);
}

void GC_FreeObjectOnCollectorThread(KKObjectBase* obj, GCReleaseList* list) {
    int32_t kind = obj->objectKind;
    bool recyclable = KKObjectBase_IsRecyclableKind(kind);
    obj->generation = 0;
    obj->className = nullptr;
    obj->prototype = nullptr;
    obj->flags = OBJECT_FLAG_EXTENSIBLE;
    obj->FreeToCollector(recyclable, list);
    if (!recyclable) return;
    obj->prevFree = nullptr;
    obj->nextFree = list->recycledHead[kind];
    if (!list->recycledTail[kind]) list->recycledTail[kind] = obj;
    list->recycledHead[kind] = obj;
}

namespace {
// The main thread's half of what the freeing thread gave back, from the last cell to the first,
// until the deadline; true once all of it is done. The thread stays idle meanwhile: no batch is
// handed over before the sweep that follows.
bool ProcessDecrefSlice(int64_t deadline) {
    GCReleaseList& list = g_ReleaseList;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        KKObjectBase_SpliceRecycled(kind, list.recycledHead[kind], list.recycledTail[kind]);
        list.recycledHead[kind] = list.recycledTail[kind] = nullptr;
    }
    constexpr int32_t kCellsPerClockRead = 256;
    int32_t done = 0;
    auto outOfTime = [&] {
        return ++done % kCellsPerClockRead == 0 && deadline != INT64_MAX && GC_Now() > deadline;
    };
    while (list.decrefCount > 0) {
        if (outOfTime()) return false;
        const GCReleaseList::Decref& d = list.decrefs[--list.decrefCount];
        ReleaseHandedCell(d.cell);
        if (d.pooled) RValuePool_Free(d.cell, &list.cells);
    }
    while (list.valueCount > 0) {
        if (outOfTime()) return false;
        ReleaseHandedCell(&list.values[--list.valueCount]);
    }
    RValuePool_SpliceChain(&list.cells);
    // Objects a sweep in progress took since are handed over with its batch.
    g_FreeBatch.erase(g_FreeBatch.begin(), g_FreeBatch.begin() + g_HandedCount);
    g_HandedCount = 0;
    return true;
}
}  // namespace

void GC_ProcessDecrefList() {
    ProcessDecrefSlice(INT64_MAX);
}

// ---- freeing thread -----------------------------------------------------------------------

void GC_StartThread() {
    if (g_Thread.joinable()) return;
    g_ThreadStop.store(false, std::memory_order_release);
    g_Thread = std::thread(GC_ThreadMain);
    pthread_setname_np(g_Thread.native_handle(), "GC Thread");
}

void GC_StopThread() {
    if (!g_Thread.joinable()) return;
    GC_WaitForThread();
    {
        std::lock_guard<std::mutex> lock(g_WakeLock);
        g_ThreadStop.store(true, std::memory_order_release);
    }
    g_Wake.notify_one();
    g_Thread.join();
    GC_ProcessDecrefList();
}

bool GC_ThreadRunning() {
    return g_Thread.joinable();
}

void GC_WaitForThread() {
    LocalFreeingSlice(INT64_MAX);
    if (!g_Thread.joinable()) return;
    while (!ThreadCaughtUp()) std::this_thread::yield();
}

// ---- the pass ----------------------------------------------------------------------------

namespace {

// One step of a pass: the generation, whether the step runs to the end, and its clock.
struct PassStep {
    int32_t g;
    bool forced;
    int64_t start;
    int64_t deadline;
    int32_t interval;  // slots or items between reads of the clock

    void Charge(int64_t now) const { g_GCGenerations[g].traversalTime += now - start; }
    // True (the time charged) when `walked` slots in, the clock is read and the budget is spent.
    bool OutOfTime(int32_t walked) const {
        if (forced || walked % interval != 0) return false;
        int64_t now = GC_Now();
        if (now <= deadline) return false;
        Charge(now);
        return true;
    }
};

// A pass starts on a clear mark bitmap; one under way keeps its marks and grows with the table.
void SizeMarkBitmap(const GCState& s, const GCObjectTable& t) {
    size_t words = (static_cast<size_t>(t.capacity) + 31) / 32;
    if (s.phase == GCPhase::Idle) {
        g_Bitmap.assign(words, 0);
    } else if (words > g_Bitmap.size()) {
        g_Bitmap.resize(words, 0);
    }
    g_GCMarkBitmap = g_Bitmap.data();
    const int32_t bitmapBits = static_cast<int32_t>(g_Bitmap.size() * 32);
    g_GCMarkBitmapBits = std::min(bitmapBits, t.capacity);
}

// The slots to sweep, an empty mark stack and the roots on it.
void BeginPass(GCState& s, int32_t g) {
    AfterSweepSlice(INT64_MAX);
    ++s.pass;
    s.collectingGeneration = g;
    g_GCGenerations[g].traversalTime = 0;
    int32_t first = INT32_MAX, end = 0;
    for (int32_t k = 0; k <= g; ++k) {
        first = std::min(first, g_GCGenerations[k].minSlot);
        end = std::max(end, g_GCGenerations[k].maxSlot + 1);
    }
    s.sweepFirst = first == INT32_MAX ? 0 : first;
    s.sweepEnd = std::max(end, s.sweepFirst);
    for (size_t i = g_ResumeIndex; i < g_MarkStack.size(); ++i)
        if (g_MarkStack[i].obj && g_MarkStack[i].scan < 0)
            g_MarkStack[i].obj->flags &= ~OBJECT_FLAG_ON_MARK_STACK;
    g_MarkStack.clear();
    // Room for about every object in the table, made while the stack is empty: growing it during
    // marking would copy it whole into fresh memory inside one step.
    const size_t expected = static_cast<size_t>(std::max(g_GCObjectTable.count, 0)) * 5 / 4;
    if (g_MarkStack.capacity() < expected) g_MarkStack.reserve(expected);
    g_ResumeIndex = 0;
    DropScans();
    s.phase = GCPhase::Marking;
    s.touchedCount = 0;
    s.markBound = g;
    g_PassAgeNoted = 0;
    // The remembered set is walked a chunk per mark item, like any large container.
    ScanRemembered(nullptr);
    // The global scope and the root container are roots whoever made them.
    GC_PushOnMarkStack(g_GlobalObject, true);
    GC_PushOnMarkStack(g_GCRootContainer, true);
}

// Works the mark stack; false (the time charged) when the step ends first. *items counts the
// entries taken.
bool MarkSlice(GCState& s, const GCObjectTable& t, const PassStep& p, int32_t* items) {
    // Marking keeps pace with allocation: each step owes mark items in proportion to the objects
    // made lately. What a step owes joins what earlier steps left undone, and a step in debt goes
    // on past its budget by at most one budget more, so the clock is read as often as ever and the
    // debt is paid over steps rather than all before the first read.
    if (s.lastObjectCount >= 0) {
        s.workEstimate = static_cast<float>(std::max(0, t.count - s.lastObjectCount) * 3.0 * 0.02 +
                                            (1.0 - 0.02) * s.workEstimate);
        s.markDebt += static_cast<int64_t>(s.workEstimate);
    }
    s.lastObjectCount = t.count;
    const int64_t debtDeadline = p.deadline + g_GCSettings.timeBudget;

    // Items since the clock was last read; a chunk of a large container's children counts as one
    // item per kChildrenPerItem children.
    constexpr int64_t kChildrenPerItem = 16;
    int64_t sinceCheck = 0;
    while (g_ResumeIndex < g_MarkStack.size()) {
        MarkEntry entry = g_MarkStack[g_ResumeIndex++];
        g_ScanWork = 0;
        if (entry.scan >= 0) {
            ContinueScanEntry(entry.scan);
        } else if (entry.obj) {
            s.forceMark = entry.forced != 0;
            entry.obj->GCMark(g_GCMarkBitmap, g_GCMarkBitmapBits);
            entry.obj->flags &= ~OBJECT_FLAG_ON_MARK_STACK;
        }
        ++*items;
        sinceCheck += 1 + g_ScanWork / kChildrenPerItem;
        if (!p.forced && sinceCheck >= p.interval) {
            sinceCheck = 0;
            int64_t now = GC_Now();
            if (now > p.deadline && (*items >= s.markDebt || now > debtDeadline)) {
                s.markDebt = std::max<int64_t>(0, s.markDebt - *items);
                p.Charge(now);
                return false;
            }
        }
    }
    s.markDebt = 0;  // marking is done: nothing is owed to it
    return true;
}

// From marking to sweeping once the freeing thread has caught up and released what it was handed;
// false when the step ends first.
bool EndMarking(GCState& s, const PassStep& p, int32_t items) {
    // What follows starts on a budget of its own rather than after one spent.
    if (!p.forced && items > 0) {
        int64_t now = GC_Now();
        if (now > p.deadline) {
            p.Charge(now);
            return false;
        }
    }
    if (ThreadActive()) {
        if (!ThreadCaughtUp()) {
            if (!p.forced) return false;
            GC_WaitForThread();
        }
        // A large batch's counts are released over several steps.
        if (!ProcessDecrefSlice(p.forced ? INT64_MAX : p.deadline)) {
            p.Charge(GC_Now());
            return false;
        }
    }
    g_GCSettings.threadInUse = g_GCSettings.threadWanted;
    s.markBound = 5;
    DropScans();
    if (s.disposeVariableId < 0) s.disposeVariableId = Variable_FindIdByNameAndKind("@@Dispose@@", 0);
    g_Finish = FinishState{};
    g_Finish.cursor = s.sweepFirst;
    s.phase = GCPhase::Sweeping;
    return true;
}

// Dispose stage: methods of unreachable objects run before anything is freed. False when the step
// ends first, or when a method ran and the sweep waits for the next pass.
bool DisposeSlice(GCState& s, const GCObjectTable& t, const PassStep& p, int32_t sweepEnd, int32_t* walked) {
    FinishState& f = g_Finish;
    const int32_t disposeMemberId =
        g_GCSettings.callDisposeOnFree ? Variable_FindIdByNameAndKind("dispose", 0) : -1;
    while (f.cursor < sweepEnd) {
        const int32_t slot = f.cursor;
        const uint32_t word = g_Bitmap[slot >> 5];
        if (word == 0xFFFFFFFFu) {
            f.cursor = (slot | 31) + 1;  // every object of the word is alive
        } else {
            KKObjectBase* obj = t.slots[slot];
            if (obj && !(word & (1u << (slot & 31))) && obj->generation <= p.g &&
                !(obj->flags & OBJECT_FLAG_DISPOSED) && RunDisposeMethods(obj, disposeMemberId))
                f.disposed = true;
            ++f.cursor;
        }
        if (p.OutOfTime(++*walked)) return false;
    }
    if (f.disposed) {
        s.phase = GCPhase::SweepPostponed;
        s.sweepFirst = s.sweepEnd = 0;
        return false;
    }
    f.sweeping = true;
    f.cursor = s.sweepFirst;
    f.tableCount = t.count;
    // Room for all the sweep may take, made before it starts: growing the batch while sweeping
    // would copy it whole into fresh memory inside one step.
    g_FreeBatch.reserve(g_FreeBatch.size() + static_cast<size_t>(std::max(t.count, 0)));
    g_GCGenerations[p.g].objectsCollected = 0;
    return true;
}

// Takes the unmarked objects of the pass's generations into the free batch; false when the step
// ends first.
bool SweepSlice(const GCObjectTable& t, const PassStep& p, int32_t sweepEnd, int32_t* walked) {
    FinishState& f = g_Finish;
    GCGeneration& gen = g_GCGenerations[p.g];
    while (f.cursor < sweepEnd && f.live + f.seen < f.tableCount) {
        const int32_t slot = f.cursor;
        const uint32_t word = g_Bitmap[slot >> 5];
        if (word == 0xFFFFFFFFu) {
            int32_t next = std::min((slot | 31) + 1, sweepEnd);
            f.live += next - slot;
            f.cursor = next;
        } else if (word & (1u << (slot & 31))) {
            ++f.live;
        } else if (KKObjectBase* obj = t.slots[slot]) {
            ++f.seen;
            if (obj->generation <= p.g) {
                if (obj->gcSlot != slot) {
                    if (MainConsole)
                        MainConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", obj->gcSlot,
                                            slot);
                }
                if (obj->flags & OBJECT_FLAG_REMEMBERED) ForgetEverywhere(obj);
                obj->ClearWeakRefs();
                ReleaseSlot(slot);
                obj->gcSlot = -1;
                g_FreeBatch.push_back(obj);
                ++gen.objectsCollected;
            }
        }
        if (word != 0xFFFFFFFFu) ++f.cursor;
        if (p.OutOfTime(++*walked)) return false;
    }
    return true;
}

// Remembered sets move up one generation, over this step and the next ones.
void MoveRememberedSetsUp(int32_t g) {
    for (int32_t k = 0; k <= g - 2; ++k) {
        PtrHashMap*& set = g_GCGenerations[k].rememberedSet;
        if (!set || set->used == 0) continue;
        g_MoveUps.push_back(MoveUp{set, k + 1, 0, set->removals});
        set = new PtrHashMap(16);
    }
}

// Promotion and compaction, spread over later steps when the budget runs out.
void PlanCompaction(const GCState& s, int32_t g, int32_t live, int32_t lastSwept) {
    if (!(g > 1 || (live > 0 && static_cast<double>(lastSwept - s.sweepFirst) / live > 2.0))) return;
    CompactState& c = g_Compact;
    c.g = g;
    c.cursor = INT32_MAX;
    c.end = -1;
    for (int32_t k = 0; k <= g; ++k) {
        c.cursor = std::min(c.cursor, g_GCGenerations[k].minSlot);
        c.end = std::max(c.end, g_GCGenerations[k].maxSlot);
        g_GCGenerations[k].minSlot = INT32_MAX;
        g_GCGenerations[k].maxSlot = -1;
    }
    c.placed = c.cursor - 1;
    c.lastFinal = -1;
    c.active = c.cursor != INT32_MAX;
}

// The generation's figures of this pass, and the baselines the scheduler compares later passes with.
void NoteStatistics(const GCState& s, int32_t g, int32_t frame) {
    GCGeneration& gen = g_GCGenerations[g];
    if (gen.lastCollectedFrame == -1) {
        gen.collectedBaseline = gen.objectsCollected;
        gen.touchedBaseline = s.touchedCount;
        gen.baselineGeneration = g;
    } else if (gen.lastCollectedFrame + 1 < frame) {
        gen.baselineGeneration = g;
        for (int32_t i = g + 1; i < GC_GENERATION_COUNT; ++i) {
            GCGeneration& older = g_GCGenerations[i];
            if (older.lastCollectedFrame <= gen.lastCollectedFrame) continue;
            older.touchedBaseline = s.touchedCount;
            older.collectedRatioBaseline =
                s.touchedCount > 0 ? static_cast<float>(gen.objectsCollected) / s.touchedCount : 4096.0f;
            older.maxAgeBaseline = older.maxAge;
            older.baselineGeneration = i;
        }
    }
    gen.maxAge = g_PassAgeNoted;
    gen.lastCollectedFrame = frame;
    gen.objectsTouched = s.touchedCount;
}

}  // namespace

void GC_CollectPass(int32_t g, int32_t frame, bool forced) {
    GCState& s = g_GCState;
    GCObjectTable& t = g_GCObjectTable;
    if (!g_GCSettings.generationalOn) {
        s.stepCompleted = true;
        return;
    }
    SizeMarkBitmap(s, t);
    int64_t start = GC_Now();
    int64_t deadline = start + g_GCSettings.timeBudget;
    if (s.phase == GCPhase::Idle) {
        if (g < 0 || g >= GC_GENERATION_COUNT) return;
        BeginPass(s, g);
    }
    const PassStep step{g, forced, start, deadline, std::max(1, g_GCSettings.timeCheckInterval)};

    int32_t items = 0;
    if (!MarkSlice(s, t, step, &items)) return;
    if (s.phase == GCPhase::Marking && !EndMarking(s, step, items)) return;

    // Dispose and sweep walk the pass's slots a slice at a time, checking the clock every
    // `interval` slots; the next step resumes where this one stopped.
    const int32_t sweepEnd = std::min(s.sweepEnd, t.capacity);
    int32_t walked = 0;
    if (!g_Finish.sweeping && !DisposeSlice(s, t, step, sweepEnd, &walked)) return;
    if (!SweepSlice(t, step, sweepEnd, &walked)) return;

    const int32_t live = g_Finish.live;
    int32_t lastSwept = s.sweepEnd;
    if (!g_FreeBatch.empty()) {
        if (ThreadActive())
            HandBatchToThread();
        else
            StartLocalFreeing();
    } else {
        s.collectionTime.store(0, std::memory_order_relaxed);
    }
    MoveRememberedSetsUp(g);
    PlanCompaction(s, g, live, lastSwept);
    NoteStatistics(s, g, frame);
    step.Charge(GC_Now());

    s.stepCompleted = true;
    s.phase = GCPhase::Idle;
    s.sweepFirst = s.sweepEnd = 0;
    if (!AfterSweepSlice(forced ? INT64_MAX : deadline)) s.phase = GCPhase::Compacting;
}

void GC_Collect(int32_t requested) {
    GCState& s = g_GCState;
    s.stepCompleted = false;
    if (!g_GCSettings.generationalOn) return;
    if (!g_GCSettings.enabled && !s.collectRequested) return;
    bool forced = s.collectRequested || requested >= 0;
    if (s.phase == GCPhase::Sweeping && forced) {
        // A sweep under way ends first, so that what it took is handed over whole.
        GC_CollectPass(s.collectingGeneration, s.gcFrame, true);
        if (s.phase == GCPhase::SweepPostponed) s.phase = GCPhase::Idle;
    }
    if (s.phase == GCPhase::Compacting) {
        // A compaction left from the last pass finishes before anything else.
        bool done = AfterSweepSlice(forced ? INT64_MAX : GC_Now() + g_GCSettings.timeBudget);
        s.phase = done ? GCPhase::Idle : GCPhase::Compacting;
        if (!forced) {
            ++s.gcFrame;
            return;
        }
    }
    if (forced) s.phase = GCPhase::Idle;
    s.collectRequested = false;
    if (s.phase == GCPhase::Idle) {
        int32_t g = requested >= 0 ? std::min(requested, GC_GENERATION_COUNT - 1) : s.nextGeneration;
        s.nextGeneration = g;
        for (int32_t k = 0; k < g; ++k) ShrinkRememberedSet(g_GCGenerations[k]);
    }
    GC_CollectPass(s.nextGeneration, s.gcFrame, forced);
    if (s.phase == GCPhase::Marking || s.phase == GCPhase::Sweeping) return;
    if (s.phase == GCPhase::SweepPostponed) {
        s.generationCollected = s.nextGeneration;
        s.phase = GCPhase::Idle;
        ++s.gcFrame;
        return;
    }
    int32_t g = s.generationCollected = s.nextGeneration;
    GCGeneration& gen = g_GCGenerations[g];
    bool escalate = false;
    if (gen.objectsTouched <= 200 && gen.traversalTime <= 500) {
        s.nextGeneration = 0;
    } else {
        int32_t baseline = gen.touchedBaseline - gen.collectedBaseline;
        double survivorRatio =
            baseline <= 0 ? 0.0 : static_cast<double>(gen.objectsTouched - gen.objectsCollected) / baseline;
        bool decided = false;
        if (survivorRatio > 2.0) {
            escalate = decided = true;
        } else if (g < 3 && gen.objectsTouched > 0) {
            float& r = gen.collectedRatioBaseline;
            if (r == 0.0f) {
                escalate = decided = true;
            } else if (r > 0.0f) {
                double q = static_cast<double>(gen.objectsCollected) / gen.objectsTouched;
                bool fell = q < 4.0 && q / r < 0.5;
                r *= 1.1f;
                if (fell) escalate = decided = true;
            }
        }
        if (!decided) {
            if ((g == 1 || g == 2) && g_GCGenerations[g - 1].traversalTime >= 1 &&
                static_cast<double>(gen.traversalTime) / g_GCGenerations[g - 1].traversalTime > 2.0)
                escalate = true;
            else
                s.nextGeneration = 0;
        }
    }
    if (escalate) {
        s.nextGeneration = g + 1;
        if (s.nextGeneration > 3) {
            s.nextGeneration = 3;
            g_GCGenerations[3].touchedBaseline = g_GCGenerations[3].objectsTouched;
        }
    }
    ++s.gcFrame;
}

void GC_RequestCollection(int32_t generation) {
    g_GCState.collectRequested = true;
    g_GCState.nextGeneration = generation;
}

void GC_CollectNow() {
    // A headless run's game never ends (only its first room started): no full collection runs
    // for it, so no dispose method runs while the runner is being taken down.
    if (!g_GCSettings.generationalOn || g_RunnerHeadless) return;
    bool wasEnabled = g_GCSettings.enabled;
    g_GCSettings.enabled = true;
    GC_Collect(GC_GENERATION_COUNT - 1);
    GC_WaitForThread();
    GC_ProcessDecrefList();
    g_GCSettings.enabled = wasEnabled;
}

// ---- reset and statistics -----------------------------------------------------------------

void GC_SetupGlobalObject(KKObjectBase* global) {
    for (int32_t k = 0; k < GC_GENERATION_COUNT; ++k) g_GCGenerations[k].index = k;
    int32_t savedGeneration = GC_GetAllocationGeneration();
    GC_SetAllocationGeneration(GC_GENERATION_COUNT - 1);
    g_GlobalObject = global;
    auto* container = new GCObjectContainer();
    if (global) {
        global->AddObject("@@ObjectContainer@@", container, 0);
        g_GCGenerations[global->generation].Remember(global);
    }
    GC_SetRootContainer(container);
    for (KKObjectBase* early : TakeEarlyRoots()) GC_AddRoot(early);
    GC_SetAllocationGeneration(savedGeneration);
    if (g_GCSettings.generationalOn) GC_StartThread();
}

void GC_ReleaseGlobalObjects() {
    GC_WaitForThread();
    GC_ProcessDecrefList();
    if (g_GlobalObject) GC_ForgetObject(g_GlobalObject);
    g_GlobalObject = nullptr;
    g_GCRootContainer = nullptr;
    TakeEarlyRoots();
    // The script object model's shared prototypes belong to the game that ends.
    Object_ReleasePrototypes();
}

void GC_Reset() {
    GC_WaitForThread();
    GC_ProcessDecrefList();
    GCState& s = g_GCState;
    s.nextGeneration = 0;
    s.gcFrame = 0;
    DropMoveUps();
    for (int32_t k = 0; k < GC_GENERATION_COUNT; ++k) ResetGeneration(g_GCGenerations[k], k);
}

namespace {
constexpr int32_t kMaxFreeAllListeners = 16;
void (*g_FreeAllListeners[kMaxFreeAllListeners])() = {};
int32_t g_FreeAllListenerCount = 0;
}  // namespace

void GC_AddFreeAllListener(void (*forget)()) {
    if (!forget) return;
    for (int32_t i = 0; i < g_FreeAllListenerCount; ++i)
        if (g_FreeAllListeners[i] == forget) return;
    // A handful of owners exist; running out is a programming fault, not an input one.
    if (g_FreeAllListenerCount >= kMaxFreeAllListeners) std::abort();
    g_FreeAllListeners[g_FreeAllListenerCount++] = forget;
}

void GC_FreeAllObjects() {
    GC_WaitForThread();
    GC_ProcessDecrefList();
    // What a sweep under way had already taken out of the table.
    if (!g_FreeBatch.empty()) FreeBatchHere();
    FreeHandedBatch();  // holders left from the last batch (the thread is idle now)
    // Releasing an array value touches its record, which may already be gone here; with the
    // copy-on-write switch off such a release does nothing.
    bool savedSwitch = g_ArrayCopyOnWrite;
    g_ArrayCopyOnWrite = false;
    GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i)
        if (KKObjectBase* obj = t.slots[i]) delete obj;
    MemoryManager_FreeDefault(t.slots);
    MemoryManager_FreeDefault(t.freeRanges);
    t = GCObjectTable{};
    g_MarkStack.clear();
    g_ResumeIndex = 0;
    g_PartlyScanned.clear();  // the objects are gone
    DropScans();
    g_Bitmap.clear();
    g_GCMarkBitmap = nullptr;
    g_GCMarkBitmapBits = 0;
    g_WriteOwners.clear();
    g_GlobalObject = nullptr;
    g_GCRootContainer = nullptr;
    GCState& s = g_GCState;
    s.phase = GCPhase::Idle;
    s.sweepFirst = s.sweepEnd = 0;
    s.markBound = 5;
    s.lastObjectCount = -1;
    s.workEstimate = 0.0f;
    s.markDebt = 0;
    s.disposeVariableId = -1;
    g_Compact = CompactState{};
    DropMoveUps();
    g_Finish = FinishState{};
    g_LocalFreeing = LocalFreeing{};
    for (int32_t k = 0; k < GC_GENERATION_COUNT; ++k) ResetGeneration(g_GCGenerations[k], k);
    g_ArrayCopyOnWrite = savedSwitch;
    for (int32_t i = 0; i < g_FreeAllListenerCount; ++i) g_FreeAllListeners[i]();
}

void GC_GetStats(GCStats* stats) {
    const GCState& s = g_GCState;
    const GCGeneration& gen = g_GCGenerations[std::clamp(s.generationCollected, 0, GC_GENERATION_COUNT - 1)];
    stats->objectsTouched = s.stepCompleted ? gen.objectsTouched : 0;
    stats->objectsCollected = s.stepCompleted ? gen.objectsCollected : 0;
    // A pass under way keeps adding to its generation's time: it is no figure until the pass ends.
    stats->traversalTime = s.stepCompleted ? gen.traversalTime : 0;
    stats->collectionTime = s.collectionTime.load(std::memory_order_relaxed);
    stats->gcFrame = s.gcFrame;
    stats->generationCollected = s.generationCollected;
    stats->numGenerations = GC_GENERATION_COUNT;
    for (int32_t& n : stats->objectsInGeneration) n = 0;
    const GCObjectTable& t = g_GCObjectTable;
    for (int32_t i = 0; i < t.capacity; ++i)
        if (const KKObjectBase* obj = t.slots[i];
            obj && obj->generation >= 0 && obj->generation < GC_GENERATION_COUNT)
            ++stats->objectsInGeneration[obj->generation];
}
