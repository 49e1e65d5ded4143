// Script values for hand-written compiled code: a Value owns its RValue and combines with numbers,
// text and other values through the same helpers the long form calls (compiled.h), so results and
// runtime errors are the long form's. Places a statement writes to (an array element, a struct
// member, a variable) are VarRef proxies that read, combine and write back.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

#include "runner/core/code/code.h"  // CompiledNameEntry
#include "runner/core/compiled/compiled.h"
#include "runner/core/compiled/frame.h"
#include "runner/core/value/value.h"

namespace zv {

class Value;
template <class Access>
class VarRef;
struct ElementAccess;
struct TargetAccess;

// Proxies that read as a value: anything with Get() answering a Value.
template <class T>
concept ValueRefLike = requires(const T& t) {
    { t.Get() } -> std::same_as<Value>;
};

template <class T>
concept ValueLike = std::same_as<std::remove_cvref_t<T>, Value> || ValueRefLike<std::remove_cvref_t<T>>;

// The C++ operands a statement may mix with values: numbers, text, borrowed RValue pointers.
template <class T>
concept Operand = ValueLike<T> || std::is_arithmetic_v<std::remove_cvref_t<T>> ||
    std::is_convertible_v<const T&, const char*> || std::same_as<std::remove_cvref_t<T>, std::string> ||
    std::same_as<std::remove_cvref_t<T>, RValue*>;

template <class T>
concept Int32Operand = std::same_as<std::remove_cvref_t<T>, int32_t>;

class Value {
  public:
    Value() { Clear(); }
    // Numbers are reals, as script literals are; 64-bit integers stay int64.
    Value(double d) {
        v_ = MakeReal(d);
    }
    Value(int32_t i) : Value(static_cast<double>(i)) {}
    Value(int64_t i) {
        v_ = MakeInt64(i);
    }
    Value(bool b) {
        v_ = MakeBool(b ? 1 : 0);
    }
    Value(const char* text);
    Value(const std::string& text) : Value(text.c_str()) {}
    // A pointer other than text would silently become a bool; borrowed RValues go through Copy.
    template <class T>
    Value(T*) = delete;
    template <ValueRefLike R>
    Value(const R& ref) : Value(ref.Get()) {}

    Value(const Value& o) { ConstructValueCopy(&v_, &o.v_); }
    Value(Value&& o) noexcept : v_(o.v_) { o.Clear(); }
    Value& operator=(const Value& o) {
        if (this != &o) AssignValue(&v_, &o.v_);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            FreeValueIfCounted(&v_);
            v_ = o.v_;
            o.Clear();
        }
        return *this;
    }
    ~Value() { FreeValueIfCounted(&v_); }

    // A counted copy of a value the caller keeps.
    static Value Copy(const RValue* v);
    // Takes over a value the caller no longer releases.
    static Value Adopt(const RValue& v);
    static Value Undefined() { return Value(); }
    static Value Array(std::initializer_list<Value> items);
    static Value Struct();
    // A handle of an asset or instance (a reference value) from its asset id.
    static Value Handle(int32_t assetId);

    RValue* raw() { return &v_; }
    const RValue* raw() const { return &v_; }
    uint32_t Kind() const { return RValue_Kind(&v_); }
    bool IsUndefined() const { return Kind() == VALUE_UNDEFINED || Kind() == VALUE_UNSET; }

    // Truthiness and conversions by the runtime's rules (a conversion failure raises its error).
    explicit operator bool() const { return ValueToBool(&v_); }
    double Real() const { return ValueAsReal(&v_); }
    int32_t Int() const { return ValueToInt32(&v_); }
    int64_t Int64() const { return ValueToInt64(&v_); }
    // The value's text form, as string() gives it.
    std::string Text() const;

    // Array elements and struct members; an element of a const value is read only.
    VarRef<ElementAccess> operator[](int32_t index);
    Value operator[](int32_t index) const;
    VarRef<TargetAccess> operator[](const CompiledNameEntry& member) const;

    template <Operand T>
    Value& operator+=(const T& x);
    template <Operand T>
    Value& operator-=(const T& x);
    template <Operand T>
    Value& operator*=(const T& x);
    template <Operand T>
    Value& operator/=(const T& x);
    template <Operand T>
    Value& operator%=(const T& x);
    Value& operator++() {
        IncrementValue(&v_);
        return *this;
    }
    Value& operator--() {
        DecrementValue(&v_);
        return *this;
    }

  private:
    void Clear() {
        v_.bits = 0;
        v_.flags = 0;
        v_.kind = VALUE_UNDEFINED;
    }
    RValue v_;
};

// Any operand as a value: a Value by reference, everything else made one.
template <class T>
decltype(auto) AsValue(const T& x) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::same_as<U, Value>)
        return (x);
    else if constexpr (ValueRefLike<U>)
        return x.Get();
    else if constexpr (std::same_as<U, RValue*>)
        return Value::Copy(x);
    else if constexpr (std::is_convertible_v<const T&, const char*>)
        return Value(static_cast<const char*>(x));
    else if constexpr (std::same_as<U, bool> || std::same_as<U, int64_t>)
        return Value(x);
    else if constexpr (std::is_arithmetic_v<U>)
        return Value(static_cast<double>(x));
    else
        return Value(x);
}

// ---- compound assignment ------------------------------------------------------------------------

template <Operand T>
Value& Value::operator+=(const T& x) {
    if constexpr (Int32Operand<T>)
        AddAssignInt(&v_, x);
    else if constexpr (std::same_as<std::remove_cvref_t<T>, double>)
        AddRealToValue(&v_, x);
    else
        AddAssignValue(&v_, AsValue(x).raw());
    return *this;
}
template <Operand T>
Value& Value::operator-=(const T& x) {
    SubAssignValue(&v_, AsValue(x).raw());
    return *this;
}
template <Operand T>
Value& Value::operator*=(const T& x) {
    MulAssignValue(&v_, AsValue(x).raw());
    return *this;
}
template <Operand T>
Value& Value::operator/=(const T& x) {
    DivAssignValue(&v_, AsValue(x).raw());
    return *this;
}
template <Operand T>
Value& Value::operator%=(const T& x) {
    ModAssignValue(&v_, AsValue(x).raw());
    return *this;
}

// ---- binary operators: at least one side is a value ----------------------------------------------

template <class A, class B>
concept ValuePair = Operand<A> && Operand<B> &&(ValueLike<A> || ValueLike<B>);

// A value-producing form whose destination starts unconstructed and is released if it raises.
template <class Form>
Value Produce(Form form) {
    RValue dst;
    dst.flags = 0;
    form(&dst);
    return Value::Adopt(dst);
}

template <class A, class B>
requires ValuePair<A, B> Value operator+(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return Produce([&](RValue* d) { AddValueInt(d, AsValue(a).raw(), b); });
    else if constexpr (Int32Operand<A>)
        return Produce([&](RValue* d) { AddIntValue(d, a, AsValue(b).raw()); });
    else
        return Produce([&](RValue* d) { AddValues(d, AsValue(a).raw(), AsValue(b).raw()); });
}
template <class A, class B>
requires ValuePair<A, B> Value operator-(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return Produce([&](RValue* d) { SubtractValueInt(d, AsValue(a).raw(), b); });
    else if constexpr (Int32Operand<A>)
        return Produce([&](RValue* d) { SubtractValueFromNumber(d, a, AsValue(b).raw()); });
    else
        return Produce([&](RValue* d) { SubtractValues(d, AsValue(a).raw(), AsValue(b).raw()); });
}
template <class A, class B>
requires ValuePair<A, B> Value operator*(const A& a, const B& b) {
    if constexpr (Int32Operand<A>)
        return Produce([&](RValue* d) { MultiplyNumberByValue(d, a, AsValue(b).raw()); });
    else if constexpr (std::same_as<std::remove_cvref_t<A>, double>)
        return Produce([&](RValue* d) { MultiplyRealByValue(d, a, AsValue(b).raw()); });
    else
        return Produce([&](RValue* d) { MultiplyValues(d, AsValue(a).raw(), AsValue(b).raw()); });
}
template <class A, class B>
requires ValuePair<A, B> Value operator/(const A& a, const B& b) {
    if constexpr (ValueLike<A> && std::same_as<std::remove_cvref_t<B>, double>)
        return Produce([&](RValue* d) { DivideValueReal(d, AsValue(a).raw(), b); });
    else if constexpr (std::same_as<std::remove_cvref_t<A>, double>)
        return Produce([&](RValue* d) { DivideRealByValue(d, a, AsValue(b).raw()); });
    else
        return Produce([&](RValue* d) { DivideValues(d, AsValue(a).raw(), AsValue(b).raw()); });
}
template <class A, class B>
requires ValuePair<A, B> Value operator%(const A& a, const B& b) {
    return Produce([&](RValue* d) { ModValues(d, AsValue(a).raw(), AsValue(b).raw()); });
}

// Comparisons: an integer on the right uses the integer forms; on the left, the number forms where
// they exist, else the integer is made a value first as those forms do.
template <class A, class B>
requires ValuePair<A, B>
bool operator==(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return ValueEqualsInt(AsValue(a).raw(), b);
    else if constexpr (ValueLike<A> && std::same_as<std::remove_cvref_t<B>, int64_t>)
        return ValueEqualsInt64(AsValue(a).raw(), b);
    else
        return ValuesEqual(AsValue(a).raw(), AsValue(b).raw());
}
template <class A, class B>
requires ValuePair<A, B>
bool operator!=(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return ValueNotEqualsInt(AsValue(a).raw(), b);
    else if constexpr (ValueLike<A> && std::same_as<std::remove_cvref_t<B>, int64_t>)
        return ValueNotEqualsInt64(AsValue(a).raw(), b);
    else
        return ValuesNotEqual(AsValue(a).raw(), AsValue(b).raw());
}
template <class A, class B>
requires ValuePair<A, B>
bool operator<(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return ValueLessInt(AsValue(a).raw(), b);
    else
        return ValueLess(AsValue(a).raw(), AsValue(b).raw());
}
template <class A, class B>
requires ValuePair<A, B>
bool operator<=(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return ValueLessEqualInt(AsValue(a).raw(), b);
    else if constexpr (Int32Operand<A>)
        return NumberLessOrEqualValue(a, AsValue(b).raw());
    else
        return ValueLessEqual(AsValue(a).raw(), AsValue(b).raw());
}
template <class A, class B>
requires ValuePair<A, B>
bool operator>(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return ValueGreaterInt(AsValue(a).raw(), b);
    else if constexpr (Int32Operand<A>)
        return NumberGreaterThanValue(a, AsValue(b).raw());
    else
        return ValueGreater(AsValue(a).raw(), AsValue(b).raw());
}
template <class A, class B>
requires ValuePair<A, B>
bool operator>=(const A& a, const B& b) {
    if constexpr (ValueLike<A> && Int32Operand<B>)
        return ValueGreaterEqualInt(AsValue(a).raw(), b);
    else
        return ValueGreaterEqual(AsValue(a).raw(), AsValue(b).raw());
}

// ---- places a statement writes to ---------------------------------------------------------------

// Access supplies Read(RValue* out) (out starts undefined) and Write(RValue* value). Compound
// assignments read, combine as a Value does, and write back, as the long form's get / op / set.
template <class Access>
class VarRef {
  public:
    explicit VarRef(Access access) : access_(access) {}

    Value Get() const {
        Value v;
        access_.Read(v.raw());
        return v;
    }
    template <Operand T>
    VarRef& operator=(const T& x) {
        Value v = AsValue(x);
        access_.Write(v.raw());
        return *this;
    }
    // One place assigned from another of the same kind assigns the value, not the place.
    VarRef& operator=(const VarRef& o) { return *this = o.Get(); }
    VarRef(const VarRef&) = default;

    template <Operand T>
    VarRef& operator+=(const T& x) {
        return Update([&](Value& v) { v += x; });
    }
    template <Operand T>
    VarRef& operator-=(const T& x) {
        return Update([&](Value& v) { v -= x; });
    }
    template <Operand T>
    VarRef& operator*=(const T& x) {
        return Update([&](Value& v) { v *= x; });
    }
    template <Operand T>
    VarRef& operator/=(const T& x) {
        return Update([&](Value& v) { v /= x; });
    }
    template <Operand T>
    VarRef& operator%=(const T& x) {
        return Update([&](Value& v) { v %= x; });
    }
    VarRef& operator++() {
        return Update([](Value& v) { ++v; });
    }
    VarRef& operator--() {
        return Update([](Value& v) { --v; });
    }

    explicit operator bool() const { return static_cast<bool>(Get()); }
    double Real() const { return Get().Real(); }
    int32_t Int() const { return Get().Int(); }
    std::string Text() const { return Get().Text(); }

  private:
    template <class F>
    VarRef& Update(F f) {
        Value v = Get();
        f(v);
        access_.Write(v.raw());
        return *this;
    }
    Access access_;
};

// An array element: reads raise as an indexed read does; writes grow the array or make one.
struct ElementAccess {
    Value* array;
    int32_t index;
    void Read(RValue* out) const;
    void Write(RValue* value) const;
};

// A variable of a target: a struct value, or an instance or object given by id or handle.
struct TargetAccess {
    const Value* target;
    const CompiledNameEntry* variable;
    void Read(RValue* out) const;
    void Write(RValue* value) const;
};

inline VarRef<ElementAccess> Value::operator[](int32_t index) {
    return VarRef<ElementAccess>(ElementAccess{this, index});
}
inline Value Value::operator[](int32_t index) const {
    return VarRef<ElementAccess>(ElementAccess{const_cast<Value*>(this), index}).Get();
}
inline VarRef<TargetAccess> Value::operator[](const CompiledNameEntry& member) const {
    return VarRef<TargetAccess>(TargetAccess{this, &member});
}

// ---- built-in variables -------------------------------------------------------------------------

// A built-in variable by name, its table index looked up once per table (the table is made again
// when a game restarts).
struct BuiltinVarName {
    const char* name;
    int32_t index = -1;
    uint32_t generation = 0;
};

// A built-in variable of an instance, or an element of one of the built-in arrays (alarm, ...).
// Reads and writes go through the variable's getter and setter as a script's do: conversions, the
// error for a variable that cannot be set, the checks of managed objects.
struct BuiltinVarAccess {
    CInstance* instance;
    BuiltinVarName* variable;
    int32_t arrayIndex = ARRAY_INDEX_NONE;
    void Read(RValue* out) const;
    void Write(RValue* value) const;
};

// The same on what a value names: an instance, or every instance of an object (reads take the
// first), with the errors of a script's `target.variable`.
struct TargetBuiltinAccess {
    const Value* target;
    BuiltinVarName* variable;
    int32_t arrayIndex = ARRAY_INDEX_NONE;
    void Read(RValue* out) const;
    void Write(RValue* value) const;
};

// Every built-in instance variable, and the built-in arrays among them. A handler reads and writes
// them as self.image_index(), other.phy_speed_x(), Of(made).depth(), self.alarm[0].
// clang-format off
#define ZV_BUILTIN_INSTANCE_VARIABLES(X) \
    X(x) X(y) X(xprevious) X(yprevious) X(xstart) X(ystart) X(hspeed) X(vspeed) X(direction) X(speed) \
    X(friction) X(gravity) X(gravity_direction) X(in_collision_tree) X(object_index) X(id) X(solid) \
    X(visible) X(managed) X(persistent) X(depth) X(bbox_left) X(bbox_right) X(bbox_top) X(bbox_bottom) \
    X(sprite_index) X(image_index) X(image_single) X(image_number) X(sprite_width) X(sprite_height) \
    X(sprite_xoffset) X(sprite_yoffset) X(image_xscale) X(image_yscale) X(image_angle) X(image_alpha) \
    X(image_blend) X(image_speed) X(mask_index) X(path_index) X(path_position) X(path_positionprevious) \
    X(path_speed) X(path_scale) X(path_orientation) X(path_endaction) X(timeline_index) \
    X(timeline_position) X(timeline_speed) X(timeline_running) X(timeline_loop) X(async_load) \
    X(event_data) X(phy_rotation) X(phy_position_x) X(phy_position_y) X(phy_angular_velocity) \
    X(phy_linear_velocity_x) X(phy_linear_velocity_y) X(phy_speed_x) X(phy_speed_y) \
    X(phy_angular_damping) X(phy_linear_damping) X(phy_bullet) X(phy_fixed_rotation) X(phy_active) \
    X(phy_mass) X(phy_inertia) X(phy_com_x) X(phy_com_y) X(phy_speed) X(phy_dynamic) X(phy_kinematic) \
    X(phy_sleeping) X(phy_position_xprevious) X(phy_position_yprevious) X(phy_collision_points) \
    X(display_aa) X(delta_time) X(webgl_enabled) X(layer) X(in_sequence) X(sequence_instance) \
    X(drawn_by_sequence)
#define ZV_BUILTIN_INSTANCE_ARRAYS(X) \
    X(alarm) X(phy_collision_x) X(phy_collision_y) X(phy_col_normal_x) X(phy_col_normal_y)
// clang-format on

struct BuiltinArrayNames {
#define ZV_BUILTIN_ARRAY_NAME(name) static inline BuiltinVarName name{#name};
    ZV_BUILTIN_INSTANCE_ARRAYS(ZV_BUILTIN_ARRAY_NAME)
#undef ZV_BUILTIN_ARRAY_NAME
};

// owner.alarm[n]: an element of a built-in array of the owner, which answers Builtin(name, index).
template <class Owner>
class BuiltinArray {
  public:
    constexpr BuiltinArray(const Owner* owner, BuiltinVarName* name) : owner_(owner), name_(name) {}
    auto operator[](int32_t index) const { return owner_->Builtin(*name_, index); }

  private:
    const Owner* owner_;
    BuiltinVarName* name_;
};

// Inside a class with Builtin(BuiltinVarName&, int32_t index): one accessor per built-in variable
// and one member per built-in array.
#define ZV_BUILTIN_SCALAR_ACCESSOR(name)            \
    auto name() const {                             \
        static BuiltinVarName variable{#name};      \
        return Builtin(variable, ARRAY_INDEX_NONE); \
    }
#define ZV_BUILTIN_ACCESSORS(Owner)                                                   \
    ZV_BUILTIN_INSTANCE_VARIABLES(ZV_BUILTIN_SCALAR_ACCESSOR)                         \
    BuiltinArray<Owner> alarm{this, &BuiltinArrayNames::alarm};                       \
    BuiltinArray<Owner> phy_collision_x{this, &BuiltinArrayNames::phy_collision_x};   \
    BuiltinArray<Owner> phy_collision_y{this, &BuiltinArrayNames::phy_collision_y};   \
    BuiltinArray<Owner> phy_col_normal_x{this, &BuiltinArrayNames::phy_col_normal_x}; \
    BuiltinArray<Owner> phy_col_normal_y{this, &BuiltinArrayNames::phy_col_normal_y};

// The variables of an instance, object or struct a value names. The array members point back at
// it, so it is never copied: use it within the statement, as Of(made)[v_hp] = 3 does.
class TargetVariables {
  public:
    explicit TargetVariables(Value target) : target_(std::move(target)) {}
    TargetVariables(const TargetVariables&) = delete;
    TargetVariables& operator=(const TargetVariables&) = delete;
    VarRef<TargetAccess> operator[](const CompiledNameEntry& variable) const {
        return VarRef<TargetAccess>(TargetAccess{&target_, &variable});
    }
    VarRef<TargetBuiltinAccess> Builtin(BuiltinVarName& variable, int32_t index = ARRAY_INDEX_NONE) const {
        return VarRef<TargetBuiltinAccess>(TargetBuiltinAccess{&target_, &variable, index});
    }
    ZV_BUILTIN_ACCESSORS(TargetVariables)

  private:
    Value target_;
};

// Of(made)[v_hp] = 3; a function, so that a statement starting with it is never read as a
// declaration.
inline TargetVariables Of(Value target) {
    return TargetVariables(std::move(target));
}

// ---- the statement's line -----------------------------------------------------------------------

// Records the line of the statement about to run in the innermost frame, where an error report
// reads it.
inline void Line(int32_t line) {
    if (g_StackTraceHead) g_StackTraceHead->line = line;
}

// The id loading bound a variable name to; an entry loading did not bind raises a runtime error
// and answers -1.
int32_t VariableId(const CompiledNameEntry& variable);

// Stores v as a compiled function's result and answers the result pointer.
RValue* Return(RValue* result, const Value& v);

}  // namespace zv
