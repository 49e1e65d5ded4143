// Turns a target number (self, other, all, global, object index, instance id) into the sequence
// of instances it names. Callers loop: Begin; while Current is non-null, use it and Next.
#pragma once

#include <cstdint>

#include "runner/objects/object/object.h"

class KKObjectBase;

struct InstanceIterator {
    static constexpr int32_t kStageSingle = -1;
    static constexpr int32_t kStageRoomList = -2;
    static constexpr int32_t kStageObjectList = 0;
    static constexpr int32_t kStageObjectChanged = 1;
    static constexpr int32_t kStageActivationChanges = 2;
    static constexpr int32_t kStageDeactivated = 3;

    const SLinkedList<CInstance*>::Node* objectNode;
    CInstance* roomInstance;
    CInstance* deactivatedInstance;
    CObject* object;
    KKObjectBase* single;
    int32_t target;
    int32_t stage;
    int32_t position;
    bool includeDeactivated;

    static void Begin(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                      bool includeDeactivated);
    // The current instance (or object for self, other and global targets); null at the end.
    static KKObjectBase* Current(InstanceIterator* it);
    static void Next(InstanceIterator* it);
};

// Whether the instance's object, or an ancestor of it, has the given index.
bool Instance_MatchesObject(CInstance* inst, int32_t objectIndex);
