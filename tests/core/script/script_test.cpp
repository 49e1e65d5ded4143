#include "runner/core/script/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/call/call_fixture.h"

namespace test_core_script {

namespace {

using Scripts = CallTest;

TEST_F(Scripts, ChunkSlotsNamesAndLookups) {
    auto image = ScriptChunkImage(
        {{"zvl_Script_foo", 0}, {nullptr, 0}, {"other", 1}, {"foo", 2}, {"zvl_Script_bar", 3}});
    ASSERT_TRUE(LoadScripts(image));
    EXPECT_EQ(Script_GetCount(), 5);
    EXPECT_EQ(Script_GetRecord(1), nullptr);
    EXPECT_FALSE(Script_IsValidId(100001));
    EXPECT_TRUE(Script_IsValidId(100002));
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(99), "<undefined>");
    EXPECT_STREQ(Script_GetName(100004), "bar");
    EXPECT_STREQ(Script_GetName(4), "bar");
    std::vector<int32_t> ids;
    Script_ListIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100001, 100002, 100003, 100004}));

    // "foo" names both the prefixed script 0 and script 3; the newer wins.
    EXPECT_EQ(Script_FindIndexByName("foo"), 100003);
    EXPECT_EQ(Script_FindIndexByName("bar"), 100004);
    EXPECT_EQ(Script_FindIndexByName("none"), -1);
    EXPECT_EQ(Script_FindExact("zvl_Script_foo"), 0);
    EXPECT_EQ(Script_FindExact("bar"), -1);
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName("other", &id));
    EXPECT_EQ(id, 100002);
}

TEST_F(Scripts, DamagedChunksAreRefusedAndTheTableKept) {
    auto good = ScriptChunkImage({{"a", 0}});
    ASSERT_TRUE(LoadScripts(good));
    auto bad = ScriptChunkImage({{"b", 0}, {"c", 1}});
    std::vector<uint8_t> cut(bad.begin(), bad.begin() + 16);  // count 2, one record offset
    EXPECT_FALSE(Script_LoadChunk(cut.data(), cut.size(), 8, cut.size() - 8));
    auto wild = bad;
    wild[12] = 0xF0;  // first record offset far outside the image
    EXPECT_FALSE(LoadScripts(wild));
    auto unterminated = ScriptChunkImage({{"abc", 0}});
    unterminated.pop_back();  // the name runs off the end
    EXPECT_FALSE(LoadScripts(unterminated));
    EXPECT_EQ(Script_GetCount(), 1);
    EXPECT_STREQ(Script_GetName(0), "a");
}

RValue* Plain(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    ConstructValueReal(result, argc > 0 ? RValue_ToReal(args[1 - 1]) + argc : -1);
    return result;
}

TEST_F(Scripts, LookupsByFunctionAreForgottenWithTheTable) {
    FakeLink link({{"zvl_Script_p", Plain}});
    auto image = ScriptChunkImage({{"zvl_Script_p", 0}});
    ASSERT_TRUE(LoadScripts(image));
    EXPECT_EQ(Script_FindByFunction(Plain), nullptr);  // not bound before preparation
    ASSERT_TRUE(Script_Prepare());
    CScript* before = Script_FindByFunction(Plain);
    ASSERT_NE(before, nullptr);
    // A restart reads the chunk again: the answer must come from the new table.
    Script_Init();
    ASSERT_TRUE(LoadScripts(image));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_FindByFunction(Plain), Script_GetRecord(0));
    EXPECT_EQ(Script_FindByCodeIndex(0), nullptr);  // compiled scripts have no code objects
}

std::string g_frameName;
int32_t g_frameLine = 0;
void SeeFrame(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    g_frameName = g_StackTraceHead ? g_StackTraceHead->name : "";
    g_frameLine = g_StackTraceHead ? g_StackTraceHead->line : 0;
    ConstructValueReal(&result, argc);
}
void Fails(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Error_Raise("broken");
}

TEST_F(Scripts, RunCallsBuiltinsUnderTheirOwnFrameAndScriptsWithArgumentPointers) {
    Function_Register("see_frame", SeeFrame, -1);
    Function_Register("fails", Fails, 0);
    FakeLink link({{"zvl_Script_p", Plain}});
    auto image = ScriptChunkImage({{"zvl_Script_p", 0}});
    ASSERT_TRUE(LoadScripts(image));
    ASSERT_TRUE(Script_Prepare());

    RValue args[2] = {Real(10), Real(20)};
    RValue result = Undefined();
    EXPECT_TRUE(Script_Run(0, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(g_frameName, "see_frame");
    EXPECT_EQ(g_frameLine, -1);
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_TRUE(Script_Run(100000, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(RValue_ToReal(&result), 12);
    EXPECT_FALSE(Script_Run(7, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Run(100001, nullptr, nullptr, 0, &result, nullptr));

    // An error inside a built-in names it, and the frame and arguments are let go on the way out.
    RaiseCapture errors;
    EXPECT_TRUE(errors.Raises([&] { Script_Run(1, nullptr, nullptr, 0, &result, nullptr); }));
    ASSERT_FALSE(errors.last.stack.empty());
    EXPECT_EQ(errors.last.stack[0], "fails");
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(g_ScriptArguments, nullptr);

    // The argument record gives no more arguments than it holds.
    ScriptArray record{};
    record.items = args;
    record.length = 1;
    EXPECT_TRUE(Script_RunWithArgs(100000, nullptr, nullptr, 5, &result, &record));
    EXPECT_EQ(RValue_ToReal(&result), 11);
}

int g_globalRuns = 0;
RValue* GlobalInit(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_globalRuns;
    return result;
}
RValue* EndsGame(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++g_globalRuns;
    PendingRoomCode = -100;
    return result;
}

TEST_F(Scripts, GlobalInitialisationStopsWhenAScriptEndsTheGame) {
    FakeLink link({{"zvl_GlobalScript_a", GlobalInit},
                   {"zvl_GlobalScript_b", EndsGame},
                   {"zvl_GlobalScript_c", GlobalInit}});
    const int32_t list[] = {0, 1, 2};
    Script_SetGlobalInitList(list, 3);
    g_globalRuns = 0;
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_globalRuns, 2);
    EXPECT_EQ(Script_GlobalInitCount(), 3);
    PendingRoomCode = kPendingRoomNone;
    Script_SetGlobalInitList(nullptr, 0);
    ASSERT_NE(Script_MethodPrototype(), nullptr);
    EXPECT_STREQ(Script_MethodPrototype()->className, "[[Method]]");
    EXPECT_NE(Script_MethodPrototype()->FindMember("toString"), nullptr);
}

TEST_F(Scripts, AScriptWithNeitherCompiledCodeNorBytecodeFailsPreparation) {
    auto image = ScriptChunkImage({{"zvl_Script_lost", 4}});
    ASSERT_TRUE(LoadScripts(image));
    RaiseCapture errors;
    bool prepared = true;
    EXPECT_TRUE(errors.Raises([&] { prepared = Script_Prepare(); }));
    EXPECT_EQ(errors.last.message, "COMPILATION ERROR in Script: zvl_Script_lost\n");
    SuppressErrors = true;
    prepared = Script_Prepare();
    SuppressErrors = false;
    SuppressedErrorRaised = false;
    EXPECT_FALSE(prepared);
}

}  // namespace

namespace {

TEST_F(Scripts, FreeingAfterARestartFreesEachTableOnce) {
    FakeLink link({{"zvl_GlobalScript_a", GlobalInit}});
    const int32_t list[] = {0};
    Script_SetGlobalInitList(list, 1);
    auto image = ScriptChunkImage({{"zvl_Script_a", 0}, {"zvl_Script_b", 0}});
    for (int round = 0; round < 2; ++round) {
        Script_Init();
        ASSERT_TRUE(LoadScripts(image));
        ASSERT_TRUE(Script_Prepare());
        Script_Free();
        EXPECT_EQ(Script_GetCount(), 0);
        EXPECT_EQ(Script_GlobalInitCount(), 0);
        EXPECT_EQ(Script_MethodPrototype(), nullptr);
    }
    Script_Free();  // a clean-up at exit finds nothing left to free
    Script_SetGlobalInitList(nullptr, 0);
}

}  // namespace

}  // namespace test_core_script
