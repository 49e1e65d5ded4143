// The operators on every pair of value kinds, against the compiled runtime's operators: both paths
// must give the same kind and value, or both raise.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "runner/core/compiled/compiled.h"
#include "tests/core/bytecode/bytecode_fixture.h"

namespace test_core_bytecode_operators {

namespace {

class Operators : public BytecodeTest {
  public:
    static RValue MakeReal(double d) { return Real(d); }
    static RValue MakeI32(int32_t i) { return I32(i); }
    static RValue MakeI64(int64_t i) { return I64(i); }
    static RValue MakeBool(bool b) { return Bool(b); }
    static RValue MakeStr(const char* t) { return Str(t); }
};

struct Sample {
    const char* name;
    std::function<RValue()> make;
};

std::vector<Sample> Samples() {
    return {
        {"real 7.5", [] { return Operators::MakeReal(7.5); }},
        {"real -2", [] { return Operators::MakeReal(-2); }},
        {"int32 3", [] { return Operators::MakeI32(3); }},
        {"int64 5", [] { return Operators::MakeI64(5); }},
        {"bool true", [] { return Operators::MakeBool(true); }},
        {"string ab", [] { return Operators::MakeStr("ab"); }},
        {"string 4", [] { return Operators::MakeStr("4"); }},
    };
}

struct Operator {
    const char* mnemonic;
    RValue* (*compiled)(RValue*, const RValue*, const RValue*);
};

// Where the machine's own rules part from the compiled operators: a bool read from a variable counts
// as a real, a text subtracted is read as a real, and only a real or int32 count repeats a text.
const std::map<std::string, std::string> kMachineRules = {
    {"int32 3 add bool true", "real 4"},
    {"int64 5 add bool true", "real 6"},
    {"int32 3 sub bool true", "real 2"},
    {"int64 5 sub bool true", "real 4"},
    {"int32 3 sub string 4", "real -1"},
    {"int64 5 sub string 4", "real 1"},
    {"int64 5 mul string ab", "error: DoMul :: Execution Error"},
    {"int64 5 mul string 4", "error: DoMul :: Execution Error"},
};

TEST_F(Operators, EveryKindPairAgreesWithTheCompiledRuntime) {
    const Operator ops[] = {{"add", AddValues},
                            {"sub", SubtractValues},
                            {"mul", MultiplyValues},
                            {"div", DivideValues},
                            {"mod", ModValues}};
    for (const Operator& op : ops) {
        CCode* code = Code(std::string("push.v arg.0\npush.v arg.1\n") + op.mnemonic + ".v.v\nret.v", 0, 2);
        for (const Sample& left : Samples()) {
            for (const Sample& right : Samples()) {
                const std::string machine = Outcome(code, {left.make(), right.make()});
                const std::string pair = std::string(left.name) + " " + op.mnemonic + " " + right.name;
                if (auto rule = kMachineRules.find(pair); rule != kMachineRules.end()) {
                    EXPECT_EQ(machine, rule->second) << pair;
                    continue;
                }
                std::string compiled;
                RValue a = left.make(), b = right.make();
                RValue out = Undefined();
                try {
                    op.compiled(&out, &a, &b);
                    compiled = Describe(&out);
                } catch (const KKZVLException&) {
                    compiled = "error";
                }
                FreeValueIfCounted(&a);
                FreeValueIfCounted(&b);
                FreeValueIfCounted(&out);
                const bool machineRaised = machine.rfind("error", 0) == 0;
                if (machineRaised || compiled == "error")
                    EXPECT_EQ(machineRaised, compiled == "error")
                        << left.name << " " << op.mnemonic << " " << right.name << ": " << machine << " / "
                        << compiled;
                else
                    EXPECT_EQ(machine, compiled) << left.name << " " << op.mnemonic << " " << right.name;
            }
        }
    }
}

TEST_F(Operators, TypedSlotsFollowTheMachinesOwnRules) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        // The number below, the text on top: the text is parsed; the other way round is an error.
        {"push.i 2\npush.s \"3\"\nadd.s.i\nconv.i.v\nret.v", "real 5"},
        {"push.d 2\npush.s \"1.9\"\nadd.s.d\nconv.d.v\nret.v", "real 3"},
        {"push.s \"3\"\npush.i 2\nadd.i.s\nret.i", "error: DoAdd :: Execution Error"},
        {"push.i 3\npush.s \"ab\"\nmul.s.i\nconv.s.v\nret.v", "string ababab"},
        {"push.i 0\npush.s \"ab\"\nmul.s.i\nconv.s.v\nret.v", "string "},
        {"push.i 2147483647\npush.s \"ab\"\nmul.s.i\nconv.s.v\nret.v",
         "error: DoMul :: string repetition of 536870912 bytes is too long"},
        {"push.i 7\npush.i 2\nrem.i.i\nconv.i.v\nret.v", "real 3"},
        {"push.d 7.5\npush.i 2\nmod.i.d\nconv.d.v\nret.v", "real 1.50"},
        {"push.d 7.5\npush.d 0.00000000001\nmod.d.d\nret.d", "error: DoMod :: Divide by zero"},
        {"push.i 2\npush.l 3\nadd.l.i\nconv.l.v\nret.v", "int64 5"},
        {"push.i -2147483648\npush.i -1\ndiv.i.i\nconv.i.v\nret.v", "real -2147483648"},
        {"push.i 6\npush.i 3\nand.i.i\nconv.i.v\nret.v", "real 2"},
        {"push.b 1\npush.b 0\nxor.b.b\nconv.b.v\nret.v", "bool 1"},
        {"push.i 1\npush.i 33\nshl.i.i\nconv.i.v\nret.v", "real 2"},
        {"push.i -8\npush.i 1\nshr.i.i\nconv.i.v\nret.v", "real -4"},
        {"push.i 5\nneg.i\nconv.i.v\nret.v", "real -5"},
        {"push.s \"2\"\nneg.s\nret.v", "real -2"},
        {"push.i 0\nnot.i\nconv.i.v\nret.v", "real -1"},
        {"push.b 0\nnot.b\nconv.b.v\nret.v", "bool 1"},
        {"push.d 0\npush.d 0\ndiv.d.d\ndup.d 0\ncmp.d.d gt\nconv.b.v\nret.v", "bool 1"},
        {"push.d 0\npush.d 0\ndiv.d.d\ndup.d 0\ncmp.d.d eq\nconv.b.v\nret.v", "bool 0"},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\ncmp.d.d ne\nconv.b.v\nret.v", "bool 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(Code(c.text)), c.result) << c.text;
}

}  // namespace

}  // namespace test_core_bytecode_operators
