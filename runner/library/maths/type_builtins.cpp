// Type tests, kind names and conversions of the maths group.
#include "runner/library/maths/type_builtins.h"

#include <cmath>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"

namespace {

void SetBool(RValue& result, bool b) {
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, b ? 1 : 0);
}

// A value read as a real with error reports suppressed; an unreadable value reads as 0.
double QuietReal(const RValue* v) {
    ErrorSuppressScope quiet;
    return RValue_ToReal(v);
}

}  // namespace

// Flagged kinds (bits above the low 24) do not match: the tests compare the whole word.
void Maths_IsKindWord(RValue& result, int32_t argc, RValue* args, uint32_t kindWord) {
    if (Arg_HasCount(argc, 1)) SetBool(result, args[0].kind == kindWord);
}

void F_IsHandle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) SetBool(result, RValue_Kind(&args[0]) == VALUE_REF);
}

void F_IsNumeric(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const uint32_t kind = RValue_Kind(&args[0]);
    SetBool(result, kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                        kind == VALUE_REF);
}

void F_IsStruct(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const RValue& v = args[0];
    SetBool(result, v.kind == VALUE_OBJECT && v.obj && v.obj->objectKind != OBJECT_KIND_INSTANCE);
}

void F_IsCallable(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) SetBool(result, Value_IsCallable(&args[0]));
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    SetBool(result, RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj && JS_IsCallable(&args[0]));
}

void F_IsNan(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const RValue* v = &args[0];
    switch (v->kind) {
        case VALUE_STRING: {
            const char* text = RValue_StringText(v);
            double d;
            SetBool(result, !text || !String_ParseReal(text, &d));
            return;
        }
        case VALUE_ARRAY:
        case VALUE_UNDEFINED:
        case VALUE_OBJECT:
            SetBool(result, true);
            return;
        default:
            SetBool(result, std::isnan(QuietReal(v)));
    }
}

void F_IsInfinity(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) SetBool(result, std::isinf(QuietReal(&args[0])));
}

void F_TypeofKind(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (RValue_Kind(&args[0]) == VALUE_UNSET) {
        Error_Raise("typeof : argument is unset");
        return;
    }
    const char* name = RValue_KindName(&args[0]);
    FreeValueIfCounted(&result);
    RValue_InitString(&result, name);
}

void F_Real(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Arg_ResultReal(result, RValue_Kind(&args[0]) == VALUE_REAL ? args[0].real : RValue_ToReal(&args[0]));
}

void F_Bool(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) SetBool(result, RValue_ToBool(&args[0]));
}

void F_Int64(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int64_t i = RValue_ToInt64(&args[0]);
    FreeValueIfCounted(&result);
    ConstructValueInt64(&result, i);
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const intptr_t p = RValue_ToPointer(&args[0]);
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.kind = VALUE_PTR;
    result.ptr = reinterpret_cast<void*>(p);
}

void F_Chr(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const uint32_t c = static_cast<uint32_t>(Arg_GetInt32(args, 0));  // negative values read unsigned
    char bytes[5] = {};
    if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | ((c >> 6) & 0x1F));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    }
    FreeValueIfCounted(&result);
    RValue_InitString(&result, bytes);  // up to the first zero byte: chr(0) is empty
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char bytes[2] = {static_cast<char>(Arg_GetInt32(args, 0) & 0xFF), 0};
    FreeValueIfCounted(&result);
    RValue_InitString(&result, bytes);
}
