// Script-facing string built-ins; the maths group's registration table names them.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

#define ZV_STRING_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
ZV_STRING_BUILTIN(F_String);
ZV_STRING_BUILTIN(F_StringExt);
ZV_STRING_BUILTIN(F_StringFormat);
ZV_STRING_BUILTIN(F_Ord);
ZV_STRING_BUILTIN(F_StringLength);
ZV_STRING_BUILTIN(F_StringByteLength);
ZV_STRING_BUILTIN(F_StringByteAt);
ZV_STRING_BUILTIN(F_StringSetByteAt);
ZV_STRING_BUILTIN(F_StringCharAt);
ZV_STRING_BUILTIN(F_StringOrdAt);
ZV_STRING_BUILTIN(F_StringPos);
ZV_STRING_BUILTIN(F_StringPosExt);
ZV_STRING_BUILTIN(F_StringLastPos);
ZV_STRING_BUILTIN(F_StringLastPosExt);
ZV_STRING_BUILTIN(F_StringCount);
ZV_STRING_BUILTIN(F_StringCopy);
ZV_STRING_BUILTIN(F_StringDelete);
ZV_STRING_BUILTIN(F_StringInsert);
ZV_STRING_BUILTIN(F_StringReplace);
ZV_STRING_BUILTIN(F_StringReplaceAll);
ZV_STRING_BUILTIN(F_StringRepeat);
ZV_STRING_BUILTIN(F_StringLower);
ZV_STRING_BUILTIN(F_StringUpper);
ZV_STRING_BUILTIN(F_StringLetters);
ZV_STRING_BUILTIN(F_StringDigits);
ZV_STRING_BUILTIN(F_StringLettersDigits);
ZV_STRING_BUILTIN(F_StringHashToNewline);
ZV_STRING_BUILTIN(F_StringStartsWith);
ZV_STRING_BUILTIN(F_StringEndsWith);
ZV_STRING_BUILTIN(F_StringTrim);
ZV_STRING_BUILTIN(F_StringTrimStart);
ZV_STRING_BUILTIN(F_StringTrimEnd);
ZV_STRING_BUILTIN(F_StringSplit);
ZV_STRING_BUILTIN(F_StringSplitExt);
ZV_STRING_BUILTIN(F_StringJoin);
ZV_STRING_BUILTIN(F_StringJoinExt);
ZV_STRING_BUILTIN(F_StringConcat);
ZV_STRING_BUILTIN(F_StringConcatExt);
ZV_STRING_BUILTIN(F_StringForeach);
#undef ZV_STRING_BUILTIN
