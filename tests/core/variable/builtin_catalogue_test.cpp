#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "tests/core/error/raise_capture.h"

namespace test_core_builtin_catalogue {

namespace {

std::vector<std::pair<int32_t, int32_t>> g_events;

void RecordEvent(int32_t type, int32_t number) {
    g_events.emplace_back(type, number);
}

bool InputGetter(CInstance*, int32_t, RValue* result) {
    ConstructValueReal(result, 77);
    return true;
}
void FakeInputRegistrar() {
    for (const char* name : {"mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey",
                             "keyboard_lastchar", "keyboard_string"})
        BuiltinVar_Register(name, InputGetter, nullptr);
}

bool ProvidedX(CInstance*, int32_t, RValue* result) {
    ConstructValueReal(result, 12.5);
    return true;
}
bool ProvidedSetX(CInstance*, int32_t, RValue*) {
    return true;
}

class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        BuiltinCatalogue_Reset();
        BuiltinCatalogue_ClearProvided();
        BuiltinCatalogueHooks hooks;
        hooks.performForAll = RecordEvent;
        BuiltinCatalogue_SetHooks(hooks);
        BuiltinVar_InitTable();
        g_events.clear();
    }
    void TearDown() override {
        BuiltinVar_FreeTable();
        BuiltinCatalogue_SetInputRegistrar(nullptr);
        BuiltinCatalogue_SetHooks(BuiltinCatalogueHooks{});
        BuiltinCatalogue_ClearProvided();
        BuiltinCatalogue_Reset();
        BuiltinVar_ResetWorkingDirectory();
        g_ScriptArguments = nullptr;
        g_ScriptArgumentCount = 0;
    }

    static RValue Real(double d) {
        RValue v = MakeReal(d);
        return v;
    }
    static RValue Read(const char* name, int32_t index = ARRAY_INDEX_NONE, CInstance* self = nullptr) {
        RValue v = MakeUnset();
        EXPECT_TRUE(BuiltinVar_Read(self, BuiltinVar_FindIndex(name), index, &v)) << name;
        return v;
    }
    static bool Write(const char* name, double d, int32_t index = ARRAY_INDEX_NONE) {
        RValue v = Real(d);
        return BuiltinVar_Write(nullptr, BuiltinVar_FindIndex(name), index, &v);
    }
    static std::string Text(const RValue* v) {
        return RValue_StringText(v) ? RValue_StringText(v) : "<not a string>";
    }
};

TEST_F(Catalogue, GroupsRegisterInOrderWithTheInputSixInTheirPlace) {
    EXPECT_EQ(BuiltinVar_InstanceCount(), BuiltinCatalogue_InstanceNameCount());
    EXPECT_EQ(BuiltinVar_InstanceCount(), 90);
    EXPECT_EQ(BuiltinVar_Count(), 90 + 115);
    EXPECT_EQ(BuiltinVar_FindIndex("x"), 0);
    EXPECT_EQ(BuiltinVar_FindIndex("drawn_by_sequence"), 89);
    EXPECT_EQ(BuiltinVar_FindIndex("argument_relative"), 90);
    EXPECT_EQ(BuiltinVar_FindIndex("wallpaper_subscription_data"), BuiltinVar_Count() - 1);

    BuiltinCatalogue_SetInputRegistrar(FakeInputRegistrar);
    BuiltinVar_InitTable();
    EXPECT_EQ(BuiltinVar_Count(), 90 + 115);
    EXPECT_EQ(BuiltinVar_FindIndex("mouse_button"), BuiltinVar_FindIndex("mouse_y") + 1);
    EXPECT_EQ(BuiltinVar_FindIndex("cursor_sprite"), BuiltinVar_FindIndex("keyboard_string") + 1);
    RValue v = Read("keyboard_lastkey");
    EXPECT_EQ(RValue_ToReal(&v), 77);
}

TEST_F(Catalogue, UnprovidedVariablesReadUndefinedUntilTheirOwnerProvidesThem) {
    RValue v = Read("x");
    EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
    EXPECT_FALSE(BuiltinVar_EntryAt(BuiltinVar_FindIndex("x"))->canSet);
    EXPECT_FALSE(BuiltinCatalogue_HasAccessors("x"));
    EXPECT_TRUE(BuiltinCatalogue_Provide("x", ProvidedX, ProvidedSetX));
    EXPECT_FALSE(BuiltinCatalogue_Provide("not_a_variable", ProvidedX, nullptr));
    BuiltinVar_InitTable();
    v = Read("x");
    EXPECT_EQ(RValue_ToReal(&v), 12.5);
    EXPECT_TRUE(BuiltinVar_EntryAt(BuiltinVar_FindIndex("x"))->canSet);
}

TEST_F(Catalogue, AnOwnerThatComesLaterTakesTheVariableOver) {
    EXPECT_TRUE(BuiltinCatalogue_Provide("view_current", ProvidedX, nullptr));
    BuiltinVar_InitTable();
    RValue v = Read("view_current");
    EXPECT_EQ(RValue_ToReal(&v), 12.5);
}

TEST_F(Catalogue, ArgumentsReadWithinTheCountAndNeverWritePastIt) {
    RaiseCapture errors;
    RValue args[2] = {Real(4), Real(5)};
    g_ScriptArguments = args;
    g_ScriptArgumentCount = 2;
    RValue v = Read("argument1");
    EXPECT_EQ(RValue_ToReal(&v), 5);
    v = Read("argument3");
    EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
    v = Read("argument_count");
    EXPECT_EQ(RValue_ToReal(&v), 2);
    v = Read("argument", 0);
    EXPECT_EQ(RValue_ToReal(&v), 4);
    const std::string illegal = "illegal access of argument, argument is not provided to script";
    EXPECT_EQ(errors.MessageOf([&] {
        RValue r;
        r.flags = 0;
        BuiltinVar_Read(nullptr, BuiltinVar_FindIndex("argument"), 3, &r);
    }),
              illegal);
    EXPECT_TRUE(Write("argument0", 8));
    EXPECT_EQ(RValue_ToReal(&args[0]), 8);
    EXPECT_TRUE(Write("argument", 9, 1));
    EXPECT_EQ(RValue_ToReal(&args[1]), 9);
    EXPECT_EQ(errors.MessageOf([&] { Write("argument5", 1); }), illegal);
    EXPECT_EQ(errors.MessageOf([&] { Write("argument", 1, 2); }), illegal);
    ErrorSuppressScope quiet;
    EXPECT_FALSE(Write("argument2", 1));
}

TEST_F(Catalogue, LivesAndHealthRunTheirEventsOnlyWhenCrossingZero) {
    Write("lives", 3);
    Write("lives", 0);
    Write("lives", 0);
    Write("health", 0);
    Write("health", -5);
    Write("health", 10);
    Write("health", 0);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{7, 6}, {7, 9}, {7, 9}};
    EXPECT_EQ(g_events, expected);
    Write("score", 2.5);
    RValue v = Read("score");
    EXPECT_EQ(RValue_ToReal(&v), 2);  // ties to even
}

TEST_F(Catalogue, SettersOfFlagsTransitionAndErrorState) {
    Write("transition_kind", 5);
    RValue v = Read("transition_kind");
    EXPECT_EQ(RValue_ToReal(&v), 0);
    Write("show_lives", 0.5);
    v = Read("show_lives");
    EXPECT_EQ(RValue_ToReal(&v), 0);
    Write("show_lives", 0.6);
    v = Read("show_lives");
    EXPECT_EQ(RValue_ToReal(&v), 1);
    Write("error_occurred", 0.5);
    v = Read("error_occurred");
    EXPECT_EQ(RValue_ToReal(&v), 1);
    Write("error_occurred", 0);
    v = Read("NaN");
    EXPECT_TRUE(std::isnan(v.real));
    EXPECT_FALSE(std::signbit(v.real));
}

TEST_F(Catalogue, CaptionsShareTheirStringAndResetClearsThem) {
    RValue caption;
    caption.flags = 0;
    RValue_InitString(&caption, "Score: ");
    EXPECT_TRUE(BuiltinVar_Write(nullptr, BuiltinVar_FindIndex("caption_score"), ARRAY_INDEX_NONE, &caption));
    RValue v = Read("caption_score");
    EXPECT_EQ(v.str, caption.str);
    EXPECT_EQ(Text(&v), "Score: ");
    FreeValue(&v);
    FreeValue(&caption);
    BuiltinCatalogue_Reset();
    v = Read("caption_score");
    EXPECT_EQ(Text(&v), "");
    FreeValue(&v);
}

TEST_F(Catalogue, WorkingDirectoryComesFromTheFirstGameDataPath) {
    BuiltinVar_InitWorkingDirectory("data.win");
    RValue v = Read("working_directory");
    EXPECT_EQ(Text(&v), "\\");
    FreeValue(&v);
    BuiltinVar_InitWorkingDirectory("/games/zv/data.win");  // only the first call counts
    EXPECT_STREQ(BuiltinVar_WorkingDirectory(), "");
    BuiltinVar_ResetWorkingDirectory();
    BuiltinVar_InitWorkingDirectory("/games/zv/data.win");
    v = Read("working_directory");
    EXPECT_EQ(Text(&v), "/games/zv/");
    FreeValue(&v);
    BuiltinVar_ResetWorkingDirectory();
    BuiltinVar_InitWorkingDirectory("/data.win");  // the separator is the first character
    EXPECT_STREQ(BuiltinVar_WorkingDirectory(), "");
}

TEST_F(Catalogue, IdOfAPlainStructIsMinusOne) {
    GC_FreeAllObjects();
    KKObjectBase* plain = KKObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    plain->className = "Object";
    RValue v = Read("id", ARRAY_INDEX_NONE, Object_AsSelf(plain));
    EXPECT_EQ(RValue_Kind(&v), VALUE_REAL);
    EXPECT_EQ(v.real, -1);
    GC_FreeAllObjects();
    KKObjectBase_FreeRecycledObjects();
    GC_Reset();
}

}  // namespace

}  // namespace test_core_builtin_catalogue
