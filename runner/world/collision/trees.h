// The three collision trees (world layers, GUI layers, layers over the GUI), the lists of instances
// whose entry must be refreshed and of instances that must look for partners, the per-frame
// collision stage that raises Collision events, the object-pair set built at run start, and the
// lazy preparation that puts an object's instances into the trees the first time a query asks.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/world/collision/rtree.h"

class CInstance;
class CObject;

struct CollisionBox {
    float left, top, right, bottom;
};

// Instance flags that keep an instance out of lazy insertion (the managed flag joins while a
// rollback game runs).
extern uint32_t Collision_ExcludedFlags;
// Set once every object's instances are in the trees; cleared when the trees are rebuilt with
// object preparation cleared.
extern bool Collision_AllObjectsPrepared;

// Tree 2 for an instance on a layer over the GUI, 1 on a GUI layer, else 0 (also for null).
int32_t Collision_TreeIndexOf(const CInstance* inst);
// The tree, made when missing.
RTree* Collision_GetTree(int32_t index);

void Collision_QueueUpdate(CInstance* inst);
void Collision_AddToCandidates(CInstance* inst);
// Moves the instance's tree entry from the old box to its current box, under the admission rules.
void Collision_UpdateTreeEntry(CInstance* inst, const CollisionBox& old);
// Moves the entry of an instance whose layer kind (world, GUI, over the GUI) changed into the tree
// of its new kind.
void Collision_FollowLayerKind(CInstance* inst);
// Out of the tree that holds it and out of both lists.
void Collision_RemoveFromTree(CInstance* inst);
// Recomputes the boxes of the moved instances (with tree updates) and empties the list.
void Collision_FlushMovedInstances();
bool Collision_IsQueuedMoved(const CInstance* inst);
bool Collision_IsCandidate(const CInstance* inst);

void CollisionTrees_Clear();
void CollisionTrees_Free();
void CollisionTrees_Rebuild(bool clearObjectPreparation);

// The collision-event stage.
void Collision_RunEvents();
bool Collision_QueryAborted();

// Run start: the collision participants (object flag 0x8) and the object-pair set.
void CreateColPairs();
void ObjectLists_Free();
// The unordered object pairs joined by a collision event, (larger << 32) | smaller, in insertion order.
const std::vector<uint64_t>& Collision_ObjectPairs();

// 1: search the trees; 2: walk the instance lists; -1: nothing can match. `object` receives the
// object a target names (null otherwise).
int32_t Collision_PrepareObject(int32_t target, CObject** object);

void Collision_ExcludeManagedInstances();
void Collision_IncludeManagedInstances();

// Installs the trees and the box computation into the lower layers' hook tables; the frame calls
// the collision stage itself.
void Collision_InstallHooks();
