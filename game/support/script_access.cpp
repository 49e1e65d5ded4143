#include "game/support/script_access.h"

#include "runner/core/compiled/script_value.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/error/error.h"
#include "runner/core/variable/variable.h"
#include "runner/objects/instance/instance.h"

int32_t Game_VariableId(const CompiledNameEntry& variable) {
    return zv::VariableId(variable);
}

void Self_GetVariable(CInstance* self, const CompiledNameEntry& variable, RValue* out) {
    const int32_t id = Game_VariableId(variable);
    if (id < 0 || !Variable_GetFromObject(self, id, ARRAY_INDEX_NONE, out, false, false)) {
        FreeValueIfCounted(out);
        ConstructValueUnset(out);
    }
}

void Self_SetVariable(CInstance* self, const CompiledNameEntry& variable, RValue* value) {
    const int32_t id = Game_VariableId(variable);
    if (id >= 0) Variable_SetOnObject(self, id, ARRAY_INDEX_NONE, value);
}

void Self_SetReal(CInstance* self, const CompiledNameEntry& variable, double value) {
    LocalValue v;
    ConstructValueReal(&v, value);
    Self_SetVariable(self, variable, &v);
}

double Self_GetReal(CInstance* self, const CompiledNameEntry& variable) {
    LocalValue v;
    Self_GetVariable(self, variable, &v);
    const uint32_t kind = RValue_Kind(&v);
    return kind == VALUE_UNSET || kind == VALUE_UNDEFINED ? 0.0 : ValueAsReal(&v);
}

void Global_GetVariable(const CompiledNameEntry& variable, RValue* out) {
    const int32_t id = Game_VariableId(variable);
    if (id < 0 || !Variable_GetGlobal(id, ARRAY_INDEX_NONE, out, false, false)) {
        FreeValueIfCounted(out);
        ConstructValueUnset(out);
    }
}

void Global_SetVariable(const CompiledNameEntry& variable, RValue* value) {
    const int32_t id = Game_VariableId(variable);
    if (id >= 0) Variable_SetGlobal(id, ARRAY_INDEX_NONE, value);
}

ScriptBuiltin::ScriptBuiltin(const char* name) : entry{name, -1} {
    // Before the table is filled (a static object) loading binds the entry; later it binds now.
    if (Function_Count() > 0) Function_FindIdByName(name, &entry.id);
}

RValue* Script_CallBuiltin(const ScriptBuiltin& builtin, CInstance* self, CInstance* other, RValue* result,
                           std::initializer_list<RValue*> args) {
    // The list's pointers are the caller's own values; the call only borrows them.
    return Script_CallBuiltinArgs(builtin, self, other, result, static_cast<int32_t>(args.size()),
                                  const_cast<RValue**>(args.begin()));
}

RValue* Script_CallBuiltinArgs(const ScriptBuiltin& builtin, CInstance* self, CInstance* other,
                               RValue* result, int32_t argc, RValue** args) {
    const int32_t index = builtin.Index();
    if (index < 0) [[unlikely]] {
        FreeValueIfCounted(result);
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        Error_Raise("function %s is not a built-in of this runner", builtin.Name());
        return result;
    }
    Function_CallByIndex(self, other, *result, argc, index, args);
    return result;
}
