// Method values of the maths group: making, reading and calling them, and class-name tests.
#pragma once

#include <cstdint>

// Method_GetFunctionIndex, which callers of these take with them, lives with the method objects.
#include "runner/core/call/call.h"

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
