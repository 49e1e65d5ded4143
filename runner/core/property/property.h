// The property protocol of script objects: member reads, writes, definitions and deletions through
// the per-object hooks and the prototype chain, accessor properties, the Arguments and Array
// objects of the bytecode layer, and the conversions of objects to primitives and text.
#pragma once

#include <cstdint>

#include "runner/core/gc/object_base.h"
#include "runner/core/value/number.h"  // ConversionResult codes
#include "runner/core/value/value.h"

// Answers of the define hook.
constexpr int kJSDefineRefused = 0;
constexpr int kJSDefineDone = 1;
constexpr int kJSDefineRefusedThrow = 2;

// Hints of F_JS_ToPrimitive / F_JS_DefaultValue: a value kind (string, real, int32, int64) or none.
constexpr int kJSHintNone = -1;
constexpr int kJSHintString = VALUE_STRING;

// ---- default hooks ------------------------------------------------------------------------------

void F_JS_GetOwnProperty(KKObjectBase* object, RValue* result, const char* name);
bool F_JS_Delete(KKObjectBase* object, RValue* result, const char* name, bool strict);
int F_JS_DefineOwnProperty(KKObjectBase* object, const char* name, RValue* value, bool throwOnRefusal);

// ---- property operations ------------------------------------------------------------------------

// Results are bit copies of member cells (no reference taken); unset when nothing was found.
void Object_GetProperty(KKObjectBase* object, RValue* result, const char* name);
void Object_GetPropertyValue(KKObjectBase* object, RValue* result, const char* name);
bool Object_HasProperty(KKObjectBase* object, const char* name);
// As Object_GetPropertyValue, running the getter of an accessor property (result then owned).
void F_JS_Get(KKObjectBase* object, RValue* result, const char* name);
bool F_JS_CanPut(KKObjectBase* object, const char* name);
void F_JS_Put(KKObjectBase* object, RValue* value, const char* name, bool throwOnRefusal);
bool F_JS_SameValue(const RValue* a, const RValue* b);
void F_JS_CallGetter(KKObjectBase* self, RValue* result, KKObjectBase* accessor);
void F_JS_CallSetter(KKObjectBase* self, RValue* value, KKObjectBase* accessor);

// ---- Arguments and Array objects ----------------------------------------------------------------

void F_JS_CreateArguments(RValue* result, KKObjectBase* function, int32_t argc, RValue* args, bool noCallee);
void F_JS_Arguments_Get(KKObjectBase* object, RValue* result, const char* name);
void F_JS_Arguments_Put(KKObjectBase* object, RValue* value, const char* name);
bool F_JS_Array_Get(RValue* value, RValue* key, RValue* result);
void F_JS_Array_Put(KKObjectBase* object, RValue* value, RValue* key);
void F_JS_Array_SetElement(KKObjectBase* holder, int32_t index, RValue* value);
// Element holder of an "Array" or "Arguments" object (slot 1), or null.
KKObjectBase* JS_ElementHolder(KKObjectBase* object);
// Number of elements held (the holder's used count).
int32_t JS_ElementCount(KKObjectBase* holder);

// Real, string, undefined, int32, int64, null, bool and reference: the kinds conversions stop at.
bool JS_IsPrimitiveKind(uint32_t kind);

// ---- conversions --------------------------------------------------------------------------------

int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint);
int F_JS_DefaultValue(KKObjectBase* object, RValue* result, int hint);
int F_JS_ToString(RValue* result, const RValue* value);
