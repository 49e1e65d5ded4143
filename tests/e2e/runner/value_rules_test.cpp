// The value rules a running game's code meets: the comparison of compiled operators and of the
// bytecode machine (with the epsilon scripts set), global variables holding undefined, and the
// data-structure texts that older or cut writers left.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "runner/core/compiled/compiled.h"
#include "runner/core/variable/variable.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/e2e/ds_probe.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_value_rules {

namespace {

class ValueRulesE2E : public StepProbeTest {
  protected:
    void SetUp() override { StartProbeGame(); }
};

Val Ref(ReferenceType type, int32_t index) {
    return Val::Kind(VALUE_REF, (static_cast<uint64_t>(type) << 32) | static_cast<uint32_t>(index));
}
Val Int32(int32_t i) {
    return Val::Kind(VALUE_INT32, static_cast<uint32_t>(i));
}
Val Bool(bool b) {
    Val v(b ? 1 : 0);
    v.v.kind = VALUE_BOOL;
    return v;
}

// Little-endian hexadecimal, as the data-structure writers make it.
struct Hex {
    std::string text;
    Hex& Bytes(const void* p, size_t n) {
        static const char* kDigits = "0123456789ABCDEF";
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = static_cast<const uint8_t*>(p)[i];
            text += kDigits[b >> 4];
            text += kDigits[b & 15];
        }
        return *this;
    }
    Hex& I(int32_t i) { return Bytes(&i, 4); }
    Hex& D(double d) { return Bytes(&d, 8); }
};

// The compiled operators over two values the test owns.
bool Eq(const Val& a, const Val& b) {
    return ValuesEqual(&a.v, &b.v);
}
bool Less(const Val& a, const Val& b) {
    return ValueLess(&a.v, &b.v);
}
bool Greater(const Val& a, const Val& b) {
    return ValueGreater(&a.v, &b.v);
}
bool GreaterEqual(const Val& a, const Val& b) {
    return ValueGreaterEqual(&a.v, &b.v);
}

TEST_F(ValueRulesE2E, CompiledOperatorsCompareByTheOneValueComparison) {
    InStep([](CInstance* self) {
        // An instance without a sprite: its sprite_index is the reference -1.
        Val sprite;
        ASSERT_TRUE(BuiltinVar_Read(self, BuiltinVar_FindIndex("sprite_index"), ARRAY_INDEX_NONE, &sprite.v));
        EXPECT_TRUE(ValueEqualsInt(&sprite.v, -1));
        EXPECT_FALSE(ValueNotEqualsInt(&sprite.v, -1));

        Val list = Ref(REFTYPE_DS_LIST, 3);
        EXPECT_TRUE(Eq(list, Int32(3)));
        EXPECT_TRUE(ValueEqualsInt(&list.v, 3));
        EXPECT_TRUE(Eq(list, Val(3)));
        EXPECT_FALSE(Eq(list, Ref(REFTYPE_DS_MAP, 3)));

        EXPECT_TRUE(Eq(Val("true"), Bool(true)));
        EXPECT_FALSE(Eq(Val::Kind(VALUE_NULL), Val::Kind(VALUE_NULL)));
        // Both sides become the same single-precision float.
        EXPECT_TRUE(Eq(Val(16777217.0), Int32(16777216)));
        // The lower address orders after the higher.
        Val low = Val::Kind(VALUE_PTR, 0x1000), high = Val::Kind(VALUE_PTR, 0x2000);
        EXPECT_FALSE(Less(low, high));
        EXPECT_TRUE(Greater(low, high));
        // Unset against a string is merely different; against a number it raises.
        Val unset = Val::Kind(VALUE_UNSET);
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Eq(unset, Val("a"))); }), "<no error>");
        EXPECT_EQ(ErrorOf([&] { Eq(unset, Val(3)); }), "Cannot compare unset variables");
        // Undefined gives no order against a number.
        Val undefined;
        EXPECT_FALSE(Less(undefined, Val(0)));
        EXPECT_FALSE(GreaterEqual(undefined, Val(0)));
        EXPECT_EQ(ErrorOf([&] { Less(Val("abc"), Val(1)); }), "unable to convert string \"abc\" to float");
    });
}

TEST_F(ValueRulesE2E, TheEpsilonScriptsSetIsTheOperatorsTolerance) {
    InStep([](CInstance* self) {
        const Val one(1.0), near(1.05);
        EXPECT_FALSE(ValuesEqual(&one.v, &near.v));
        Call(self, "math_set_epsilon", {Val(0.1)});
        EXPECT_TRUE(ValuesEqual(&one.v, &near.v));
        EXPECT_FALSE(ValueLess(&one.v, &near.v));
        Call(self, "math_set_epsilon", {Val(0.00001)});
        EXPECT_FALSE(ValuesEqual(&one.v, &near.v));
    });
}

// Create (bytecode): math_set_epsilon(0.1); near = 1.0 == 1.05; math_set_epsilon(0.00001);
//                    far = 1.0 == 1.05
std::string EpsilonCreate() {
    std::string code;
    for (const auto& [epsilon, variable] : {std::pair{"0.1", "near"}, std::pair{"0.00001", "far"}})
        code += std::string("push.d ") + epsilon + "\nconv.d.v\ncall.i math_set_epsilon 1\npopz.v\n" +
                "push.d 1.05\nconv.d.v\npush.d 1.0\nconv.d.v\ncmp.v.v eq\nconv.b.v\npop.v.v self." +
                variable + "\n";
    return code + "exit.i\n";
}

TEST(ValueRulesBytecodeE2E, TheBytecodeMachineComparesWithTheEpsilonScriptsSet) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e bytecode epsilon";
    setup.bytecode = {{"bc_create", EpsilonCreate(), 0, 0}};
    setup.probeEvents.resize(4);
    setup.probeEvents[0] = {{0, 1}};  // Create: the bytecode entry
    setup.probeEvents[3] = {{0, 0}};
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(harness->Start()) << GameData_LastError().message;
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness->InstanceReal(probe, "near"), 1);
    EXPECT_EQ(harness->InstanceReal(probe, "far"), 0);
}

TEST_F(ValueRulesE2E, AGlobalHoldingUndefinedExists) {
    InStep([](CInstance* self) {
        Call(self, "variable_global_set", {Val("zz_held"), Val()});
        EXPECT_EQ(Call(self, "variable_global_exists", {Val("zz_held")}).Real(), 1);
        EXPECT_EQ(Call(self, "variable_global_exists", {Val("zz_never_set")}).Real(), 0);
        Call(self, "variable_global_set", {Val("zz_held"), Val(2)});
        EXPECT_EQ(Call(self, "variable_global_exists", {Val("zz_held")}).Real(), 1);
    });
}

// A NaN angle would spread through every box and matrix made from it: the write is a runtime error
// and the angle held stays.
TEST_F(ValueRulesE2E, ANaNImageAngleIsRefused) {
    InStep([](CInstance* self) {
        Call(self, "variable_instance_set", {Val(self->id), Val("image_angle"), Val(30)});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "variable_instance_set", {Val(self->id), Val("image_angle"), Val(std::nan(""))});
                  }),
                  "Attempting to set image angle to NaN");
        EXPECT_EQ(self->imageAngle, 30);
    });
}

TEST_F(ValueRulesE2E, ShortCutAndOlderStructureTextsRead) {
    InStep([](CInstance* self) {
        const Val list = Call(self, "ds_list_create");
        Call(self, "ds_list_add", {list, Val(9)});
        // Only the version: an empty list.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_list_read", {list, Val(Hex().I(303).text.c_str())});
                  }),
                  "<no error>");
        EXPECT_EQ(Call(self, "ds_list_size", {list}).Real(), 0);
        // Two values promised, one present: the missing one reads as 0.
        const std::string cut = Hex().I(303).I(2).I(VALUE_REAL).D(5).text;
        EXPECT_EQ(ErrorOf([&] { Call(self, "ds_list_read", {list, Val(cut.c_str())}); }), "<no error>");
        EXPECT_EQ(Call(self, "ds_list_size", {list}).Real(), 2);
        EXPECT_EQ(Call(self, "ds_list_find_value", {list, Val(0)}).Real(), 5);
        EXPECT_EQ(Call(self, "ds_list_find_value", {list, Val(1)}).Real(), 0);
        // The first revision wrote no payload for a bool: [bool, 1.0].
        const std::string first = Hex().I(301).I(2).I(VALUE_BOOL).I(VALUE_REAL).D(1.0).text;
        Call(self, "ds_list_read", {list, Val(first.c_str())});
        const Val flag = Call(self, "ds_list_find_value", {list, Val(0)});
        const Val real = Call(self, "ds_list_find_value", {list, Val(1)});
        EXPECT_EQ(flag.Kind(), VALUE_BOOL);
        EXPECT_EQ(real.Kind(), VALUE_REAL);
        EXPECT_EQ(real.Real(), 1);
        // A key repeated in the old map text gives two entries.
        const Val map = Call(self, "ds_map_create");
        Call(self, "ds_map_read", {map, Val("3:61:62,3:61:63")});
        EXPECT_EQ(Call(self, "ds_map_size", {map}).Real(), 2);
        EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("a")}).Text(), "b");
        // A count no text could back is still refused.
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "ds_list_read", {list, Val(Hex().I(303).I(0x7FFFFFFF).text.c_str())});
                  }),
                  "ds_list_read :: the text is damaged and was not read");
        Call(self, "ds_list_destroy", {list});
        Call(self, "ds_map_destroy", {map});
    });
}

// Chains a script builds in a loop as deep as it likes: a copy of one stops at the nesting limit with
// its error, and destroying the outermost of a chain of marked lists and maps takes every level.
TEST_F(ValueRulesE2E, DeepChainsAreCopiedToTheNestingLimitAndDestroyedWhole) {
    InStep([](CInstance* self) {
        Val chain(0);
        for (int i = 0; i < 200000; ++i) chain = Call(self, "array_create", {Val(1), chain});
        EXPECT_EQ(ErrorOf([&] { Call(self, "variable_clone", {chain, Val(1e9)}); }),
                  "value nested deeper than 1024 levels");
        // Within the limit the copy is made to its depth and shares what lies below.
        Val copied = Call(self, "variable_clone", {chain, Val(1000)});
        Val source = chain;
        for (int level = 0; level < 1000; ++level) {
            ASSERT_EQ(copied.Kind(), VALUE_ARRAY) << level;
            EXPECT_NE(copied.v.arr, source.v.arr) << level;
            copied = Call(self, "array_get", {copied, Val(0)});
            source = Call(self, "array_get", {source, Val(0)});
        }
        EXPECT_EQ(copied.v.arr, source.v.arr);

        const Val innermost = Call(self, "ds_list_create");
        Val outer = innermost;
        for (int level = 1; level <= 2000; ++level) {
            const bool map = level % 2 == 1;
            const Val next = Call(self, map ? "ds_map_create" : "ds_list_create");
            if (map) {
                Call(self, "ds_map_add_list", {next, Val("inner"), outer});
            } else {
                Call(self, "ds_list_add", {next, outer});
                Call(self, "ds_list_mark_as_map", {next, Val(0)});
            }
            outer = next;
        }
        Call(self, "ds_list_destroy", {outer});
        EXPECT_EQ(Call(self, "ds_exists", {innermost, Val(2)}).Real(), 0);
    });
}

TEST(LiveWallpaperE2E, PagesAreNotOpenedFromALiveWallpaper) {
    StepProbe_Reset();
    E2EOptions options = ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{});
    options.arguments = {"-wallpaper"};
    E2EHarness h(std::move(options));
    ASSERT_TRUE(h.Start()) << GameData_LastError().message;
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        for (const char* name : {"url_open", "url_open_ext", "url_open_full"})
            EXPECT_EQ(ErrorOf([&] { Call(self, name, {Val("https://example.org/")}); }),
                      std::string("Error :: ") + name + " invalid in a Live Wallpaper\n");
    }));
}

}  // namespace

}  // namespace e2e_value_rules
