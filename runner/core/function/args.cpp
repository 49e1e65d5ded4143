#include "runner/core/function/args.h"

#include <cstring>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/number.h"
#include "runner/core/value/value.h"

namespace {


const char* CurrentName() {
    return Function_EntryName(Function_GetCurrentEntry());
}

void RaiseType(int32_t i, const RValue* v, const char* expecting) {
    Error_Raise("%s argument %d incorrect type (%s) expecting a %s", CurrentName(), i + 1, RValue_KindName(v),
                expecting);
}

int32_t Low32(const RValue* v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v->bits));
}

// Struct and numeric-looking text arguments go through the script-object number conversion.
RValue ToNumber(const RValue* v, bool int64Hex) {
    RValue number = MakeUnset();
    F_JS_ToNumber(&number, v, int64Hex);
    if (RValue_IsCounted(&number)) {
        FreeValue(&number);
        ConstructValueUnset(&number);
    }
    return number;
}

bool GetBool(const RValue* v, int32_t i) {
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
            return v->real > 0.5;
        case VALUE_BOOL:
            return v->real != 0.0;
        case VALUE_INT32:
        case VALUE_REF:
            return Low32(v) > 0;
        case VALUE_INT64:
            return v->i64 > 0;
        case VALUE_PTR:
        case VALUE_OBJECT:
            return v->ptr != nullptr;
        case VALUE_UNDEFINED:
            return false;
        default:
            RaiseType(i, v, "Boolean (KKGB)");
            return false;
    }
}

// How one numeric helper reads each kind it accepts.
template <typename T>
struct NumberRule {
    T (*fromReal)(double);
    T (*fromLow32)(int32_t);  // int32 and reference payloads
    T (*fromInt64)(int64_t);
    bool minusDigitText;  // also converts text that starts with "-" and a digit
    bool int64Hex;        // the number conversion may answer int64
    const char* expecting;
};

bool LooksNumeric(const RValue* v, bool minusDigit) {
    const char* t = RValue_StringText(v);
    if (!t) return false;
    if (t[0] >= '0' && t[0] <= '9') return true;
    return minusDigit && CountedString_Length(v->str) > 1 && t[0] == '-' && t[1] >= '0' && t[1] <= '9';
}

// A converted number is real or int64, so one level of conversion settles it; the depth guard keeps a
// conversion that answers another struct or text from looping.
template <typename T>
T GetNumber(const RValue* v, int32_t i, const NumberRule<T>& rule, bool converted = false) {
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return rule.fromReal(v->real);
        case VALUE_INT32:
        case VALUE_REF:
            return rule.fromLow32(Low32(v));
        case VALUE_INT64:
            return rule.fromInt64(v->i64);
        case VALUE_STRING:
        case VALUE_OBJECT: {
            const bool convertible = RValue_Kind(v) == VALUE_OBJECT || LooksNumeric(v, rule.minusDigitText);
            if (!convertible || converted) break;
            RValue n = ToNumber(v, rule.int64Hex);
            return GetNumber(&n, i, rule, true);
        }
        default:
            break;
    }
    RaiseType(i, v, rule.expecting);
    return T{};
}

const NumberRule<float> kFloat{[](double d) { return static_cast<float>(d); },
                               [](int32_t n) { return static_cast<float>(n); },
                               [](int64_t n) { return static_cast<float>(n); },
                               true,
                               false,
                               "Number (KKGF)"};
const NumberRule<int32_t> kInt32{
    [](double d) { return static_cast<int32_t>(static_cast<uint64_t>(Real_TruncInt64(d))); },
    [](int32_t n) { return n; },
    [](int64_t n) { return static_cast<int32_t>(static_cast<uint64_t>(n)); },
    false,
    false,
    "Number (KKGI32)"};
const NumberRule<uint32_t> kUInt32{
    [](double d) {
        if (d < 0.0) return static_cast<uint32_t>(Real_TruncInt32(d));
        return static_cast<uint32_t>(static_cast<uint64_t>(Real_TruncInt64(d)));
    },
    [](int32_t n) { return static_cast<uint32_t>(n); },
    [](int64_t n) { return static_cast<uint32_t>(static_cast<uint64_t>(n)); },
    false,
    false,
    "Number (KKGU32)"};
const NumberRule<int64_t> kInt64{Real_TruncInt64,
                                 [](int32_t n) { return static_cast<int64_t>(n); },
                                 [](int64_t n) { return n; },
                                 false,
                                 true,
                                 "Number"};
const NumberRule<double> kReal{[](double d) { return d; },
                               [](int32_t n) { return static_cast<double>(n); },
                               [](int64_t n) { return static_cast<double>(n); },
                               false,
                               false,
                               "Number (KKGR)"};

}  // namespace

bool Arg_GetBool(RValue* args, int32_t i) {
    return GetBool(&args[i], i);
}
float Arg_GetFloat(RValue* args, int32_t i) {
    return GetNumber(&args[i], i, kFloat);
}
int32_t Arg_GetInt32(RValue* args, int32_t i) {
    return GetNumber(&args[i], i, kInt32);
}
uint32_t Arg_GetUInt32(RValue* args, int32_t i) {
    return GetNumber(&args[i], i, kUInt32);
}
int64_t Arg_GetInt64(RValue* args, int32_t i) {
    return GetNumber(&args[i], i, kInt64);
}
double Arg_GetReal(RValue* args, int32_t i) {
    return GetNumber(&args[i], i, kReal);
}

int64_t Arg_GetPtrOrNumber(RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_REAL) return Real_TruncInt64(v->real);
    int64_t word;
    if (RValue_WholeWord(v, &word)) return word;
    RaiseType(i, v, "Number or Pointer");
    return -1;
}

void* Arg_GetPointer(RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_PTR) return v->ptr;
    RaiseType(i, v, "Pointer");
    return nullptr;
}

const char* Arg_GetString(RValue* args, int32_t i) {
    const RValue* v = &args[i];
    switch (RValue_Kind(v)) {
        case VALUE_STRING: {
            const char* t = RValue_StringText(v);
            return t ? t : "";
        }
        case VALUE_REAL:
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: {
            ScopedTextCursor rendered(16);
            RValue_AppendText(&rendered.cursor, v);
            auto* text = static_cast<char*>(Nursery_Alloc(rendered.cursor.capacity));
            std::memcpy(text, rendered.cursor.start,
                        static_cast<size_t>(rendered.cursor.pos - rendered.cursor.start) + 1);
            return text;
        }
        default:
            RaiseType(i, v, "String (KKGS)");
            return "";
    }
}

KKObjectBase* Arg_GetStruct(RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (v->kind == VALUE_OBJECT && v->obj && v->obj->objectKind != OBJECT_KIND_INSTANCE) return v->obj;
    Error_Raise("%s argument %d incorrect type (%s) needs to be a struct", CurrentName(), i + 1,
                RValue_KindName(v));
    return nullptr;
}

ScriptArray* Arg_GetArray(RValue* args, int32_t i, bool refuseImmutable) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) != VALUE_ARRAY) {
        Error_Raise("%s :: argument %d is not an array", CurrentName(), i);
        return nullptr;
    }
    if (refuseImmutable && v->arr && (v->arr->flags & ARRAY_FLAG_IMMUTABLE)) {
        Error_Raise("%s :: argument %d cannot be an immutable array", CurrentName(), i);
        return nullptr;
    }
    return v->arr;
}

RValue* Arg_GetCallable(RValue* args, int32_t i, CInstance*, CInstance*) {
    RValue* v = &args[i];
    if (Value_IsCallable(v)) return v;
    const uint32_t whole = v->kind;
    const bool number =
        whole == VALUE_REAL || whole == VALUE_INT32 || whole == VALUE_INT64 || whole == VALUE_BOOL;
    const bool scriptRef = RValue_Kind(v) == VALUE_REF &&
                           static_cast<int32_t>(static_cast<uint64_t>(v->i64) >> 32) == REFTYPE_SCRIPT;
    if (number || scriptRef) {
        // A new method value, bound to nothing; undefined when the id names no function.
        auto* method = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        *method = MakeUnset();
        if (!Method_CreateForFunctionId(RValue_ToInt32(v), method)) *method = MakeUndefined();
        return method;
    }
    Error_Raise("%s :: argument %d is neither a method or a function", CurrentName(), i);
    return nullptr;
}

int64_t Arg_GetRefIndex(RValue* args, int32_t i, int32_t expectedType, bool quiet) {
    const RValue* v = &args[i];
    const uint32_t kind = RValue_Kind(v);
    const char* found = nullptr;
    if (kind == VALUE_REF) {
        const auto type = static_cast<int32_t>(static_cast<uint64_t>(v->i64) >> 32);
        if (type == expectedType) return v->i64;
        found = RefType_Name(type);
    } else if (kind == VALUE_UNDEFINED || kind == VALUE_OBJECT) {
        found = RValue_KindName(v);
    } else {
        return static_cast<int64_t>(static_cast<uint32_t>(Arg_GetInt32(args, i)));
    }
    if (!quiet) {
        Error_Raise("%s argument %d incorrect type (%s) expecting a %s", CurrentName(), i + 1, found,
                    RefType_Name(expectedType));
    }
    return 0xFFFFFFFFll;
}

int32_t Arg_GetRef(RValue* args, int32_t i, int32_t expectedType, int32_t count, void* const* table,
                   bool quiet, bool innerQuiet) {
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, i, expectedType, innerQuiet));
    if (!quiet && (index < 0 || index >= count || (table && !table[index]))) {
        Error_Raise("%s argument %d invalid reference to (%s) - requested %d max is %d", CurrentName(), i + 1,
                    RefType_Name(expectedType), index, count);
    }
    return index;
}

int64_t Arg_GetRefChecked(RValue* args, int32_t i, int32_t expectedType, RefValidator validator, bool quiet,
                          bool innerQuiet) {
    const int64_t result = Arg_GetRefIndex(args, i, expectedType, innerQuiet);
    if (quiet || !validator) return result;
    const auto index = static_cast<int32_t>(result);
    if (!validator(index)) {
        Error_Raise("%s argument %d invalid reference to (%s) - requested %d", CurrentName(), i + 1,
                    RefType_Name(expectedType), index);
    }
    return static_cast<uint32_t>(result);
}

void Arg_RequireInstanceSelf(CInstance* self) {
    KKObjectBase* obj = Self_AsObject(self);
    if (obj && obj->objectKind == OBJECT_KIND_INSTANCE) return;
    Error_Raise("%s() must be called in an instance context", CurrentName());
}

bool Arg_HasCount(int32_t argc, int32_t needed) {
    if (argc >= needed) return true;
    Error_Raise("%s expects %d arguments, got %d", Function_EntryName(Function_GetCurrentEntry()), needed,
                argc);
    return false;
}

void Arg_ResultReal(RValue& result, double d) {
    FreeValueIfCounted(&result);
    ConstructValueReal(&result, d);
}

void Arg_ResultInt32(RValue& result, int32_t value) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    ConstructValueInt32(&result, value);
}

namespace {
bool NamesScript(const RValue* v) {
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return true;
        case VALUE_OBJECT:
            return Object_IsMethod(v->obj);
        case VALUE_REF:
            return static_cast<int32_t>(v->bits >> 32) == REFTYPE_SCRIPT;
        default:
            return false;
    }
}
}  // namespace

bool ScriptRef_CheckArg(const RValue* value, const char* builtinName) {
    if (NamesScript(value)) return true;
    Error_Raise("%s :: invalid script reference", builtinName);
    return false;
}
