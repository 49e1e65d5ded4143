// Touch gestures in a running game: scripted mouse presses become taps and drags whose events reach
// the probe's handlers with their maps in event_data; the settings built-ins answer through the
// function table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "platform/window/window.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_gestures {

namespace {

std::vector<std::string> g_seen;
int32_t g_lastMap = -1;

void ProbeStep(CInstance*, CInstance*, CCode*, RValue*) {}

// Logs "<subtype>:<key>=<value>,..." for the keys that tell the events apart.
template <int Subtype>
void ProbeGesture(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(BuiltinVar_Read(self, BuiltinVar_FindIndex("event_data"), ARRAY_INDEX_NONE, &map.v));
    g_lastMap = static_cast<int32_t>(map.v.bits);
    std::string line = std::to_string(Subtype) + ":";
    for (const char* key : {"touch", "rawposX", "posX", "rawdiffX", "tapcount", "isflick", "touch2",
                            "rawmidpointX", "absolutescale"}) {
        Val v = Call(self, "ds_map_find_value", {map, Val(key)});
        if (RValue_Kind(&v.v) != VALUE_REAL) continue;
        const double scale = std::string(key) == "absolutescale" ? 100 : 1;  // in hundredths
        line +=
            std::string(key) + "=" + std::to_string(static_cast<int>(std::lround(v.Real() * scale))) + ",";
    }
    g_seen.push_back(line);
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
    {"zvl_Object_obj_probe_Gesture_0", AsCompiled(&ProbeGesture<0>)},
    {"zvl_Object_obj_probe_Gesture_64", AsCompiled(&ProbeGesture<64>)},
    {"zvl_Object_obj_probe_Gesture_66", AsCompiled(&ProbeGesture<66>)},
    {"zvl_Object_obj_probe_Gesture_68", AsCompiled(&ProbeGesture<68>)},
    {"zvl_Object_obj_probe_Gesture_70", AsCompiled(&ProbeGesture<70>)},
    {"zvl_Object_obj_probe_Gesture_72", AsCompiled(&ProbeGesture<72>)},
    {"zvl_Object_obj_probe_Gesture_73", AsCompiled(&ProbeGesture<73>)},
};
const CompiledFunctionTable kTable{kDefs, 8};

class GesturesE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        g_seen.clear();
        g_GestureSettings = GestureSettings{};
        ProbeGameSetup setup;
        setup.displayName = "e2e gestures";
        setup.probeX = 40;
        setup.probeY = 40;
        setup.probeSprite = 0;
        setup.probeEvents.resize(14);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventGesture] = {{0, 1}, {64, 2}, {66, 3}, {68, 4}, {70, 5}, {72, 6}, {73, 7}};
        // A solid 16 x 16 sprite: the tap's instance form needs the probe under the finger.
        setup.texturePages = {ProbeGame_WhitePage(16)};
        setup.moreChunks = [](DataFileWriter& w) { ProbeGame_WriteWhiteSprite(w, "spr_square", 16); };
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
        harness_->RunFrames(1);
    }
    void TearDown() override {
        harness_.reset();
        g_GestureSettings = GestureSettings{};
    }
    // The button changes only when asked: a second press while held would be a second touch.
    void Frame(int x, int y, int button = 0) {
        harness_->MouseMove(x, y);
        if (button) harness_->MouseButton(1, button > 0);
        harness_->RunFrames(1);
    }
    std::unique_ptr<E2EHarness> harness_;
};

TEST_F(GesturesE2E, ATapOverTheProbeRunsBothFormsAndATapElsewhereOnlyTheGlobalOne) {
    // The window is four times the room: (190, 190) is (47, 47) in the room, on the probe.
    Frame(190, 190, +1);
    Frame(190, 190, -1);
    harness_->RunFrames(1);
    // A tap continues the unclassified press, whose previous position is the window origin.
    ASSERT_EQ(g_seen.size(), 2u) << ::testing::PrintToString(g_seen);
    EXPECT_EQ(g_seen[0], "0:touch=0,rawposX=190,posX=47,rawdiffX=190,tapcount=1,");
    EXPECT_EQ(g_seen[1], "64:touch=0,rawposX=190,posX=47,rawdiffX=190,tapcount=1,");
    harness_->RunFrames(10);  // past the double-tap time
    g_seen.clear();
    Frame(600, 400, +1);
    Frame(600, 400, -1);
    harness_->RunFrames(1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], "64:touch=0,rawposX=600,posX=150,rawdiffX=600,tapcount=1,");
}

TEST_F(GesturesE2E, ADragStartsAtThePressAndEndsWithAFlickWhenReleasedFast) {
    Frame(10, 10, +1);
    Frame(40, 10);
    Frame(70, 10);
    Frame(70, 10, -1);
    harness_->RunFrames(1);
    ASSERT_EQ(g_seen.size(), 2u) << ::testing::PrintToString(g_seen);
    EXPECT_EQ(g_seen[0], "66:touch=0,rawposX=10,posX=2,rawdiffX=0,");
    EXPECT_EQ(g_seen[1], "68:touch=0,rawposX=70,posX=17,rawdiffX=30,isflick=1,");
    // The map is gone once the next frame's step has run.
    harness_->RunFrames(1);
    EXPECT_EQ(Call(harness_->FirstInstance("obj_probe"), "ds_exists", {Val(g_lastMap), Val(1)}).Real(), 0);
}

TEST_F(GesturesE2E, TwoTouchesMovingApartPinchOutAndEndWhenOneLifts) {
    auto touch = [](OsInputEvent::Kind kind, int finger, int x) {
        OsWindow_InjectTouch(g_MainWindow.window, kind, finger, x, 200);
    };
    touch(OsInputEvent::TouchDown, 7, 300);
    touch(OsInputEvent::TouchDown, 8, 400);
    harness_->RunFrames(1);
    for (int k = 1; k <= 4; ++k) {
        touch(OsInputEvent::TouchMove, 7, 300 - 5 * k);
        touch(OsInputEvent::TouchMove, 8, 400 + 5 * k);
        harness_->RunFrames(1);
    }
    touch(OsInputEvent::TouchUp, 8, 420);
    harness_->RunFrames(2);
    std::vector<std::string> pinch;
    for (const std::string& e : g_seen)
        if (e.rfind("70:", 0) == 0 || e.rfind("72:", 0) == 0 || e.rfind("73:", 0) == 0) pinch.push_back(e);
    ASSERT_GE(pinch.size(), 3u) << ::testing::PrintToString(g_seen);
    EXPECT_EQ(pinch.front().substr(0, 3), "70:");
    EXPECT_NE(pinch.front().find("rawmidpointX=350,absolutescale=100,"), std::string::npos) << pinch.front();
    EXPECT_EQ(pinch[1].substr(0, 3), "72:");
    EXPECT_EQ(pinch.back().substr(0, 3), "73:");
}

TEST_F(GesturesE2E, SettingsBuiltInsStoreWholeMicrosecondsAndReadBack) {
    CInstance* probe = harness_->FirstInstance("obj_probe");
    Call(probe, "gesture_drag_time", {Val(0.5)});
    EXPECT_EQ(Call(probe, "gesture_get_drag_time").Real(), 0.5);
    Call(probe, "gesture_double_tap_time", {Val(0.0000015)});
    EXPECT_EQ(g_GestureSettings.doubleTapTime, 1);
    Call(probe, "gesture_tap_count", {Val(0)});
    EXPECT_EQ(Call(probe, "gesture_get_tap_count").Real(), 0);
    Call(probe, "gesture_rotate_angle", {Val(-3.0)});  // stored as given
    EXPECT_EQ(Call(probe, "gesture_get_rotate_angle").Real(), -3);
    EXPECT_FLOAT_EQ(Call(probe, "gesture_get_flick_speed").Real(), 2.0f);
}

}  // namespace

}  // namespace e2e_gestures
