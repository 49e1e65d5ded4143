// The debugging built-ins run by the whole runner: debug messages filled from placeholders, the
// overlay switches, and debug_event's resource counts, memory figures and instance dump.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/support/script_toolkit.h"
#include "runner/library/general/general.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_debug {

namespace {

using namespace zv;

CompiledNameEntry v_lists{"lists", -1};
CompiledNameEntry v_listMax{"list_max", -1};
CompiledNameEntry v_rooms{"rooms", -1};
CompiledNameEntry v_instances{"instances", -1};
CompiledNameEntry v_used{"used", -1};
CompiledNameEntry v_overlay{"overlay", -1};
ScriptBuiltin f_show_debug_message("show_debug_message");
ScriptBuiltin f_show_debug_message_ext("show_debug_message_ext");
ScriptBuiltin f_show_debug_overlay("show_debug_overlay");
ScriptBuiltin f_is_debug_overlay_open("is_debug_overlay_open");
ScriptBuiltin f_debug_event("debug_event");
ScriptBuiltin f_ds_list_create("ds_list_create");
ScriptBuiltin f_struct_get("struct_get");

// Step, once (the first frame):
//   show_debug_message("{0} is {1}", "x", 3); show_debug_message("{0}");
//   show_debug_message_ext("{1}-{0}", ["a", "b"]); show_debug_message([1, 2]);
//   ds_list_create(); ds_list_create();
//   var counts = debug_event("ResourceCounts", true); lists = counts.listCount; ...
//   debug_event("DumpInstances"); used = debug_event("GetUsedMem").usedMem;
//   show_debug_overlay(true, undefined, 9); overlay = is_debug_overlay_open();
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (!self[v_lists].Get().IsUndefined()) return;
    Line(2);
    Call(f_show_debug_message, "{0} is {1}", "x", 3);
    Call(f_show_debug_message, "{0}");
    Call(f_show_debug_message_ext, "{1}-{0}", Value::Array({"a", "b"}));
    Call(f_show_debug_message, Value::Array({1, 2}));
    Line(3);
    Call(f_ds_list_create);
    Call(f_ds_list_create);
    Line(4);
    const Value counts = Call(f_debug_event, "ResourceCounts", true);
    self[v_lists] = Call(f_struct_get, counts, "listCount");
    self[v_listMax] = Call(f_struct_get, counts, "listMaxIndex");
    self[v_rooms] = Call(f_struct_get, counts, "roomCount");
    self[v_instances] = Call(f_struct_get, counts, "instanceCount");
    Line(5);
    Call(f_debug_event, "DumpInstances");
    self[v_used] = Call(f_struct_get, Call(f_debug_event, "GetUsedMem"), "usedMem");
    Line(6);
    Call(f_show_debug_overlay, true, Value(), 9);
    self[v_overlay] = Call(f_is_debug_overlay_open);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {&f_show_debug_message.entry,
                                             &f_show_debug_message_ext.entry,
                                             &f_show_debug_overlay.entry,
                                             &f_is_debug_overlay_open.entry,
                                             &f_debug_event.entry,
                                             &f_ds_list_create.entry,
                                             &f_struct_get.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_lists, &v_listMax, &v_rooms, &v_instances,
                                             &v_used,  &v_overlay, nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 6, 6};

TEST(DebugE2E, MessagesOverlayAndDebugEvents) {
    ProbeGameSetup setup;
    setup.displayName = "e2e debug";
    g_DebugOverlay = DebugOverlayState{};
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(harness->Start());
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);

    EXPECT_TRUE(harness->ConsoleHas("x is 3"));
    EXPECT_TRUE(harness->ConsoleHas("{0}"));
    EXPECT_TRUE(harness->ConsoleHas("b-a"));
    EXPECT_TRUE(harness->ConsoleHas("[ 1,2 ]"));
    EXPECT_EQ(harness->InstanceReal(probe, "lists"), 2);
    EXPECT_EQ(harness->InstanceReal(probe, "list_max"), 1);
    EXPECT_EQ(harness->InstanceReal(probe, "rooms"), 1);
    EXPECT_EQ(harness->InstanceReal(probe, "instances"), 1);
    EXPECT_GT(harness->InstanceReal(probe, "used"), 0);
    // Quiet counts write nothing; the instance dump names the probe's object.
    EXPECT_FALSE(harness->ConsoleHas("DS Lists:"));
    EXPECT_TRUE(harness->ConsoleHas("Instance 0 of type obj_probe"));

    EXPECT_EQ(harness->InstanceReal(probe, "overlay"), 1);
    EXPECT_EQ(g_DebugOverlay.scale, 4.0f);  // clamped
    EXPECT_NE(g_DebugOverlay.collapsedMask & kDebugWindowFrameRate, 0u);
    g_DebugOverlay = DebugOverlayState{};
}

}  // namespace

}  // namespace e2e_debug
