// Keeps the live instances alive for the collector. Instances are deleted directly by the rooms
// and the frame code, so rather than entering each one in the root set (where a deleted instance
// would leave a stale entry) one collected root walks the live lists whenever it is marked.
#include <algorithm>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/world/room.h"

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

bool RoomInstanceRoots::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    if (!KKObjectBase::GCMark(bitmap, bitmapBits)) return false;
    for (CRoom* room : LiveRooms()) {
        for (CInstance* inst = room->active.first; inst; inst = inst->roomNext) PushInstance(inst);
        for (CInstance* inst = room->deactivated.first; inst; inst = inst->roomNext) PushInstance(inst);
        PushInstance(room->layerScriptInstance);
    }
    for (const InstanceRegistryBucket& bucket : g_InstanceRegistry.buckets)
        for (InstanceRegistryNode* node = bucket.first; node; node = node->next) PushInstance(node->instance);
    if (g_RoomWorldHooks.carriedInstance)
        for (int32_t i = 0; CInstance* c = g_RoomWorldHooks.carriedInstance(i); ++i) PushInstance(c);
    return true;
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
        if (it != rooms.end()) rooms.erase(it);
    }
}

void Room_KeepInstanceAlive(CInstance* inst) {
    // Until the collector has its root set there is nothing to join.
    if (!g_GCRootContainer) return;
    if (!g_Roots) {
        GC_AddFreeAllListener(Forget);
        g_Roots = new RoomInstanceRoots();
    }
    if (g_RootedIn != g_GCRootContainer) {
        GC_AddRoot(g_Roots);
        g_RootedIn = g_GCRootContainer;
    }
    // Made while a pass marks, after the walk: the barrier has the pass mark it too.
    if (inst) GC_WriteBarrier(g_Roots, inst);
}
