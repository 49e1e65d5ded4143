// Type tests, kind names and conversions of the maths group.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define ZV_TYPE_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
ZV_TYPE_BUILTIN(F_IsNumeric);
ZV_TYPE_BUILTIN(F_IsStruct);
ZV_TYPE_BUILTIN(F_IsCallable);
ZV_TYPE_BUILTIN(F_IsHandle);
ZV_TYPE_BUILTIN(F_IsMethod);
ZV_TYPE_BUILTIN(F_IsNan);
ZV_TYPE_BUILTIN(F_IsInfinity);
ZV_TYPE_BUILTIN(F_TypeofKind);
ZV_TYPE_BUILTIN(F_Real);
ZV_TYPE_BUILTIN(F_Bool);
ZV_TYPE_BUILTIN(F_Int64);
ZV_TYPE_BUILTIN(F_Ptr);
ZV_TYPE_BUILTIN(F_Chr);
ZV_TYPE_BUILTIN(F_AnsiChar);
#undef ZV_TYPE_BUILTIN

// True when the whole kind word (flags above the kind included) is KindWord.
void Maths_IsKindWord(RValue& result, int32_t argc, RValue* args, uint32_t kindWord);
template <uint32_t KindWord>
void F_IsKindWord(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Maths_IsKindWord(result, argc, args, KindWord);
}
