#include "runner/core/compiled/script_value.h"

#include "runner/core/call/call.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/error/error.h"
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

RValue* Return(RValue* result, const Value& v) {
    AssignValue(result, v.raw());
    return result;
}

}  // namespace zv
