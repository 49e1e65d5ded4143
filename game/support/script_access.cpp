#include "game/support/script_access.h"

#include "game/support/script_toolkit.h"
#include "runner/core/call/call.h"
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

void Self_RebuildBody(CInstance* self) {
    if (self) self->RecreatePhysicsBody(nullptr);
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

namespace zv {

Value BoundMethod(CompiledFunction function) {
    return Produce([&](RValue* d) {
        d->flags = 0;
        Method_Create(d, function, Self_AsObject(CurrentSelf()));
    });
}

Value Argument(int argc, RValue** args, int i) {
    return i < argc && args && args[i] ? Value::Copy(args[i]) : Value();
}

}  // namespace zv
