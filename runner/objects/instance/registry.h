// The process-wide map from instance id to instance, and the with-iteration list that the
// gateways rebuild for each object walk.
#pragma once

#include <cstdint>

class CInstance;

// Chained hash table: 512 buckets (id & 511), nodes appended at a bucket's tail.
struct InstanceRegistryNode {
    InstanceRegistryNode* next;
    InstanceRegistryNode* prev;
    int32_t key;
    CInstance* instance;
};
struct InstanceRegistryBucket {
    InstanceRegistryNode* first;
    InstanceRegistryNode* last;
};
struct InstanceRegistry {
    static constexpr int32_t kBucketCount = 512;
    InstanceRegistryBucket buckets[kBucketCount];
    int32_t count;
};
extern InstanceRegistry g_InstanceRegistry;

// Null for a negative id or an id without an instance.
CInstance* Instance_Find(int32_t id);
// Enters the instance under its id (the creation calls do this).
void Instance_Register(CInstance* inst);
// What the registry tells the rooms, which install it.
struct InstanceRegistryHooks {
    // Told of every instance entered (the collector's walk of the live instances); may be unset.
    void (*registered)(CInstance* inst) = nullptr;
};
extern InstanceRegistryHooks g_InstanceRegistryHooks;
// Takes the first node with that id and that instance out; false when absent.
bool Instance_Unregister(CInstance* inst);
int32_t Instance_Count();
// Deletes every registered instance and empties the registry (game restart).
void Instance_DeleteAll();

// The with-iteration list through CInstance::withLink; listed instances carry the sentinel as owner.
struct InstanceIterationList {
    CInstance* first;  // null when empty
    CInstance* last;
};
extern InstanceIterationList g_InstanceIterationList;
// The marker stored in withLink.owner of listed instances.
void* InstanceIterationList_Sentinel();
void InstanceIterationList_Clear();
