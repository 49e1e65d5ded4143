// Script-facing array built-ins of the maths group: reading, writing, creating, copying, growing and
// shrinking arrays.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

#define ZV_ARRAY_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

ZV_ARRAY_BUILTIN(F_ArrayLength);
ZV_ARRAY_BUILTIN(F_ArrayHeight2d);
ZV_ARRAY_BUILTIN(F_ArrayLength2d);
ZV_ARRAY_BUILTIN(F_ArrayGet);
ZV_ARRAY_BUILTIN(F_ArrayGet2D);
ZV_ARRAY_BUILTIN(F_ArraySet);
ZV_ARRAY_BUILTIN(F_ArraySetPre);
ZV_ARRAY_BUILTIN(F_ArraySetPost);
ZV_ARRAY_BUILTIN(F_ArraySet2D);
ZV_ARRAY_BUILTIN(F_ArraySet2DPre);
ZV_ARRAY_BUILTIN(F_ArraySet2DPost);
ZV_ARRAY_BUILTIN(F_ArrayFirst);
ZV_ARRAY_BUILTIN(F_ArrayLast);
ZV_ARRAY_BUILTIN(F_ArraySetOwner);
ZV_ARRAY_BUILTIN(F_ArrayCreate);
ZV_ARRAY_BUILTIN(F_ArrayCreateExt);
ZV_ARRAY_BUILTIN(F_ArrayCopy);
ZV_ARRAY_BUILTIN(F_ArrayResize);
ZV_ARRAY_BUILTIN(F_ArrayPush);
ZV_ARRAY_BUILTIN(F_ArrayPop);
ZV_ARRAY_BUILTIN(F_ArrayShift);
ZV_ARRAY_BUILTIN(F_ArrayInsert);
ZV_ARRAY_BUILTIN(F_ArrayDelete);
ZV_ARRAY_BUILTIN(F_ArrayConcat);

#undef ZV_ARRAY_BUILTIN

// The direct element read of compiled code: follows a pointer to an array variable; a value that is
// not an array (or has no record) reads as undefined without an error.
RValue* KKC_ArrayGet(RValue* result, RValue* arrayValue, int32_t index, bool forWrite);
