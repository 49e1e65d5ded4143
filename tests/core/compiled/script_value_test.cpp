// The terse form of compiled code against the long form: every operator over every pair of operand
// kinds gives the same value or the same runtime error text; element and member places, calls with
// each kind of argument, and the line a runtime error inside a terse function reports.
#include "runner/core/compiled/script_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/function/function.h"
#include "runner/core/variable/varnames.h"
#include "tests/core/call/call_fixture.h"

namespace test_core_script_value {

using zv::Value;

namespace {

// What one evaluation gave: a value (kind and text) or the runtime error it raised.
struct Outcome {
    bool raised = false;
    std::string message;
    uint32_t kind = 0;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    if (o.raised) return os << "error \"" << o.message << "\"";
    return os << "kind " << o.kind << " \"" << o.text << "\"";
}

Outcome Evaluate(RaiseCapture& errors, const std::function<Value()>& f) {
    Outcome o;
    try {
        Value v = f();
        o.kind = v.Kind();
        o.text = v.Text();
    } catch (const KKZVLException& e) {
        errors.Record(&e.value);
        o.raised = true;
        o.message = errors.last.message;
    }
    return o;
}

Outcome Boolean(RaiseCapture& errors, const std::function<bool()>& f) {
    return Evaluate(errors, [&] { return Value(f()); });
}

// The long form of a value-producing helper: an unconstructed destination, released on every exit.
using Form = RValue* (*)(RValue*, const RValue*, const RValue*);
Value Long(Form form, const Value& a, const Value& b) {
    RValue dst;
    dst.flags = 0;
    form(&dst, a.raw(), b.raw());
    return Value::Adopt(dst);
}

Value Int32(int32_t i) {
    RValue v{};
    v.i32 = i;
    v.kind = VALUE_INT32;
    return Value::Adopt(v);
}

class ScriptValues : public CallTest {
  protected:
    // One of each kind a script operand can have.
    std::vector<std::pair<const char*, Value>> Operands() {
        return {{"real", Value(2.5)},        {"int64", Value(int64_t{9})},
                {"int32", Int32(7)},         {"bool", Value(true)},
                {"text", Value("ab")},       {"numeric text", Value("3")},
                {"undefined", Value()},      {"array", Value::Array({1, "x"})},
                {"struct", Value::Struct()}, {"handle", Value::Handle(0x1000003)}};
    }
    RaiseCapture errors;
};

TEST_F(ScriptValues, EveryOperatorOverEveryPairOfKindsMatchesTheLongForm) {
    struct Op {
        const char* name;
        std::function<Outcome(RaiseCapture&, const Value&, const Value&)> longForm, terse;
    };
    auto value = [](Form f) {
        return [f](RaiseCapture& e, const Value& a, const Value& b) {
            return Evaluate(e, [&] { return Long(f, a, b); });
        };
    };
    auto test = [](bool (*f)(const RValue*, const RValue*)) {
        return [f](RaiseCapture& e, const Value& a, const Value& b) {
            return Boolean(e, [&] { return f(a.raw(), b.raw()); });
        };
    };
#define TERSE_VALUE(op) \
    [](RaiseCapture& e, const Value& a, const Value& b) { return Evaluate(e, [&] { return a op b; }); }
#define TERSE_TEST(op) \
    [](RaiseCapture& e, const Value& a, const Value& b) { return Boolean(e, [&] { return a op b; }); }
    const Op ops[] = {
        {"+", value(AddValues), TERSE_VALUE(+)},         {"-", value(SubtractValues), TERSE_VALUE(-)},
        {"*", value(MultiplyValues), TERSE_VALUE(*)},    {"/", value(DivideValues), TERSE_VALUE(/)},
        {"%", value(ModValues), TERSE_VALUE(%)},         {"==", test(ValuesEqual), TERSE_TEST(==)},
        {"!=", test(ValuesNotEqual), TERSE_TEST(!=)},    {"<", test(ValueLess), TERSE_TEST(<)},
        {"<=", test(ValueLessEqual), TERSE_TEST(<=)},    {">", test(ValueGreater), TERSE_TEST(>)},
        {">=", test(ValueGreaterEqual), TERSE_TEST(>=)},
    };
#undef TERSE_VALUE
#undef TERSE_TEST
    for (const auto& [leftName, left] : Operands())
        for (const auto& [rightName, right] : Operands())
            for (const Op& op : ops)
                EXPECT_EQ(op.terse(errors, left, right), op.longForm(errors, left, right))
                    << leftName << " " << op.name << " " << rightName;
}

TEST_F(ScriptValues, CppNumbersAndTextOnEitherSideUseTheLongFormsHelpers) {
    for (const auto& operand : Operands()) {
        // Named copies, not structured bindings: lambdas below capture them.
        const auto& name = operand.first;
        const auto& v = operand.second;
        auto same = [&](const char* what, const std::function<Value()>& terse,
                        const std::function<Value()>& longForm) {
            EXPECT_EQ(Evaluate(errors, terse), Evaluate(errors, longForm)) << name << ": " << what;
        };
        auto held = [](auto f) {
            return [f] {
                RValue dst;
                dst.flags = 0;
                f(&dst);
                return Value::Adopt(dst);
            };
        };
        same(
            "v + 3", [&] { return v + 3; }, held([&](RValue* d) { AddValueInt(d, v.raw(), 3); }));
        same(
            "3 + v", [&] { return 3 + v; }, held([&](RValue* d) { AddIntValue(d, 3, v.raw()); }));
        same(
            "v - 3", [&] { return v - 3; }, held([&](RValue* d) { SubtractValueInt(d, v.raw(), 3); }));
        same(
            "3 - v", [&] { return 3 - v; }, held([&](RValue* d) { SubtractValueFromNumber(d, 3, v.raw()); }));
        same(
            "3 * v", [&] { return 3 * v; }, held([&](RValue* d) { MultiplyNumberByValue(d, 3, v.raw()); }));
        same(
            "1.5 * v", [&] { return 1.5 * v; },
            held([&](RValue* d) { MultiplyRealByValue(d, 1.5, v.raw()); }));
        same(
            "v / 0.5", [&] { return v / 0.5; }, held([&](RValue* d) { DivideValueReal(d, v.raw(), 0.5); }));
        same(
            "0.5 / v", [&] { return 0.5 / v; }, held([&](RValue* d) { DivideRealByValue(d, 0.5, v.raw()); }));
        same(
            "v + \"z\"", [&] { return v + "z"; }, [&] { return Long(AddValues, v, Value("z")); });
        same(
            "v += 2",
            [&] {
                Value w = v;
                return w += 2;
            },
            [&] {
                Value w = v;
                AddAssignInt(w.raw(), 2);
                return w;
            });
        same(
            "v += 0.25",
            [&] {
                Value w = v;
                return w += 0.25;
            },
            [&] {
                Value w = v;
                AddRealToValue(w.raw(), 0.25);
                return w;
            });
        same(
            "++v",
            [&] {
                Value w = v;
                return ++w;
            },
            [&] {
                Value w = v;
                IncrementValue(w.raw());
                return w;
            });
        same(
            "v == 3", [&] { return Value(v == 3); }, [&] { return Value(ValueEqualsInt(v.raw(), 3)); });
        same(
            "v < 3", [&] { return Value(v < 3); }, [&] { return Value(ValueLessInt(v.raw(), 3)); });
        same(
            "3 <= v", [&] { return Value(3 <= v); },
            [&] { return Value(NumberLessOrEqualValue(3, v.raw())); });
        same(
            "3 > v", [&] { return Value(3 > v); }, [&] { return Value(NumberGreaterThanValue(3, v.raw())); });
    }
}

// A few exact answers, so that both forms agreeing on a wrong answer cannot pass.
TEST_F(ScriptValues, ResultsAndErrorTextsFollowTheScriptRules) {
    struct Case {
        const char* what;
        std::function<Value()> f;
        Outcome expected;
    };
    const Case cases[] = {
        {"2 + 3", [] { return Value(2) + 3; }, {false, "", VALUE_REAL, "5"}},
        {"text + text", [] { return Value("ab") + "cd"; }, {false, "", VALUE_STRING, "abcd"}},
        {"7 mod 3", [] { return Value(7) % 3; }, {false, "", VALUE_REAL, "1"}},
        {"int64 + 1", [] { return Value(int64_t{1} << 40) + 1; }, {false, "", VALUE_INT64, "1099511627777"}},
        {"text + number", [] { return Value("ab") + 1; }, {true, "unable to add a number to string", 0, ""}},
        {"undefined + 1",
         [] { return Value() + 1; },
         {true, "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)", 0, ""}},
        {"text - number",
         [] { return Value("ab") - 1; },
         {true, "unable to convert string \"ab\" to number", 0, ""}},
        {"element past the end",
         [] {
             Value a = Value::Array({1, 2});
             return a[5].Get();
         },
         {true, "index out of bounds request 5 maximum size is 2", 0, ""}},
        {"element of a number",
         [] {
             Value a = 4;
             return a[0].Get();
         },
         {true, "trying to index variable that is not an array", 0, ""}},
    };
    for (const Case& c : cases) {
        Outcome got = Evaluate(errors, c.f);
        if (!c.expected.raised) {
            EXPECT_EQ(got, c.expected) << c.what;
        } else {
            EXPECT_TRUE(got.raised) << c.what << ": " << got;
            EXPECT_EQ(got.message.rfind(c.expected.message, 0), 0u) << c.what << ": " << got.message;
        }
    }
    EXPECT_TRUE(static_cast<bool>(Value(0.6)));
    EXPECT_FALSE(static_cast<bool>(Value(0.4)));
    EXPECT_FALSE(static_cast<bool>(Value()));
}

TEST_F(ScriptValues, ElementsAndMembersAreReadAndWrittenInPlace) {
    Value a = Value::Array({10, "x"});
    a[1] += "y";
    a[3] = 4;  // grows; the gap reads 0
    ++a[0];
    EXPECT_EQ(a[0].Real(), 11);
    EXPECT_EQ(a[1].Text(), "xy");
    EXPECT_EQ(a[2].Real(), 0);
    EXPECT_EQ(a.raw()->arr->length, 4);
    EXPECT_EQ(Value::Array({}).raw()->arr->length, 0);

    CompiledNameEntry hp{"hp", kVariableIdBase + 3}, name{"name", kVariableIdBase + 4};
    Value s = Value::Struct();
    s[hp] = 5;
    s[hp] *= 3;
    s[name] = "orc";
    s[name] = s[name] + " chief";
    EXPECT_EQ(s[hp].Real(), 15);
    EXPECT_EQ(s[name].Text(), "orc chief");
    // A copy of a struct value is the same struct.
    Value alias = s;
    alias[hp] -= 1;
    EXPECT_EQ(s[hp].Real(), 14);

    CompiledNameEntry unbound{"never_bound", -1};
    EXPECT_EQ(errors.MessageOf([&] { s[unbound] = 1; }),
              "variable never_bound was not bound when the game loaded");
}

void BuiltinJoin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    std::string text;
    for (int32_t i = 0; i < argc; ++i) {
        Value v = Value::Copy(&args[i]);
        text += (i ? "," : "") + v.Text();
    }
    RValue_InitString(&result, text.c_str());
}

// join_args(a, b, c): "a|b|1" when c was not passed (it reads undefined).
RValue* zvl_Script_join_args(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    zv::Script script(__func__, self, other);
    ScriptArguments arguments(argc, args, 3);
    zv::Line(1);
    const std::string joined = Value::Copy(arguments[0]).Text() + "|" + Value::Copy(arguments[1]).Text();
    return zv::Return(result,
                      Value(joined) + "|" + Value(Value::Copy(arguments[2]).IsUndefined() ? "1" : "0"));
}

TEST_F(ScriptValues, CallsTakeEachKindOfArgumentAndAnswerAValue) {
    Value text("t");
    Value viaScript = zv::Call(zvl_Script_join_args, 1.5, text);
    EXPECT_EQ(viaScript.Text(), "1.50|t|1");

    Function_Register("join", BuiltinJoin, -1);
    int32_t index = -1;
    ASSERT_TRUE(Function_FindIdByName("join", &index));
    RValue raw;
    raw.flags = 0;
    RValue_InitString(&raw, "raw");
    Value joined = zv::Call(Value(index), 2, 0.5, int64_t{3}, true, "s", std::string("str"), text, &raw,
                            Value::Array({1}));
    FreeValue(&raw);
    EXPECT_EQ(joined.Text(), "2,0.50,3,1,s,str,t,raw,[ 1 ]");

    Value method;
    Method_Create(method.raw(), zvl_Script_join_args, nullptr);
    EXPECT_EQ(zv::Call(method, "a", "b").Text(), "a|b|1");
}

// fails(tag): line 1 holds the tag in locals, line 2 adds a number to text.
RValue* zvl_Script_fails(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    zv::Script script(__func__, self, other);
    ScriptArguments arguments(argc, args, 1);
    zv::Line(1);
    Value text = Value::Copy(arguments[0]);
    Value again = text;
    zv::Line(2);
    text += 1;
    return result;
}

RValue* zvl_Script_calls_fails(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    zv::Script script(__func__, self, other);
    zv::Line(7);
    zv::Call(zvl_Script_fails, args[argc - 1]);
    return result;
}

TEST_F(ScriptValues, AnErrorInsideATerseFunctionReportsItsLineAndTheScopesUnwind) {
    Value tag("tag");
    const int32_t refs = tag.raw()->str->refCount;
    RValue result = Undefined();
    RValue* args[] = {tag.raw()};
    ASSERT_TRUE(errors.Raises([&] { zvl_Script_calls_fails(nullptr, nullptr, &result, 1, args); }));
    EXPECT_EQ(errors.last.message, "unable to add a number to string");
    EXPECT_EQ(errors.last.script, "zvl_Script_fails");
    EXPECT_EQ(errors.last.stack,
              (std::vector<std::string>{"zvl_Script_fails (line 2)", "zvl_Script_calls_fails (line 7)"}));
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(zv::Script::Current(), nullptr);
    EXPECT_EQ(tag.raw()->str->refCount, refs) << "a copy held by the failed function leaked";
}

}  // namespace

}  // namespace test_core_script_value
