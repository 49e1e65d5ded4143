// The script runtime as a game meets it: data files whose CODE chunk holds bytecode written by the
// builder's assembler, run by the whole runner; what reaches the player (exit codes, console lines,
// variables) is checked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/objects/instance/instance.h"
#include "runner/core/variable/variable.h"
#include "runner/library/general/general.h"
#include "runner/objects/object/object.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/dialog/dialog_builtins.h"
#include "tests/core/bytecode/bytecode_text.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/builtin_order.h"
#include "tests/e2e/bytecode_game.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/bytecode_asm.h"
#include "tools/zvpack/lib/writer.h"

namespace e2e_script_runtime {

namespace {

E2EOptions BytecodeGame(std::vector<BytecodeEntryInfo> entries, std::vector<std::string> arguments = {}) {
    BytecodeGamePlan plan;
    plan.entries = std::move(entries);
    plan.arguments = std::move(arguments);
    return BytecodeGame(std::move(plan));
}

// Starts the game and runs frames until it ends; the exit code is the process's.
void PlayToTheEnd(std::vector<BytecodeEntryInfo> entries,
                  std::vector<std::string> arguments = {"-headless"}) {
    dup2(2, 1);  // the runner's console goes to stdout; the death test reads stderr
    E2EHarness harness(BytecodeGame(std::move(entries), std::move(arguments)));
    if (!harness.Start()) _exit(90);
    harness.RunFrames(5);
    _exit(91);
}

// An unbound handler runs with the global object as self: reading self.answer reads the global.
TEST(ScriptRuntimeDeath, TheUnhandledExceptionHandlerRunsInTheGlobalScopeAndGivesTheExitCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* create = R"(
        push.i 7
        conv.i.v
        pop.v.v global.answer
        push.i 100000
        conv.i.v
        call.i exception_unhandled_handler 1
        popz.v
        push.d 3.5
        conv.d.v
        call.i @@throw@@ 1
        popz.v
        exit.i
    )";
    const char* handler = "push.v self.answer\nret.v";
    EXPECT_EXIT(PlayToTheEnd({{"bc_create", create, 0, 0}, {"bc_handler", handler, 0, 1}}),
                ::testing::ExitedWithCode(7), "");
}

// A value no script catches ends the game, naming the value in its script form, with exit code 1,
// also where no error form can answer.
TEST(ScriptRuntimeDeath, AnUncaughtValueIsPrintedInItsScriptFormAndEndsTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* create = "push.d 3.5\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\nexit.i";
    for (const char* quiet : {"-headless", "-noerrors"}) {
        SCOPED_TRACE(quiet);
        EXPECT_EXIT(PlayToTheEnd({{"bc_create", create, 0, 0}}, {quiet}), ::testing::ExitedWithCode(1),
                    "Unable to find a handler for exception 3\\.5\n");
    }
    // A try block that names neither a catch nor a finally position takes nothing.
    const std::string inEmptyTry =
        std::string("push.i -1\nconv.i.v\npush.i -1\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n") + create;
    EXPECT_EXIT(PlayToTheEnd({{"bc_create", inEmptyTry.c_str(), 0, 0}}), ::testing::ExitedWithCode(1),
                "Unable to find a handler for exception 3\\.5\n");
}

// instance_create_depth(0, 0, 0, obj_item): the new instance's id on the stack.
const char* const kMakeItem = R"(
        push.i 1
        conv.i.v
        push.i 0
        conv.i.v
        push.i 0
        conv.i.v
        push.i 0
        conv.i.v
        call.i instance_create_depth 4
)";

// method_call(method(undefined, the first script), [5, 6, 7]): its answer on the stack.
const char* const kCallFirstScriptWithFiveSixSeven = R"(
        push.i 7
        conv.i.v
        push.i 6
        conv.i.v
        push.i 5
        conv.i.v
        call.i @@NewZVLArray@@ 3
        push.i 100000
        conv.i.v
        push.i -1
        conv.i.v
        call.i method 2
        call.i method_call 2
)";

class ScriptRuntime : public ::testing::Test {
  protected:
    void Play(BytecodeGamePlan plan, int frames = 1) {
        harness_ = std::make_unique<E2EHarness>(BytecodeGame(std::move(plan)));
        ASSERT_TRUE(harness_->Start()) << GameData_LastError().message << harness_->ConsoleText();
        ASSERT_EQ(harness_->RunFrames(frames), frames) << harness_->ConsoleText();
        probe_ = harness_->FirstInstance("obj_probe");
        ASSERT_NE(probe_, nullptr);
    }
    double Var(const char* name) const { return harness_->InstanceReal(probe_, name); }
    std::unique_ptr<E2EHarness> harness_;
    CInstance* probe_ = nullptr;
};

// An array handed to a script that another instance runs, which writes into it: the game's options
// say whether the script writes into a copy (copy on write) or into the probe's own array.
TEST_F(ScriptRuntime, TheOptionsSayWhetherArraysAreCopiedOnWrite) {
    const std::string create = std::string(R"(
        push.i 1
        conv.i.v
        push.i 0
        pop.v.v self.a[]
)") + kMakeItem + R"(
        popz.v
        push.i 1
        pushenv wend
    wbody:
        push.v other.a
        call.i bc_write 1
        popz.v
    wend:
        popenv wbody
        push.i 0
        push.v self.a[]
        pop.v.v self.seen
        exit.i
    )";
    const char* write = R"(
        push.v arg.0
        pop.v.v local.b
        push.i 9
        conv.i.v
        push.i 0
        pop.v.v local.b[]
        exit.i
    )";
    for (bool copyOnWrite : {false, true}) {
        SCOPED_TRACE(copyOnWrite ? "copy on write" : "shared");
        BytecodeGamePlan plan;
        plan.entries = {{"create", create, 0, 0}, {"bc_write", write, 1, 1}};
        ObjectInfo item;
        item.name = "obj_item";
        plan.moreObjects = {item};
        if (copyOnWrite) plan.options.flags |= 1u << 29;
        Play(std::move(plan));
        EXPECT_EQ(Var("seen"), copyOnWrite ? 1 : 9);
    }
}

// An event a script fires runs with that script's arguments.
TEST_F(ScriptRuntime, AnEventFiredFromAScriptSeesTheScriptsArguments) {
    const char* create = R"(
        push.i 5
        conv.i.v
        push.s "two"
        conv.s.v
        call.i bc_fire 2
        popz.v
        exit.i
    )";
    const char* fire = "push.i 0\nconv.i.v\ncall.i event_user 1\npopz.v\nexit.i";
    const char* user0 = R"(
        push.v builtin.argument_count
        pop.v.v self.count
        push.v arg.0
        pop.v.v self.first
        exit.i
    )";
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 0, 0}, {"bc_fire", fire, 0, 2}, {"user0", user0, 0, 0}};
    plan.events = {{7, 10, 2}};
    Play(std::move(plan));
    EXPECT_EQ(Var("count"), 2);
    EXPECT_EQ(harness_->InstanceString(probe_, "first"), "two");
}

// with over an object's instances: two are visited in the order they were made, three or more from
// the last made backwards. Each visit appends the instance's place (1, 2, 3) to the probe's log.
TEST_F(ScriptRuntime, WithVisitsTwoInstancesInOrderAndMoreFromTheLast) {
    const std::string create = Bc_Store("self.log", 0) + Bc_Store("self.made", 0) + "more:\n" + kMakeItem + R"(
        pop.v.v local.made
)" + Bc_Increment("self.made") + R"(
        push.v self.made
        push.v local.made
        pop.v.v stack.place
        push.v self.made
        push.v self.wanted
        cmp.v.v lt
        bt more
        push.i 1
        pushenv wend
    wbody:
        push.v other.log
        push.i 10
        mul.i.v
        push.v self.place
        add.v.v
        pop.v.v other.log
    wend:
        popenv wbody
        exit.i
    )";
    for (int wanted : {2, 3}) {
        SCOPED_TRACE(wanted);
        BytecodeGamePlan plan;
        plan.entries = {
            {"create",
             std::string("push.i ") + std::to_string(wanted) + "\nconv.i.v\npop.v.v self.wanted\n" + create,
             1, 0}};
        ObjectInfo item;
        item.name = "obj_item";
        plan.moreObjects = {item};
        Play(std::move(plan));
        EXPECT_EQ(Var("log"), wanted == 2 ? 12 : 321) << harness_->ConsoleText();
    }
}

// s[key] = v on a struct whose member is an accessor calls the accessor's setter.
TEST_F(ScriptRuntime, AKeyedStoreIntoAnAccessorMemberCallsItsSetter) {
    const char* create = R"(
        push.i 100001
        conv.i.v
        push.i -1
        conv.i.v
        call.i method 2
        push.i 100000
        conv.i.v
        push.i -1
        conv.i.v
        call.i method 2
        call.i @@NewProperty@@ 2
        push.s "p"
        conv.s.v
        call.i @@NewObject@@ 2
        pop.v.v self.s
        push.i 5
        conv.i.v
        push.s "p"
        conv.s.v
        push.v self.s
        pop.v.v container.p
        exit.i
    )";
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 1, 0},
                    {"bc_setter", "push.v arg.0\npop.v.v global.stored\nexit.i", 0, 1},
                    {"bc_getter", "push.i 77\nconv.i.v\nret.v", 0, 0}};
    Play(std::move(plan));
    EXPECT_EQ(harness_->GlobalReal("stored"), 5) << harness_->ConsoleText();
}

// A struct whose "toString" is not a function has no text form; a plain struct lists its members.
TEST_F(ScriptRuntime, AStructWithAToStringThatIsNotAFunctionPrintsNothing) {
    const char* create = R"(
        push.i 1
        conv.i.v
        push.s "a"
        conv.s.v
        push.i 5
        conv.i.v
        push.s "toString"
        conv.s.v
        call.i @@NewObject@@ 4
        call.i string 1
        pop.v.v self.odd
        push.i 1
        conv.i.v
        push.s "a"
        conv.s.v
        call.i @@NewObject@@ 2
        call.i string 1
        pop.v.v self.plain
        exit.i
    )";
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 0, 0}};
    Play(std::move(plan));
    EXPECT_EQ(harness_->InstanceString(probe_, "odd"), "");
    EXPECT_EQ(harness_->InstanceString(probe_, "plain"), "{ a : 1 }");
}

// Built-in variables as a script writes and reads them.
TEST_F(ScriptRuntime, BuiltinVariablesReadAndWriteAsTheCatalogueSays) {
    const char* create = R"(
        push.v self.sequence_instance
        call.i @@typeof@@ 1
        pop.v.v self.seq_type
        push.v self.drawn_by_sequence
        pop.v.v self.drawn_before
        push.i 0
        conv.i.v
        pop.v.v self.drawn_by_sequence
        push.v self.drawn_by_sequence
        pop.v.v self.drawn_after
        push.v self.timeline_position
        pop.v.v self.tl_position
        push.v self.timeline_speed
        pop.v.v self.tl_speed
        push.d 65.6
        conv.d.v
        pop.v.v builtin.keyboard_key
        push.v builtin.keyboard_key
        pop.v.v self.key_rounded
        push.i -3
        conv.i.v
        pop.v.v builtin.keyboard_key
        push.v builtin.keyboard_key
        pop.v.v self.key_after_negative
        push.d 2.5
        conv.d.v
        pop.v.v builtin.mouse_button
        push.v builtin.mouse_button
        pop.v.v self.button_even
        push.s "Ab"
        conv.s.v
        pop.v.v builtin.keyboard_lastchar
        push.i 66
        conv.i.v
        pop.v.v builtin.keyboard_lastchar
        push.v builtin.keyboard_lastchar
        pop.v.v self.last_char
        exit.i
    )";
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 0, 0}};
    Play(std::move(plan));
    EXPECT_EQ(harness_->InstanceString(probe_, "seq_type"), "undefined");
    EXPECT_EQ(Var("drawn_before"), 1);
    EXPECT_EQ(Var("drawn_after"), 0);
    EXPECT_EQ(Var("tl_position"), -1);
    EXPECT_EQ(Var("tl_speed"), -1);
    EXPECT_EQ(Var("key_rounded"), 66);
    EXPECT_EQ(Var("key_after_negative"), 66);
    EXPECT_EQ(Var("button_even"), 2);
    EXPECT_EQ(harness_->InstanceString(probe_, "last_char"), "A");
    // The mouse variables come before the keyboard's in the table.
    const char* order[] = {"mouse_x",           "mouse_y",         "mouse_button",
                           "mouse_lastbutton",  "keyboard_key",    "keyboard_lastkey",
                           "keyboard_lastchar", "keyboard_string", "cursor_sprite"};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_EQ(BuiltinVar_FindIndex(order[i]), BuiltinVar_FindIndex(order[i - 1]) + 1) << order[i];
}

// The built-in table's order, which fixes every built-in's index: the camera and view group
// first, then the groups in start-up order.
TEST(ScriptRuntimeTable, BuiltinGroupsTakeTheirIndicesInStartUpOrder) {
    E2EHarness harness(BytecodeGame({{"create", "exit.i", 0, 0}}));
    ASSERT_TRUE(harness.Start());
    auto index = [](const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        return id;
    };
    EXPECT_EQ(index("camera_create"), 0);
    // Each pair: the first comes before the second.
    const std::pair<const char*, const char*> before[] = {
        {"view_set_hport", "move_random"},               // camera and view, then the game group
        {"show_message", "gesture_drag_time"},           // dialogs, then gestures
        {"gesture_drag_time", "flexpanel_create_node"},  // interaction before misc
        {"flexpanel_create_node", "event_inherited"},    // misc opens with the flex panels
        {"event_inherited", "time_source_create"},       // time sources after misc
        {"time_source_create", "ds_list_create"},        // and before the data structures
        {"buffer_create", "vertex_create_buffer"},       // buffers, then vertex buffers
        {"shader_set", "vertex_format_begin"},           // shaders, then vertex formats
        {"virtual_key_add", "@@NewZVLObject@@"},         // the internals end the general built-ins
        {"@@NewZVLObject@@", "layer_get_id"},            // and the layer built-ins follow
        {"layer_get_id", "rollback_define_player"},      // multiplayer last
        {"rollback_define_player", "wallpaper_set_config"},
    };
    for (const auto& [first, second] : before)
        EXPECT_LT(index(first), index(second)) << first << " " << second;
}

// The interaction group holds the dialogs, high scores and the keyboard and mouse built-ins in its own
// order, whichever areas register them, and ends with the gestures; the general group opens with the
// flex panels and holds the event, debug, variable, struct, collector, clipboard, date, speed and
// extension built-ins in its order. The device-mouse built-ins and zvl_release_mode belong to the
// application group.
TEST(ScriptRuntimeTable, TheInteractionAndGeneralGroupsTakeTheirOwnOrder) {
    E2EHarness harness(BytecodeGame({{"create", "exit.i", 0, 0}}));
    ASSERT_TRUE(harness.Start());
    int32_t count = 0;
    const char* const* interaction = Dialog_InteractionGroupOrder(&count);
    ASSERT_EQ(count, 46 + 22);  // the dialogs, high scores, keyboard and mouse, then the gestures
    ExpectConsecutiveIndices(interaction, count);
    EXPECT_LT(BuiltinIndex("keyboard_key_release"), BuiltinIndex("gesture_drag_time"));
    const char* const* misc = General_MiscGroupOrder(&count);
    ASSERT_EQ(count, 114);
    EXPECT_EQ(std::string(misc[0]), "event_inherited");
    EXPECT_LT(BuiltinIndex("flexpanel_create_node"), BuiltinIndex("event_inherited"));
    ExpectConsecutiveIndices(misc, count);
    for (const char* name : {"device_mouse_x", "zvl_release_mode", "device_mouse_check_button"}) {
        EXPECT_GT(BuiltinIndex(name), BuiltinIndex("ds_list_create")) << name;  // after the general group
    }
}

// A function whose code asks for it finds its arguments as an object when a built-in calls it.
TEST_F(ScriptRuntime, AFunctionCalledAsAMethodGetsItsArgumentsObject) {
    const std::string create = std::string(kCallFirstScriptWithFiveSixSeven) + R"(
        pop.v.v self.count
        exit.i
    )";
    const char* arguments = "push.v local.arguments\npush.v stack.length\nret.v";
    BytecodeGamePlan plan;
    BytecodeEntryInfo function{"bc_arguments", arguments, 1, 0};
    function.codeFlags = 1;
    plan.entries = {{"create", create, 0, 0}, function};
    Play(std::move(plan));
    EXPECT_EQ(Var("count"), 3) << harness_->ConsoleText();
}

// A view draws into a live surface or none: another number is refused as a reference.
TEST_F(ScriptRuntime, AViewTakesOnlyALiveSurface) {
    const std::string create = Bc_Store("self.refused", -1) + R"(
        push.i -1
        conv.i.v
        push.i 0
        pop.v.v builtin.view_surface_id[]
    )" + Bc_Try() + R"(
        push.i 4242
        conv.i.v
        push.i 0
        pop.v.v builtin.view_surface_id[]
    )" + Bc_EndTry() + Bc_Store("self.refused", 0) + "b done\n" + Bc_CatchSetting("self.refused") + "exit.i\n";
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 1, 0}};
    Play(std::move(plan));
    EXPECT_EQ(Var("refused"), 1) << harness_->ConsoleText();
}

// The runner's objects come from the memory manager like every other block: the instance a room
// makes is one of its blocks, and the figures DumpMemory reports count it.
TEST_F(ScriptRuntime, TheRunnersObjectsAreMemoryManagerBlocks) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own allocator takes every block, and the manager keeps no figures";
#endif
    const char* create = R"(
        push.s "DumpMemory"
        conv.s.v
        call.i debug_event 1
        push.v stack.totalUsed
        pop.v.v self.used
        exit.i
    )";
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 0, 0}};
    Play(std::move(plan));
    EXPECT_TRUE(MemoryManager_FindBucket(probe_) || MemoryManager_IsOwnBlock(probe_));
    EXPECT_GE(Var("used"), static_cast<double>(sizeof(*probe_)));
}

// Calls through a function value. A method bound to a struct runs with the struct as self, its
// "[[BoundArgs]]" in front of the given arguments, and its locals scoped in the struct, so an
// argument reference one scope out reads the arguments that struct captured.
TEST_F(ScriptRuntime, AValueCallRunsTheFunctionInTheScopeOfItsBoundStruct) {
    const std::string create = std::string(kCallFirstScriptWithFiveSixSeven) + R"(
        push.s "arguments"
        conv.s.v
        push.i 4
        conv.i.v
        push.s "tag"
        conv.s.v
        call.i @@NewObject@@ 4
        pop.v.v local.s
        push.i 100001
        conv.i.v
        push.v local.s
        call.i method 2
        pop.v.v local.captured
        push.i -1
        conv.i.v
        push.v local.captured
        call.v 0
        pop.v.v self.captured
        push.i 20
        conv.i.v
        push.i 10
        conv.i.v
        call.i @@NewZVLArray@@ 2
        push.s "[[BoundArgs]]"
        conv.s.v
        push.i 100002
        conv.i.v
        push.v local.s
        call.i method 2
        pop.v.v local.bound
        push.v local.bound
        pop.v.v container.x
        push.i 3
        conv.i.v
        push.i -1
        conv.i.v
        push.v local.bound
        call.v 1
        pop.v.v self.bound
        exit.i
    )";
    // The second argument of the function one scope out (a function without locals has no scope).
    const char* captured = "push.v arg.0x101\nret.v";
    // tag * 10000 + argument_count * 1000 + argument0 + argument2
    const char* bound = R"(
        push.v self.tag
        push.i 10000
        mul.i.v
        push.v builtin.argument_count
        push.i 1000
        mul.i.v
        add.v.v
        push.v arg.0
        add.v.v
        push.v arg.2
        add.v.v
        ret.v
    )";
    BytecodeGamePlan plan;
    BytecodeEntryInfo outer{"bc_outer", "push.v local.arguments\nret.v", 1, 0};
    outer.codeFlags = 1;
    plan.entries = {
        {"create", create, 3, 0}, outer, {"bc_captured", captured, 1, 0}, {"bc_bound", bound, 0, 0}};
    Play(std::move(plan));
    EXPECT_EQ(Var("captured"), 6) << harness_->ConsoleText();
    EXPECT_EQ(Var("bound"), 43013) << harness_->ConsoleText();
}

// A constructor called on a struct runs with its statics as the struct's prototype, named after the
// constructor, whether called through a method value or directly; the struct gets its own
// prototype back when the constructor returns.
TEST_F(ScriptRuntime, AConstructorRunsWithItsStaticsAsItsSelfsPrototype) {
    // method(s, script id)(): the script runs on the struct s.
    const auto runOnS = [](const char* id) {
        return std::string("push.i ") + id + R"(
        conv.i.v
        push.v local.s
        call.i method 2
        pop.v.v local.m
        push.i -1
        conv.i.v
        push.v local.m
        call.v 0
        popz.v
        )";
    };
    const std::string create = R"(
        call.i @@NewObject@@ 0
        pop.v.v local.s
        push.v local.s
        call.i instanceof 1
        pop.v.v global.before
        )" + runOnS("100000") + R"(
        push.v local.s
        call.i instanceof 1
        pop.v.v global.after
        )" + runOnS("100001") + "exit.i";
    // Its static count, read through self, and the class self is seen as.
    const char* constructor = R"(
        push.i 9
        conv.i.v
        pop.v.v static.count
        call.i @@This@@ 0
        call.i instanceof 1
        pop.v.v global.inside
        push.v self.count
        pop.v.v global.seen
        exit.i
    )";
    // Calls the constructor directly on its own self, then names that self's class again.
    const char* outer = R"(
        call.i bc_ctor 0
        popz.v
        call.i @@This@@ 0
        call.i instanceof 1
        pop.v.v global.between
        exit.i
    )";
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 2, 0}, {"bc_ctor", constructor, 0, 0}, {"bc_outer", outer, 0, 0}};
    plan.constructors = {"bc_ctor"};
    Play(std::move(plan));
    EXPECT_EQ(harness_->GlobalString("inside"), "bc_ctor") << harness_->ConsoleText();
    EXPECT_EQ(harness_->GlobalReal("seen"), 9) << harness_->ConsoleText();
    const std::string before = harness_->GlobalString("before");
    EXPECT_NE(before, "bc_ctor");
    EXPECT_EQ(harness_->GlobalString("after"), before);
    EXPECT_EQ(harness_->GlobalString("between"), before);
}

// Runs body inside a try block; when it throws, each named member of the caught struct is stored as
// text in the self variable given with it. Then after runs.
std::string Catching(const std::string& body, const std::vector<std::pair<std::string, std::string>>& kept,
                     const std::string& after = "") {
    std::string code = Bc_Try() + body + "\n" + Bc_EndTry() + "b done\n" + Bc_Caught();
    for (const auto& [member, variable] : kept)
        code += "push.s \"" + member +
                "\"\nconv.s.v\npush.v local.e\ncall.i variable_struct_get 2\ncall.i string 1\npop.v.v self." +
                variable + "\n";
    return code + "done:\n" + after + "\nexit.i\n";
}

// A machine error still counts as raised after a script caught it, until the next event's code
// starts: an instance destroyed right after the catch gets no Clean Up. After a value a script threw
// the Clean Up runs.
TEST_F(ScriptRuntime, ACaughtMachineErrorHoldsBackCleanUpUntilTheNextEventsCode) {
    struct Case {
        const char* what;
        const char* body;
        const char* message;
        double cleaned;
    };
    const Case cases[] = {
        {"machine error", "push.i 1\npush.i 0\ndiv.i.i\npopz.i\n", "DoDiv :: Divide by zero", 0},
        {"thrown value", "push.d 3.5\nconv.d.v\ncall.i @@throw@@ 1\npopz.v\n", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string create = std::string("push.i 0\nconv.i.v\npop.v.v global.cleaned\n") + kMakeItem +
                                   "pop.v.v global.item\n" +
                                   Catching(c.body,
                                            c.message ? std::vector<std::pair<std::string, std::string>>{
                                                            {"message", "caught_message"}}
                                                      : std::vector<std::pair<std::string, std::string>>{},
                                            "push.v global.item\ncall.i instance_destroy 1\npopz.v");
        BytecodeGamePlan plan;
        plan.entries = {{"create", create, 1, 0},
                        {"cleanup", "push.i 1\nconv.i.v\npop.v.v global.cleaned\nexit.i", 0, 0}};
        ObjectInfo item;
        item.name = "obj_item";
        item.events.resize(EVENT_CLEANUP + 1);
        item.events[EVENT_CLEANUP] = {{0, static_cast<int32_t>(StepProbe_Table().count) + 1}};
        plan.moreObjects = {item};
        Play(std::move(plan));
        if (c.message) {
            EXPECT_EQ(harness_->InstanceString(probe_, "caught_message"), c.message) << harness_->ConsoleText();
        }
        EXPECT_EQ(harness_->GlobalReal("cleaned"), c.cleaned) << harness_->ConsoleText();
    }
}

// An error that leaves a constructor from inside a with block gives the constructor's own self its
// prototype back and leaves the with block's struct alone.
TEST_F(ScriptRuntime, AConstructorLeftByAnErrorInAWithBlockGivesItsSelfItsPrototypeBack) {
    const std::string create =
        "call.i @@NewObject@@ 0\npop.v.v global.t\npush.i 0\nconv.i.v\npop.v.v global.leaked\n"
        "push.v global.t\ncall.i instanceof 1\npop.v.v global.t_before\n" +
        Catching("call.i bc_ctor 0\npopz.v\n", {{"message", "caught"}},
                 "push.v global.t\ncall.i instanceof 1\npop.v.v global.t_class\n"
                 "call.i bc_count 0\npopz.v");
    const char* constructor = R"(
        push.i 9
        conv.i.v
        pop.v.v static.count
        push.v global.t
        push.i -9
        pushenv wend
    wbody:
        push.v self.nothing
        popz.v
    wend:
        popenv wbody
        exit.i
    )";
    // The probe sees a count only while the constructor's statics are its prototype.
    const std::string count = Catching("push.v self.count\npop.v.v global.leaked\n", {});
    BytecodeGamePlan plan;
    plan.entries = {{"create", create, 1, 0}, {"bc_ctor", constructor, 0, 0}, {"bc_count", count, 1, 0}};
    plan.constructors = {"bc_ctor"};
    Play(std::move(plan));
    EXPECT_NE(harness_->InstanceString(probe_, "caught"), "") << harness_->ConsoleText();
    EXPECT_EQ(harness_->GlobalString("t_class"), harness_->GlobalString("t_before"));
    EXPECT_EQ(harness_->GlobalReal("leaked"), 0);
}

// A debug side file for one bytecode entry (code index code): its line table (code offset, text
// position) and its source text.
std::string SideFileFor(uint32_t code, const std::vector<std::pair<int32_t, int32_t>>& lines,
                        const char* source) {
    DataFileWriter side;
    ChunkBuilder& dbgi = side.Chunk("DBGI");
    dbgi.U32(code + 1);
    for (uint32_t i = 0; i <= code; ++i) dbgi.U32(i == code ? 0 : 1);  // the others: record 1, offset 0
    dbgi.U32(2);
    const size_t record = dbgi.Reserve();
    dbgi.U32(0);
    dbgi.SetLocal(record, dbgi.Size());
    dbgi.U32(static_cast<uint32_t>(lines.size() * 2));
    for (const auto& [offset, position] : lines) {
        dbgi.I32(offset);
        dbgi.I32(position);
    }
    ChunkBuilder& scripts = side.Chunk("SCPT");
    scripts.U32(code + 1);
    const size_t entry = scripts.Zeros(size_t{4} * (code + 1)) + size_t{4} * code;
    scripts.SetLocal(entry, scripts.Size());
    scripts.SetText(scripts.Reserve(), source);
    const std::vector<uint8_t> bytes = side.Build();
    return std::string(bytes.begin(), bytes.end());
}

// An error raised in a bytecode function names, with the side file, the function its source's
// "#line " directive gives, the line and the line's text; without it, the code's name only.
TEST_F(ScriptRuntime, AnErrorNamesTheFunctionAndLineTheSideFileGives) {
    const std::string create =
        Catching("call.i bc_fail 0\npopz.v\n", {{"longMessage", "long_message"}, {"line", "line"}});
    // The read of self.nothing (never set) lies at code offset 12.
    const char* fail = "push.i 1\nconv.i.v\npopz.v\npush.v self.nothing\npopz.v\nexit.i";
    // The function the directive names (none: no side file), and what the long text then holds: the
    // header's action number (an object event's function gives it) and where the error lies.
    const char* const cases[][3] = {
        {"fail_fn", "ERROR in action number 1\n", "\n at fail_fn (line 12) - return self.nothing;\n"},
        {"zvl_Object_obj_probe_Create_3", "ERROR in action number 3\n",
         "\n at zvl_Object_obj_probe_Create_3 (line 12) - return self.nothing;\n"},
        {nullptr, "ERROR in action number 1\n", "\nat bc_fail\n"},
    };
    for (const auto& [function, header, where] : cases) {
        SCOPED_TRACE(function ? function : "no side file");
        BytecodeGamePlan plan;
        plan.entries = {{"create", create, 1, 0}, {"bc_fail", fail, 0, 0}};
        if (function) {
            const std::string source =
                std::string("// lead\n #line ") + function + " 10\nvar a = 1;\nreturn self.nothing;\n";
            const auto returnAt = static_cast<int32_t>(source.find("return"));
            plan.files["data.kkdebug"] =
                SideFileFor(StepProbe_Table().count + 1, {{0, 9}, {12, returnAt}}, source.c_str());
        }
        Play(std::move(plan));
        const std::string text = harness_->InstanceString(probe_, "long_message");
        EXPECT_EQ(text.rfind(header, 0), 0u) << text;
        EXPECT_NE(text.find(where), std::string::npos) << text;
        EXPECT_EQ(harness_->InstanceString(probe_, "line"), function ? "12" : "0");
    }
}

// What a script catches when a variable's target or a called value is no value at all (a name
// never assigned: a ReferenceError), a value that names no function, or a key that names no member.
TEST_F(ScriptRuntime, UnsetTargetsAndCallTargetsAreReferenceErrors) {
    // What runs, the caught struct's "name" ("undefined" for a runtime error) and "message".
    // No script value is unset (a push of an unset variable stops at the push itself), but a native
    // library's function may answer one.
    const std::string unset = R"(
        push.i 0
        conv.i.v
        push.i 0
        conv.i.v
        push.i 0
        conv.i.v
        push.s "tl_unset"
        conv.s.v
        push.s "native.so"
        conv.s.v
        call.i external_define 5
        call.i external_call 1
)";
    const std::string cases[][4] = {
        {"read through an unset instance", unset + "push.v stack.hp\npopz.v", "ReferenceError",
         "Variable <undefined>.hp(100003, -2147483648) cannot be resolved."},
        {"read through an unset container",
         "push.s \"k\"\nconv.s.v\n" + unset + "push.v container.hp\npopz.v", "ReferenceError",
         "Variable <undefined>.hp(100003, -2147483648) cannot be resolved."},
        {"call of an unset value", "push.i -1\nconv.i.v\n" + unset + "call.v 0\npopz.v", "ReferenceError",
         "Invalid callv target"},
        {"discard of an unset value", unset + "popz.v", "ReferenceError",
         "DoPopNull : Could not find variable"},
        {"delete through an unset instance", unset + "pop.v.x stack.hp", "ReferenceError",
         "Cannot find variable to delete"},
        {"call of a sprite", "push.i -1\nconv.i.v\nbreak.i -11 0x01000003\ncall.v 0\npopz.v", "undefined",
         "Invalid callv target #2"},
        // An unset key names no member of a struct: the store and the delete fail and say why.
        {"store into a struct under an unset key",
         "push.i 5\nconv.i.v\n" + unset + "call.i @@NewObject@@ 0\npop.v.v container.hp", "undefined",
         "Pop :: Execution Error - Variable set failed hp. could not convert array-style access key to a string"},
        {"delete from a struct under an unset key", unset + "call.i @@NewObject@@ 0\npop.v.x container.hp",
         "undefined",
         "Pop :: Execution Error - Variable set failed hp. could not convert array-style access key to a string"},
    };
    for (const auto& [what, body, name, message] : cases) {
        SCOPED_TRACE(what);
        const std::string create = Catching(body, {{"name", "caught_name"}, {"message", "caught_message"}});
        BytecodeGamePlan plan;
        plan.entries = {{"create", create, 1, 0}};
        plan.files["native.so"] = E2E_NativeLibraryBytes();
        Play(std::move(plan));
        EXPECT_EQ(harness_->InstanceString(probe_, "caught_name"), name) << harness_->ConsoleText();
        EXPECT_EQ(harness_->InstanceString(probe_, "caught_message"), message);
    }
}

}  // namespace

}  // namespace e2e_script_runtime
