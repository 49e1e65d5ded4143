// Method values of the maths group: making, reading and calling them, and class-name tests.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class KKObjectBase;

#define ZV_METHOD_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
ZV_METHOD_BUILTIN(F_Method);
ZV_METHOD_BUILTIN(F_MethodCall);
ZV_METHOD_BUILTIN(F_MethodGetIndex);
ZV_METHOD_BUILTIN(F_MethodGetSelf);
ZV_METHOD_BUILTIN(F_Instanceof);
ZV_METHOD_BUILTIN(F_IsInstanceof);
#undef ZV_METHOD_BUILTIN

// The function index of a method object: a built-in's table index, a script's id (position + 100000),
// or -1 when it names neither.
int32_t Method_GetFunctionIndex(const KKObjectBase* method);
