#include "runner/net/rollback/instances.h"

#include <unordered_map>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/varnames.h"
#include "runner/net/rollback/state_stream.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

bool Captured(const CInstance* inst) {
    return (inst->instFlags & InstanceFlags::Managed) &&
           !(inst->instFlags &
             (InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending | InstanceFlags::Deactivated));
}

// A managed instance deactivated since a state was saved: the load brings it back rather than making
// a second instance with its id.
CInstance* DeactivatedWithId(int32_t id) {
    for (CInstance* inst = g_RunRoom->deactivated.first; inst; inst = inst->roomNext)
        if (inst->id == id && (inst->instFlags & InstanceFlags::Managed) &&
            !(inst->instFlags & InstanceFlags::Destroyed))
            return inst;
    return nullptr;
}

// The room's active instances: a deactivated instance is neither saved nor touched by a load.
template <typename F>
void ForEachRoomInstance(F&& visit) {
    if (!g_RunRoom) return;
    for (CInstance* inst = g_RunRoom->active.first; inst;) {
        CInstance* next = inst->roomNext;
        visit(inst);
        inst = next;
    }
}

// An instance made to take a saved instance's place gets the saved id, which references use.
CInstance* CreateInPlaceOf(int32_t id) {
    CInstance* inst = g_RunRoom->CreateInstance(0, 0, g_InternalObjectIndex);
    Instance_RemoveFromIdMap(inst);
    inst->id = id;
    Instance_AddToIdMap(inst);
    return inst;
}

void ReadInto(RollbackRefMap& map, RollbackByteReader& buffer, CInstance* inst, bool apply) {
    const bool wasPending = inst->instFlags & InstanceFlags::RollbackDestroyPending;
    map.ReadInstance(buffer, inst, apply);
    // A destroy stamped after the saved frame is undone with the state.
    if (wasPending && !(inst->instFlags & InstanceFlags::RollbackDestroyPending)) {
        --g_RoomPendingDestroyCount;
        inst->rollbackDestroyFrame = -1;
    }
}

// The record holds no layer, so a kept instance's layer id is brought back in line with the layer
// that holds it; one that no layer holds goes onto the layer it names, or by its depth when that
// layer is gone.
void FixLayer(CInstance* inst) {
    if (inst->layerId == -1) return;
    CLayer* named = Layer_FindById(g_RunRoom, inst->layerId);
    const int32_t holder = Layer_GetInstanceLayerId(g_RunRoom, inst->id);
    if (named && named->id == holder) return;
    inst->layerId = holder;
    if (named)
        Layer_AddInstanceToLayer(g_RunRoom, named, inst);
    else if (!(inst->instFlags & InstanceFlags::OnLayer))
        Layer_AddInstance(g_RunRoom, inst);
}

}  // namespace

namespace RollbackInstances {

std::vector<CInstance*> Gather() {
    std::vector<CInstance*> list;
    ForEachRoomInstance([&](CInstance* inst) {
        if (Captured(inst)) list.push_back(inst);
    });
    return list;
}

bool Capture(RollbackByteWriter& buffer, std::vector<int32_t>* savedIdList, int32_t* count) {
    const std::vector<CInstance*> list = Gather();
    const auto n = static_cast<int32_t>(list.size());
    *count = n;
    savedIdList->clear();
    savedIdList->reserve(list.size() + 1);
    savedIdList->push_back(n);
    for (CInstance* inst : list) savedIdList->push_back(inst->id);
    RollbackStateWriter writer(list);
    buffer.I32(n);
    for (CInstance* inst : list)
        if (!writer.WriteInstance(buffer, inst)) return false;
    return true;
}

bool Restore(RollbackByteReader& buffer, const std::vector<int32_t>* savedIds) {
    if (!g_RunRoom) return false;
    std::vector<int32_t> ids;
    if (savedIds && !savedIds->empty()) ids.assign(savedIds->begin() + 1, savedIds->end());
    {
        RollbackByteReader check(buffer.Data() + buffer.Position(), buffer.Size() - buffer.Position());
        const int32_t n = check.I32();
        if (!check.Ok() || n < 0 || (savedIds && n != static_cast<int32_t>(ids.size())) ||
            !RollbackStream_CheckInstances(check, n, static_cast<int32_t>(ids.size())))
            return false;
    }
    const std::unordered_set<int32_t> wanted(ids.begin(), ids.end());
    std::unordered_map<int32_t, CInstance*> kept;
    ForEachRoomInstance([&](CInstance* inst) {
        if (!(inst->instFlags & InstanceFlags::Managed)) return;
        if (wanted.count(inst->id)) {
            kept[inst->id] = inst;
            return;
        }
        const bool pending = inst->instFlags & InstanceFlags::RollbackDestroyPending;
        if (!pending || inst->rollbackDestroyFrame > Run_GetFrameNumber())
            Instance_DestroyMatching(inst, inst, -1, false, true);
    });
    RollbackRefMap map(ids);
    const int32_t n = buffer.I32();
    if (!savedIds) {
        for (int32_t i = 0; i < n && buffer.Ok(); ++i)
            map.ReadInstance(buffer, g_RunRoom->CreateInstance(0, 0, g_InternalObjectIndex), true);
    } else {
        for (int32_t id : ids) {
            auto it = kept.find(id);
            CInstance* off = it == kept.end() ? DeactivatedWithId(id) : nullptr;
            if (off) off->Activate();
            if (it != kept.end() || off) {
                CInstance* inst = off ? off : it->second;
                ReadInto(map, buffer, inst, false);
                if (buffer.Ok()) FixLayer(inst);
            } else
                ReadInto(map, buffer, CreateInPlaceOf(id), true);
            if (!buffer.Ok()) return false;
        }
    }
    map.ResolvePendingInstances();
    return buffer.Ok();
}

bool ReadDetached(RollbackByteReader& buffer, std::vector<CInstance*>* out) {
    RollbackByteReader check(buffer.Data() + buffer.Position(), buffer.Size() - buffer.Position());
    const int32_t checkCount = check.I32();
    if (!check.Ok() || checkCount < 0 || !RollbackStream_CheckInstances(check, checkCount, 0)) return false;
    const int32_t n = buffer.I32();
    RollbackRefMap map({});
    for (int32_t i = 0; i < n && buffer.Ok(); ++i) {
        auto* inst = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        out->push_back(inst);
        map.ReadInstance(buffer, inst, true, false);
    }
    return buffer.Ok();
}

void FreeDetached(std::vector<CInstance*>* list) {
    for (CInstance* inst : *list) {
        inst->ReleaseRunnerState();
        if (!GC_IsRunning()) delete inst;
    }
    list->clear();
}

}  // namespace RollbackInstances

// ---- reference check ---------------------------------------------------------------------------

RollbackReferenceCheck::RollbackReferenceCheck(const std::vector<CInstance*>& instances) {
    for (CInstance* inst : instances) managedIds_.insert(inst->id);
}

void RollbackReferenceCheck::CheckInstance(CInstance* instance) {
    if (instance->members) WalkMembers(instance, instance);
}

void RollbackReferenceCheck::WalkMembers(KKObjectBase* root, KKObjectBase* object) {
    if (!object->members) return;
    std::vector<std::pair<int32_t, const RValue*>> cells;
    object->members->ForEach([&](int32_t id, RValue* cell) {
        if (cell && cell->kind != VALUE_UNSET) cells.emplace_back(id, cell);
    });
    for (const auto& [id, cell] : cells) WalkValue(root, id, cell);
}

void RollbackReferenceCheck::WalkValue(KKObjectBase* root, int32_t variableId, const RValue* value) {
    switch (RValue_Kind(value)) {
        case VALUE_ARRAY: {
            ScriptArray* arr = value->arr;
            if (!arr || IsVisited(root, arr->holder)) return;
            for (int32_t i = 0; i < arr->length && arr->items; ++i)
                WalkValue(root, variableId, &arr->items[i]);
            return;
        }
        case VALUE_OBJECT: {
            KKObjectBase* obj = value->obj;
            if (!obj || obj->objectKind == OBJECT_KIND_INSTANCE || obj == root || IsVisited(root, obj))
                return;
            WalkMembers(root, obj);
            return;
        }
        case VALUE_REF:
            // Only instances are saved; references of other kinds keep their own number.
            if (static_cast<int32_t>(value->bits >> 32) != REFTYPE_INSTANCE) return;
            if (!managedIds_.count(static_cast<int32_t>(value->bits)) && MainConsole)
                MainConsole->Output(
                    "Warning! Object referenced in variable '%s' does not exist in the current room. Likely "
                    "caused by creating the object in a different room. This reference will be replaced with "
                    "'undefined' in Rollback state.\n",
                    Variable_GetName(variableId));
            return;
        default:
            return;
    }
}

bool RollbackReferenceCheck::IsVisited(KKObjectBase*, const void* identity) {
    return !visited_.insert(identity).second;
}
