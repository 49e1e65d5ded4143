#include "game/support/script_access.h"

#include <cstring>
#include <vector>

#include "runner/core/compiled/toolkit.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/instance.h"

int32_t Game_VariableId(CompiledNameEntry& variable) {
    if (variable.id < 0 || std::strcmp(Variable_GetName(variable.id), variable.name) != 0)
        variable.id = Variable_FindOrAddInstanceVar(variable.name);
    return variable.id;
}

void Self_GetVariable(CInstance* self, CompiledNameEntry& variable, RValue* out) {
    if (!Variable_GetFromObject(self, Game_VariableId(variable), ARRAY_INDEX_NONE, out, false, false)) {
        FreeValueIfCounted(out);
        ConstructValueUnset(out);
    }
}

void Self_SetVariable(CInstance* self, CompiledNameEntry& variable, RValue* value) {
    Variable_SetOnObject(self, Game_VariableId(variable), ARRAY_INDEX_NONE, value);
}

void Self_SetReal(CInstance* self, CompiledNameEntry& variable, double value) {
    LocalValue v;
    ConstructValueReal(&v, value);
    Self_SetVariable(self, variable, &v);
}

double Self_GetReal(CInstance* self, CompiledNameEntry& variable) {
    LocalValue v;
    Self_GetVariable(self, variable, &v);
    const uint32_t kind = RValue_Kind(&v);
    return kind == VALUE_UNSET || kind == VALUE_UNDEFINED ? 0.0 : ValueAsReal(&v);
}

void Global_GetVariable(CompiledNameEntry& variable, RValue* out) {
    if (!Variable_GetGlobal(Game_VariableId(variable), ARRAY_INDEX_NONE, out, false, false)) {
        FreeValueIfCounted(out);
        ConstructValueUnset(out);
    }
}

void Global_SetVariable(CompiledNameEntry& variable, RValue* value) {
    Variable_SetGlobal(Game_VariableId(variable), ARRAY_INDEX_NONE, value);
}

int32_t ScriptBuiltin::Index() {
    const FunctionEntry* entry = index_ >= 0 ? Function_EntryAt(index_) : nullptr;
    if (entry && entry->name && std::strcmp(entry->name, name_) == 0) return index_;
    int32_t id = -1;
    // Ids from the script and extension ranges are not built-ins.
    index_ = Function_FindIdByName(name_, &id) && id >= 0 && id < Function_Count() ? id : -1;
    return index_;
}

RValue* Script_CallBuiltin(ScriptBuiltin& builtin, CInstance* self, CInstance* other, RValue* result,
                           std::initializer_list<RValue*> args) {
    const int32_t index = builtin.Index();
    if (index < 0) {
        FreeValueIfCounted(result);
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        Error_Raise("function %s is not a built-in of this runner", builtin.Name());
        return result;
    }
    std::vector<RValue*> list(args);
    Function_CallByIndex(self, other, *result, static_cast<int32_t>(list.size()), index, list.data());
    return result;
}
