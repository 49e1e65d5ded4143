// Script-facing array built-ins of the maths group.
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

// Searching, comparing, walking with a function, reordering and combining.
ZV_ARRAY_BUILTIN(F_ArrayEquals);
ZV_ARRAY_BUILTIN(F_ArraySort);
ZV_ARRAY_BUILTIN(F_ArrayShuffle);
ZV_ARRAY_BUILTIN(F_ArrayShuffleExt);
ZV_ARRAY_BUILTIN(F_ArrayFindIndex);
ZV_ARRAY_BUILTIN(F_ArrayGetIndex);
ZV_ARRAY_BUILTIN(F_ArrayContains);
ZV_ARRAY_BUILTIN(F_ArrayContainsExt);
ZV_ARRAY_BUILTIN(F_ArrayAny);
ZV_ARRAY_BUILTIN(F_ArrayAll);
ZV_ARRAY_BUILTIN(F_ArrayForeach);
ZV_ARRAY_BUILTIN(F_ArrayReduce);
ZV_ARRAY_BUILTIN(F_ArrayFilter);
ZV_ARRAY_BUILTIN(F_ArrayFilterExt);
ZV_ARRAY_BUILTIN(F_ArrayMap);
ZV_ARRAY_BUILTIN(F_ArrayMapExt);
ZV_ARRAY_BUILTIN(F_ArrayCopyWhile);
ZV_ARRAY_BUILTIN(F_ArrayUnique);
ZV_ARRAY_BUILTIN(F_ArrayUniqueExt);
ZV_ARRAY_BUILTIN(F_ArrayReverse);
ZV_ARRAY_BUILTIN(F_ArrayReverseExt);
ZV_ARRAY_BUILTIN(F_ArrayUnion);
ZV_ARRAY_BUILTIN(F_ArrayIntersection);

#undef ZV_ARRAY_BUILTIN

// The direct element read of compiled code: follows a pointer to an array variable; a value that is
// not an array (or has no record) reads as undefined without an error.
RValue* KKC_ArrayGet(RValue* result, RValue* arrayValue, int32_t index, bool forWrite);
