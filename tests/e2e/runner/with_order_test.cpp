// The order in which `with` over an object visits its instances, run by the whole runner: the last
// collected first, and an instance whose activation changed this frame collected again after the
// object's own list, so that it comes first.
#include <gtest/gtest.h>

#include <memory>

#include "game/support/script_toolkit.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace e2e_with_order {

namespace {

using namespace zv;

CompiledNameEntry v_hp{"hp", -1};
CompiledNameEntry v_made{"made", -1};
CompiledNameEntry v_order{"order", -1};
CompiledNameEntry v_toggle{"toggle", -1};
ScriptBuiltin f_instance_create_depth("instance_create_depth");
ScriptBuiltin f_instance_deactivate_object("instance_deactivate_object");
ScriptBuiltin f_instance_activate_object("instance_activate_object");

constexpr int32_t obj_probe = 0;

// Create: hp = 10;
void ProbeCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Create_0", inSelf, inOther);
    Line(1);
    self[v_hp] = 10;
}

// Step, once for the whole game:
//   frame 1: global.made = instance_create_depth(..., obj_probe) with hp 21; another with hp 22;
//   frame 2: when global.toggle, instance_deactivate_object(global.made) and
//            instance_activate_object(global.made); then
//            global.order = 0; with (obj_probe) global.order = global.order * 100 + hp;
void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    if (global[v_made].Get().IsUndefined()) {
        Line(2);
        for (int32_t i = 1; i <= 2; ++i) {
            const Value made = Call(f_instance_create_depth, 20 * i, 0, 0, obj_probe);
            Of(made)[v_hp] = 20 + i;
            if (i == 1) global[v_made] = made;
        }
        return;
    }
    if (!global[v_order].Get().IsUndefined()) return;
    Line(3);
    if (global[v_toggle] == 1) {
        Call(f_instance_deactivate_object, global[v_made]);
        Call(f_instance_activate_object, global[v_made]);
    }
    Line(4);
    global[v_order] = 0;
    With(obj_probe, [&] {
        Line(5);
        global[v_order] = global[v_order] * 100 + self[v_hp];
    });
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
                                     {"zvl_Object_obj_probe_Create_0", AsCompiled(&ProbeCreate)}};
CompiledNameEntry* const kFunctionNames[] = {&f_instance_create_depth.entry, &f_instance_deactivate_object.entry,
                                             &f_instance_activate_object.entry, nullptr};
CompiledNameEntry* const kVariableNames[] = {&v_hp, &v_made, &v_order, &v_toggle, nullptr};
const CompiledFunctionTable kTable{kDefs, 2, kFunctionNames, kVariableNames, 4, 4};

TEST(WithOrder, InstancesWhoseActivationChangedThisFrameAreCollectedAgainAndVisitedFirst) {
    // The object's list holds the probes as made: hp 10, 21, 22. A with visits the last collected
    // first; an instance deactivated and activated again this frame is collected once more from the
    // frame's activation changes, which moves it to the end of the collection.
    const struct {
        double toggle;
        double order;
    } cases[] = {{0, 222110}, {1, 212210}};
    for (const auto& c : cases) {
        ProbeGameSetup setup;
        setup.displayName = "e2e with order";
        setup.probeEvents.resize(4);
        setup.probeEvents[0] = {{0, 1}};  // Create
        setup.probeEvents[3] = {{0, 0}};  // Step
        auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness->Start());
        ASSERT_TRUE(harness->SetGlobal("toggle", c.toggle));
        ASSERT_EQ(harness->RunFrames(2), 2);
        EXPECT_EQ(harness->GlobalReal("order"), c.order) << "toggle " << c.toggle;
    }
}

}  // namespace

}  // namespace e2e_with_order
