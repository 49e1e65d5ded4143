// Keeps the live instances alive for the collector. Instances are deleted directly by the rooms
// and the frame code, so rather than entering each one in the root set (where a deleted instance
// would leave a stale entry) one collected root walks the live lists whenever it is marked: the
// rooms' lists, the id map's buckets, then the carried instances, a chunk of instances per mark
// item. Between two chunks the lists change under the walk: an instance linked into a room list or
// entered in the id map meanwhile is pushed (it may have landed behind the walk), and the walk steps
// over an instance unlinked where it stands.
#include <algorithm>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

std::vector<CRoom*>& LiveRooms() {
    // Held for the whole run, never destroyed (rooms may outlive static destruction order).
    static auto* rooms = new std::vector<CRoom*>();
    return *rooms;
}

void PushInstance(CInstance* inst) {
    if (inst) KKObjectBase::PushOnMarkStack(inst, false);
}

class RoomInstanceRoots : public KKObjectBase {
  public:
    RoomInstanceRoots() {
        objectKind = OBJECT_KIND_CONTAINER;
        GC_RegisterObject(this);
    }
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    using KKObjectBase::GCScanPart;
    void GCScanPart(GCScanCursor* cursor, int32_t part) override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;
    void ClearWeakRefs() override;
};

RoomInstanceRoots* g_Roots = nullptr;
GCObjectContainer* g_RootedIn = nullptr;

void Forget() {
    g_Roots = nullptr;
    g_RootedIn = nullptr;
}

// Where the walk of the running pass stands: a room's active list (stage 0), its deactivated list
// (1) or its layer-script instance (2); then the id map's buckets; then the carried instances. Only
// one walk is under way at a time, as the root is marked once a pass.
struct Walk {
    size_t room = 0;
    int32_t stage = 0;
    CInstance* next = nullptr;  // in the list of the stage; null before the list is begun or once done
    bool begun = false;
    int32_t bucket = 0;
};
Walk g_Walk;

bool WalkUnderWay() {
    return g_Roots && (g_Roots->flags & OBJECT_FLAG_PARTLY_SCANNED);
}

// Visits up to a chunk of instances; true when the walk is done.
bool WalkChunk() {
    Walk& w = g_Walk;
    const std::vector<CRoom*>& rooms = LiveRooms();
    int64_t visited = 0;
    auto walkList = [&](const RoomInstanceList& list) {
        if (!w.begun) {
            w.next = list.first;
            w.begun = true;
        }
        for (; w.next && visited < GC_SCAN_CHUNK; ++visited) {
            PushInstance(w.next);
            w.next = w.next->roomNext;
        }
        return w.next == nullptr;
    };
    auto nextStage = [&w] {
        ++w.stage;
        w.begun = false;
        w.next = nullptr;
    };
    while (w.room < rooms.size()) {
        CRoom* room = rooms[w.room];
        if (w.stage == 0) {
            if (!walkList(room->active)) break;
            nextStage();
        }
        if (w.stage == 1) {
            if (!walkList(room->deactivated)) break;
            nextStage();
        }
        PushInstance(room->layerScriptInstance);
        ++w.room;
        w.stage = 0;
    }
    if (w.room < rooms.size()) {
        GC_AddScanWork(visited);
        return false;
    }
    // Whole buckets: a bucket holds about one instance in 512.
    constexpr int32_t kBuckets = InstanceRegistry::kBucketCount;
    for (; w.bucket < kBuckets && visited < GC_SCAN_CHUNK; ++w.bucket)
        for (InstanceRegistryNode* node = g_InstanceRegistry.buckets[w.bucket].first; node; node = node->next) {
            PushInstance(node->instance);
            ++visited;
        }
    GC_AddScanWork(visited);
    if (w.bucket < kBuckets) return false;
    // Few: persistent instances between two rooms.
    for (int32_t i = 0; CInstance* c = Run_GetCarried(i); ++i) PushInstance(c);
    return true;
}

bool RoomInstanceRoots::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!KKObjectBase::GCMark(bitmap, bitmapBits)) return false;
    g_Walk = Walk{};
    GCScanPart(nullptr, GC_SCAN_OWN);
    return true;
}

void RoomInstanceRoots::GCScanPart(GCScanCursor* cursor, int32_t part) {
    if (part != GC_SCAN_OWN) return KKObjectBase::GCScanPart(cursor, part);
    if (!WalkChunk()) GC_ContinueScan(this, part, 0, 0, 0, cursor);
}

void RoomInstanceRoots::Free(bool keepTable) {
    if (g_Roots == this) Forget();
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void RoomInstanceRoots::FreeToCollector(bool keepTable, GCReleaseList* list) {
    // On the freeing thread: the main thread already forgot it when the sweep took it.
    ReleaseMembers(keepTable, list);
    delete this;
}

void RoomInstanceRoots::ClearWeakRefs() {
    // The sweep calls this on the main thread before the object is handed on to be freed.
    if (g_Roots == this) Forget();
    KKObjectBase::ClearWeakRefs();
}

}  // namespace

void Room_SetLive(CRoom* room, bool live) {
    std::vector<CRoom*>& rooms = LiveRooms();
    if (live) {
        rooms.push_back(room);
    } else {
        auto it = std::find(rooms.begin(), rooms.end(), room);
        if (it == rooms.end()) return;
        const auto index = static_cast<size_t>(it - rooms.begin());
        rooms.erase(it);
        // The walk goes on at the same room, or at the room that now takes the erased one's place.
        if (index < g_Walk.room) {
            --g_Walk.room;
        } else if (index == g_Walk.room) {
            g_Walk.stage = 0;
            g_Walk.begun = false;
            g_Walk.next = nullptr;
        }
    }
}

void Room_NoteInstanceLinked(CInstance* inst) {
    if (inst && WalkUnderWay()) PushInstance(inst);
}

void Room_NoteInstanceUnlinking(CInstance* inst) {
    if (inst && inst == g_Walk.next) g_Walk.next = inst->roomNext;
}

KKObjectBase* Room_InstanceRoots() {
    return g_Roots;
}

void Room_KeepInstanceAlive(CInstance* inst) {
    // Until the collector has its root set there is nothing to join.
    if (!g_GCRootContainer) return;
    if (!g_Roots) {
        GC_AddFreeAllListener(Forget);
        g_Roots = new RoomInstanceRoots();
        g_InstanceRegistryHooks.registered = Room_NoteInstanceLinked;
    }
    if (g_RootedIn != g_GCRootContainer) {
        GC_AddRoot(g_Roots);
        g_RootedIn = g_GCRootContainer;
    }
    // Made while a pass marks, after the walk: the barrier has the pass mark it too.
    if (inst) GC_WriteBarrier(g_Roots, inst);
}
