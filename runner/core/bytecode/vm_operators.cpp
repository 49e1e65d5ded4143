// The operators of the bytecode machine: arithmetic, bitwise, conversion and comparison. Operands
// are typed slots or variable values; each is resolved to a number, a bool or a string first.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "runner/core/bytecode/vm_internal.h"
#include "runner/core/compiled/compiled.h"
#include "runner/core/value/convert.h"

namespace {

// Resolved operand: the type code of what it holds, its value and its slot on the stack.
struct Operand {
    uint32_t code = VT_DOUBLE;
    double d = 0;
    int64_t l = 0;  // int32 (sign-extended), int64 and bool words
    CountedString* s = nullptr;
    uint32_t size = 0;
    RValue* var = nullptr;    // the variable value the operand was read from
    uint8_t* slot = nullptr;  // its slot on the stack, and the slot's type
    uint32_t slotType = 0;
};

const char* Text(const CountedString* s) {
    return s && s->text ? s->text : "";
}

enum class Op { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

const char* OpName(Op op) {
    static const char* const kNames[] = {"DoAdd", "DoSub", "DoMul", "DoDiv", "DoRem", "DoMod",
                                         "DoAnd", "DoOr",  "DoXor", "DoShl", "DoShr"};
    return kNames[static_cast<int>(op)];
}

// The operand errors: "<op> :<n>: what", without the operator name for DoMul, and with an empty
// position for the first operand of DoShl.
[[noreturn]] void OperandError(VMState* state, Op op, int which, const char* what) {
    if (op == Op::Mul)
        VM_Raise(state, "%s", std::strcmp(what, "Malformed variable") == 0 ? "Variable is malformed" : what);
    if (op == Op::Shl && which == 1) VM_Raise(state, "DoShl :: %s", what);
    VM_Raise(state, "%s :%d: %s", OpName(op), which, what);
    VM_Abort(state);
}

Operand Resolve(uint32_t type, uint8_t* p, VMState* state, Op op, int which) {
    Operand o;
    o.size = VMType_SlotSize(type);
    o.slot = p;
    o.slotType = type;
    switch (type) {
        case VT_DOUBLE:
            o.d = VM_Read<double>(p);
            return o;
        case VT_FLOAT:
            o.d = VM_Read<float>(p);
            return o;
        case VT_INT32:
            o.code = VT_INT32;
            o.l = VM_Read<int32_t>(p);
            return o;
        case VT_INT64:
            o.code = VT_INT64;
            o.l = VM_Read<int64_t>(p);
            return o;
        case VT_BOOL:
            o.code = VT_BOOL;
            o.l = VM_Read<int32_t>(p);
            return o;
        case VT_STRING:
            o.code = VT_STRING;
            o.s = VM_Read<CountedString*>(p);
            return o;
        case VT_VARIABLE: {
            RValue* v = VM_Value(p);
            o.var = v;
            switch (RValue_Kind(v)) {
                case VALUE_REAL:
                case VALUE_BOOL:
                    o.d = v->real;
                    return o;
                case VALUE_STRING:
                    o.code = VT_STRING;
                    o.s = v->str;
                    return o;
                case VALUE_INT32:
                    o.code = VT_INT32;
                    o.l = v->i32;
                    return o;
                case VALUE_INT64:
                    o.code = VT_INT64;
                    o.l = v->i64;
                    return o;
                case VALUE_ARRAY:
                    OperandError(state, op, which, "illegal array use");
                case VALUE_PTR:
                case VALUE_OBJECT:
                    OperandError(state, op, which, "illegal pointer use");
                case VALUE_UNDEFINED:
                    OperandError(state, op, which, "undefined value");
                default:
                    OperandError(state, op, which, "Malformed variable");
            }
        }
        default:
            VM_Raise(state, "%s :: Execution Error", OpName(op));
            VM_Abort(state);
    }
}

// Releases what an operand slot owns.
// Releases what an operand's slot owns and empties the slot, so a later release finds nothing.
void ReleaseSlot(uint32_t type, uint8_t* p) {
    if (type == VT_VARIABLE) {
        VM_Release(VM_Value(p));
    } else if (type == VT_STRING) {
        if (auto* s = VM_Read<CountedString*>(p)) ReleaseStringRecord(s);
        VM_Write(p, static_cast<CountedString*>(nullptr));
    }
}

void ReleaseOperand(Operand& o) {
    if (o.slot) ReleaseSlot(o.slotType, o.slot);
    o.var = nullptr;
    o.s = nullptr;
}

double ParseRealOrRaise(const CountedString* s, bool* ok) {
    double d = 0;
    *ok = String_ParseReal(Text(s), &d);
    if (!*ok) Error_Raise("unable to convert string \"%s\" to float", Text(s));
    return d;
}

int64_t ParseInt64OrRaise(const CountedString* s, bool* ok) {
    int64_t l = 0;
    *ok = String_ParseInt64(Text(s), &l);
    if (!*ok) Error_Raise("unable to convert string \"%s\" to int64", Text(s));
    return l;
}

// Operators other than DoAdd and DoMul read a string operand as a real. Division and the integer
// quotient name the top operand's position when a variable brought the text.
void StringToReal(Operand& o, VMState* state, Op op, bool top = false) {
    if (o.code != VT_STRING) return;
    bool ok;
    const double d = ParseRealOrRaise(o.s, &ok);
    if (!ok && top && o.var && (op == Op::Div || op == Op::Rem))
        VM_Raise(state, "%s :1: Execution Engine - Cannot operate on string type", OpName(op));
    if (!ok) VM_Raise(state, "%s :: Execution Engine - Cannot operate on string type", OpName(op));
    ReleaseOperand(o);
    o.code = VT_DOUBLE;
    o.d = d;
}

struct Result {
    uint32_t code = VT_DOUBLE;  // VT_DOUBLE, VT_INT32, VT_INT64, VT_BOOL or VT_STRING
    double d = 0;
    int64_t l = 0;
    CountedString* s = nullptr;
};

Result Real(double d) {
    Result r;
    r.d = d;
    return r;
}
Result Int32(int64_t v) {
    Result r;
    r.code = VT_INT32;
    r.l = static_cast<int32_t>(static_cast<uint32_t>(v));
    return r;
}
Result Int64(int64_t v) {
    Result r;
    r.code = VT_INT64;
    r.l = v;
    return r;
}
Result Bool(bool b) {
    Result r;
    r.code = VT_BOOL;
    r.l = b ? 1 : 0;
    return r;
}

inline double AsReal(const Operand& o) {
    return o.code == VT_DOUBLE ? o.d : static_cast<double>(o.l);
}
inline bool IsInt(const Operand& o) {
    return o.code == VT_INT32 || o.code == VT_INT64;
}
inline int64_t Wrap64(uint64_t v) {
    return static_cast<int64_t>(v);
}

// Pairs of numbers shared by DoAdd, DoSub and DoMul; false for any other pair.
bool Numeric(Op op, const Operand& a, const Operand& b, Result* out) {
    const bool numA = a.code == VT_DOUBLE || IsInt(a);
    const bool numB = b.code == VT_DOUBLE || IsInt(b);
    if (!numA || !numB) return false;
    if (a.code == VT_DOUBLE || b.code == VT_DOUBLE) {
        const double x = AsReal(a), y = AsReal(b);
        *out = Real(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
        return true;
    }
    const uint64_t x = static_cast<uint64_t>(a.l), y = static_cast<uint64_t>(b.l);
    const uint64_t v = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    *out = a.code == VT_INT32 && b.code == VT_INT32 ? Int32(Wrap64(v)) : Int64(Wrap64(v));
    return true;
}

CountedString* NewRecord(const std::string& text) {
    return VM_NewStringRecord(text.c_str());
}

// Longest text a repetition may make: beyond it the product names a size no script can use.
constexpr int64_t kMaxRepeatBytes = int64_t{1} << 28;

bool Compute(Op op, Operand& a, Operand& b, VMState* state, Result* out) {
    switch (op) {
        case Op::Add:
            if (Numeric(op, a, b, out)) return true;
            if (a.code == VT_STRING && b.code == VT_STRING) {
                *out = Result{};
                out->code = VT_STRING;
                out->s = NewRecord(std::string(Text(a.s)) + Text(b.s));
                return true;
            }
            if (b.code == VT_STRING && (a.code == VT_DOUBLE || IsInt(a))) {
                bool ok;
                if (a.code == VT_DOUBLE) {
                    const double parsed = ParseRealOrRaise(b.s, &ok);
                    *out = Real(a.d + Real_TruncInt32(parsed));
                } else {
                    const int64_t parsed = ParseInt64OrRaise(b.s, &ok);
                    const uint64_t sum = static_cast<uint64_t>(a.l) + static_cast<uint64_t>(parsed);
                    *out = a.code == VT_INT32 ? Int32(Wrap64(sum)) : Int64(Wrap64(sum));
                }
                return true;
            }
            return false;
        case Op::Mul:
            if (Numeric(op, a, b, out)) return true;
            if (b.code == VT_STRING && (a.code == VT_DOUBLE || a.code == VT_INT32)) {
                const int64_t n = a.code == VT_DOUBLE ? Real_TruncInt64(a.d) : a.l;
                const int64_t length = CountedString_Length(b.s);
                std::string text;
                if (n > 0 && length > 0) {
                    if (n > kMaxRepeatBytes / length)
                        VM_Raise(state, "DoMul :: string repetition of %lld bytes is too long",
                                 static_cast<long long>(length) *
                                     static_cast<long long>(std::min<int64_t>(n, kMaxRepeatBytes)));
                    text.reserve(static_cast<size_t>(n * length));
                    for (int64_t i = 0; i < n; ++i) text.append(Text(b.s), static_cast<size_t>(length));
                }
                *out = Result{};
                out->code = VT_STRING;
                out->s = NewRecord(text);
                return true;
            }
            return false;
        case Op::Sub:
            StringToReal(a, state, op);
            StringToReal(b, state, op);
            return Numeric(op, a, b, out);
        case Op::Div: {
            StringToReal(a, state, op);
            StringToReal(b, state, op, true);
            if (!(a.code == VT_DOUBLE || IsInt(a)) || !(b.code == VT_DOUBLE || IsInt(b))) return false;
            if (a.code == VT_DOUBLE || b.code == VT_DOUBLE) {
                *out = Real(AsReal(a) / AsReal(b));
                return true;
            }
            if (b.l == 0) VM_Raise(state, "DoDiv :: Divide by zero");
            const int64_t q = b.l == -1 ? Wrap64(0 - static_cast<uint64_t>(a.l)) : a.l / b.l;
            *out = a.code == VT_INT32 && b.code == VT_INT32 ? Int32(q) : Int64(q);
            return true;
        }
        case Op::Rem: {
            StringToReal(a, state, op);
            StringToReal(b, state, op, true);
            if (!(a.code == VT_DOUBLE || IsInt(a)) || !(b.code == VT_DOUBLE || IsInt(b))) return false;
            const int64_t x = a.code == VT_DOUBLE ? Real_TruncInt64(a.d) : a.l;
            const int64_t y = b.code == VT_DOUBLE ? Real_TruncInt64(b.d) : b.l;
            if (y == 0) VM_Raise(state, "DoRem :: Divide by zero");
            const bool narrow = a.code == VT_INT32 && (b.code == VT_INT32 || b.code == VT_DOUBLE);
            int64_t q;
            if (narrow) {
                const int32_t x32 = static_cast<int32_t>(x), y32 = static_cast<int32_t>(y);
                if (y32 == 0) VM_Raise(state, "DoRem :: Divide by zero");
                q = y32 == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x32)) : x32 / y32;
            } else {
                q = y == -1 ? Wrap64(0 - static_cast<uint64_t>(x)) : x / y;
            }
            if (a.code == VT_DOUBLE && b.code == VT_INT64)
                *out = Int64(q);
            else if (a.code == VT_DOUBLE || b.code == VT_DOUBLE)
                *out = Real(static_cast<double>(q));
            else
                *out = a.code == VT_INT32 && b.code == VT_INT32 ? Int32(q) : Int64(q);
            return true;
        }
        case Op::Mod: {
            StringToReal(a, state, op);
            StringToReal(b, state, op);
            if (!(a.code == VT_DOUBLE || IsInt(a)) || !(b.code == VT_DOUBLE || IsInt(b))) return false;
            if (a.code == VT_DOUBLE || b.code == VT_DOUBLE) {
                const double y = AsReal(b);
                if (std::fabs(y) < 1e-10) VM_Raise(state, "DoMod :: Divide by zero");
                *out = Real(std::fmod(AsReal(a), y));
                return true;
            }
            if (b.l == 0) VM_Raise(state, "DoMod :: Divide by zero");
            const int64_t r = b.l == -1 ? 0 : a.l % b.l;
            *out = a.code == VT_INT32 && b.code == VT_INT32 ? Int32(r) : Int64(r);
            return true;
        }
        case Op::And:
        case Op::Or:
        case Op::Xor: {
            StringToReal(a, state, op);
            StringToReal(b, state, op);
            if (a.code == VT_BOOL && b.code == VT_BOOL) {
                const bool x = a.l != 0, y = b.l != 0;
                *out = Bool(op == Op::And ? x && y : op == Op::Or ? x || y : x != y);
                return true;
            }
            auto combine = [op](int64_t x, int64_t y) {
                return op == Op::And ? x & y : op == Op::Or ? x | y : x ^ y;
            };
            if (op != Op::Xor &&
                ((a.code == VT_BOOL && b.code == VT_DOUBLE) || (a.code == VT_DOUBLE && b.code == VT_BOOL))) {
                const int64_t x = a.code == VT_BOOL ? a.l : Real_TruncInt64(a.d);
                const int64_t y = b.code == VT_BOOL ? b.l : Real_TruncInt64(b.d);
                *out = Real(static_cast<double>(combine(x, y)));
                return true;
            }
            if (!(a.code == VT_DOUBLE || IsInt(a)) || !(b.code == VT_DOUBLE || IsInt(b))) return false;
            const int64_t x = a.code == VT_DOUBLE ? Real_TruncInt64(a.d) : a.l;
            const int64_t y = b.code == VT_DOUBLE ? Real_TruncInt64(b.d) : b.l;
            if (a.code == VT_DOUBLE || b.code == VT_DOUBLE)
                *out = Real(static_cast<double>(combine(x, y)));
            else
                *out = a.code == VT_INT32 && b.code == VT_INT32 ? Int32(combine(x, y)) : Int64(combine(x, y));
            return true;
        }
        case Op::Shl:
        case Op::Shr: {
            StringToReal(a, state, op);
            StringToReal(b, state, op);
            if (!(a.code == VT_DOUBLE || IsInt(a)) || !(b.code == VT_DOUBLE || IsInt(b))) return false;
            const bool left = op == Op::Shl;
            const bool clearTop = !left && (state->current >= 0) &&
                                  (VM_Read<uint32_t>(state->bytecode + state->current) & 0x8000u) != 0;
            int64_t count = b.code == VT_DOUBLE ? Real_TruncInt64(b.d) : b.l;
            if (a.code == VT_INT32 && b.code != VT_INT64) {
                const int32_t v = static_cast<int32_t>(a.l);
                const int c = static_cast<int>(count & 31);
                uint32_t r = left ? static_cast<uint32_t>(v) << c : static_cast<uint32_t>(v >> c);
                if (clearTop) r &= 0x7FFFFFFFu;
                if (b.code == VT_DOUBLE)
                    *out = Real(clearTop ? static_cast<double>(r)
                                         : static_cast<double>(static_cast<int32_t>(r)));
                else
                    *out = Int32(static_cast<int32_t>(r));
                return true;
            }
            if (a.code == VT_INT64 && b.code == VT_INT32) count &= 0xFF;
            const int64_t v = a.code == VT_DOUBLE ? Real_TruncInt64(a.d) : a.l;
            const int c = static_cast<int>(count & 63);
            uint64_t r = left ? static_cast<uint64_t>(v) << c : static_cast<uint64_t>(v >> c);
            if (clearTop) r &= 0x7FFFFFFFFFFFFFFFull;
            if (a.code == VT_DOUBLE || b.code == VT_DOUBLE)
                *out = Real(clearTop ? static_cast<double>(r) : static_cast<double>(static_cast<int64_t>(r)));
            else
                *out = Int64(static_cast<int64_t>(r));
            return true;
        }
    }
    return false;
}

uint8_t* Binary(Op op, uint32_t word, uint8_t* sp, VMState* state) {
    const uint32_t typeTop = VMWord_Type1(word), typeBelow = VMWord_Type2(word);
    const uint32_t sizeTop = VMType_SlotSize(typeTop), sizeBelow = VMType_SlotSize(typeBelow);
    if (sizeTop == 0 || sizeBelow == 0) VM_Raise(state, "%s :: Execution Error", OpName(op));
    VM_Need(state, sp, sizeTop + sizeBelow);
    const bool variable = typeTop == VT_VARIABLE || typeBelow == VT_VARIABLE;
    Result r;
    Operand right, left;
    try {
        right = Resolve(typeTop, sp, state, op, 1);
        left = Resolve(typeBelow, sp + sizeTop, state, op, 2);
        if (!Compute(op, left, right, state, &r)) {
            if (op == Op::Sub)
                VM_Raise(state, "DoSub:: Execution Error");
            else
                VM_Raise(state, "%s :: Execution Error", OpName(op));
        }
    } catch (...) {
        // The operands are consumed whatever happens: a caught error must not leave them owned.
        ReleaseSlot(typeTop, sp);
        ReleaseSlot(typeBelow, sp + sizeTop);
        throw;
    }
    ReleaseOperand(left);
    ReleaseOperand(right);
    uint8_t* above = sp + sizeTop + sizeBelow;
    if (variable) {
        uint8_t* at = above - 16;
        RValue* v = VM_Value(at);
        v->flags = 0;
        switch (r.code) {
            case VT_DOUBLE:
                v->real = r.d;
                v->kind = VALUE_REAL;
                break;
            case VT_INT32:
                v->bits = 0;
                v->i32 = static_cast<int32_t>(r.l);
                v->kind = VALUE_INT32;
                break;
            case VT_INT64:
                v->i64 = r.l;
                v->kind = VALUE_INT64;
                break;
            case VT_BOOL:
                v->real = static_cast<double>(r.l);
                v->kind = VALUE_BOOL;
                break;
            default:
                v->str = r.s;
                v->kind = VALUE_STRING;
                break;
        }
        return at;
    }
    switch (r.code) {
        case VT_DOUBLE:
            VM_Write(above - 8, r.d);
            return above - 8;
        case VT_INT64:
            VM_Write(above - 8, r.l);
            return above - 8;
        case VT_STRING:
            VM_Write(above - 8, r.s);
            return above - 8;
        default:
            VM_Write(above - 4, static_cast<int32_t>(r.l));
            return above - 4;
    }
}

// A value in a variable resolved for conversion and comparison.
struct Resolved {
    enum Class { Number, String, Reference, Undefined } cls = Number;
    uint32_t code = VT_DOUBLE;  // for numbers: VT_DOUBLE, VT_INT32, VT_INT64, VT_BOOL
    double d = 0;
    int64_t l = 0;
    const CountedString* s = nullptr;
};

}  // namespace

int32_t VM_OperatorResultType(uint32_t opcode, uint32_t below, uint32_t top) {
    // A float operand is read as a double; the pairs mirror Compute.
    auto code = [](uint32_t t) { return t == VT_FLOAT ? VT_DOUBLE : t; };
    uint32_t a = code(below), b = code(top);
    auto number = [](uint32_t t) { return t == VT_DOUBLE || t == VT_INT32 || t == VT_INT64; };
    auto widened = [](uint32_t x, uint32_t y) -> int32_t {
        if (x == VT_DOUBLE || y == VT_DOUBLE) return VT_DOUBLE;
        return x == VT_INT32 && y == VT_INT32 ? VT_INT32 : VT_INT64;
    };
    if (a > VT_STRING || b > VT_STRING || a == VT_VARIABLE || b == VT_VARIABLE) return -1;
    if (opcode == OP_ADD || opcode == OP_MUL) {
        if (number(a) && number(b)) return widened(a, b);
        if (opcode == OP_ADD && a == VT_STRING && b == VT_STRING) return VT_STRING;
        if (opcode == OP_ADD && b == VT_STRING && number(a)) return static_cast<int32_t>(a);
        if (opcode == OP_MUL && b == VT_STRING && (a == VT_DOUBLE || a == VT_INT32)) return VT_STRING;
        return -1;
    }
    // The others read a string operand as a real first.
    if (a == VT_STRING) a = VT_DOUBLE;
    if (b == VT_STRING) b = VT_DOUBLE;
    switch (opcode) {
        case OP_SUB:
        case OP_DIV:
        case OP_MOD:
            return number(a) && number(b) ? widened(a, b) : -1;
        case OP_REM:
            if (!number(a) || !number(b)) return -1;
            return a == VT_DOUBLE && b == VT_INT64 ? int32_t{VT_INT64} : widened(a, b);
        case OP_AND:
        case OP_OR:
        case OP_XOR:
            if (a == VT_BOOL && b == VT_BOOL) return VT_BOOL;
            if (opcode != OP_XOR && ((a == VT_BOOL && b == VT_DOUBLE) || (a == VT_DOUBLE && b == VT_BOOL)))
                return VT_DOUBLE;
            return number(a) && number(b) ? widened(a, b) : -1;
        case OP_SHL:
        case OP_SHR:
            if (!number(a) || !number(b)) return -1;
            if (a == VT_INT32 && b != VT_INT64) return b == VT_DOUBLE ? VT_DOUBLE : VT_INT32;
            return a == VT_DOUBLE || b == VT_DOUBLE ? VT_DOUBLE : VT_INT64;
        default:
            return -1;
    }
}

CountedString* VM_NewStringRecord(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v.str;
}

VM_HANDLER(DoAdd) {
    (void)operand;
    return Binary(Op::Add, word, sp, state);
}
VM_HANDLER(DoSub) {
    (void)operand;
    return Binary(Op::Sub, word, sp, state);
}
VM_HANDLER(DoMul) {
    (void)operand;
    return Binary(Op::Mul, word, sp, state);
}
VM_HANDLER(DoDiv) {
    (void)operand;
    return Binary(Op::Div, word, sp, state);
}
VM_HANDLER(DoRem) {
    (void)operand;
    return Binary(Op::Rem, word, sp, state);
}
VM_HANDLER(DoMod) {
    (void)operand;
    return Binary(Op::Mod, word, sp, state);
}
VM_HANDLER(DoAnd) {
    (void)operand;
    return Binary(Op::And, word, sp, state);
}
VM_HANDLER(DoOr) {
    (void)operand;
    return Binary(Op::Or, word, sp, state);
}
VM_HANDLER(DoXor) {
    (void)operand;
    return Binary(Op::Xor, word, sp, state);
}
VM_HANDLER(DoShl) {
    (void)operand;
    return Binary(Op::Shl, word, sp, state);
}
VM_HANDLER(DoShr) {
    (void)operand;
    return Binary(Op::Shr, word, sp, state);
}

// ---- unary ------------------------------------------------------------------------------------

namespace {

double ParseForUnary(const CountedString* s, VMState* state, const char* name) {
    double d = 0;
    if (!String_ParseReal(Text(s), &d)) {
        Error_Raise("unable to convert string \"%s\" to float", Text(s));
        VM_Raise(state, "%s :: Execution Engine - Cannot operate on string type", name);
    }
    return d;
}

// A string slot under a unary operator: its text read as a number, the record released, and the
// slot widened to a variable holding what apply makes of the number. Returns the new top.
template <typename Apply>
uint8_t* StringSlotToReal(uint8_t* sp, VMState* state, const char* name, Apply apply) {
    auto* s = VM_Read<CountedString*>(sp);
    const double d = ParseForUnary(s, state, name);
    if (s) ReleaseStringRecord(s);
    uint8_t* at = sp - 8;
    *VM_Value(at) = MakeReal(apply(d));
    return at;
}

double NotReal(double d) {
    return static_cast<double>(~Real_TruncInt64(d));
}

}  // namespace

VM_HANDLER(DoNeg) {
    (void)operand;
    const uint32_t type = VMWord_Type1(word);
    VM_Need(state, sp, VMType_SlotSize(type));
    switch (type) {
        case VT_DOUBLE:
            VM_Write(sp, -VM_Read<double>(sp));
            return sp;
        case VT_FLOAT:
            VM_Write(sp, -VM_Read<float>(sp));
            return sp;
        case VT_INT32:
        case VT_BOOL:
            VM_Write(sp, static_cast<int32_t>(0u - VM_Read<uint32_t>(sp)));
            return sp;
        case VT_INT64:
            VM_Write(sp, static_cast<int64_t>(0ull - VM_Read<uint64_t>(sp)));
            return sp;
        case VT_STRING:
            return StringSlotToReal(sp, state, "DoNeg", [](double d) { return -d; });
        case VT_VARIABLE: {
            RValue* v = VM_Value(sp);
            switch (RValue_Kind(v)) {
                case VALUE_REAL:
                case VALUE_BOOL:
                    v->real = -v->real;
                    return sp;
                case VALUE_INT32:
                    v->i32 = static_cast<int32_t>(0u - static_cast<uint32_t>(v->i32));
                    return sp;
                case VALUE_INT64:
                    v->i64 = static_cast<int64_t>(0ull - static_cast<uint64_t>(v->i64));
                    return sp;
                case VALUE_STRING: {
                    const double d = ParseForUnary(v->str, state, "DoNeg");
                    FreeValueIfCounted(v);
                    ConstructValueReal(v, -d);
                    return sp;
                }
                case VALUE_ARRAY:
                    VM_Raise(state, "DoNeg :1: illegal array use");
                case VALUE_PTR:
                case VALUE_OBJECT:
                    VM_Raise(state, "DoNeg :1: illegal pointer use");
                case VALUE_UNDEFINED:
                    VM_Raise(state, "DoNeg :1: undefined value");
                case VALUE_REF:
                    VM_Raise(state, "DoNeg :1: illegal reference use");
                default:
                    VM_Raise(state, "DoNeg :1: Malformed variable");
            }
            return sp;
        }
        default:
            return sp;
    }
}

VM_HANDLER(DoNot) {
    (void)operand;
    const uint32_t type = VMWord_Type1(word);
    VM_Need(state, sp, VMType_SlotSize(type));
    switch (type) {
        case VT_DOUBLE:
            VM_Write(sp, NotReal(VM_Read<double>(sp)));
            return sp;
        case VT_FLOAT:
            VM_Write(sp, static_cast<float>(~Real_TruncInt32(VM_Read<float>(sp))));
            return sp;
        case VT_INT32:
            VM_Write(sp, ~VM_Read<int32_t>(sp));
            return sp;
        case VT_INT64:
            VM_Write(sp, ~VM_Read<int64_t>(sp));
            return sp;
        case VT_BOOL:
            VM_Write(sp, VM_Read<int32_t>(sp) == 0 ? 1 : 0);
            return sp;
        case VT_STRING:
            return StringSlotToReal(sp, state, "DoNot", NotReal);
        case VT_VARIABLE: {
            RValue* v = VM_Value(sp);
            switch (RValue_Kind(v)) {
                case VALUE_REAL:
                case VALUE_BOOL:
                    v->real = NotReal(v->real);
                    return sp;
                case VALUE_INT32:
                    v->i32 = ~v->i32;
                    return sp;
                case VALUE_INT64:
                    v->i64 = ~v->i64;
                    return sp;
                case VALUE_STRING: {
                    const double d = ParseForUnary(v->str, state, "DoNot");
                    FreeValueIfCounted(v);
                    ConstructValueReal(v, NotReal(d));
                    return sp;
                }
                case VALUE_ARRAY:
                    VM_Raise(state, "DoNot :: illegal array use");
                default:
                    VM_Raise(state, "DoNot :: Malformed variable");
            }
            return sp;
        }
        default:
            return sp;
    }
}

// ---- conversion -------------------------------------------------------------------------------

namespace {

// Numbers and texts held in a variable, read alike by conversion and comparison; false for the
// other kinds, which each reads its own way.
bool ResolveScalar(const RValue* v, Resolved* r) {
    switch (RValue_Kind(v)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            r->d = v->real;
            return true;
        case VALUE_STRING:
            r->cls = Resolved::String;
            r->s = v->str;
            return true;
        case VALUE_INT32:
        case VALUE_REF:
            r->code = VT_INT32;
            r->l = v->i32;
            return true;
        case VALUE_INT64:
            r->code = VT_INT64;
            r->l = v->i64;
            return true;
        default:
            return false;
    }
}

// Reads the slot of type at p into a resolved value (variables by their kind).
Resolved ResolveForConv(uint32_t type, uint8_t* p, uint32_t target, VMState* state) {
    Resolved r;
    switch (type) {
        case VT_DOUBLE:
            r.d = VM_Read<double>(p);
            return r;
        case VT_FLOAT:
            r.code = VT_FLOAT;
            r.d = VM_Read<float>(p);
            return r;
        case VT_INT32:
            r.code = VT_INT32;
            r.l = VM_Read<int32_t>(p);
            return r;
        case VT_INT64:
            r.code = VT_INT64;
            r.l = VM_Read<int64_t>(p);
            return r;
        case VT_BOOL:
            r.code = VT_BOOL;
            r.l = VM_Read<int32_t>(p);
            return r;
        case VT_STRING:
            r.cls = Resolved::String;
            r.s = VM_Read<CountedString*>(p);
            return r;
        default:
            break;
    }
    RValue* v = VM_Value(p);
    if (ResolveScalar(v, &r)) return r;
    switch (RValue_Kind(v)) {
        case VALUE_PTR:
        case VALUE_OBJECT:
            r.code = VT_INT64;
            r.l = v->i64;
            return r;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            if (target == VT_BOOL) {
                r.code = VT_BOOL;
                r.l = static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
                return r;
            }
            VM_Raise(state, "DoConv :1: illegal undefined/null use");
        case VALUE_ARRAY:
            VM_Raise(state, "DoConv :1: illegal array use");
        case VALUE_UNSET:
            VM_Raise(state, "DoConv :1: Could not find variable");
        default:
            VM_Raise(state, "DoConv :1: Malformed variable");
    }
    VM_Abort(state);
}

bool StringToBoolChecked(const char* text, bool raise, bool* error) {
    double d;
    *error = false;
    if (String_ParseReal(text, &d)) return d > 0.5;
    if (strcasecmp(text, "true") == 0) return true;
    if (strcasecmp(text, "false") == 0) return false;
    *error = true;
    if (raise) Error_Raise("unable to convert string \"%s\" to bool", text);
    return false;
}

}  // namespace

VM_HANDLER(DoConv) {
    (void)operand;
    const uint32_t from = VMWord_Type1(word), to = VMWord_Type2(word);
    const uint32_t fromSize = VMType_SlotSize(from), toSize = VMType_SlotSize(to);
    if (fromSize == 0 || toSize == 0) VM_Raise(state, "DoConv :: Execution Error");
    VM_Need(state, sp, fromSize);
    Resolved r = ResolveForConv(from, sp, to, state);
    RValue* fromVar = from == VT_VARIABLE ? VM_Value(sp) : nullptr;
    uint8_t* at = sp + fromSize - toSize;
    // The string stays alive until the conversion is done; its slot may be overwritten.
    CountedString* ownedString = nullptr;
    if (r.cls == Resolved::String) {
        ownedString = from == VT_VARIABLE ? fromVar->str : const_cast<CountedString*>(r.s);
        if (to == VT_STRING || to == VT_VARIABLE) {
            // The record moves into the target slot.
            if (to == VT_STRING) {
                VM_Write(at, ownedString);
            } else {
                RValue* v = VM_Value(at);
                v->flags = 0;
                v->str = ownedString;
                v->kind = VALUE_STRING;
            }
            return at;
        }
        const char* text = Text(ownedString);
        double d = 0;
        int64_t l = 0;
        bool ok = true;
        std::string copy = text;
        if (to == VT_DOUBLE || to == VT_FLOAT) {
            ok = String_ParseReal(copy.c_str(), &d);
            if (!ok) {
                if (ownedString) ReleaseStringRecord(ownedString);
                Error_Raise("unable to convert string \"%s\" to float", copy.c_str());
                VM_Abort(state);
            }
        } else if (to == VT_INT32 || to == VT_INT64) {
            ok = String_ParseInt64(copy.c_str(), &l);
            if (!ok) {
                if (ownedString) ReleaseStringRecord(ownedString);
                Error_Raise("unable to convert string \"%s\" to int64", copy.c_str());
                VM_Abort(state);
            }
        } else if (to == VT_BOOL) {
            bool error;
            if (ownedString) ReleaseStringRecord(ownedString);
            ownedString = nullptr;
            l = StringToBoolChecked(copy.c_str(), true, &error) ? 1 : 0;
        }
        if (ownedString) ReleaseStringRecord(ownedString);
        switch (to) {
            case VT_DOUBLE:
                VM_Write(at, d);
                break;
            case VT_FLOAT:
                VM_Write(at, static_cast<float>(d));
                break;
            case VT_INT32:
            case VT_BOOL:
                VM_Write(at, static_cast<int32_t>(l));
                break;
            default:
                VM_Write(at, l);
                break;
        }
        return at;
    }
    char text[64];
    double d = 0;
    int64_t l = 0;
    bool truth = false;
    switch (r.code) {
        case VT_DOUBLE:
            d = r.d;
            l = Real_TruncInt64(r.d);
            truth = r.d > 0.5;
            std::snprintf(text, sizeof(text), "%g", r.d);
            break;
        case VT_FLOAT:
            l = Real_TruncInt64(r.d);
            d = static_cast<double>(l);
            truth = r.d > 0.5;
            std::snprintf(text, sizeof(text), "%g", r.d);
            break;
        case VT_INT32:
            d = static_cast<double>(r.l);
            l = r.l;
            truth = r.l > 0;
            std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(r.l));
            break;
        case VT_INT64:
            d = static_cast<double>(r.l);
            l = r.l;
            truth = r.l > 0;
            std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(r.l));
            break;
        default:  // bool
            truth = r.l != 0;
            d = truth ? 1.0 : 0.0;
            l = truth ? 1 : 0;
            std::snprintf(text, sizeof(text), "%s", truth ? "true" : "false");
            break;
    }
    if (fromVar) FreeValueIfCounted(fromVar);
    switch (to) {
        case VT_DOUBLE:
            VM_Write(at, r.code == VT_FLOAT ? d : (r.code == VT_DOUBLE ? r.d : d));
            break;
        case VT_FLOAT:
            VM_Write(at, static_cast<float>(r.code == VT_DOUBLE || r.code == VT_FLOAT ? r.d : d));
            break;
        case VT_INT32:
            VM_Write(at, static_cast<int32_t>(r.code == VT_DOUBLE || r.code == VT_FLOAT
                                                  ? Real_TruncInt32(r.d)
                                                  : static_cast<int32_t>(l)));
            break;
        case VT_INT64:
            VM_Write(at, l);
            break;
        case VT_BOOL:
            VM_Write(at, static_cast<int32_t>(truth ? 1 : 0));
            break;
        case VT_STRING:
            VM_Write(at, VM_NewStringRecord(text));
            break;
        case VT_VARIABLE: {
            RValue* v = VM_Value(at);
            v->flags = 0;
            if (r.code == VT_INT64) {
                ConstructValueInt64(v, r.l);
            } else if (r.code == VT_BOOL) {
                v->real = truth ? 1.0 : 0.0;
                v->kind = VALUE_BOOL;
            } else {
                ConstructValueReal(v, r.code == VT_DOUBLE || r.code == VT_FLOAT ? r.d : d);
            }
            break;
        }
        default:
            VM_Raise(state, "DoConv :: Execution Error");
    }
    return at;
}

VM_HANDLER(DoConvIntToVar) {
    (void)word;
    (void)operand;
    VM_Need(state, sp, 4);
    const int32_t i = VM_Read<int32_t>(sp);
    uint8_t* at = sp - 12;
    RValue* v = VM_Value(at);
    *v = MakeReal(static_cast<double>(i));
    return at;
}

// ---- comparison -------------------------------------------------------------------------------

namespace {

Resolved ResolveForSet(uint32_t type, uint8_t* p, VMState* state, int which) {
    if (type != VT_VARIABLE) return ResolveForConv(type, p, VT_DOUBLE, state);
    Resolved r;
    RValue* v = VM_Value(p);
    if (ResolveScalar(v, &r)) return r;
    switch (RValue_Kind(v)) {
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
            r.cls = Resolved::Reference;
            r.l = v->i64;
            return r;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            r.cls = Resolved::Undefined;
            r.l = static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
            return r;
        default:
            VM_Raise(state, "DoSet :%d: Malformed variable", which);
    }
    VM_Abort(state);
}

bool FromDifference(double d, uint32_t kind, double e) {
    switch (kind) {
        case CMP_LT:
            return d < -e;
        case CMP_LE:
            return d <= e;
        case CMP_EQ:
            return -e <= d && d <= e;
        case CMP_NE:
            return d < -e || d > e;
        case CMP_GE:
            return d >= -e;
        case CMP_GT:
            return d > e;
        default:
            return false;
    }
}

bool FromOrder(int order, uint32_t kind) {
    switch (kind) {
        case CMP_LT:
            return order < 0;
        case CMP_LE:
            return order <= 0;
        case CMP_EQ:
            return order == 0;
        case CMP_NE:
            return order != 0;
        case CMP_GE:
            return order >= 0;
        case CMP_GT:
            return order > 0;
        default:
            return false;
    }
}

bool IsNumber(const Resolved& r) {
    return r.cls == Resolved::Number;
}

double NumberDifference(const Resolved& a, const Resolved& b, double e) {
    const bool real = a.code == VT_DOUBLE || a.code == VT_FLOAT || b.code == VT_DOUBLE || b.code == VT_FLOAT;
    if (!real) {
        const uint64_t diff = static_cast<uint64_t>(a.l) - static_cast<uint64_t>(b.l);
        return static_cast<double>(static_cast<int64_t>(diff));
    }
    const double x = a.code == VT_DOUBLE || a.code == VT_FLOAT ? a.d : static_cast<double>(a.l);
    const double y = b.code == VT_DOUBLE || b.code == VT_FLOAT ? b.d : static_cast<double>(b.l);
    double d = x - y;
    if (std::isnan(d)) {
        if (std::isinf(x) && std::isinf(y))
            d = 0;
        else if (std::isnan(x) && std::isnan(y))
            d = 2 * e;
    }
    return d;
}

int CompareTexts(const CountedString* a, const CountedString* b) {
    const char* x = a && a->text ? a->text : "";
    const char* y = b && b->text ? b->text : "";
    const int c = std::strcmp(x, y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool Compare(Resolved& a, Resolved& b, uint32_t kind, VMState* state) {
    (void)state;
    const double e = ScriptEpsilon;
    if (IsNumber(a) && IsNumber(b)) return FromDifference(NumberDifference(a, b, e), kind, e);
    if ((a.cls == Resolved::String && IsNumber(b)) || (IsNumber(a) && b.cls == Resolved::String)) {
        Resolved& text = a.cls == Resolved::String ? a : b;
        const Resolved& number = a.cls == Resolved::String ? b : a;
        const char* t = Text(text.s);
        bool ok;
        if (number.code == VT_DOUBLE || number.code == VT_FLOAT) {
            ok = String_ParseReal(t, &text.d);
            text.code = VT_DOUBLE;
        } else if (number.code == VT_BOOL) {
            bool error;
            text.l = StringToBoolChecked(t, false, &error) ? 1 : 0;
            ok = !error;
            text.code = VT_BOOL;
        } else {
            ok = String_ParseInt64(t, &text.l);
            text.code = VT_INT64;
        }
        if (!ok) {
            if (kind == CMP_EQ) return false;
            if (kind == CMP_NE) return true;
            if (number.code == VT_DOUBLE || number.code == VT_FLOAT)
                Error_Raise("unable to convert string \"%s\" to float", t);
            else
                Error_Raise("unable to convert string \"%s\" to int64", t);
            return false;
        }
        text.cls = Resolved::Number;
        return FromDifference(NumberDifference(a, b, e), kind, e);
    }
    if (a.cls == Resolved::String && b.cls == Resolved::String) {
        if (kind == CMP_EQ || kind == CMP_NE) {
            bool equal;
            if (a.s == b.s)
                equal = true;
            else if (!a.s || !b.s || !a.s->text || !b.s->text)
                equal = false;
            else if (CountedString_Length(a.s) != CountedString_Length(b.s))
                equal = false;
            else
                equal =
                    std::memcmp(a.s->text, b.s->text, static_cast<size_t>(CountedString_Length(a.s))) == 0;
            return kind == CMP_EQ ? equal : !equal;
        }
        return FromOrder(CompareTexts(a.s, b.s), kind);
    }
    if (a.cls == Resolved::Reference && b.cls == Resolved::Reference)
        return FromOrder(a.l < b.l ? -1 : a.l > b.l ? 1 : 0, kind);
    if (a.cls == Resolved::Undefined && b.cls == Resolved::Undefined)
        return FromOrder(a.l < b.l ? -1 : a.l > b.l ? 1 : 0, kind);
    return kind == CMP_NE;
}

}  // namespace

VM_HANDLER(DoSet) {
    (void)operand;
    const uint32_t typeTop = VMWord_Type1(word), typeBelow = VMWord_Type2(word);
    const uint32_t sizeTop = VMType_SlotSize(typeTop), sizeBelow = VMType_SlotSize(typeBelow);
    if (sizeTop == 0 || sizeBelow == 0) VM_Raise(state, "DoSet :: Execution Error");
    VM_Need(state, sp, sizeTop + sizeBelow);
    const uint32_t kind = (word >> 8) & 0xF;
    Resolved right = ResolveForSet(typeTop, sp, state, 1);
    Resolved left = ResolveForSet(typeBelow, sp + sizeTop, state, 2);
    if ((left.cls == Resolved::Reference || right.cls == Resolved::Reference) && kind != CMP_EQ &&
        kind != CMP_NE &&
        ((typeTop == VT_VARIABLE && RValue_Kind(VM_Value(sp)) == VALUE_ARRAY) ||
         (typeBelow == VT_VARIABLE && RValue_Kind(VM_Value(sp + sizeTop)) == VALUE_ARRAY)))
        VM_Raise(state, "illegal array use");
    const bool truth = Compare(left, right, kind, state);
    auto release = [](uint32_t type, uint8_t* p) {
        if (type == VT_VARIABLE)
            FreeValueIfCounted(VM_Value(p));
        else if (type == VT_STRING)
            if (auto* s = VM_Read<CountedString*>(p)) ReleaseStringRecord(s);
    };
    release(typeTop, sp);
    release(typeBelow, sp + sizeTop);
    uint8_t* at = sp + sizeTop + sizeBelow - 4;
    VM_Write(at, static_cast<int32_t>(truth ? 1 : 0));
    return at;
}

bool String_ToBoolChecked(const char* text, bool raise, bool* error) {
    return StringToBoolChecked(text ? text : "", raise, error);
}

double String_ToFloatChecked(const char* text, bool raise, bool* error) {
    double d = 0;
    *error = !String_ParseReal(text ? text : "", &d);
    if (*error && raise) Error_Raise("unable to convert string \"%s\" to float", text ? text : "");
    return *error ? 0 : d;
}

int64_t String_ToInt64Checked(const char* text, bool raise, bool* error) {
    int64_t l = 0;
    *error = !String_ParseInt64(text ? text : "", &l);
    if (*error && raise) Error_Raise("unable to convert string \"%s\" to int64", text ? text : "");
    return *error ? 0 : l;
}
