#include "runner/objects/instance/registry.h"

#include "runner/core/memory/memory.h"
#include "runner/objects/instance/instance.h"

InstanceRegistry g_InstanceRegistry = {};
InstanceIterationList g_InstanceIterationList = {nullptr, nullptr};
InstanceRegistryHooks g_InstanceRegistryHooks;

namespace {

InstanceRegistryBucket& BucketOf(int32_t id) {
    return g_InstanceRegistry.buckets[id & (InstanceRegistry::kBucketCount - 1)];
}

void UnlinkNode(InstanceRegistryBucket& b, InstanceRegistryNode* n) {
    (n->prev ? n->prev->next : b.first) = n->next;
    (n->next ? n->next->prev : b.last) = n->prev;
    MemoryManager_FreeDefault(n);
    --g_InstanceRegistry.count;
}

}  // namespace

CInstance* Instance_Find(int32_t id) {
    if (id < 0) return nullptr;
    for (InstanceRegistryNode* n = BucketOf(id).first; n; n = n->next)
        if (n->key == id) return n->instance;
    return nullptr;
}

void Instance_Register(CInstance* inst) {
    auto* n = static_cast<InstanceRegistryNode*>(
        MemoryManager_Alloc(sizeof(InstanceRegistryNode), __FILE__, __LINE__, true));
    InstanceRegistryBucket& b = BucketOf(inst->id);
    n->next = nullptr;
    n->prev = b.last;
    n->key = inst->id;
    n->instance = inst;
    (b.last ? b.last->next : b.first) = n;
    b.last = n;
    ++g_InstanceRegistry.count;
    if (g_InstanceRegistryHooks.registered) g_InstanceRegistryHooks.registered(inst);
}

bool Instance_Unregister(CInstance* inst) {
    InstanceRegistryBucket& b = BucketOf(inst->id);
    for (InstanceRegistryNode* n = b.first; n; n = n->next) {
        if (n->key != inst->id || n->instance != inst) continue;
        UnlinkNode(b, n);
        return true;
    }
    // A loaded or copied instance may have taken another id since it was entered: find it by
    // pointer so no node is left pointing at a freed instance.
    for (InstanceRegistryBucket& other : g_InstanceRegistry.buckets) {
        for (InstanceRegistryNode* n = other.first; n; n = n->next) {
            if (n->instance != inst) continue;
            UnlinkNode(other, n);
            return true;
        }
    }
    return false;
}

int32_t Instance_Count() {
    return g_InstanceRegistry.count;
}

void Instance_DeleteAll() {
    for (InstanceRegistryBucket& bucket : g_InstanceRegistry.buckets) {
        while (InstanceRegistryNode* n = bucket.first) {
            CInstance* inst = n->instance;
            UnlinkNode(bucket, n);
            delete inst;
        }
    }
}

// ---- with-iteration list -------------------------------------------------------------------

void* InstanceIterationList_Sentinel() {
    return &g_InstanceIterationList;
}

void CInstance::RemoveFromIterationList() {
    if (withLink.owner != InstanceIterationList_Sentinel()) return;
    InstanceIterationList& l = g_InstanceIterationList;
    (withLink.prev ? withLink.prev->withLink.next : l.first) = withLink.next;
    (withLink.next ? withLink.next->withLink.prev : l.last) = withLink.prev;
    withLink = {};
}

bool CInstance::AddToIterationListWasListed() {
    bool listed = withLink.owner == InstanceIterationList_Sentinel();
    RemoveFromIterationList();
    InstanceIterationList& l = g_InstanceIterationList;
    withLink.prev = l.last;
    withLink.next = nullptr;
    withLink.owner = InstanceIterationList_Sentinel();
    (l.last ? l.last->withLink.next : l.first) = this;
    l.last = this;
    return listed;
}

void CInstance::AddToIterationList() {
    AddToIterationListWasListed();
}

void InstanceIterationList_Clear() {
    InstanceIterationList& l = g_InstanceIterationList;
    for (CInstance* i = l.first; i;) {
        CInstance* next = i->withLink.next;
        i->withLink = {};
        i = next;
    }
    l.first = l.last = nullptr;
}
