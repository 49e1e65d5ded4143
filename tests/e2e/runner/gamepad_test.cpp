// Gamepads in a running game: virtual devices attached through the platform's controller layer
// show up in the standard slots (known controllers) and the joystick slots (mapped by GUID), their
// inputs reach the gamepad built-ins, and connection changes reach scripts as System events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "platform/window/window.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/run/run.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_gamepad {

namespace {

constexpr int kEventMouse = 6;
constexpr int kEventOther = 7;
constexpr int kSystemEvent = 75;

struct Probe {
    std::vector<std::string> events;  // "event_type pad_index"
    std::vector<int> joystick;        // the old joystick events raised, by subtype
};
Probe g_probe;

void ProbeSystem(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    // Other System events (audio status) share the number.
    const std::string type = Call(self, "ds_map_find_value", {map, Val("event_type")}).Text();
    if (type.rfind("gamepad", 0) != 0) return;
    g_probe.events.push_back(
        type + " " +
        std::to_string(static_cast<int>(Call(self, "ds_map_find_value", {map, Val("pad_index")}).Real())));
}

// The old-style joystick events of joystick 1: stick left, and button 1.
template <int Subtype>
void ProbeJoystick(CInstance*, CInstance*, CCode*, RValue*) {
    g_probe.joystick.push_back(Subtype);
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_75", AsCompiled(&ProbeSystem)},
    {"zvl_Object_obj_probe_Mouse_16", AsCompiled(&ProbeJoystick<16>)},
    {"zvl_Object_obj_probe_Mouse_21", AsCompiled(&ProbeJoystick<21>)},
};
const CompiledFunctionTable kTable{kDefs, 4};

// A virtual device the test drives; detached at the end.
struct VirtualPad {
    VirtualPad(SDL_JoystickType type, int axes, int buttons, int hats) {
        index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        if (index >= 0) joystick = SDL_JoystickOpen(index);
    }
    ~VirtualPad() { Detach(); }
    void Detach() {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        index = -1;
    }
    std::string Guid() const {
        char text[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), text, sizeof text);
        return text;
    }
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

class Gamepads : public StepProbeTest {
  protected:
    void SetUp() override {
        g_probe = Probe{};
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        controller_ = std::make_unique<VirtualPad>(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        joystick_ = std::make_unique<VirtualPad>(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1);
        ASSERT_NE(controller_->joystick, nullptr) << SDL_GetError();
        ASSERT_NE(joystick_->joystick, nullptr) << SDL_GetError();
        ProbeGameSetup setup;
        setup.displayName = "e2e gamepads";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{kSystemEvent, 1}};
        setup.probeEvents[kEventMouse] = {{16, 2}, {21, 3}};
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(harness_->Start());
        // Standard controllers are read while the game window has the focus.
        Inject(OsInputEvent::FocusGained);
    }
    static void Inject(OsInputEvent::Kind kind) {
        OsInputEvent e;
        e.kind = kind;
        OsWindow_InjectInput(g_MainWindow.window, e);
    }
    void TearDown() override {
        harness_.reset();
        controller_.reset();
        joystick_.reset();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    std::unique_ptr<VirtualPad> controller_, joystick_;
};

TEST_F(Gamepads, VirtualDevicesReachTheBuiltins) {
    ASSERT_TRUE(SDL_IsGameController(controller_->index)) << "the virtual controller has the standard layout";
    // Face button 1 (A) down and the left stick pushed down; the joystick's hat up and right.
    SDL_JoystickSetVirtualButton(controller_->joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(controller_->joystick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    SDL_JoystickSetVirtualButton(joystick_->joystick, 2, 1);
    SDL_JoystickSetVirtualHat(joystick_->joystick, 0, SDL_HAT_RIGHTUP);
    harness_->RunFrames(1);
    const std::string guid = joystick_->Guid();
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "gamepad_get_device_count").Real(), 12);
        EXPECT_EQ(Call(self, "gamepad_is_supported").Real(), 1);
        EXPECT_EQ(Call(self, "gamepad_is_connected", {Val(0)}).Real(), 1);
        EXPECT_EQ(Call(self, "gamepad_button_check", {Val(0), Val(32769)}).Real(), 1);
        EXPECT_GT(Call(self, "gamepad_axis_value", {Val(0), Val(32786)}).Real(), 0.9) << "down is positive";
        EXPECT_EQ(Call(self, "gamepad_get_guid", {Val(0)}).Text(), "none");
        EXPECT_EQ(Call(self, "gamepad_is_connected", {Val(4)}).Real(), 1);
        EXPECT_EQ(Call(self, "gamepad_get_guid", {Val(4)}).Text(), guid);
        EXPECT_EQ(Call(self, "gamepad_get_mapping", {Val(4)}).Text(), "no mapping");
        EXPECT_EQ(Call(self, "gamepad_hat_value", {Val(4), Val(0)}).Real(), 3);
        EXPECT_EQ(Call(self, "gamepad_button_check", {Val(4), Val(2)}).Real(), 1);
        EXPECT_EQ(Call(self, "gamepad_get_mapping", {Val(99)}).Text(), "device index out of range");
        // A mapping for this model: its button 2 becomes face button 1, its hat the pad.
        Call(self, "gamepad_test_mapping",
             {Val(4), Val((guid + ",Test Stick,a:b2,dpup:h0.1,leftx:a0").c_str())});
    });
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "gamepad_button_check", {Val(4), Val(32769)}).Real(), 1);
        EXPECT_EQ(Call(self, "gamepad_button_check", {Val(4), Val(32781)}).Real(), 1)
            << "pad up from the hat";
        EXPECT_EQ(Call(self, "gamepad_button_count", {Val(4)}).Real(), 28 + 3)
            << "three raw buttons unmapped";
        EXPECT_EQ(Call(self, "gamepad_get_mapping", {Val(4)})
                      .Text()
                      .rfind(guid + ",Test Stick,platform:linux,a:b2,", 0),
                  0u);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "gamepad_set_button_threshold", {Val(0), Val(1.5)});
                  }),
                  "Button threshold is outside the accepted range");
        EXPECT_EQ(Call(self, "gamepad_get_button_threshold", {Val(0)}).Real(), 0.5);
        // The colour setters read their slot like the rest: a slot that is no number is an error.
        EXPECT_EQ(ErrorOf([&] { Call(self, "gamepad_set_colour", {Val("pad"), Val(255)}); }),
                  "gamepad_set_colour argument 1 incorrect type (string) expecting a Number (KKGI32)");
        EXPECT_EQ(Call(self, "gamepad_set_color", {Val(0), Val(255)}).Real(), 0);
        // A pad that is not there holds nothing, whatever its threshold.
        Call(self, "gamepad_set_button_threshold", {Val(5), Val(0)});
        EXPECT_EQ(Call(self, "gamepad_is_connected", {Val(5)}).Real(), 0);
        EXPECT_EQ(Call(self, "gamepad_button_check", {Val(5), Val(32769)}).Real(), 0);
    });
    // Taking the joystick away: its slot reads as lost, and the device change frees its record.
    joystick_->Detach();
    harness_->RunFrames(1);
    Inject(OsInputEvent::DeviceChanged);
    harness_->RunFrames(1);
    InStep([&](CInstance* self) { EXPECT_EQ(Call(self, "gamepad_is_connected", {Val(4)}).Real(), 0); });
    InStep([&](CInstance* self) { EXPECT_EQ(Call(self, "gamepad_get_guid", {Val(4)}).Text(), "none"); });
    const std::vector<std::string> expected = {"gamepad discovered 0", "gamepad discovered 4",
                                               "gamepad lost 4"};
    EXPECT_EQ(g_probe.events, expected);
}

// A restarted game is told again of the pads that are connected.
TEST_F(Gamepads, ARestartAnnouncesTheConnectedPadsAgain) {
    harness_->RunFrames(1);
    RoomChangeCode = kRoomChangeRestart;
    harness_->RunFrames(2);
    const std::vector<std::string> expected = {"gamepad discovered 0", "gamepad discovered 4",
                                               "gamepad discovered 0", "gamepad discovered 4"};
    EXPECT_EQ(g_probe.events, expected);
}

}  // namespace

namespace {

// Joystick 1 of the old joystick events is the first device listed: its stick pushed left and its
// first button held raise the two events each frame; released, neither.
TEST_F(Gamepads, TheFirstDeviceDrivesTheOldJoystickEvents) {
    const auto count = [](int subtype) {
        return std::count(g_probe.joystick.begin(), g_probe.joystick.end(), subtype);
    };
    harness_->RunFrames(1);
    EXPECT_EQ(count(16), 0);
    EXPECT_EQ(count(21), 0);
    SDL_JoystickSetVirtualAxis(controller_->joystick, 0, -32768);
    SDL_JoystickSetVirtualButton(controller_->joystick, 0, 1);
    harness_->RunFrames(2);
    EXPECT_EQ(count(16), 2);
    EXPECT_EQ(count(21), 2);
    SDL_JoystickSetVirtualAxis(controller_->joystick, 0, 0);
    SDL_JoystickSetVirtualButton(controller_->joystick, 0, 0);
    harness_->RunFrames(1);
    EXPECT_EQ(count(16), 2);
    EXPECT_EQ(count(21), 2);
}

// A mapping file is read from the save area when the player put a copy there, else from the game's
// folder; never both.
TEST_F(Gamepads, AMappingFileInTheSaveAreaComesBeforeTheGamesOwn) {
    const std::string shipped = "0300000000000000000000000000beef,Shipped,a:b1,platform:linux,\n";
    const std::string players = "0300000000000000000000000000beef,Players,a:b2,platform:linux,\n";
    {
        std::ofstream out(harness_->GameFolder() + "/pads.txt", std::ios::binary);
        out << shipped;
    }
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "gamepad_add_hardware_mapping_from_file", {Val("pads.txt")}).Real(), 1);
        const std::string all = Call(self, "gamepad_get_hardware_mappings").Text();
        EXPECT_EQ(all.rfind("0300000000000000000000000000beef,Shipped,platform:linux,a:b1,\n", 0), 0u) << all;
    });
    ASSERT_TRUE(harness_->WriteSavedFile("pads.txt", players));
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "gamepad_add_hardware_mapping_from_file", {Val("pads.txt")}).Real(), 1);
        const std::string all = Call(self, "gamepad_get_hardware_mappings").Text();
        EXPECT_EQ(all.rfind("0300000000000000000000000000beef,Players,platform:linux,a:b2,\n", 0), 0u) << all;
    });
}

}  // namespace

}  // namespace e2e_gamepad
