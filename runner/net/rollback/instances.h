// The instance part of a saved rollback frame: which managed instances are saved and in which
// order, writing them, bringing the room back in line with a loaded state, reading a state's
// instances into detached copies (sync-test diff, state summary), and the check that warns about
// references to instances a saved state will not hold.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "runner/net/rollback/byte_stream.h"

class CInstance;
class KKObjectBase;
struct RValue;

namespace RollbackInstances {
// The managed instances a save takes: the active ones, in room order.
std::vector<CInstance*> Gather();
// Writes the count and the records; the saved id list is [count, ids...].
bool Capture(RollbackByteWriter& buffer, std::vector<int32_t>* savedIdList, int32_t* count);
// Reads the instance part and applies it to the current room. The whole part is checked first: a
// damaged state answers false and leaves every instance as it was.
bool Restore(RollbackByteReader& buffer, const std::vector<int32_t>* savedIds);
// New instances that belong to no room; free them with FreeDetached.
bool ReadDetached(RollbackByteReader& buffer, std::vector<CInstance*>* out);
void FreeDetached(std::vector<CInstance*>* list);
}  // namespace RollbackInstances

class RollbackReferenceCheck {
  public:
    explicit RollbackReferenceCheck(const std::vector<CInstance*>& instances);
    void CheckInstance(CInstance* instance);
    void WalkMembers(KKObjectBase* root, KKObjectBase* object);
    void WalkValue(KKObjectBase* root, int32_t variableId, const RValue* value);
    bool IsVisited(KKObjectBase* root, const void* identity);

  private:
    std::unordered_set<const void*> visited_;
    std::unordered_set<int32_t> managedIds_;
};
