#include "game/support/script_toolkit.h"

#include "runner/core/error/error.h"
#include "runner/core/variable/variable.h"

namespace zv {

namespace {
int32_t BuiltinIndex(BuiltinVarName& variable) {
    const uint32_t generation = BuiltinVar_TableGeneration();
    if (variable.generation == generation && variable.index >= 0) return variable.index;
    variable.index = BuiltinVar_FindIndex(variable.name);
    variable.generation = generation;
    if (variable.index < 0) Error_Raise("built-in variable %s is not registered", variable.name);
    return variable.index;
}
}  // namespace

void BuiltinVarAccess::Read(RValue* out) const {
    const int32_t index = BuiltinIndex(*variable);
    if (index >= 0 && !BuiltinVar_Read(instance, index, ARRAY_INDEX_NONE, out)) {
        FreeValueIfCounted(out);
        ConstructValueUnset(out);
    }
}

void BuiltinVarAccess::Write(RValue* value) const {
    const int32_t index = BuiltinIndex(*variable);
    if (index >= 0) BuiltinVar_Write(instance, index, ARRAY_INDEX_NONE, value);
}

}  // namespace zv
