// Bytecode in a running game: a data file whose CODE chunk holds compiled entries and bytecode
// entries written by the builder's assembler. The probe's Create event is bytecode; its Step is
// compiled and calls bytecode scripts; bytecode calls compiled scripts and built-ins; exceptions
// cross both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/core/bytecode/bytecode_text.h"
#include "tests/core/exception/exception_message.h"
#include "tests/e2e/bytecode_game.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/bytecode_asm.h"

namespace e2e_bytecode {

namespace {

using namespace zv;

CompiledNameEntry v_sum{"sum", -1};
CompiledNameEntry v_caught{"caught", -1};
ScriptBuiltin f_script_execute("script_execute");

// Step: sum = script_execute(bc_sum, 100);
//       try { script_execute(bc_div) } catch (e) { caught = e.message is the divide error ? 1 : 2 }
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    self[v_sum] = Call(f_script_execute, Script_FindIndexByName("bc_sum"), 100);
    Line(2);
    ScriptTry guard;
    try {
        Call(f_script_execute, Script_FindIndexByName("bc_div"));
    } catch (const KKZVLException& e) {
        LocalValue caught;
        guard.Catch(e, &caught);
        const char* text = ExceptionMessage(caught.get());
        self[v_caught] = text && std::strstr(text, "DoDiv :: Divide by zero") ? 1 : 2;
    }
}

// double_it(n): n * 2, called from bytecode.
RValue* DoubleIt(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    ConstructValueReal(result, argc > 0 ? RValue_ToReal(args[0]) * 2 : -1);
    return result;
}

// fails(): raises, called from inside a bytecode try block.
RValue* Fails(CInstance*, CInstance*, RValue* result, int, RValue**) {
    Error_Raise("compiled code failed");
    return result;
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Script_double_it", DoubleIt},
                                     {"zvl_Script_fails", Fails}};
CompiledNameEntry* const kFunctionNames[] = {&f_script_execute.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_sum, &v_caught, nullptr};
const CompiledFunctionTable kTable{kDefs, 3, kFunctionNames, kVariableNames, 8, 8};

// Create: hp = 10; label = "made"; doubled = double_it(21); biggest = max(3, 8);
//         frames = array_length(debug_get_callstack());
//         visits = 0; with (obj_probe) visits += 1;
//         try { fails() } catch (e) { recovered = 1 }
const std::string kCreate = R"(
    push.i 10
    conv.i.v
    pop.v.v self.hp
    push.s "made"
    conv.s.v
    pop.v.v self.label
    push.i 21
    conv.i.v
    call.i double_it 1
    pop.v.v self.doubled
    push.i 8
    conv.i.v
    push.i 3
    conv.i.v
    call.i max 2
    pop.v.v self.biggest
    call.i debug_get_callstack 0
    call.i array_length 1
    pop.v.v self.frames
)" + Bc_Store("self.visits", 0) + R"(
    push.i 0
    pushenv wend
wbody:
)" + Bc_Increment("self.visits") + R"(
wend:
    popenv wbody
)" + Bc_Try() + "call.i fails 0\npopz.v\n" + Bc_EndTry() + "b done\n" + Bc_CatchSetting("self.recovered") +
                          "exit.i\n";

// bc_sum(n): the sum of 1 .. n in a loop.
const std::string kSum = Bc_Store("local.total", 0) + Bc_Store("local.i", 1) + R"(
top:
    push.v local.i
    push.v arg.0
    cmp.v.v le
    bf out
)" + Bc_AddTo("local.total", "local.i") + Bc_Increment("local.i") + R"(
    b top
out:
    push.v local.total
    ret.v
)";

// bc_div(): an integer division by zero.
const char* kDiv = "push.i 1\npush.i 0\ndiv.i.i\nconv.i.v\nret.v";

E2EOptions BytecodeGame(std::vector<BytecodeEntryInfo> entries) {
    BytecodeGamePlan plan;
    plan.entries = std::move(entries);
    plan.table = &kTable;
    plan.compiledScripts = {ScriptInfo{"double_it", 1}, ScriptInfo{"fails", 2}};
    plan.displayName = "e2e bytecode";
    return BytecodeGame(std::move(plan));
}

TEST(BytecodeE2E, BytecodeAndCompiledCodeCallEachOtherInARunningGame) {
    auto harness = std::make_unique<E2EHarness>(
        BytecodeGame({{"bc_create", kCreate, 4, 0}, {"bc_sum", kSum, 4, 1}, {"bc_div", kDiv, 0, 0}}));
    ASSERT_TRUE(harness->Start()) << GameData_LastError().message;
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    // The bytecode Create event.
    EXPECT_EQ(harness->InstanceReal(probe, "hp"), 10);
    EXPECT_EQ(harness->InstanceString(probe, "label"), "made");
    EXPECT_EQ(harness->InstanceReal(probe, "doubled"), 42);
    EXPECT_EQ(harness->InstanceReal(probe, "biggest"), 8);
    // The built-in's frame, the Create event's and the trailing 0 at least.
    EXPECT_GE(harness->InstanceReal(probe, "frames"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "visits"), 1);
    EXPECT_EQ(harness->InstanceReal(probe, "recovered"), 1);
    // The compiled Step calling bytecode scripts.
    EXPECT_EQ(harness->InstanceReal(probe, "sum"), 5050);
    EXPECT_EQ(harness->InstanceReal(probe, "caught"), 1);
}

TEST(BytecodeE2E, ADamagedBytecodeEntryIsRefusedAtLoadWithItsName) {
    const char* broken = "push.i 1\nbt next\nnext:\nexit.i";
    E2EOptions options = BytecodeGame({{"bc_create", "exit.i", 0, 0}, {"bc_broken", broken, 0, 0}});
    // The branch (bt, one word forward) is sent far past the end of its entry.
    const uint32_t branch = 0xB7000001u, wild = 0xB7000400u;
    size_t found = 0;
    for (size_t at = 0; at + 4 <= options.dataFile.size(); at += 4) {
        uint32_t word;
        std::memcpy(&word, options.dataFile.data() + at, 4);
        if (word == branch) {
            std::memcpy(options.dataFile.data() + at, &wild, 4);
            ++found;
        }
    }
    ASSERT_EQ(found, 1u);
    auto harness = std::make_unique<E2EHarness>(std::move(options));
    EXPECT_FALSE(harness->Start());
    EXPECT_EQ(GameData_LastError().message,
              "Damaged CODE entry bc_broken: instruction at 8: branch to 4104, which is not an instruction");
}

}  // namespace

}  // namespace e2e_bytecode
