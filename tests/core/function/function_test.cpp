#include "runner/core/function/function.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/script/script.h"
#include "runner/core/value/value.h"
#include "tests/core/call/call_fixture.h"
#include "tests/core/error/raise_capture.h"
#include "tests/core/console_lines.h"

namespace test_core_function {

namespace {

void Noop(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void Other(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// What the last call of Recorder saw.
struct Seen {
    const FunctionEntry* current = nullptr;
    uint32_t resultKindOnEntry = 0;
    int32_t argc = -1;
    std::vector<double> args;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
} g_seen;

void Recorder(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    g_seen.current = Function_GetCurrentEntry();
    g_seen.resultKindOnEntry = result.kind;
    g_seen.argc = argc;
    g_seen.args.clear();
    for (int32_t i = 0; i < argc; ++i) g_seen.args.push_back(args[i].real);
    g_seen.self = self;
    g_seen.other = other;
    AssignReal(&result, 42.0);
}

class FunctionTable : public ::testing::Test {
  protected:
    void SetUp() override {
        Function_FreeTable();
        Script_Init();
        Function_SetCurrentEntry(nullptr);
    }
    void TearDown() override {
        ExtensionPackageTable = ExtensionPackageTableData{};
        Script_Free();
        Function_FreeTable();
    }
    // Loads a scripts table whose only named slot is index.
    void ScriptAt(int32_t index, const char* name) {
        std::vector<std::pair<const char*, uint32_t>> slots(static_cast<size_t>(index) + 1, {nullptr, 0u});
        slots[static_cast<size_t>(index)] = {name, 0u};
        scriptImage_ = ScriptChunkImage(slots);
        ASSERT_TRUE(LoadScripts(scriptImage_));
        ASSERT_EQ(Script_FindExact(name), index);
    }
    std::vector<uint8_t> scriptImage_;
};

TEST_F(FunctionTable, GrowthKeepsIndicesAndLookupsFindTheFirstOfARepeatedName) {
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 501; ++i) names.push_back("fn_" + std::to_string(i));
    for (int i = 0; i < 500; ++i) Function_Register(names[i].c_str(), Noop, i % 3 - 1);
    const FunctionEntry* firstBlock = Function_EntryAt(0);
    Function_Register(names[500].c_str(), Noop, 2);
    EXPECT_EQ(Function_Count(), 501);
    EXPECT_NE(firstBlock, nullptr);
    for (int i : {0, 250, 499, 500}) {
        int32_t id = -7;
        ASSERT_TRUE(Function_FindIdByName(names[i].c_str(), &id));
        EXPECT_EQ(id, i);
    }

    Function_Register("fn_7", Other, 4);
    int32_t id;
    ASSERT_TRUE(Function_FindIdByName("fn_7", &id));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(Function_ReplaceByName("fn_7", Other), 7);
    EXPECT_EQ(Function_EntryAt(7)->implementation, &Other);
    EXPECT_EQ(Function_EntryAt(7)->argumentCount, 7 % 3 - 1);  // the count stays
    EXPECT_EQ(Function_ReplaceByName("missing", Other), -1);

    // A table freed and filled again in another order answers the new places, not the old ones.
    Function_FreeTable();
    Function_Register("fn_7", Noop, 0);
    Function_Register("fn_0", Noop, 0);
    ASSERT_TRUE(Function_FindIdByName("fn_0", &id));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Function_ReplaceByName("fn_7", Other), 0);
    EXPECT_FALSE(Function_FindIdByName("fn_250", &id));
}

TEST_F(FunctionTable, GetByIndexLeavesOutputsAloneOutsideTheTable) {
    Function_Register("only", Noop, 3);
    for (int32_t index : {1, -1, 100000, 500003}) {
        const char* name = "untouched";
        BuiltinFunction impl = Other;
        int32_t argc = 99;
        Function_GetByIndex(index, &name, &impl, &argc);
        EXPECT_STREQ(name, "untouched") << index;
        EXPECT_EQ(impl, &Other);
        EXPECT_EQ(argc, 99);
    }
    const char* name = nullptr;
    BuiltinFunction impl = nullptr;
    int32_t argc = 0;
    Function_GetByIndex(0, &name, &impl, &argc);
    EXPECT_STREQ(name, "only");
    EXPECT_EQ(impl, &Noop);
    EXPECT_EQ(argc, 3);
}

TEST_F(FunctionTable, ScriptsHideBuiltinsAndExtensionsHideBuiltinsButNotScripts) {
    Function_Register("draw_it", Noop, 0);
    Function_Register("shared", Noop, 0);
    Function_Register("ext_only", Noop, 0);
    ScriptAt(12, "shared");
    // One package whose file has an extension function of each name, both with id 3.
    CExtensionPackage package;
    package.SetFileCount(1);
    package.GetFile(0)->SetFunctionCount(2);
    const char* extensionNames[] = {"shared", "ext_only"};
    for (int32_t i = 0; i < 2; ++i) {
        package.GetFile(0)->GetFunction(i)->SetName(extensionNames[i]);
        package.GetFile(0)->GetFunction(i)->SetId(3);
    }
    CExtensionPackage* packages[] = {&package};
    ExtensionPackageTable = ExtensionPackageTableData{1, packages};
    int32_t id;
    ASSERT_TRUE(Function_FindIdByName("shared", &id));
    EXPECT_EQ(id, 100012);
    ASSERT_TRUE(Function_FindIdByName("ext_only", &id));
    EXPECT_EQ(id, 500003);
    ASSERT_TRUE(Function_FindIdByName("draw_it", &id));
    EXPECT_EQ(id, 0);
    for (const char* name : {static_cast<const char*>(nullptr), "", "nothing"}) {
        id = 5;
        EXPECT_FALSE(Function_FindIdByName(name, &id));
        EXPECT_EQ(id, -1);
    }
}

TEST_F(FunctionTable, CallByIndexPassesBitCopiesAndKeepsTheCurrentEntryOnlyDuringTheCall) {
    Function_Register("first", Noop, 0);
    Function_Register("recorder", Recorder, -1);
    std::vector<RValue> values(20);
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = MakeReal(static_cast<double>(i) + 0.5);
        pointers.push_back(&values[i]);
    }
    RValue result;
    result.flags = 0;
    RValue_InitString(&result, "old");
    auto* self = reinterpret_cast<CInstance*>(&values[0]);
    auto* other = reinterpret_cast<CInstance*>(&values[1]);
    for (int32_t argc : {3, 20}) {  // within and beyond the native-stack block
        Function_CallByIndex(self, other, result, argc, 1, pointers.data());
        EXPECT_EQ(g_seen.current, Function_EntryAt(1));
        EXPECT_EQ(g_seen.resultKindOnEntry, VALUE_UNDEFINED);
        ASSERT_EQ(g_seen.argc, argc);
        EXPECT_EQ(g_seen.args.back(), argc - 0.5);
        EXPECT_EQ(g_seen.self, self);
        EXPECT_EQ(g_seen.other, other);
        EXPECT_EQ(result.real, 42.0);
        EXPECT_EQ(Function_GetCurrentEntry(), nullptr);
    }
    EXPECT_STREQ(Function_EntryName(nullptr), "Unknown Function");
    EXPECT_STREQ(Function_EntryName(Function_EntryAt(1)), "recorder");
}

TEST_F(FunctionTable, CallByIndexOutsideTheTableRaisesInsteadOfReadingPastIt) {
    RaiseCapture capture;
    Function_Register("one", Recorder, 0);
    RValue result = MakeReal(1.0);
    for (int32_t index : {-1, 1, 100003, 500000}) {
        EXPECT_EQ(
            capture.MessageOf([&] { Function_CallByIndex(nullptr, nullptr, result, 0, index, nullptr); }),
            "attempting to call invalid built-in function with index " + std::to_string(index));
        EXPECT_EQ(result.kind, VALUE_UNDEFINED);
    }
}

void Raiser(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Error_Raise("raised by %s", Function_EntryName(Function_GetCurrentEntry()));
}

TEST_F(FunctionTable, ABuiltinThatRaisesLeavesNoCurrentEntryBehind) {
    RaiseCapture capture;
    Function_Register("raiser", Raiser, 0);
    RValue result = MakeReal(1.0);
    EXPECT_EQ(capture.MessageOf([&] { Function_CallByIndex(nullptr, nullptr, result, 0, 0, nullptr); }),
              "raised by raiser");
    EXPECT_EQ(Function_GetCurrentEntry(), nullptr);
}

TEST_F(FunctionTable, BindingCompiledNamesReportsEveryNameThatMatchesNothing) {
    Function_Register("known", Noop, 0);
    Function_Register("also_known", Noop, 0);
    ScriptAt(4, "my_script");
    CompiledNameEntry a{"also_known", -1}, b{"my_script", -1}, c{"no_such_function", -1}, d{"known", -1};
    CompiledNameEntry* list[] = {&a, &b, &c, &d, nullptr};
    ConsoleCapture console;
    const int32_t unbound = Function_BindCompiledNames(list);
    EXPECT_EQ(unbound, 1);
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 100004);
    EXPECT_EQ(c.id, -1);
    EXPECT_EQ(d.id, 0);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "Unable to find function no_such_function\n");

    // Script entries of the compiled function table take their own name's id when it is above 0.
    CompiledNameEntry own{"my_script", -1}, builtinZero{"known", -1};
    CompiledFunctionEntry functions[] = {{"zvl_Script_my_script", nullptr, &own},
                                         {"zvl_Object_x", nullptr, nullptr},
                                         {"zvl_Script_known", nullptr, &builtinZero}};
    CompiledNameEntry* none[] = {nullptr};
    CompiledLinkData link{};
    link.codeCount = 3;
    link.functions = functions;
    link.functionNames = none;
    EXPECT_EQ(Function_BindCompiledLinkData(&link), 0);
    EXPECT_EQ(own.id, 100004);
    EXPECT_EQ(builtinZero.id, -1);
}

TEST_F(FunctionTable, GroupsRegisterInTheirFixedOrderWhateverOrderTheyWereInstalledIn) {
    Function_SetGroupRegistrar(FunctionGroup::Math, [] { Function_Register("is_bool", Noop, 1); });
    Function_SetGroupRegistrar(FunctionGroup::Game, [] { Function_Register("move_random", Noop, 2); });
    ConsoleCapture output(kCatchMain | kCatchDebug);
    ConsoleCapture trace(kCatchTrace);
    InitZVLFunctions();
    Function_SetGroupRegistrar(FunctionGroup::Math, nullptr);
    Function_SetGroupRegistrar(FunctionGroup::Game, nullptr);
    EXPECT_STREQ(Function_EntryAt(0)->name, "move_random");
    EXPECT_STREQ(Function_EntryAt(1)->name, "is_bool");
    // The labels are start-up trace, never the game's output.
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(
        trace.Text(),
        "HighScore..Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound.."
        "Physics..Gamepad..Buffers..Networking..Shaders..Kavoko..Multiplayer..Fini\n");
    int32_t first = -1, count = -1;
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::Math, &first, &count));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::Graphic, &first, &count));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(Function_GroupRange(FunctionGroup::Count, &first, &count));
}

}  // namespace

}  // namespace test_core_function
