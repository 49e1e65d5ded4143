#include "runner/objects/instance/core_hooks.h"

#include "runner/core/variable/variable.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/iterator.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object_table.h"

namespace {

bool ForEachRoomInstance(InstanceVisitor visit, void* context) {
    CInstance* active = nullptr;
    CInstance* deactivated = nullptr;
    if (!Instance_CurrentRoomLists(&active, &deactivated))
        return false;
    for (CInstance* i = active; i;) {
        CInstance* next = i->roomNext;  // the visitor may move the instance
        if (!visit(i, context)) break;
        i = next;
    }
    return true;
}

// The object's all-instances list, then the frame's instances whose object changed to it (and,
// for OwnThenChanged, those being activated this frame; for OwnThenAllChanged, every one whose
// activation changed).
void ForEachObjectInstance(int32_t objectIndex, ObjectInstanceLists lists, InstanceVisitor visit,
                           void* context) {
    if (CObject* object = Object_Get(objectIndex)) {
        for (auto* n = object->allInstances.head; n; n = n->next)
            if (n->item && !visit(n->item, context)) return;
    }
    for (int32_t i = 0; i < ObjectChangedInstances.count; ++i) {
        auto* inst = static_cast<CInstance*>(ObjectChangedInstances.items[i]);
        if (Instance_MatchesObject(inst, objectIndex) && !visit(inst, context)) return;
    }
    if (lists == ObjectInstanceLists::OwnThenFirstGlobal) return;
    const bool comingBackOnly = lists == ObjectInstanceLists::OwnThenChanged;
    for (int32_t i = 0; i < InstanceActivationChanges.count; ++i) {
        auto* inst = static_cast<CInstance*>(InstanceActivationChanges.items[i]);
        if ((!comingBackOnly || inst->HasFlag(InstanceFlags::InDeactivatedList)) &&
            Instance_MatchesObject(inst, objectIndex) && !visit(inst, context))
            return;
    }
}

uint32_t InstanceFlagsOf(CInstance* inst) {
    return inst->instFlags;
}
int32_t InstanceIdOf(CInstance* inst) {
    return inst->id;
}
int32_t InstanceObjectIndexOf(CInstance* inst) {
    return inst->object ? inst->objectIndex : -1;
}
const char* ObjectNameOf(int32_t index) {
    CObject* o = Object_Get(index);
    return o ? (o->name ? o->name : "") : nullptr;
}
bool ObjectIsManaged(int32_t index) {
    CObject* o = Object_Get(index);
    return o && (o->flags & OBJECT_MANAGED) != 0;
}
KKObjectBase* FirstTargetObject(CInstance* self, CInstance* other, int32_t target) {
    InstanceIterator it;
    InstanceIterator::Begin(&it, target, self, other, false);
    return InstanceIterator::Current(&it);
}
int32_t InstanceIdOfObject(KKObjectBase* obj) {
    return obj && obj->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(obj)->id : -1;
}

}  // namespace

void Objects_InstallCoreHooks() {
    VariableWorld world = Variable_World();
    world.findInstance = Instance_Find;
    world.forEachRoomInstance = ForEachRoomInstance;
    world.forEachObjectInstance = ForEachObjectInstance;
    world.instanceFlags = InstanceFlagsOf;
    world.instanceId = InstanceIdOf;
    world.instanceObjectIndex = InstanceObjectIndexOf;
    world.objectName = ObjectNameOf;
    world.objectIsManaged = ObjectIsManaged;
    world.firstTargetObject = FirstTargetObject;
    Variable_SetWorld(world);
    g_ObjectBaseHooks.instanceId = InstanceIdOfObject;
}
