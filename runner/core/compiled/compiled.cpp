#include "runner/core/compiled/compiled.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value_compare.h"

double ScriptEpsilon = 0.00001;

namespace {

uint32_t KindOf(const RValue* v) {
    return v->kind & VALUE_KIND_MASK;
}

// The right operand as a real: its payload when it is one, else its conversion.
double RealOf(const RValue* v) {
    return KindOf(v) == VALUE_REAL ? v->real : RValue_ToReal(v);
}

void SetReal(RValue* v, double d) {
    v->real = d;
    v->kind = VALUE_REAL;
}
void SetInt64(RValue* v, int64_t i) {
    v->i64 = i;
    v->kind = VALUE_INT64;
}

// Two's complement arithmetic without the undefined overflow of signed types.
int32_t Wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}
int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul32(int32_t a, int32_t b) {
    return Wrap32(static_cast<int64_t>(a) * b);
}
int64_t Add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// The most negative value divided by -1 wraps to itself (remainder 0) instead of trapping.
int32_t Div32(int32_t a, int32_t b) {
    return (b == -1) ? Sub32(0, a) : a / b;
}
int32_t Mod32(int32_t a, int32_t b) {
    return (b == -1) ? 0 : a % b;
}
int64_t Div64(int64_t a, int64_t b) {
    return (b == -1) ? Sub64(0, a) : a / b;
}
int64_t Mod64(int64_t a, int64_t b) {
    return (b == -1) ? 0 : a % b;
}

bool IsIntegerKind(uint32_t k) {
    return k == VALUE_INT32 || k == VALUE_INT64;
}
int64_t IntegerOf(const RValue* v) {
    return KindOf(v) == VALUE_INT32 ? v->i32 : v->i64;
}

// A string left operand becomes the real it reads as.
void StringToReal(RValue* left, double d) {
    FreeValue(left);
    SetReal(left, d);
}

// Applies a compound assignment to a freshly constructed destination, which is released when the
// operation raises.
template <typename Op>
RValue* Produce(RValue* dst, Op op) {
    try {
        op();
    } catch (...) {
        FreeValueIfCounted(dst);
        dst->bits = 0;
        dst->kind = VALUE_UNDEFINED;
        throw;
    }
    return dst;
}

void ConstructReal(RValue* dst, double d) {
    *dst = MakeReal(d);
}

// Equality never raises; ordering lets illegal array use and failed string conversions raise.
int32_t CompareWith(const RValue* a, const RValue* b, bool ordering) {
    return RValue_Compare(a, b, ScriptEpsilon, ordering);
}

}  // namespace

// ---- conversions ----------------------------------------------------------------------

bool ValueToBool(const RValue* v) {
    return RValue_ToBool(v);
}
int32_t ValueToInt32(const RValue* v) {
    return RValue_ToInt32(v);
}
int64_t ValueToInt64(const RValue* v) {
    return RValue_ToInt64(v);
}
double ValueAsReal(const RValue* v) {
    return KindOf(v) == VALUE_REAL ? v->real : RValue_ToReal(v);
}

// ---- operators ------------------------------------------------------------------------

void ReportOperatorTypeError(const char* op, const RValue* left, const RValue* right) {
    // Both texts are freed on every exit, also when rendering the second one raises.
    struct OwnedText {
        TextBuffer b = {nullptr, 0, 0};
        ~OwnedText() { FreeTextBuffer(&b); }
    } l, r;
    TextBuffer_AppendValue(&l.b, left);
    TextBuffer_AppendValue(&r.b, right);
    // Composed before raising, which does not return.
    char message[kErrorMessageSize];
    std::snprintf(message, sizeof(message), "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op,
                  l.b.data ? l.b.data : "", static_cast<int>(KindOf(left)), r.b.data ? r.b.data : "",
                  static_cast<int>(KindOf(right)));
    Error_Raise("%s", message);
}

static RValue* StepValue(RValue* v, int32_t step, const char* op) {
    switch (KindOf(v)) {
        case VALUE_STRING:
            StringToReal(v, RValue_ToReal(v) + step);
            break;
        case VALUE_INT32:
            v->i32 = Add32(v->i32, step);
            break;
        case VALUE_INT64:
            v->i64 = Add64(v->i64, step);
            break;
        case VALUE_BOOL:
        case VALUE_REAL:
            SetReal(v, v->real + step);
            break;
        default:
            ReportOperatorTypeError(op, v, v);
            break;
    }
    return v;
}

RValue* IncrementValue(RValue* v) {
    return StepValue(v, 1, "++");
}
RValue* DecrementValue(RValue* v) {
    return StepValue(v, -1, "--");
}

RValue* AddAssignValue(RValue* left, const RValue* right) {
    uint32_t rk = KindOf(right);
    switch (KindOf(left)) {
        case VALUE_STRING:
            if (rk == VALUE_STRING)
                RValue_ConcatString(left, right);
            else
                Error_Raise("unable to add a number to string");
            break;
        case VALUE_INT32:
            if (rk == VALUE_REAL)
                SetReal(left, static_cast<double>(left->i32) + right->real);
            else if (rk == VALUE_INT64)
                SetInt64(left, Add64(left->i32, right->i64));
            else
                left->i32 = Add32(left->i32, RValue_ToInt32(right));
            break;
        case VALUE_INT64:
            if (rk == VALUE_REAL)
                SetReal(left, static_cast<double>(left->i64) + right->real);
            else
                left->i64 = Add64(left->i64, RValue_ToInt64(right));
            break;
        case VALUE_BOOL:
        case VALUE_REAL:
            SetReal(left, left->real + RealOf(right));
            break;
        default:
            ReportOperatorTypeError("+=", left, right);
            break;
    }
    return left;
}

// The two forms that add a plain number compare the whole kind word.
static RValue* AddNumber(RValue* left, bool integer, int32_t n, double x) {
    switch (left->kind) {
        case VALUE_STRING:
            Error_Raise("unable to add a number to string");
            break;
        case VALUE_INT32:
            if (integer)
                left->i32 = Add32(left->i32, n);
            else
                SetReal(left, static_cast<double>(left->i32) + x);
            break;
        case VALUE_INT64:
            if (integer)
                left->i64 = Add64(left->i64, n);
            else
                SetReal(left, static_cast<double>(left->i64) + x);
            break;
        case VALUE_BOOL:
        case VALUE_REAL:
            SetReal(left, left->real + (integer ? n : x));
            break;
        default: {
            RValue r;
            ConstructReal(&r, integer ? n : x);
            ReportOperatorTypeError("+=", left, &r);
            break;
        }
    }
    return left;
}

RValue* AddAssignInt(RValue* left, int32_t right) {
    return AddNumber(left, true, right, 0);
}
RValue* AddRealToValue(RValue* left, double right) {
    return AddNumber(left, false, 0, right);
}

RValue* SubAssignValue(RValue* left, const RValue* right) {
    uint32_t rk = KindOf(right);
    switch (KindOf(left)) {
        case VALUE_STRING: {
            double l = RValue_ToReal(left);
            double r = RealOf(right);
            StringToReal(left, l - r);
            break;
        }
        case VALUE_INT32:
            if (rk == VALUE_REAL)
                SetReal(left, static_cast<double>(left->i32) - right->real);
            else if (rk == VALUE_INT64)
                SetInt64(left, Sub64(left->i32, right->i64));
            else
                left->i32 = Sub32(left->i32, RValue_ToInt32(right));
            break;
        case VALUE_INT64:
            if (rk == VALUE_REAL)
                SetReal(left, static_cast<double>(left->i64) - right->real);
            else
                left->i64 = Sub64(left->i64, RValue_ToInt64(right));
            break;
        case VALUE_BOOL:
        case VALUE_REAL:
            SetReal(left, left->real - RealOf(right));
            break;
        default:
            ReportOperatorTypeError("-=", left, right);
            break;
    }
    return left;
}

RValue* MulAssignValue(RValue* left, const RValue* right) {
    uint32_t rk = KindOf(right);
    uint32_t whole = left->kind;
    if ((whole == VALUE_REAL || whole == VALUE_INT32 || whole == VALUE_INT64 || whole == VALUE_BOOL) &&
        rk == VALUE_STRING) {
        String_Repeat(left, right);
        return left;
    }
    switch (KindOf(left)) {
        case VALUE_BOOL:
        case VALUE_REAL:
            SetReal(left, left->real * RealOf(right));
            break;
        case VALUE_INT32:
            if (rk == VALUE_INT32)
                left->i32 = Mul32(left->i32, right->i32);
            else if (rk == VALUE_INT64)
                SetInt64(left, Mul64(left->i32, right->i64));
            else
                SetReal(left, static_cast<double>(left->i32) * RealOf(right));
            break;
        case VALUE_INT64:
            if (IsIntegerKind(rk))
                left->i64 = Mul64(left->i64, IntegerOf(right));
            else
                SetReal(left, static_cast<double>(left->i64) * RealOf(right));
            break;
        default:
            ReportOperatorTypeError("*=", left, right);
            break;
    }
    return left;
}

RValue* DivAssignValue(RValue* left, const RValue* right) {
    uint32_t rk = KindOf(right);
    switch (KindOf(left)) {
        case VALUE_BOOL:
        case VALUE_REAL:
            left->kind = VALUE_REAL;
            if (rk == VALUE_PTR)
                ReportOperatorTypeError("/=", left, right);
            else
                SetReal(left, left->real / RealOf(right));
            break;
        case VALUE_STRING: {
            double l = RValue_ToReal(left);
            double r = RealOf(right);
            StringToReal(left, l / r);
            break;
        }
        case VALUE_INT32:
            if (rk == VALUE_INT32) {
                if (right->i32 == 0)
                    Error_Raise("divide by zero");
                else
                    left->i32 = Div32(left->i32, right->i32);
            } else if (rk == VALUE_INT64) {
                if (right->i64 == 0)
                    Error_Raise("divide by zero");
                else
                    SetInt64(left, Div64(left->i32, right->i64));
            } else {
                SetReal(left, static_cast<double>(left->i32) / RealOf(right));
            }
            break;
        case VALUE_INT64:
            if (rk == VALUE_PTR) {
                ReportOperatorTypeError("/=", left, right);
            } else if (IsIntegerKind(rk)) {
                int64_t d = IntegerOf(right);
                if (d == 0)
                    Error_Raise("divide by zero");
                else
                    left->i64 = Div64(left->i64, d);
            } else {
                SetReal(left, static_cast<double>(left->i64) / RealOf(right));
            }
            break;
        default:
            ReportOperatorTypeError("/=", left, right);
            break;
    }
    return left;
}

RValue* ModAssignValue(RValue* left, const RValue* right) {
    uint32_t rk = KindOf(right);
    auto realMod = [&](double l) {
        double d = RealOf(right);
        if (d == 0)
            Error_Raise("unable to mod by 0");
        else
            SetReal(left, std::fmod(l, d));
    };
    switch (KindOf(left)) {
        case VALUE_BOOL:
        case VALUE_REAL:
            left->kind = VALUE_REAL;
            if (rk == VALUE_PTR)
                ReportOperatorTypeError("%=", left, right);
            else
                realMod(left->real);
            break;
        case VALUE_STRING: {
            double d = RealOf(right);
            if (d == 0) {
                Error_Raise("unable to mod by 0");
                break;
            }
            StringToReal(left, std::fmod(RValue_ToReal(left), d));
            break;
        }
        case VALUE_INT32:
        case VALUE_INT64: {
            bool narrow = KindOf(left) == VALUE_INT32;
            if (rk == VALUE_PTR) {
                ReportOperatorTypeError("%=", left, right);
            } else if (IsIntegerKind(rk)) {
                int64_t d = IntegerOf(right);
                if (d == 0)
                    Error_Raise("unable to mod by 0");
                else if (narrow && rk == VALUE_INT32)
                    left->i32 = Mod32(left->i32, right->i32);
                else
                    SetInt64(left, Mod64(IntegerOf(left), d));
            } else {
                realMod(static_cast<double>(IntegerOf(left)));
            }
            break;
        }
        default:
            ReportOperatorTypeError("%=", left, right);
            break;
    }
    return left;
}

void String_Repeat(RValue* left, const RValue* right) {
    int32_t count = RValue_ToInt32(left);
    const char* text = (KindOf(right) == VALUE_STRING && right->str) ? right->str->text : nullptr;
    size_t length = text ? std::strlen(text) : 0;
    TextBuffer out = {nullptr, 0, 0};
    if (count > 0 && length > 0) {
        // The buffer counts in 32 bits: refuse a result it cannot hold rather than overrun it.
        if (static_cast<uint64_t>(count) * length >= static_cast<uint64_t>(INT32_MAX) / 2) {
            Error_Raise("string repeat result too long (%d x %zu bytes)", count, length);
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            char* at = TextBuffer_Reserve(&out, static_cast<int32_t>(length + 1));
            if (!at) {  // the failed allocation has been reported; the left value stays as it was
                FreeTextBuffer(&out);
                return;
            }
            std::memcpy(at, text, length + 1);
            out.length += static_cast<int32_t>(length);
        }
    }
    FreeValueIfCounted(left);
    left->bits = 0;
    left->kind = VALUE_UNDEFINED;
    RValue_AssignString(left, out.data ? out.data : "");
    FreeTextBuffer(&out);
}

// ---- value-producing forms ------------------------------------------------------------

RValue* AddValues(RValue* dst, const RValue* a, const RValue* b) {
    ConstructValueCopy(dst, a);
    return Produce(dst, [&] { AddAssignValue(dst, b); });
}
RValue* AddValueInt(RValue* dst, const RValue* a, int32_t n) {
    ConstructValueCopy(dst, a);
    return Produce(dst, [&] { AddAssignInt(dst, n); });
}
RValue* AddIntValue(RValue* dst, int32_t n, const RValue* b) {
    ConstructReal(dst, n);
    return Produce(dst, [&] { AddAssignValue(dst, b); });
}
RValue* SubtractValues(RValue* dst, const RValue* a, const RValue* b) {
    ConstructValueCopy(dst, a);
    return Produce(dst, [&] { SubAssignValue(dst, b); });
}
RValue* SubtractValueInt(RValue* dst, const RValue* a, int32_t n) {
    ConstructValueCopy(dst, a);
    RValue r;
    ConstructReal(&r, n);
    return Produce(dst, [&] { SubAssignValue(dst, &r); });
}
RValue* SubtractValueFromNumber(RValue* dst, int32_t n, const RValue* b) {
    ConstructReal(dst, n);
    return Produce(dst, [&] { SubAssignValue(dst, b); });
}
RValue* MultiplyValues(RValue* dst, const RValue* a, const RValue* b) {
    ConstructValueCopy(dst, a);
    return Produce(dst, [&] { MulAssignValue(dst, b); });
}
RValue* MultiplyNumberByValue(RValue* dst, int32_t n, const RValue* b) {
    ConstructReal(dst, n);
    return Produce(dst, [&] { MulAssignValue(dst, b); });
}
RValue* MultiplyRealByValue(RValue* dst, double x, const RValue* b) {
    ConstructReal(dst, x);
    return Produce(dst, [&] { MulAssignValue(dst, b); });
}
RValue* DivideValues(RValue* dst, const RValue* a, const RValue* b) {
    ConstructValueCopy(dst, a);
    return Produce(dst, [&] { DivAssignValue(dst, b); });
}
RValue* DivideValueReal(RValue* dst, const RValue* a, double x) {
    ConstructValueCopy(dst, a);
    RValue r;
    ConstructReal(&r, x);
    return Produce(dst, [&] { DivAssignValue(dst, &r); });
}
RValue* DivideRealByValue(RValue* dst, double x, const RValue* b) {
    ConstructReal(dst, x);
    return Produce(dst, [&] { DivAssignValue(dst, b); });
}
RValue* ModValues(RValue* dst, const RValue* a, const RValue* b) {
    ConstructValueCopy(dst, a);
    return Produce(dst, [&] { ModAssignValue(dst, b); });
}

// ---- comparisons ----------------------------------------------------------------------

bool ValuesEqual(const RValue* a, const RValue* b) {
    return CompareWith(a, b, false) == 0;
}
bool ValuesNotEqual(const RValue* a, const RValue* b) {
    return CompareWith(a, b, false) != 0;
}
bool ValueLess(const RValue* a, const RValue* b) {
    int32_t r = CompareWith(a, b, true);
    return r != -2 && r < 0;
}
bool ValueLessEqual(const RValue* a, const RValue* b) {
    int32_t r = CompareWith(a, b, true);
    return r != -2 && r <= 0;
}
bool ValueGreater(const RValue* a, const RValue* b) {
    return CompareWith(a, b, true) > 0;
}
bool ValueGreaterEqual(const RValue* a, const RValue* b) {
    int32_t r = CompareWith(a, b, true);
    return r != -2 && r >= 0;
}

namespace {
using Comparison = bool (*)(const RValue*, const RValue*);

// An integer operand takes part as a real; a 64-bit one as an int64 value.
template <Comparison Cmp>
bool AgainstInt(const RValue* a, int32_t n) {
    RValue b;
    ConstructReal(&b, n);
    return Cmp(a, &b);
}
template <Comparison Cmp>
bool AgainstInt64(const RValue* a, int64_t n) {
    RValue b = MakeInt64(n);
    return Cmp(a, &b);
}
template <Comparison Cmp>
bool IntAgainst(int32_t n, const RValue* b) {
    RValue a;
    ConstructReal(&a, n);
    return Cmp(&a, b);
}
}  // namespace

bool ValueEqualsInt(const RValue* a, int32_t n) {
    return AgainstInt<ValuesEqual>(a, n);
}
bool ValueEqualsInt64(const RValue* a, int64_t n) {
    return AgainstInt64<ValuesEqual>(a, n);
}
bool ValueNotEqualsInt(const RValue* a, int32_t n) {
    return AgainstInt<ValuesNotEqual>(a, n);
}
bool ValueNotEqualsInt64(const RValue* a, int64_t n) {
    return AgainstInt64<ValuesNotEqual>(a, n);
}
bool ValueLessInt(const RValue* a, int32_t n) {
    return AgainstInt<ValueLess>(a, n);
}
bool ValueLessEqualInt(const RValue* a, int32_t n) {
    return AgainstInt<ValueLessEqual>(a, n);
}
bool ValueGreaterInt(const RValue* a, int32_t n) {
    return AgainstInt<ValueGreater>(a, n);
}
bool ValueGreaterEqualInt(const RValue* a, int32_t n) {
    return AgainstInt<ValueGreaterEqual>(a, n);
}
bool NumberLessOrEqualValue(int32_t n, const RValue* b) {
    return IntAgainst<ValueLessEqual>(n, b);
}
bool NumberGreaterThanValue(int32_t n, const RValue* b) {
    return IntAgainst<ValueGreater>(n, b);
}

// ---- arrays ---------------------------------------------------------------------------

RValue* IndexArrayValue(RValue* v, int32_t index) {
    if (KindOf(v) == VALUE_ARRAY && v->arr) {
        if (index >= 0 && index < v->arr->length) return &v->arr->items[index];
        Error_Raise("index out of bounds request %d maximum size is %d", index, v->arr->length);
        return nullptr;
    }
    Error_Raise("trying to index variable that is not an array");
    return v;
}

// ---- argument packs -------------------------------------------------------------------

void PackArguments(ArgumentPack* pack, int32_t passed, int32_t declared, RValue** args) {
    if (passed < 0) passed = 0;
    int32_t count = passed > declared ? passed : declared;
    pack->count = count;
    pack->arguments = nullptr;
    if (count <= 0) {
        pack->count = 0;
        return;
    }
    auto* block = static_cast<char*>(MemoryManager_Alloc(
        static_cast<uint64_t>(count) * (sizeof(RValue*) + sizeof(RValue)), "Code_Main", 1988, false));
    if (!block) {
        pack->count = 0;
        return;
    }
    auto** pointers = reinterpret_cast<RValue**>(block);
    auto* values = reinterpret_cast<RValue*>(block + count * sizeof(RValue*));
    for (int32_t i = 0; i < count; ++i) {
        RValue* v = &values[i];
        if (i < passed) {
            ConstructValueCopy(v, args[i]);
        } else {
            v->bits = 0;
            v->flags = 0;
            v->kind = VALUE_UNDEFINED;
        }
        pointers[i] = v;
    }
    pack->arguments = pointers;
}

void FreeArguments(ArgumentPack* pack) {
    for (int32_t i = 0; i < pack->count; ++i) {
        RValue* v = pack->arguments[i];
        FreeValueIfCounted(v);
        v->bits = 0;
        v->kind = VALUE_UNDEFINED;
    }
    MemoryManager_FreeDefault(pack->arguments);
    pack->arguments = nullptr;
    pack->count = 0;
}

// ---- member slots ---------------------------------------------------------------------

// The object's own lookup: it walks the prototype chain and reads an accessor through its getter.
RValue* CallFindOrAddMember(KKObjectBase* object, int32_t variableId) {
    return object->FindOrAddMember(variableId);
}

RValue* CallFindOrAddOwnMember(KKObjectBase* object, int32_t variableId) {
    return object->FindOrAddOwnMember(variableId);
}
