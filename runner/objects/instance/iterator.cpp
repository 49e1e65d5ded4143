#include "runner/objects/instance/iterator.h"

#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object_table.h"

bool Instance_MatchesObject(CInstance* inst, int32_t objectIndex) {
    // The guard stops a damaged parent chain that loops.
    int32_t guard = g_ObjectTable ? g_ObjectTable->count + 1 : 1;
    for (CObject* o = inst->object; o && guard-- > 0; o = o->parent)
        if (o->index == objectIndex) return true;
    return false;
}

bool Instance_CurrentRoomLists(CInstance** active, CInstance** deactivated) {
    *active = *deactivated = nullptr;
    return g_InstanceWorldHooks.currentRoomLists &&
           g_InstanceWorldHooks.currentRoomLists(active, deactivated);
}

CInstance* Instance_CurrentRoomActive() {
    CInstance* active = nullptr;
    CInstance* deactivated = nullptr;
    Instance_CurrentRoomLists(&active, &deactivated);
    return active;
}

namespace {

// The first matching instance of a frame list at or after the iterator's position; null when the
// list is exhausted. With `activating`, only instances being taken out of the deactivated list.
CInstance* ScanList(InstanceIterator* it, const PointerList& list, bool activating) {
    for (; it->position < list.count; ++it->position) {
        auto* inst = static_cast<CInstance*>(list.items[it->position]);
        if (activating && !inst->HasFlag(InstanceFlags::InDeactivatedList)) continue;
        if (Instance_MatchesObject(inst, it->target)) return inst;
    }
    return nullptr;
}

}  // namespace

void InstanceIterator::Begin(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                             bool includeDeactivated) {
    *it = InstanceIterator{};
    it->stage = kStageSingle;
    it->target = target;
    it->includeDeactivated = includeDeactivated;
    switch (target) {
        case -1:
            it->single = Self_AsObject(self);
            return;
        case -2:
            it->single = Self_AsObject(other);
            return;
        case -5:
            it->single = g_GlobalObject;
            return;
        case -3: {
            CInstance* active;
            CInstance* deactivated;
            if (Instance_CurrentRoomLists(&active, &deactivated)) {
                it->roomInstance = active;
                it->stage = kStageRoomList;
            }
            return;
        }
        default:
            break;
    }
    if (target >= 100000) {
        it->single = Instance_Find(target);
        return;
    }
    it->stage = kStageObjectList;
    it->object = Object_Get(target);
    if (!it->object) {
        it->stage = kStageDeactivated + 1;
        return;
    }
    it->objectNode = it->object->allInstances.head;
    if (!it->objectNode || !it->objectNode->item) {
        it->stage = kStageObjectChanged;
        it->position = 0;
    }
}

KKObjectBase* InstanceIterator::Current(InstanceIterator* it) {
    switch (it->stage) {
        case kStageSingle:
            return it->single;
        case kStageRoomList:
            return it->roomInstance;
        case kStageObjectList:
            return it->objectNode ? it->objectNode->item : nullptr;
        default:
            break;
    }
    if (it->stage == kStageObjectChanged) {
        if (CInstance* inst = ScanList(it, ObjectChangedInstances, false)) return inst;
        it->stage = kStageActivationChanges;
        it->position = 0;
    }
    if (it->stage == kStageActivationChanges) {
        if (CInstance* inst = ScanList(it, InstanceActivationChanges, true)) return inst;
        it->stage = kStageDeactivated;
        it->position = 0;
        CInstance* active;
        CInstance* deactivated;
        if (!it->includeDeactivated || !Instance_CurrentRoomLists(&active, &deactivated)) {
            it->stage = kStageDeactivated + 1;
            return nullptr;
        }
        it->deactivatedInstance = deactivated;
    }
    if (it->stage == kStageDeactivated) {
        while (it->deactivatedInstance && !Instance_MatchesObject(it->deactivatedInstance, it->target))
            it->deactivatedInstance = it->deactivatedInstance->roomNext;
        return it->deactivatedInstance;
    }
    return nullptr;
}

void InstanceIterator::Next(InstanceIterator* it) {
    switch (it->stage) {
        case kStageSingle:
            it->single = nullptr;
            break;
        case kStageRoomList:
            if (it->roomInstance) it->roomInstance = it->roomInstance->roomNext;
            break;
        case kStageObjectList:
            it->objectNode = it->objectNode ? it->objectNode->next : nullptr;
            if (!it->objectNode || !it->objectNode->item) {
                it->stage = kStageObjectChanged;
                it->position = 0;
            }
            break;
        case kStageObjectChanged:
            if (it->position < ObjectChangedInstances.count) {
                ++it->position;
            } else {
                it->stage = kStageActivationChanges;
                it->position = 0;
            }
            break;
        case kStageActivationChanges:
            if (it->position < InstanceActivationChanges.count) {
                ++it->position;
            } else {
                it->stage = kStageDeactivated;
                it->position = 0;
            }
            break;
        case kStageDeactivated:
            if (it->deactivatedInstance) it->deactivatedInstance = it->deactivatedInstance->roomNext;
            break;
        default:
            break;
    }
}
