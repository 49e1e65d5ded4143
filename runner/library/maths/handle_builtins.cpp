// Reference values as text, and whether one names something that exists.
#include "runner/library/maths/handle_builtins.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "runner/core/function/args.h"
#include "runner/library/ds/ds_core.h"
#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_sequences.h"

namespace {

std::map<int32_t, HandleCheck>& Checks() {
    static std::map<int32_t, HandleCheck> checks;
    return checks;
}

bool DsExists(int32_t type, int32_t index) {
    DsLockScope lock;
    switch (type) {
        case REFTYPE_DS_LIST:
            return DsListTable().Get(index) != nullptr;
        case REFTYPE_DS_MAP:
            return DsMapTable().Get(index) != nullptr;
        case REFTYPE_DS_GRID:
            return DsGridTable().Get(index) != nullptr;
        case REFTYPE_DS_QUEUE:
            return DsQueueTable().Get(index) != nullptr;
        case REFTYPE_DS_STACK:
            return DsStackTable().Get(index) != nullptr;
        case REFTYPE_DS_PRIORITY:
            return DsPriorityTable().Get(index) != nullptr;
        default:
            return false;
    }
}

}  // namespace

void Handle_SetCheck(ReferenceType type, HandleCheck check) {
    Checks()[type] = check;
}

void Handle_ClearChecks() {
    Checks().clear();
}

bool Handle_IsValid(int32_t type, int32_t index) {
    const uint32_t group = static_cast<uint32_t>(type) >> 24;
    if (group == 0x02) return DsExists(type, index);
    if (group != 0x01 && group != 0x04 && group != 0x08) return true;
    if (type == REFTYPE_PARTICLE_EMITTER || type == REFTYPE_LAYER || type == REFTYPE_FLEXPANEL) return true;
    const auto found = Checks().find(type);
    return found != Checks().end() && found->second && found->second(index);
}

void F_HandleParse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* text = Arg_GetString(args, 0);
    if (!text || std::strncmp(text, "ref ", 4) != 0) return;
    const char* name = text + 4;
    const char* space = std::strchr(name, ' ');
    if (!space) return;
    const ReferenceType type = RefType_FromName(std::string(name, space).c_str());
    // Digits beyond the 32-bit range keep the nearest end of it rather than wrapping.
    long long parsed = std::strtoll(space + 1, nullptr, 10);
    if (parsed > INT32_MAX) parsed = INT32_MAX;
    if (parsed < INT32_MIN) parsed = INT32_MIN;
    const auto index = static_cast<int32_t>(parsed);
    if (!Handle_IsValid(type, index)) return;
    FreeValueIfCounted(&result);
    result = MakeRef(type, index);
}
