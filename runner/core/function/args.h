// Typed access to a built-in's arguments. Each helper takes argument i (0-based) as one type; a kind
// it does not accept raises a runtime error naming the running built-in, and the stated fallback is
// the answer when the error does not unwind.
#pragma once

#include <cstdint>

struct RValue;
struct ScriptArray;
class CInstance;
class KKObjectBase;

bool Arg_GetBool(RValue* args, int32_t i);
float Arg_GetFloat(RValue* args, int32_t i);
int32_t Arg_GetInt32(RValue* args, int32_t i);
uint32_t Arg_GetUInt32(RValue* args, int32_t i);
int64_t Arg_GetInt64(RValue* args, int32_t i);
double Arg_GetReal(RValue* args, int32_t i);
int64_t Arg_GetPtrOrNumber(RValue* args, int32_t i);
void* Arg_GetPointer(RValue* args, int32_t i);
// Text of a string argument (the caller's); other kinds are rendered into nursery memory that stays
// valid until the next frame starts.
const char* Arg_GetString(RValue* args, int32_t i);
KKObjectBase* Arg_GetStruct(RValue* args, int32_t i);
ScriptArray* Arg_GetArray(RValue* args, int32_t i, bool refuseImmutable = false);
// A callable value; numbers and script references become a new unbound method value in the nursery.
RValue* Arg_GetCallable(RValue* args, int32_t i, CInstance* self, CInstance* other);

// Handle arguments. A reference of the expected type gives its payload (index in the low 32 bits);
// a plain number passes as an index.
int64_t Arg_GetRefIndex(RValue* args, int32_t i, int32_t expectedType, bool quiet);
int32_t Arg_GetRef(RValue* args, int32_t i, int32_t expectedType, int32_t count, void* const* table,
                   bool quiet, bool innerQuiet);
using RefValidator = bool (*)(int32_t index);
int64_t Arg_GetRefChecked(RValue* args, int32_t i, int32_t expectedType, RefValidator validator, bool quiet,
                          bool innerQuiet);

// What script-valued settings (layer and camera scripts) accept: a number, a boolean, a method or a
// script reference. Anything else raises "<name> :: invalid script reference"; false then.
bool ScriptRef_CheckArg(const RValue* value, const char* builtinName);

// Raises unless self is an instance.
void Arg_RequireInstanceSelf(CInstance* self);

// Arguments beyond argc do not exist: reading them would run past the caller's array. Raises the
// running built-in's argument-count error and answers false when fewer than needed were passed.
bool Arg_HasCount(int32_t argc, int32_t needed);
// A built-in's first line where its parameter is named argc: returns when fewer than n were passed.
#define ZV_NEED(n) \
    if (!Arg_HasCount(argc, n)) return
// A built-in's real result, releasing what result held.
void Arg_ResultReal(RValue& result, double d);
// A built-in's 32-bit integer result, releasing what result held.
void Arg_ResultInt32(RValue& result, int32_t value);
