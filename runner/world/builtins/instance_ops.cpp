#include "runner/world/builtins/instance_ops.h"

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/variable.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/iterator.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object_table.h"
#include "runner/objects/room/room_table.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

InstanceRegion g_InstanceRegion;

namespace {

constexpr uint32_t kGone = InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending;

std::vector<CInstance*> g_activeSnapshot;
std::vector<CInstance*> g_deactivatedSnapshot;

CInstance* AsInstance(KKObjectBase* object) {
    return object && object->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}

bool IsManaged(const CInstance* inst) {
    return inst->object && (inst->object->flags & OBJECT_MANAGED) != 0;
}

bool ManagedLocked(const CInstance* inst) {
    return IsManaged(inst) && g_ManagedObjectState.readOnlyDepth != 0;
}

// Whether the room's deactivated list may hold instances that are live again this step (and the
// active list instances that are already deactivated).
bool ActivationChangesPending() {
    return InstanceActivationChanges.count > 0;
}

void FinishCreation(CInstance* inst, KKObjectBase* sequenceOwner, KKObjectBase* initial) {
    // Its own events already see the sequence that made it.
    if (sequenceOwner) {
        inst->instFlags |= InstanceFlags::SequenceCreated;
        inst->sequenceOwner = sequenceOwner;
        GC_WriteBarrier(inst, sequenceOwner);
    }
    PerformEvent(inst, inst, inst->objectIndex, EVENT_PRECREATE, 0);
    if (initial) Struct_RebindMethods(inst, initial);
    inst->instFlags |= InstanceFlags::Created;
    PerformEvent(inst, inst, inst->objectIndex, EVENT_CREATE, 0);
}

bool ObjectOrError(int32_t objectIndex) {
    if (Object_Exists(objectIndex)) return true;
    Error_Raise("Creating instance for non-existing object: %d", objectIndex);
    return false;
}

// Bounding box, recomputed first when out of date.
void FreshBox(CInstance* inst, float* l, float* t, float* r, float* b) {
    if (inst->HasFlag(InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox)
        g_InstanceBoxHooks.computeBBox(inst);
    *l = inst->bboxLeft;
    *t = inst->bboxTop;
    *r = inst->bboxRight;
    *b = inst->bboxBottom;
}

// Whether the box lies wholly beyond the stored region; touching edges count as inside.
bool OutsideRegion(float l, float t, float r, float b) {
    const InstanceRegion& g = g_InstanceRegion;
    return t > g.bottom || g.top > b || l > g.right || g.left > r;
}

bool HasShape(const CInstance* inst) {
    if (!g_InstanceWorldHooks.spriteExists) return false;
    return g_InstanceWorldHooks.spriteExists(inst->spriteIndex) ||
           g_InstanceWorldHooks.spriteExists(inst->maskIndex);
}

void StoreRegion(float left, float top, float width, float height, bool inside) {
    g_InstanceRegion.inside = inside;
    g_InstanceRegion.left = left;
    g_InstanceRegion.top = top;
    g_InstanceRegion.right = left + width;
    g_InstanceRegion.bottom = top + height;
}

// Reactivates an instance that is deactivated and neither destroyed nor waiting for a destroy.
void ReactivateIfDeactivated(CInstance* inst) {
    if (inst && inst->HasFlag(InstanceFlags::Deactivated) && !inst->HasFlag(kGone)) inst->Activate();
}

CInstance* Extreme(float x, float y, int32_t target, bool nearest) {
    if (!g_RunRoom) return nullptr;
    if (target != -3 && (target < 0 || target >= 100000)) return nullptr;
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, nullptr, nullptr, false);
    CInstance* best = nullptr;
    // Single precision throughout: distances that round to the same float tie, and a tie keeps the
    // first instance in list order.
    float bestDistance = nearest ? 3.4028235e38f : -1.0f;
    for (KKObjectBase* o = InstanceIterator::Current(&it); o;
         InstanceIterator::Next(&it), o = InstanceIterator::Current(&it)) {
        // Only the room's list or the object's own list of it and its descendants: an instance
        // changed into the object, or reactivated, this frame is not there yet (unlike the count).
        if (it.stage != InstanceIterator::kStageRoomList && it.stage != InstanceIterator::kStageObjectList)
            continue;
        if (!Instance_IsLive(o)) continue;
        CInstance* inst = static_cast<CInstance*>(o);
        const float dx = inst->x - x;
        const float dy = inst->y - y;
        const float d = dx * dx + dy * dy;
        if (nearest ? d < bestDistance : d > bestDistance) {
            best = inst;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

bool Instance_IsLive(const KKObjectBase* object) {
    return object && object->objectKind == OBJECT_KIND_INSTANCE &&
           !static_cast<const CInstance*>(object)->HasFlag(InstanceFlags::Absent);
}

// ---- creation ----------------------------------------------------------------------------------

CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth,
                                KKObjectBase* sequenceOwner, KKObjectBase* initial) {
    if (!g_RunRoom || !ObjectOrError(objectIndex)) return nullptr;
    CInstance* inst = g_RunRoom->CreateInstanceAtDepth(x, y, static_cast<float>(depth), objectIndex);
    if (inst) FinishCreation(inst, sequenceOwner, initial);
    return inst;
}

CInstance* Instance_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId,
                                KKObjectBase* sequenceOwner, KKObjectBase* initial) {
    if (!ObjectOrError(objectIndex) || !g_RunRoom) return nullptr;
    CLayer* layer = Layer_FindById(g_RunRoom, layerId);
    if (!layer) {
        if (DebugConsole) DebugConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    CInstance* inst = Room_CreateInstanceOnLayer(g_RunRoom, x, y, layer, objectIndex);
    if (inst) FinishCreation(inst, sequenceOwner, initial);
    return inst;
}

CInstance* Instance_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName,
                                      KKObjectBase* sequenceOwner, KKObjectBase* initial) {
    if (!ObjectOrError(objectIndex) || !g_RunRoom) return nullptr;
    CLayer* layer = Layer_FindByName(g_RunRoom, layerName);
    if (!layer) {
        Error_Raise("instance_create_layer :: specified layer \"%s\" does not exist",
                    layerName ? layerName : "");
        return nullptr;
    }
    CInstance* inst = Room_CreateInstanceOnLayer(g_RunRoom, x, y, layer, objectIndex);
    if (inst) FinishCreation(inst, sequenceOwner, initial);
    return inst;
}

void Struct_RebindMethods(CInstance* inst, KKObjectBase* initial) {
    if (!inst || !initial || !initial->members) return;
    initial->members->ForEach([inst, initial](int32_t varId, RValue* cell) {
        if (!Variable_SetOnObject(inst, varId, ARRAY_INDEX_NONE, cell)) return;
        RValue* stored = inst->slotArray && static_cast<uint32_t>(varId) < inst->slotCount
                             ? &inst->slotArray[varId]
                             : inst->FindMapMember(varId);
        if (!stored || RValue_Kind(stored) != VALUE_OBJECT || !Object_IsMethod(stored->obj)) return;
        auto* method = static_cast<CScriptRef*>(stored->obj);
        if (RValue_Kind(&method->boundSelf) != VALUE_OBJECT || method->boundSelf.obj != initial) return;
        auto* bound = new CScriptRef(method->slotCapacity, method->defaultMemberKind);
        bound->script = method->script;
        bound->builtin = method->builtin;
        bound->builtinIndex = method->builtinIndex;
        bound->compiled = method->compiled;
        bound->staticStruct = method->staticStruct;
        bound->flags = method->flags;
        CopyValue(&bound->value, &method->value);
        SetValueToObject(&bound->boundSelf, inst);
        GC_WriteBarrier(bound, inst);
        if (bound->staticStruct) GC_WriteBarrier(bound, bound->staticStruct);
        SetValueToObject(stored, bound);
        GC_WriteBarrier(inst, bound);
        // The struct's own method now answers for the instance too.
        SetValueToObject(&method->boundSelf, inst);
        GC_WriteBarrier(method, inst);
    });
}

CInstance* Instance_Copy(CInstance* self, bool performEvents) {
    if (!g_RunRoom) return nullptr;
    if (!AsInstance(self)) {
        Error_Raise("instance_copy : source is not an instance");
        return nullptr;
    }
    const int32_t id = ++g_NextInstanceIdFromData;
    auto* copy = new CInstance(self->x, self->y, id, self->objectIndex, true);
    copy->CopyFrom(self, true);
    copy->id = id;
    // The copy is on no layer and in no collision tree until the room places it.
    copy->instFlags &= ~(InstanceFlags::OnLayer | InstanceFlags::InCollisionTree);
    g_RunRoom->AddInstance(copy);
    if (performEvents) {
        PerformEvent(copy, copy, copy->objectIndex, EVENT_PRECREATE, 0);
        copy->instFlags |= InstanceFlags::Created;
        PerformEvent(copy, copy, copy->objectIndex, EVENT_CREATE, 0);
    }
    return copy;
}

// ---- destruction -------------------------------------------------------------------------------

void Instance_Destroy(CInstance* inst) {
    if (!AsInstance(inst)) {
        Error_Raise("not an instance");
        return;
    }
    if (inst->HasFlag(InstanceFlags::Destroying)) return;
    inst->instFlags |= InstanceFlags::Destroying;
    PerformEvent(inst, inst, inst->objectIndex, EVENT_DESTROY, 0);
    PerformEvent(inst, inst, inst->objectIndex, EVENT_CLEANUP, 0);
    inst->instFlags |= InstanceFlags::Destroyed;
    ++g_RoomDestroyedCount;
    if (inst->HasFlag(InstanceFlags::Deactivated))
        g_InstanceListsDirty = true;
    else
        g_InstanceListsDirtyDraw = true;
}

void Instance_DestroyWithoutEvent(CInstance* inst) {
    // The destruction-begun mark keeps a Clean Up that destroys its own instance from counting it twice.
    if (inst->HasFlag(InstanceFlags::Destroying)) return;
    inst->instFlags |= InstanceFlags::Destroying;
    PerformEvent(inst, inst, inst->objectIndex, EVENT_CLEANUP, 0);
    inst->instFlags |= InstanceFlags::Destroyed;
    ++g_RoomDestroyedCount;
}

void Instance_DestroyMatching(CInstance* self, CInstance* other, int32_t target, bool executeEvent,
                              bool immediate) {
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, self, other, false);
    for (KKObjectBase* o = InstanceIterator::Current(&it); o; o = InstanceIterator::Current(&it)) {
        InstanceIterator::Next(&it);
        CInstance* inst = AsInstance(o);
        if (!inst) {
            Error_Raise("not an instance");
            return;
        }
        if (ManagedLocked(inst)) {
            Error_Raise(
                "Unable to destroy managed object during draw or destroy event and before the rollback "
                "start event.");
            return;
        }
        if (inst->HasFlag(InstanceFlags::Destroyed | InstanceFlags::Deactivated)) continue;
        if (!immediate && IsManaged(inst) && Run_GetRollbackActive()) {
            if (inst->HasFlag(InstanceFlags::RollbackDestroyPending)) continue;
            inst->instFlags |= InstanceFlags::RollbackDestroyPending;
            ++g_RoomPendingDestroyCount;
            inst->rollbackDestroyFrame = Run_GetFrameNumber();
            if (executeEvent)
                inst->instFlags |= InstanceFlags::RollbackDestroyWithEvent;
            else
                inst->instFlags &= ~InstanceFlags::RollbackDestroyWithEvent;
            continue;
        }
        if (executeEvent)
            Instance_Destroy(inst);
        else
            Instance_DestroyWithoutEvent(inst);
    }
}

// ---- change ------------------------------------------------------------------------------------

void Instance_ChangeObject(CInstance* inst, int32_t objectIndex, bool performEvents) {
    // The rollback lock is asked first: a locked managed instance is refused whatever it would
    // change into, its own object or one that does not exist included.
    if (AsInstance(inst) && ManagedLocked(inst)) {
        Error_Raise("Unable to change managed object: %s",
                    g_ManagedObjectState.reason ? g_ManagedObjectState.reason : "");
        return;
    }
    if (!Object_Exists(objectIndex)) {
        Error_Raise("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    if (inst && inst->objectKind == OBJECT_KIND_INSTANCE && inst->objectIndex == objectIndex) return;
    if (!AsInstance(inst)) {
        Error_Raise("not an instance");
        return;
    }
    // An instance on its way out has had (or is having) its Destroy and Clean Up already.
    if (performEvents && !inst->HasFlag(InstanceFlags::Destroying)) {
        PerformEvent(inst, inst, inst->objectIndex, EVENT_DESTROY, 0);
        PerformEvent(inst, inst, inst->objectIndex, EVENT_CLEANUP, 0);
    }
    inst->ChangeObjectIndex(objectIndex);
    if (performEvents) {
        PerformEvent(inst, inst, inst->objectIndex, EVENT_PRECREATE, 0);
        PerformEvent(inst, inst, inst->objectIndex, EVENT_CREATE, 0);
    }
}

// ---- queries -----------------------------------------------------------------------------------

int32_t Instance_Count(int32_t target) {
    if (!g_RunRoom) return 0;
    if (target >= 100000) return Instance_IsLive(Instance_Find(target)) ? 1 : 0;
    if (target != -3 && target < 0) return 0;
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, nullptr, nullptr, false);
    int32_t n = 0;
    for (KKObjectBase* o = InstanceIterator::Current(&it); o;
         InstanceIterator::Next(&it), o = InstanceIterator::Current(&it)) {
        if (!Instance_IsLive(o)) continue;
        // A changed instance still sits in its old object's lists until the frame's pending
        // changes; it counts under its new object, which the changed-instances stage reaches.
        if (it.stage == InstanceIterator::kStageObjectList &&
            static_cast<CInstance*>(o)->HasFlag(InstanceFlags::ObjectChanged))
            continue;
        ++n;
    }
    return n;
}

CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t target, int32_t n) {
    if (n < 0) return nullptr;
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, self, other, false);
    for (KKObjectBase* o = InstanceIterator::Current(&it); o;
         InstanceIterator::Next(&it), o = InstanceIterator::Current(&it)) {
        if (!Instance_IsLive(o)) continue;
        if (n-- == 0) return static_cast<CInstance*>(o);
    }
    return nullptr;
}

CInstance* Instance_Nearest(float x, float y, int32_t target) {
    return Extreme(x, y, target, true);
}

CInstance* Instance_Furthest(float x, float y, int32_t target) {
    return Extreme(x, y, target, false);
}

int32_t Instance_IdAt(int32_t index) {
    if (!g_RunRoom || index < 0) return -4;
    for (CInstance* inst = g_RunRoom->active.first; inst; inst = inst->roomNext)
        if (index-- == 0) return inst->id;
    return -4;
}

// ---- snapshots ---------------------------------------------------------------------------------

// Rebuilt on every call: activation also changes outside these built-ins (rooms, saved games,
// rollback), and a list kept from an earlier call could name instances that have since moved.
const std::vector<CInstance*>& Instance_ActiveList(SnapshotVisitor visitor) {
    g_activeSnapshot.clear();
    if (g_activeSnapshot.capacity() < 32) g_activeSnapshot.reserve(32);
    if (!g_RunRoom) return g_activeSnapshot;
    auto take = [visitor](CInstance* inst) {
        if (!Instance_IsLive(inst)) return;
        g_activeSnapshot.push_back(inst);
        if (visitor) visitor(inst);
    };
    for (CInstance* inst = g_RunRoom->active.first; inst; inst = inst->roomNext) take(inst);
    if (ActivationChangesPending())
        for (CInstance* inst = g_RunRoom->deactivated.first; inst; inst = inst->roomNext) take(inst);
    return g_activeSnapshot;
}

const std::vector<CInstance*>& Instance_DeactivatedList(SnapshotVisitor visitor) {
    g_deactivatedSnapshot.clear();
    if (g_deactivatedSnapshot.capacity() < 32) g_deactivatedSnapshot.reserve(32);
    if (!g_RunRoom) return g_deactivatedSnapshot;
    auto take = [visitor](CInstance* inst) {
        if (!inst->HasFlag(InstanceFlags::Deactivated) || inst->HasFlag(kGone)) return;
        g_deactivatedSnapshot.push_back(inst);
        if (visitor) visitor(inst);
    };
    if (ActivationChangesPending())
        for (CInstance* inst = g_RunRoom->active.first; inst; inst = inst->roomNext) take(inst);
    for (CInstance* inst = g_RunRoom->deactivated.first; inst; inst = inst->roomNext) take(inst);
    return g_deactivatedSnapshot;
}

// ---- activation --------------------------------------------------------------------------------

void Instance_ActivateAll() {
    // Activating changes no room list at once, so the snapshot stays valid while it is walked.
    for (CInstance* inst : Instance_DeactivatedList(nullptr)) inst->Activate();
}

void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target) {
    if (target == -1 || target == -2) {
        ReactivateIfDeactivated(AsInstance(Self_AsObject(target == -1 ? self : other)));
        return;
    }
    if (target >= 100000) {
        ReactivateIfDeactivated(Instance_Find(target));
        return;
    }
    if (target != -3 && target < 0) return;
    for (CInstance* inst : Instance_DeactivatedList(nullptr))
        if (target == -3 || Instance_MatchesObject(inst, target)) inst->Activate();
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside) {
    StoreRegion(left, top, width, height, inside);
    Instance_DeactivatedList([](CInstance* inst) {
        bool outside;
        if (HasShape(inst)) {
            float l, t, r, b;
            FreshBox(inst, &l, &t, &r, &b);
            outside = OutsideRegion(l, t, r, b);
        } else {
            outside = OutsideRegion(inst->x, inst->y, inst->x, inst->y);
        }
        if (outside != g_InstanceRegion.inside) ReactivateIfDeactivated(inst);
    });
}

void Instance_DeactivateAll(CInstance* self, bool notMe) {
    for (CInstance* inst : Instance_ActiveList(nullptr)) inst->Deactivate();
    CInstance* me = AsInstance(Self_AsObject(self));
    if (notMe && me && !me->HasFlag(kGone)) me->Activate();
}

void Instance_DeactivateObject(CInstance* self, CInstance* other, int32_t target) {
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, self, other, false);
    for (KKObjectBase* o = InstanceIterator::Current(&it); o;
         InstanceIterator::Next(&it), o = InstanceIterator::Current(&it))
        if (Instance_IsLive(o)) static_cast<CInstance*>(o)->Deactivate();
}

void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notMe) {
    StoreRegion(left, top, width, height, inside);
    if (g_RunRoom) {
        auto visit = [](CInstance* first) {
            for (CInstance* inst = first; inst; inst = inst->roomNext) {
                if (!Instance_IsLive(inst)) continue;
                float l, t, r, b;
                FreshBox(inst, &l, &t, &r, &b);
                if (OutsideRegion(l, t, r, b) != g_InstanceRegion.inside) inst->Deactivate();
            }
        };
        const bool pending = ActivationChangesPending();
        visit(g_RunRoom->active.first);
        if (pending) visit(g_RunRoom->deactivated.first);
    }
    if (notMe) ReactivateIfDeactivated(AsInstance(Self_AsObject(self)));
}
