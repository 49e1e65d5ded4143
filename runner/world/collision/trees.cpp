#include "runner/world/collision/trees.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "runner/core/code/profile_sections.h"
#include "runner/core/error/console.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/support/timing.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

uint32_t Collision_ExcludedFlags = InstanceFlags::Destroyed | InstanceFlags::Deactivated |
                                   InstanceFlags::InCollisionTree | InstanceFlags::RollbackDestroyPending;
bool Collision_AllObjectsPrepared = false;

namespace {

constexpr int32_t kTreeCount = 3;
constexpr int32_t kNodesPerBlock = 1024;
constexpr uint32_t kAbsent = InstanceFlags::Absent;
constexpr uint32_t kTreeExclusion = InstanceFlags::InCollisionTree | InstanceFlags::Destroyed |
                                    InstanceFlags::Deactivated | InstanceFlags::RollbackDestroyPending;

std::unique_ptr<RTree> g_Trees[kTreeCount];

// An intrusive list through one of the instance's links, newest first; the owner field says which
// list holds the instance.
struct InstanceQueue {
    InstanceLink CInstance::*link;
    CInstance* head = nullptr;

    bool Holds(const CInstance* inst) const { return (inst->*link).owner == this; }
    void Unlink(CInstance* inst) {
        InstanceLink& l = inst->*link;
        if (l.owner != this) return;
        if (l.prev)
            (l.prev->*link).next = l.next;
        else
            head = l.next;
        if (l.next) (l.next->*link).prev = l.prev;
        l = InstanceLink{inst, inst, nullptr};
    }
    void PushFront(CInstance* inst) {
        Unlink(inst);
        InstanceLink& l = inst->*link;
        l.prev = nullptr;
        l.next = head;
        l.owner = this;
        if (head) (head->*link).prev = inst;
        head = inst;
    }
    // Unlinks and answers the head.
    CInstance* PopFront() {
        CInstance* inst = head;
        if (inst) Unlink(inst);
        return inst;
    }
    void Clear() {
        while (head) PopFront();
    }
};

InstanceQueue g_Moved{&CInstance::movedLink};
InstanceQueue g_Candidates{&CInstance::collisionCandidateLink};

struct CollisionPair {
    CInstance* first;
    CInstance* second;
};
std::vector<CollisionPair> g_Pairs;
// While the stage hands out pairs, an instance let go of is blanked out of the rest of the buffer.
bool g_HandlingPairs = false;
int32_t g_PassCounter = 0;

std::vector<uint64_t> g_ObjectPairs;
std::unordered_set<uint64_t> g_ObjectPairKeys;

bool RollbackInGame() {
    return (Collision_ExcludedFlags & InstanceFlags::Managed) != 0;
}

RTreeRect Normalised(const CollisionBox& b) {
    return {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
            std::max(b.top, b.bottom)};
}

RTreeRect CurrentRect(const CInstance* inst) {
    return Normalised({inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom});
}

bool TakesPart(const CInstance* inst) {
    return inst->object && ((inst->object->flags & (OBJECT_IN_COLLISION_EVENT | OBJECT_IN_TREES)) ||
                            (inst->instFlags & InstanceFlags::Solid));
}

// Removes by the rectangle, else by the whole tree's cover.
void RemoveEntry(RTree* tree, const RTreeRect& rect, CInstance* inst) {
    if (tree->Remove(rect, inst)) tree->Remove(tree->NodeCover(tree->Root()), inst);
}

// The tree that holds the instance's entry; null when none does (or that tree was remade since).
RTree* HoldingTree(const CInstance* inst) {
    return inst->collisionTree >= 0 && inst->collisionTree < kTreeCount ? g_Trees[inst->collisionTree].get()
                                                                         : nullptr;
}

// Takes the entry out of the tree that holds it, looked for under rect first.
void Leave(CInstance* inst, const RTreeRect& rect) {
    if (RTree* tree = HoldingTree(inst)) RemoveEntry(tree, rect, inst);
    inst->collisionTree = -1;
    inst->instFlags &= ~InstanceFlags::InCollisionTree;
}

// Enters the instance's current box into its own tree; an entry it has anywhere goes first, so an
// instance is never in two trees.
void Enter(CInstance* inst, int32_t index) {
    if (inst->collisionTree >= 0) Leave(inst, CurrentRect(inst));
    Collision_GetTree(index)->Insert(CurrentRect(inst), inst);
    inst->collisionTree = static_cast<int8_t>(index);
    inst->instFlags |= InstanceFlags::InCollisionTree;
}

void InsertPrepared(CInstance* inst) {
    if ((inst->instFlags & InstanceFlags::BBoxDirty)) Instance_ComputeBoundingBox(inst, false);
    Enter(inst, Collision_TreeIndexOf(inst));
}

void MarkPrepared(CObject* object) {
    if (object->flags & (OBJECT_IN_TREES | OBJECT_IN_COLLISION_EVENT)) return;
    object->flags |= OBJECT_IN_TREES;
    object->children.ForEach([](int32_t, CObject* child) { MarkPrepared(child); });
}

bool PairWanted(const CInstance* e, const CInstance* w) {
    return (e->object && e->object->GetEvent(EVENT_COLLISION, w->objectIndex)) ||
           (w->object && w->object->GetEvent(EVENT_COLLISION, e->objectIndex));
}

bool PairVisitor(CInstance* w, void* context) {
    auto* e = static_cast<CInstance*>(context);
    if (w == e || w->collisionPassStamp == g_PassCounter) return true;
    if (PairWanted(e, w)) g_Pairs.push_back({e, w});
    return true;
}

void GoBack(CInstance* inst) {
    inst->SetPosition(inst->xprevious, inst->yprevious);
    if (inst->pathState) inst->SetPathPosition(inst->GetPathPositionPrevious());
}

// Both Collision events of an overlapping pair, solids put back first.
void HandleOverlap(CInstance* a, CInstance* b) {
    const bool solid = ((a->instFlags | b->instFlags) & InstanceFlags::Solid) != 0;
    if (solid) {
        GoBack(a);
        GoBack(b);
    }
    Event_Perform(a, b, EVENT_COLLISION, b->objectIndex);
    Event_Perform(b, a, EVENT_COLLISION, a->objectIndex);
    if (!g_InstanceIntegerBounds || !solid) return;
    for (CInstance* inst : {a, b}) {
        inst->AdvancePath();
        inst->SetPosition(inst->x + inst->hspeed, inst->y + inst->vspeed);
    }
    if (Instance_CollidesWithInstance(a, b, true)) {
        GoBack(a);
        GoBack(b);
    }
}

void HandlePair(const CollisionPair& p) {
    if (!p.first || !p.second) return;
    if ((p.first->instFlags | p.second->instFlags) & InstanceFlags::Deactivated) return;
    if (!Instance_CollidesWithInstance(p.first, p.second, false)) return;
    Collision_AddToCandidates(p.second);
    HandleOverlap(p.first, p.second);
}

void RollbackPass() {
    for (uint64_t key : g_ObjectPairs) {
        CObject* a = Object_Get(static_cast<int32_t>(key & 0xFFFFFFFFu));
        CObject* b = Object_Get(static_cast<int32_t>(key >> 32));
        if (!a || !b || !((a->flags | b->flags) & OBJECT_MANAGED)) continue;
        std::vector<CInstance*> as, bs;
        for (auto* n = a->ownInstances.head; n; n = n->next) as.push_back(n->item);
        for (auto* n = b->ownInstances.head; n; n = n->next) bs.push_back(n->item);
        for (CInstance* e : as)
            for (CInstance* f : bs) {
                if ((e->instFlags | f->instFlags) & kAbsent) continue;
                if (Instance_CollidesWithInstance(e, f, true)) HandleOverlap(e, f);
            }
    }
}

}  // namespace

// ---- trees and lists -------------------------------------------------------------------------

int32_t Collision_TreeIndexOf(const CInstance* inst) {
    if (!inst) return 0;
    if (inst->instFlags & InstanceFlags::OnGuiOverGuiLayer) return 2;
    return (inst->instFlags & InstanceFlags::OnGuiLayer) ? 1 : 0;
}

RTree* Collision_GetTree(int32_t index) {
    index = std::clamp(index, 0, kTreeCount - 1);
    if (!g_Trees[index]) g_Trees[index] = std::make_unique<RTree>(kNodesPerBlock);
    return g_Trees[index].get();
}

void Collision_QueueUpdate(CInstance* inst) {
    if (!TakesPart(inst)) return;
    g_Moved.PushFront(inst);
    Collision_AddToCandidates(inst);
}

void Collision_AddToCandidates(CInstance* inst) {
    if (inst->object && (inst->object->flags & OBJECT_IN_COLLISION_EVENT)) g_Candidates.PushFront(inst);
}

bool Collision_IsQueuedMoved(const CInstance* inst) {
    return g_Moved.Holds(inst);
}

bool Collision_IsCandidate(const CInstance* inst) {
    return g_Candidates.Holds(inst);
}

void Collision_UpdateTreeEntry(CInstance* inst, const CollisionBox& old) {
    CObject* object = inst->object;
    if (!object) return;
    const bool inTree = inst->instFlags & InstanceFlags::InCollisionTree;
    if (!inTree && (inst->instFlags & kAbsent)) return;
    const int32_t index = Collision_TreeIndexOf(inst);
    RTree* tree = Collision_GetTree(index);
    RTree* holding = HoldingTree(inst);
    if (tree->searching || (holding && holding->searching)) return;
    if (!(object->flags & OBJECT_MAY_ENTER_TREES)) return;
    if (!Collision_AllObjectsPrepared && !(object->flags & (OBJECT_IN_COLLISION_EVENT | OBJECT_IN_TREES)) &&
        !(inst->instFlags & InstanceFlags::Solid))
        return;
    if ((inst->instFlags & InstanceFlags::Managed) && RollbackInGame()) return;
    // The entry may sit in another tree when the instance changed layer kind since it entered.
    if (inst->collisionTree >= 0) Leave(inst, Normalised(old));
    Enter(inst, index);
}

void Collision_FollowLayerKind(CInstance* inst) {
    if (inst->collisionTree < 0) return;
    const int32_t index = Collision_TreeIndexOf(inst);
    if (index == inst->collisionTree) return;
    RTree* holding = HoldingTree(inst);
    if (Collision_GetTree(index)->searching || (holding && holding->searching)) {
        // Not while a search walks either tree: the entry moves at the instance's next refresh.
        Collision_QueueUpdate(inst);
        return;
    }
    Enter(inst, index);
}

void Collision_RemoveFromTree(CInstance* inst) {
    // The entry is taken from whichever tree holds it, whatever layer the instance is on now.
    Leave(inst, CurrentRect(inst));
    g_Moved.Unlink(inst);
    g_Candidates.Unlink(inst);
    if (g_HandlingPairs)
        for (CollisionPair& p : g_Pairs) {
            if (p.first == inst) p.first = nullptr;
            if (p.second == inst) p.second = nullptr;
        }
}

void Collision_FlushMovedInstances() {
    while (CInstance* inst = g_Moved.PopFront())
        if (!(inst->instFlags & kAbsent)) Instance_ComputeBoundingBox(inst, true);
}

void CollisionTrees_Clear() {
    for (auto& tree : g_Trees) tree = std::make_unique<RTree>(kNodesPerBlock);
    g_Moved.Clear();
    g_Candidates.Clear();
}

void CollisionTrees_Free() {
    for (auto& tree : g_Trees) tree.reset();
}

void CollisionTrees_Rebuild(bool clearObjectPreparation) {
    for (auto& tree : g_Trees) tree = std::make_unique<RTree>(kNodesPerBlock);
    CRoom* room = g_RunRoom;
    if (!room) return;
    if (clearObjectPreparation) {
        Collision_AllObjectsPrepared = false;
        if (g_ObjectTable) g_ObjectTable->ForEach([](CObject* o) { o->flags &= ~OBJECT_IN_TREES; });
    }
    for (CInstance* inst = room->active.first; inst; inst = inst->roomNext) {
        inst->instFlags &= ~InstanceFlags::InCollisionTree;
        inst->collisionTree = -1;
        inst->instFlags |= InstanceFlags::BBoxDirty;
        if (TakesPart(inst)) {
            g_Moved.PushFront(inst);
            g_Candidates.PushFront(inst);
        }
    }
    for (CInstance* inst = room->active.first; inst; inst = inst->roomNext) {
        uint32_t exclusion = kTreeExclusion | (RollbackInGame() ? InstanceFlags::Managed : 0u);
        if ((inst->instFlags & exclusion) || !inst->object || !(inst->object->flags & OBJECT_MAY_ENTER_TREES))
            continue;
        if (inst->instFlags & InstanceFlags::BBoxDirty) Instance_ComputeBoundingBox(inst, true);
    }
    for (CInstance* inst = room->deactivated.first; inst; inst = inst->roomNext) {
        inst->instFlags &= ~InstanceFlags::InCollisionTree;
        inst->collisionTree = -1;
    }
}

bool Collision_QueryAborted() {
    return false;
}

// ---- the collision stage -------------------------------------------------------------------

void Collision_RunEvents() {
    ProfileScope section(PROFILE_RUNNER, PROFILE_HANDLE_COLLISION);
    Collision_FlushMovedInstances();
    g_Pairs.clear();
    std::vector<CInstance*> again;
    while (CInstance* e = g_Candidates.PopFront()) {
        if (e->instFlags & kAbsent) continue;
        if (e->instFlags & InstanceFlags::BBoxDirty) Instance_ComputeBoundingBox(e, true);
        RTree* tree = Collision_GetTree(Collision_TreeIndexOf(e));
        tree->Search(CurrentRect(e), PairVisitor, e);
        int32_t sprite;
        CollisionMask mask;
        if ((e->instFlags & InstanceFlags::PreciseMask) && Instance_GetMask(e, &sprite, &mask) &&
            mask.frameCount > 1)
            again.push_back(e);
        e->collisionPassStamp = g_PassCounter;
    }
    ++g_PassCounter;
    for (CInstance* inst : again) g_Candidates.PushFront(inst);
    // Events may create, move or destroy instances; the buffer is walked by index and entries of
    // instances let go of meanwhile are blanked (Collision_RemoveFromTree).
    g_HandlingPairs = true;
    for (size_t i = 0; i < g_Pairs.size(); ++i) HandlePair(g_Pairs[i]);
    g_HandlingPairs = false;
    if (RollbackInGame()) RollbackPass();
}

// ---- run start -------------------------------------------------------------------------------

void CreateColPairs() {
    const int64_t start = Timing_GetMicroseconds();
    g_ObjectPairs.clear();
    g_ObjectPairKeys.clear();
    bool build = (g_GameData.header.featureMask >> 57) & 1u;
    int32_t indices = 0;
    if (g_ObjectTable) {
        g_ObjectTable->ForEach([&](CObject* o) {
            if (o->flags & OBJECT_MANAGED || o->usesPhysics) build = true;
            indices = std::max(indices, o->index + 1);
        });
    }
    int32_t counted = 0;
    for (int32_t i = 0; i < indices; ++i) {
        CObject* o = Object_Get(i);
        if (!o) continue;
        bool first = true;
        o->events.ForEach([&](uint64_t key, CEvent*) {
            if (Event_KeyType(key) != EVENT_COLLISION) return;
            const int32_t j = Event_KeySubtype(key);
            o->flags |= OBJECT_IN_COLLISION_EVENT;
            if (CObject* other = Object_Get(j)) other->flags |= OBJECT_IN_COLLISION_EVENT;
            if (!build) return;
            if (first) ++counted;
            first = false;
            const uint64_t k =
                (static_cast<uint64_t>(std::max(i, j)) << 32) | static_cast<uint32_t>(std::min(i, j));
            if (g_ObjectPairKeys.insert(k).second) g_ObjectPairs.push_back(k);
        });
    }
    const int64_t elapsed = Timing_GetMicroseconds() - start;
    if (MainConsole)
        MainConsole->Output(
            "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d "
            "physobjcount=%d resizes %d final size %d\n",
            static_cast<double>(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), indices, 0,
            counted, 0, static_cast<int32_t>(g_ObjectPairs.size()));
}

void ObjectLists_Free() {
    g_ObjectPairs.clear();
    g_ObjectPairKeys.clear();
}

const std::vector<uint64_t>& Collision_ObjectPairs() {
    return g_ObjectPairs;
}

// ---- lazy preparation ------------------------------------------------------------------------

int32_t Collision_PrepareObject(int32_t target, CObject** objectOut) {
    CObject* object = target >= 0 && target < 100000 ? Object_Get(target) : nullptr;
    if (objectOut) *objectOut = object;
    if (RollbackInGame() && object && (object->flags & OBJECT_MANAGED)) return 2;
    if (target >= 100000) return 2;
    if (target == -3) {
        if (Collision_AllObjectsPrepared) return 1;
        Collision_AllObjectsPrepared = true;
        if (!g_ObjectTable) return 1;
        g_ObjectTable->ForEach([](CObject* o) {
            if (o->flags & (OBJECT_IN_TREES | OBJECT_IN_COLLISION_EVENT)) return;
            o->flags |= OBJECT_IN_TREES;
            for (auto* n = o->ownInstances.head; n; n = n->next) {
                CInstance* inst = n->item;
                if (inst->instFlags & Collision_ExcludedFlags) continue;
                int32_t sprite;
                CollisionMask mask;
                if (Instance_GetMask(inst, &sprite, &mask)) InsertPrepared(inst);
            }
        });
        return 1;
    }
    if (!object) return -1;
    if (object->allInstances.count == 0) return -1;
    if (object->allInstances.count < Collision_GetTree(0)->Root()->level ||
        object->allInstances.count < Collision_GetTree(1)->Root()->level)
        return 2;
    if ((object->flags & (OBJECT_IN_TREES | OBJECT_IN_COLLISION_EVENT)) || Collision_AllObjectsPrepared)
        return 1;
    MarkPrepared(object);
    for (auto* n = object->allInstances.head; n; n = n->next)
        if (!(n->item->instFlags & Collision_ExcludedFlags)) InsertPrepared(n->item);
    return 1;
}

void Collision_ExcludeManagedInstances() {
    Collision_ExcludedFlags |= InstanceFlags::Managed;
    CollisionTrees_Rebuild(true);
}

void Collision_IncludeManagedInstances() {
    Collision_ExcludedFlags &= ~InstanceFlags::Managed;
    CollisionTrees_Rebuild(true);
}
