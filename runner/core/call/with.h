// The iterator of `with` statements: it collects the target instances (or the one struct) and sets
// self and other for each. Instances are reached through the objects subsystem's world table
// (Variable_SetWorld), so this layer never includes it.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;    // memory-manager block; entry 0 is a null sentinel; null when nothing collected
    CInstance** cursor;  // one past the next entry to visit
};

// Instance flags that decide whether an instance takes part.
constexpr uint32_t kWithInstanceCreated = 0x4;
constexpr uint32_t kWithInstanceExcluded = 0x100003;  // destroyed, deactivated, rollback destroy pending

// Number of iterations to run: 0 when there is none, -1 when the statement is skipped. The first
// target is already in the self slot when this answers more than 0.
int32_t With_Begin(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, const RValue* target);
bool With_Next(WithIterator* it, CInstance** selfSlot);
void With_End(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot);
// Fills the iterator with the eligible instances of an object and its descendants (each once, in
// collection order) and makes the last one self; the number collected, 0 for no such object.
int32_t With_CollectObjectInstances(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot,
                                    int32_t objectIndex);
// Frees the list only: the clean-up when an exception leaves the statement.
void DiscardWithIterator(WithIterator* it);

// A with statement of compiled code: Begin on construction; the list is discarded, and self and
// other given back, when the statement is left by an exception.
class WithScope {
  public:
    WithScope(CInstance** selfSlot, CInstance** otherSlot, const RValue* target)
        : self_(selfSlot), other_(otherSlot) {
        count_ = With_Begin(&it_, selfSlot, otherSlot, target);
    }
    ~WithScope() {
        if (ended_) return;
        DiscardWithIterator(&it_);
        *self_ = it_.savedSelf;
        *other_ = it_.savedOther;
    }
    WithScope(const WithScope&) = delete;
    WithScope& operator=(const WithScope&) = delete;

    int32_t Count() const { return count_; }
    bool Next() { return With_Next(&it_, self_); }
    void End() {
        ended_ = true;
        With_End(&it_, self_, other_);
    }

  private:
    WithIterator it_;
    CInstance** self_;
    CInstance** other_;
    int32_t count_ = 0;
    bool ended_ = false;
};
