#include "runner/core/call/with.h"

#include <unordered_map>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"

namespace {

constexpr int32_t kObjectIndexLimit = 100000;

bool Eligible(CInstance* instance) {
    const VariableWorld& world = Variable_World();
    if (!instance || !world.instanceFlags) return false;
    const uint32_t flags = world.instanceFlags(instance);
    return (flags & kWithInstanceCreated) != 0 && (flags & kWithInstanceExcluded) == 0;
}

// The with-iteration list: each instance once, one added again moved to the end.
class IterationList {
  public:
    void Add(CInstance* instance) {
        auto found = positions_.find(instance);
        if (found != positions_.end()) order_[found->second] = nullptr;
        positions_[instance] = order_.size();
        order_.push_back(instance);
    }
    std::vector<CInstance*> Take() {
        std::vector<CInstance*> out;
        out.reserve(positions_.size());
        for (CInstance* i : order_)
            if (i) out.push_back(i);
        return out;
    }

  private:
    std::vector<CInstance*> order_;
    std::unordered_map<CInstance*, size_t> positions_;
};

bool AddIfEligible(CInstance* instance, void* context) {
    if (Eligible(instance)) static_cast<IterationList*>(context)->Add(instance);
    return true;
}

// Self becomes `self` and nothing further is visited.
int32_t OneEntry(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, CInstance* self) {
    it->list = static_cast<CInstance**>(MemoryManager_Alloc(sizeof(CInstance*), __FILE__, __LINE__, true));
    it->cursor = it->list ? it->list + 1 : nullptr;
    *selfSlot = self;
    *otherSlot = it->savedSelf;
    return 1;
}

// Holds null, c1 .. c(n-1) with the cursor after the last; cn becomes self.
int32_t BuildList(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot,
                  const std::vector<CInstance*>& collected) {
    const size_t n = collected.size();
    if (n == 0) return 0;
    it->list =
        static_cast<CInstance**>(MemoryManager_Alloc(sizeof(CInstance*) * n, __FILE__, __LINE__, true));
    if (!it->list) return 0;
    it->list[0] = nullptr;
    for (size_t i = 0; i + 1 < n; ++i) it->list[i + 1] = collected[i];
    it->cursor = it->list + n;
    *otherSlot = it->savedSelf;
    *selfSlot = collected[n - 1];
    return static_cast<int32_t>(n);
}

int32_t BeginById(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, int32_t id) {
    const VariableWorld& world = Variable_World();
    switch (id) {
        case -1:
        case -6:
            return OneEntry(it, selfSlot, otherSlot, *selfSlot);
        case -2:
            return OneEntry(it, selfSlot, otherSlot, it->savedOther);
        case -3: {
            IterationList list;
            if (!world.forEachRoomInstance || !world.forEachRoomInstance(AddIfEligible, &list)) return 0;
            return BuildList(it, selfSlot, otherSlot, list.Take());
        }
        case -4:
        case -5:
        case -7:
            return -1;
        default:
            break;
    }
    // -8, -9 and below: no target. A number can never stand for a struct, so -9 runs nothing.
    if (id < 0) return 0;
    if (id < kObjectIndexLimit) return With_CollectObjectInstances(it, selfSlot, otherSlot, id);
    CInstance* instance = world.findInstance ? world.findInstance(id) : nullptr;
    if (!Eligible(instance)) return 0;
    return OneEntry(it, selfSlot, otherSlot, instance);
}

}  // namespace

int32_t With_CollectObjectInstances(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot,
                                    int32_t objectIndex) {
    const VariableWorld& world = Variable_World();
    if (world.objectName && !world.objectName(objectIndex)) return 0;
    if (!world.forEachObjectInstance) return 0;
    IterationList list;
    // An instance deactivated and activated again this frame is collected a second time from the
    // activation changes, which moves it to the end.
    world.forEachObjectInstance(objectIndex, ObjectInstanceLists::OwnThenAllChanged, AddIfEligible, &list);
    return BuildList(it, selfSlot, otherSlot, list.Take());
}

int32_t With_Begin(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, const RValue* target) {
    it->savedSelf = *selfSlot;
    it->savedOther = *otherSlot;
    it->list = nullptr;
    it->cursor = nullptr;
    if (RValue_IsIdKind(target)) return BeginById(it, selfSlot, otherSlot, RValue_ToInt32(target));
    switch (RValue_Kind(target)) {
        case VALUE_OBJECT:
            if (!target->obj) return 0;
            return OneEntry(it, selfSlot, otherSlot, Object_AsSelf(target->obj));
        case VALUE_UNDEFINED:
            return -1;
        default:
            Error_Raise("invalid with reference");
            return -1;
    }
}

bool With_Next(WithIterator* it, CInstance** selfSlot) {
    // A walk that already reached the sentinel stays there.
    if (!it->list || it->cursor <= it->list) return false;
    --it->cursor;
    CInstance* next = *it->cursor;
    if (!next) return false;
    *selfSlot = next;
    return true;
}

void With_End(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot) {
    DiscardWithIterator(it);
    *selfSlot = it->savedSelf;
    *otherSlot = it->savedOther;
}

void DiscardWithIterator(WithIterator* it) {
    if (it->list) MemoryManager_FreeDefault(it->list);
    it->list = nullptr;
    it->cursor = nullptr;
}
