// Start-up wiring of the collision area into the hook tables of the instances and the event stages.
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/collision/geometry.h"
#include "runner/world/collision/trees.h"

void Collision_InstallHooks() {
    InstanceWorldHooks& w = g_InstanceWorldHooks;
    w.queueCollisionUpdate = Collision_QueueUpdate;
    w.removeFromCollisionTree = Collision_RemoveFromTree;
    w.allObjectsInTrees = [] { return Collision_AllObjectsPrepared; };
    g_InstanceBoxHooks.computeBBox = [](CInstance* inst) { Instance_ComputeBoundingBox(inst, true); };
    g_EventStageHooks.instanceHasBox = [](CInstance* inst) {
        int32_t sprite;
        CollisionMask mask;
        return Instance_GetMask(inst, &sprite, &mask);
    };
}
