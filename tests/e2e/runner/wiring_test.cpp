// The services start-up installs into the lower areas' hook tables, seen from a running game: the
// mouse position scripts read, the device window_device hands out, the background pause and the
// error form.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/support/script_access.h"
#include "platform/window/window.h"
#include "runner/core/call/call.h"
#include "runner/core/compiled/compiled.h"
#include "runner/core/compiled/toolkit.h"
#include "runner/core/error/error.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/core/function/function.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/timesource/timesource.h"
#include "runner/shell/error/error_form.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/support/timing.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_wiring {

namespace {

// What the probe's Step event saw last.
struct ProbeSeen {
    int steps = 0;
    double mouseX = -1, mouseY = -1;
    void* device = nullptr;
    bool raiseError = false;
    int64_t errorWait = -1;  // microseconds the error form's waits took on the runner's clock
};
ProbeSeen g_seen;

double CallReal(ScriptBuiltin& builtin, CInstance* self, std::initializer_list<RValue*> args) {
    LocalValue result;
    Script_CallBuiltin(builtin, self, self, &result, args);
    return ValueAsReal(&result);
}

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    static ScriptBuiltin mouseX("device_mouse_x"), mouseY("device_mouse_y"), device("window_device");
    ++g_seen.steps;
    LocalValue zero;
    ConstructValueReal(&zero, 0);
    g_seen.mouseX = CallReal(mouseX, self, {&zero});
    g_seen.mouseY = CallReal(mouseY, self, {&zero});
    LocalValue pointer;
    Script_CallBuiltin(device, self, self, &pointer, {});
    g_seen.device = RValue_Kind(&pointer) == VALUE_PTR ? pointer->ptr : nullptr;
    if (g_seen.raiseError) {
        g_seen.raiseError = false;
        const int64_t before = Timing_GetMicroseconds();
        Error_ShowOrThrow("wiring probe failed", false, true);
        g_seen.errorWait = Timing_GetMicroseconds() - before;
    }
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
const CompiledFunctionTable kTable{kDefs, 1};

// A 160 x 120 room without views in a larger window, holding one probe.
E2EOptions ProbeGame(bool skipFrameInBackground) {
    OptionsInfo options;
    constexpr uint32_t kSkipFrameInBackground = 1u << 15;
    options.flags = skipFrameInBackground ? options.flags | kSkipFrameInBackground
                                          : options.flags & ~kSkipFrameInBackground;
    return ProbeGameOptions(kTable, "e2e wiring", options, 160, 120);
}

class Wiring : public ::testing::Test {
  protected:
    void Begin(bool skipFrameInBackground = false) {
        g_seen = ProbeSeen{};
        harness_ = std::make_unique<E2EHarness>(ProbeGame(skipFrameInBackground));
        ASSERT_TRUE(harness_->Start()) << Console();
        ASSERT_EQ(harness_->CurrentRoom(), 0);
    }
    std::string Console() const { return harness_->ConsoleText(); }
    void Focus(bool gained) {
        OsInputEvent e;
        e.kind = gained ? OsInputEvent::FocusGained : OsInputEvent::FocusLost;
        OsWindow_InjectInput(g_MainWindow.window, e);
    }
    void TearDown() override {
        harness_.reset();
        ErrorForm_SetRunner(nullptr);
    }
    std::unique_ptr<E2EHarness> harness_;
};

// Every hook the frame driver calls in a frame is set once the real runner has started: a null one
// would quietly do nothing (or answer its default) where start-up meant to wire something. One stays
// null by design: an exception escaping the frame takes the runtime's own unhandled report.
TEST_F(Wiring, EveryFrameDriverHookIsSetAfterStartUp) {
    Begin();
    const FrameDriverHooks& f = FrameDriver_Hooks();
    struct Hook {
        const char* name;
        bool set;
        bool nullByDesign;
    };
    const Hook hooks[] = {
        {"startProfilerFrame", f.startProfilerFrame != nullptr, false},
        {"advanceTimeSources", f.advanceTimeSources != nullptr, false},
        {"gameRunning", f.gameRunning != nullptr, false},
        {"audioUpdate", f.audioUpdate != nullptr, false},
        {"waitingForDebugger", f.waitingForDebugger != nullptr, false},
        {"prepareDisplayChange", f.prepareDisplayChange != nullptr, false},
        {"applyWindowResize", f.applyWindowResize != nullptr, false},
        {"startFrame", f.startFrame != nullptr, false},
        {"frameBody", f.frameBody != nullptr, false},
        {"drawVirtualKeys", f.drawVirtualKeys != nullptr, false},
        {"present", f.present != nullptr, false},
        {"drawEnabled", f.drawEnabled != nullptr, false},
        {"roomChangePending", f.roomChangePending != nullptr, false},
        {"gameChangePending", f.gameChangePending != nullptr, false},
        {"handleRoomChange", f.handleRoomChange != nullptr, false},
        {"debuggerService", f.debuggerService != nullptr, false},
        {"endProfilerFrame", f.endProfilerFrame != nullptr, false},
        {"reportUnhandled", f.reportUnhandled != nullptr, true},
        {"presentPacesFrames", f.presentPacesFrames != nullptr, false},
        {"profilerOverhead", f.profilerOverhead != nullptr, false},
        {"marker", f.marker != nullptr, false},
    };
    // A hook added to the table goes into the list above.
    static_assert(sizeof(FrameDriverHooks) == std::size(hooks) * sizeof(void (*)()));
    for (const Hook& hook : hooks) {
        if (!hook.nullByDesign) {
            EXPECT_TRUE(hook.set) << hook.name;
        }
    }
}

TEST_F(Wiring, ScriptsReadTheMouseInRoomCoordinatesAndWindowDeviceAnswersTheDevice) {
    Begin();
    const int w = g_GRWindow.clientWidth, h = g_GRWindow.clientHeight;
    ASSERT_GT(w, 160);
    ASSERT_GT(h, 120);
    // The room fills the window: the window's middle and last pixels are the room's.
    harness_->MouseMove(w / 2, h / 4);
    ASSERT_EQ(harness_->RunFrames(2), 2);
    EXPECT_EQ(g_seen.mouseX, 80);
    EXPECT_EQ(g_seen.mouseY, 30);
    harness_->MouseMove(w - 1, h - 1);
    ASSERT_EQ(harness_->RunFrames(2), 2);
    EXPECT_EQ(g_seen.mouseX, 159);
    EXPECT_EQ(g_seen.mouseY, 119);
    ASSERT_NE(DisplayDevice.device, nullptr);
    EXPECT_EQ(g_seen.device, static_cast<void*>(DisplayDevice.device));
}

TEST_F(Wiring, TheUpdateWaitsWhileTheWindowIsInTheBackgroundOnlyWhenTheOptionsAskForIt) {
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skip frames in the background" : "run in the background");
        Begin(skip);
        ASSERT_EQ(harness_->RunFrames(2), 2);
        EXPECT_GT(g_seen.steps, 0);
        Focus(true);
        Focus(false);
        harness_->RunFrames(1);  // the focus messages arrive
        int before = g_seen.steps;
        ASSERT_EQ(harness_->RunFrames(3), 3);
        EXPECT_EQ(g_seen.steps - before, skip ? 0 : 3);
        Focus(true);
        harness_->RunFrames(1);
        before = g_seen.steps;
        ASSERT_EQ(harness_->RunFrames(3), 3);
        EXPECT_EQ(g_seen.steps - before, 3);
    }
}

std::string g_formText;
int ChooseIgnore(ErrorFormDialog& dialog) {
    g_formText = dialog.EditText();
    return dialog.IgnoreVisible() ? 0 : 1;
}

TEST_F(Wiring, ARuntimeErrorShowsTheErrorFormAfterWaitingOnTheRunnersClock) {
    Begin();
    g_formText.clear();
    ErrorForm_SetRunner(ChooseIgnore);
    g_seen.raiseError = true;
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_NE(g_formText.find("wiring probe failed"), std::string::npos) << g_formText;
    EXPECT_NE(g_formText.find("obj_probe"), std::string::npos) << g_formText;
    // Two 100 ms waits, taken from the injected clock instead of the wall clock.
    EXPECT_GE(g_seen.errorWait, 200'000);
    EXPECT_TRUE(harness_->ConsoleHas("ERROR!!! :: "));
    // Ignore goes on with the game.
    const int before = g_seen.steps;
    ASSERT_EQ(harness_->RunFrames(2), 2);
    EXPECT_EQ(g_seen.steps - before, 2);
}

TEST_F(Wiring, GlobalTimeSourcesCountTheRealTimeThatPasses) {
    Begin();
    int32_t builtin = -1;
    ASSERT_TRUE(Function_FindIdByName("window_device", &builtin));
    LocalValue callback;
    ASSERT_TRUE(Method_CreateForFunctionId(builtin, &callback));
    CConfigurableTimeSource* source = GlobalTimeSourceRoot->CreateChild(0.1, TIME_SOURCE_SECONDS, &callback,
                                                                        nullptr, 1, TIME_SOURCE_EXPIRY_AFTER);
    source->Start();
    harness_->AdvanceClock(60'000);
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_EQ(source->GetFireCount(), 0u);
    harness_->AdvanceClock(60'000);
    ASSERT_EQ(harness_->RunFrames(1), 1);
    EXPECT_EQ(source->GetFireCount(), 1u);
}

}  // namespace

namespace {

// Every built-in name is registered once: a second registration would hide one implementation
// behind the other depending on lookup order.
TEST_F(Wiring, EveryBuiltinNameIsRegisteredOnce) {
    Begin();
    std::map<std::string, int> seen;
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinFunction implementation = nullptr;
        int32_t count = 0;
        Function_GetByIndex(i, &name, &implementation, &count);
        if (name) ++seen[name];
    }
    std::vector<std::string> twice;
    for (const auto& [name, n] : seen)
        if (n > 1) twice.push_back(name);
    EXPECT_TRUE(twice.empty()) << twice.size()
                               << " names twice, the first: " << (twice.empty() ? "" : twice[0]);
    EXPECT_GT(seen.size(), 1500u);
}

}  // namespace

// A header whose last instance id lies below the ids its rooms place: instances made at run time
// still take new ids, after the placed ones, and every one of them joins its layer.
TEST(WiringIds, NewInstancesTakeIdsAfterThoseTheRoomsPlace) {
    StepProbe_Reset();
    ProbeGameSetup setup;
    setup.displayName = "e2e stale last id";
    setup.lastInstanceId = 100000;  // the probe is placed with 100001
    E2EHarness h(ProbeGameOptions(StepProbe_Table(), setup));
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        const Val made = Call(self, "instance_create_depth", {Val(0), Val(0), Val(0), Val(0)});
        EXPECT_EQ(made.Real(), 100002);
    }));
    EXPECT_EQ(h.InstanceCount("obj_probe"), 2);
    EXPECT_FALSE(h.ConsoleHas("multiple times"));
}

}  // namespace e2e_wiring
