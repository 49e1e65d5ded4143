#include "runner/core/compiled/script_value.h"

#include "runner/core/call/call.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"

namespace zv {

Value::Value(const char* text) {
    v_.flags = 0;
    RValue_InitString(&v_, text ? text : "");
}

Value Value::Copy(const RValue* v) {
    Value out;
    if (v) ConstructValueCopy(&out.v_, v);
    return out;
}

Value Value::Adopt(const RValue& v) {
    Value out;
    out.v_ = v;
    return out;
}

Value Value::Array(std::initializer_list<Value> items) {
    Value out;
    int32_t i = 0;
    for (const Value& item : items)
        Array_SetElementInValue(&out.v_, const_cast<RValue*>(item.raw()), CurrentSelf(), i++);
    // No element to write: asking for a write place before the first makes the empty array.
    if (i == 0) Array_ElementForWrite(&out.v_, -1);
    return out;
}

Value Value::Struct() {
    Value out;
    Struct_SetupGenericObjectOn(Struct_CreateInValue(&out.v_));
    return out;
}

Value Value::Handle(int32_t assetId) {
    Value out;
    ConstructValueRef(&out.v_, assetId);
    return out;
}

std::string Value::Text() const {
    ScopedTextCursor text(64);
    RValue_AppendText(&text.cursor, &v_);
    return std::string(text.cursor.start, text.cursor.pos);
}

void ElementAccess::Read(RValue* out) const {
    if (const RValue* element = IndexArrayValue(array->raw(), index)) ConstructValueCopy(out, element);
}

void ElementAccess::Write(RValue* value) const {
    Array_SetElementInValue(array->raw(), value, CurrentSelf(), index);
}

int32_t VariableId(const CompiledNameEntry& variable) {
    if (variable.id < 0) [[unlikely]]
        Error_Raise("variable %s was not bound when the game loaded", variable.name ? variable.name : "");
    return variable.id;
}

void TargetAccess::Read(RValue* out) const {
    const int32_t id = VariableId(*variable);
    if (id >= 0)
        Variable_GetFromTargetSelfOther(const_cast<RValue*>(target->raw()), id, ARRAY_INDEX_NONE, out,
                                        CurrentSelf(), CurrentOther());
}

void TargetAccess::Write(RValue* value) const {
    const int32_t id = VariableId(*variable);
    if (id >= 0) Variable_SetOnTarget(const_cast<RValue*>(target->raw()), id, ARRAY_INDEX_NONE, value);
}

namespace {

// The table index, raising when no such variable is registered (-1 then).
int32_t BuiltinIndex(BuiltinVarName& variable) {
    const uint32_t generation = BuiltinVar_TableGeneration();
    if (variable.generation == generation && variable.index >= 0) return variable.index;
    variable.index = BuiltinVar_FindIndex(variable.name);
    variable.generation = generation;
    if (variable.index < 0) Error_Raise("built-in variable %s is not registered", variable.name);
    return variable.index;
}

bool OnInstance(CInstance* instance, int32_t index) {
    return instance && index < BuiltinVar_InstanceCount();
}

}  // namespace

void BuiltinVarAccess::Read(RValue* out) const {
    const int32_t index = BuiltinIndex(*variable);
    if (index < 0) return;
    // Per-instance variables go through the instance, as a script's reads do; the others (and any
    // read outside every instance) straight to their getters.
    const bool read = OnInstance(instance, index) ? Variable_GetFromObject(Self_AsObject(instance), index,
                                                                           arrayIndex, out, false, false)
                                                  : BuiltinVar_Read(instance, index, arrayIndex, out);
    if (!read) {
        FreeValueIfCounted(out);
        ConstructValueUnset(out);
    }
}

void BuiltinVarAccess::Write(RValue* value) const {
    const int32_t index = BuiltinIndex(*variable);
    if (index < 0) return;
    if (OnInstance(instance, index))
        Variable_SetOnObject(Self_AsObject(instance), index, arrayIndex, value);
    else if (!BuiltinVar_Write(instance, index, arrayIndex, value))
        Error_Raise("unable to set built in variable %s\n", variable->name);
}

void TargetBuiltinAccess::Read(RValue* out) const {
    const int32_t index = BuiltinIndex(*variable);
    if (index >= 0)
        Variable_GetFromTargetSelfOther(const_cast<RValue*>(target->raw()), index, arrayIndex, out,
                                        CurrentSelf(), CurrentOther());
}

void TargetBuiltinAccess::Write(RValue* value) const {
    const int32_t index = BuiltinIndex(*variable);
    if (index >= 0) Variable_SetOnTarget(const_cast<RValue*>(target->raw()), index, arrayIndex, value);
}

RValue* Return(RValue* result, const Value& v) {
    AssignValue(result, v.raw());
    return result;
}

}  // namespace zv
