// What scripts do to instances, free of argument plumbing: create, copy, change, destroy, count,
// find and (de)activate the instances a target names, and give a new instance the members of an
// initial-values struct. Targets: -1 self, -2 other, -3 the current room's instances, an object
// index (with its descendants), or an instance id (100000 and above).
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class KKObjectBase;

// Live: an instance that is neither destroyed, deactivated nor waiting for a deferred destroy.
bool Instance_IsLive(const KKObjectBase* object);

// Creation into the current room: the sequence owner (a sequence instance that made it, or null),
// Pre-Create, the initial struct's members, the created flag, then Create. Null (after a runtime
// error) for an object that does not exist or a layer not found, and null without a current room.
CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth,
                                KKObjectBase* sequenceOwner, KKObjectBase* initial);
CInstance* Instance_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId,
                                KKObjectBase* sequenceOwner, KKObjectBase* initial);
CInstance* Instance_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName,
                                      KKObjectBase* sequenceOwner, KKObjectBase* initial);
// Copies the initial-values struct into a new instance; methods bound to the struct are bound to
// the instance instead.
void Struct_RebindMethods(CInstance* inst, KKObjectBase* initial);

// A copy of self in the current room with the next instance id; null without a room.
CInstance* Instance_Copy(CInstance* self, bool performEvents);

// Runs Destroy and Clean Up once, then marks the instance destroyed for the end-of-frame removal.
void Instance_Destroy(CInstance* inst);
// Marks the instance destroyed after only its Clean Up event.
void Instance_DestroyWithoutEvent(CInstance* inst);
// Destroys every instance of the target. During a rollback game managed instances are only marked
// for a destroy at the end of the frame, unless immediate.
void Instance_DestroyMatching(CInstance* self, CInstance* other, int32_t target, bool executeEvent,
                              bool immediate);
// Instances whose destroy is deferred by the rollback game (the room finishes them).
extern int32_t g_RoomPendingDestroyCount;

// Turns the instance into another object; with events, Destroy and Clean Up run before and
// Pre-Create and Create after. Refused for a managed instance while the rollback layer locks them.
void Instance_ChangeObject(CInstance* inst, int32_t objectIndex, bool performEvents);

// Live instances of -3, of an object with its descendants, or 1/0 for an instance id.
int32_t Instance_Count(int32_t target);
// The n-th live instance of the target in iteration order, or null.
CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t target, int32_t n);
// The live instance of -3 or of an object nearest to (furthest from) the point; the first of equals.
CInstance* Instance_Nearest(float x, float y, int32_t target);
CInstance* Instance_Furthest(float x, float y, int32_t target);
// Id of the instance at that position of the current room's instance list, or -4.
int32_t Instance_IdAt(int32_t index);

// Snapshots of the current room: its live instances, and its deactivated ones that are not being
// destroyed. The visitor, when given, sees each instance taken.
using SnapshotVisitor = void (*)(CInstance* inst);
const std::vector<CInstance*>& Instance_ActiveList(SnapshotVisitor visitor);
const std::vector<CInstance*>& Instance_DeactivatedList(SnapshotVisitor visitor);

// The last region given to instance_activate_region / instance_deactivate_region.
struct InstanceRegion {
    bool inside = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};
extern InstanceRegion g_InstanceRegion;

void Instance_ActivateAll();
void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target);
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);
void Instance_DeactivateAll(CInstance* self, bool notMe);
void Instance_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notMe);
