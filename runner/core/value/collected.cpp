// Stand-in bodies of the collected-object base and the collector calls the values use.
// No marking or sweeping happens here: objects live in a registry until freed all at once.
#include "runner/core/value/collected.h"

#include <cstring>
#include <vector>

#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/memory/memory.h"

KKObjectBase* g_pGlobalObject = nullptr;

bool (*Struct_ToStringHook)(KKObjectBase* obj, RValue* result) = nullptr;
int (*JS_ToPrimitiveHook)(RValue* result, const RValue* value, int hint) = nullptr;
int32_t (*Instance_GetIdHook)(KKObjectBase* instance) = nullptr;

namespace {

// Kept for the life of the process (never destroyed at exit), so that objects still
// registered then stay reachable.
std::vector<KKObjectBase*>& Registry() {
    static auto* objects = new std::vector<KKObjectBase*>();
    return *objects;
}
std::vector<int32_t>& FreeSlots() {
    static auto* slots = new std::vector<int32_t>();
    return *slots;
}
int32_t g_liveObjects = 0;

std::vector<KKObjectBase*>& WriteOwners() {
    static auto* owners = new std::vector<KKObjectBase*>();
    return *owners;
}

}  // namespace

KKObjectBase::KKObjectBase(uint32_t /*slotCapacity*/, uint32_t defaultKind)
    : defaultMemberKind(defaultKind) {}

KKObjectBase::~KKObjectBase() {
    if (members) {
        members->ForEach([](int32_t, RValue* cell) {
            FreeValueIfCounted(cell);
            RValuePool_Free(cell, nullptr);
        });
        delete members;
    }
    if (gcSlot >= 0) {
        auto& reg = Registry();
        if (static_cast<size_t>(gcSlot) < reg.size() && reg[gcSlot] == this) {
            reg[gcSlot] = nullptr;
            FreeSlots().push_back(gcSlot);
            --g_liveObjects;
        }
    }
}

RValue* KKObjectBase::FindMapMember(int32_t id) {
    return members ? members->Find(id) : nullptr;
}

RValue* KKObjectBase::FindOrAddOwnMember(int32_t id) {
    if (RValue* found = FindMapMember(id)) return found;
    if (!members) members = new MemberMap(8);
    RValue* cell = RValuePool_Alloc();
    cell->bits = 0;
    cell->flags = 0;
    cell->kind = defaultMemberKind;
    members->Insert(id, cell);
    return cell;
}

GCArrayThing::GCArrayThing() : KKObjectBase(0, VALUE_UNSET) {
    array = static_cast<ScriptArray*>(MemoryManager_Alloc(sizeof(ScriptArray), __FILE__, __LINE__, true));
    array->holder = this;
    GC_RegisterObject(this);
    objectKind = OBJECT_KIND_ARRAY_HOLDER;
}

GCArrayThing::~GCArrayThing() {
    if (array) {
        for (int32_t i = 0; i < array->length; ++i) FreeValueIfCounted(&array->items[i]);
        MemoryManager_FreeDefault(array->items);
        MemoryManager_FreeDefault(array);
    }
}

KKObjectBase* KKObjectBase_New(uint32_t slotCount, uint32_t defaultMemberKind, int32_t objectKind,
                               bool /*allocateSlots*/) {
    auto* obj = new KKObjectBase(slotCount, defaultMemberKind);
    GC_RegisterObject(obj);
    obj->objectKind = objectKind;
    return obj;
}

int32_t GC_RegisterObject(KKObjectBase* obj) {
    auto& reg = Registry();
    auto& free = FreeSlots();
    int32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
        reg[slot] = obj;
    } else {
        slot = static_cast<int32_t>(reg.size());
        reg.push_back(obj);
    }
    obj->gcSlot = slot;
    ++g_liveObjects;
    return slot;
}

void GC_FreeAllObjects() {
    // Releasing an array value touches its record, which may already be gone here;
    // with the copy-on-write switch off such a release does nothing.
    bool savedSwitch = g_ArrayCopyOnWrite;
    g_ArrayCopyOnWrite = false;
    auto& reg = Registry();
    for (size_t i = 0; i < reg.size(); ++i) {
        if (KKObjectBase* obj = reg[i]) delete obj;
    }
    reg.clear();
    FreeSlots().clear();
    g_liveObjects = 0;
    g_pGlobalObject = nullptr;
    WriteOwners().clear();
    g_ArrayCopyOnWrite = savedSwitch;
}

int32_t GC_LiveObjectCount() {
    return g_liveObjects;
}

void GC_PushWriteOwner(KKObjectBase* obj) {
    WriteOwners().push_back(obj);
}

void GC_PopWriteOwners(int n) {
    auto& owners = WriteOwners();
    size_t drop = n > 0 ? static_cast<size_t>(n) : 0;
    owners.resize(drop >= owners.size() ? 0 : owners.size() - drop);
}

KKObjectBase* GC_GetWriteOwner() {
    auto& owners = WriteOwners();
    return owners.empty() ? nullptr : owners.back();
}

void GC_WriteBarrier(KKObjectBase* /*container*/, KKObjectBase* /*stored*/) {}
