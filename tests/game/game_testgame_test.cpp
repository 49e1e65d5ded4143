// The test game played end to end: the default content built with zvpack's library, the game's
// compiled functions, the runner started in-process with an injected clock and scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <SDL.h>

#include "game/game_functions.h"
#include "game/game_table.h"
#include "game/testgame/testgame.h"
#include "platform/window/codes.h"
#include "platform/window/window.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/voice/voice.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/content.h"

namespace e2e_game_testgame {

namespace {

using namespace testgame;

E2EOptions GameOptions(bool realGpu = false) {
    return ContentGame_Options(ContentGame_Folder("testgame"), realGpu);
}

constexpr int kVkN = 'N';

class TestGame : public GameTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartGame(GameOptions()));
        ASSERT_EQ(h->CurrentRoom(), 0);
        counter = h->FirstInstance("obj_counter");
        ASSERT_NE(counter, nullptr);
    }
    double Counter(const char* variable) const { return h->InstanceReal(counter, variable); }

    CInstance* counter = nullptr;
};

TEST_F(TestGame, EveryFrameIsOneStepOfTheCounter) {
    const double before = Counter("steps");
    ASSERT_EQ(h->RunFrames(25), 25);
    EXPECT_EQ(Counter("steps"), before + 25);
    // The parent's Create ran through event_inherited before the child's.
    EXPECT_EQ(h->InstanceString(counter, "kind"), "base");
}

TEST_F(TestGame, TheCodeRunAtGameStartSetsAGlobal) {
    EXPECT_EQ(h->GlobalString("title"), kTitle.c_str());
}

TEST_F(TestGame, SparksAreMadeAndDestroyEachOther) {
    const double before = Counter("steps");
    h->RunFrames(static_cast<int>(4 * kSparkEvery - before));
    EXPECT_EQ(Counter("sparks_made"), 4);
    // A spark lives fewer steps than the time between two, so at most one is alive.
    EXPECT_LE(h->InstanceCount("obj_spark"), 1);
    h->RunFrames(kSparkLife + 1);
    EXPECT_EQ(h->InstanceCount("obj_spark"), 0);
    EXPECT_EQ(Counter("sparks_destroyed"), 4);
}

TEST_F(TestGame, TheCounterSavesProgressAndGoesToTheNextRoom) {
    int frames = 0;
    ASSERT_TRUE(h->RunUntil(
        [&] {
            ++frames;
            return h->CurrentRoom() == 1;
        },
        kStepsInFirstRoom + 10))
        << Console();
    EXPECT_GE(frames, kStepsInFirstRoom - 1);
    EXPECT_EQ(h->InstanceCount("obj_counter"), 0);
    CInstance* goal = h->FirstInstance("obj_goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(h->InstanceReal(goal, "saved"), 1);

    std::string saved;
    ASSERT_TRUE(h->ReadSavedFile(kProgressFile.c_str(), &saved)) << h->SaveFolder();
    EXPECT_EQ(saved, "left rm_first after " + std::to_string(kStepsInFirstRoom) + " steps, " +
                         std::to_string(kStepsInFirstRoom / kSparkEvery) +
                         " sparks\r\n");  // the text files' line end

    const double goalSteps = h->InstanceReal(goal, "steps");
    h->RunFrames(3);
    EXPECT_EQ(h->InstanceReal(goal, "steps"), goalSteps + 3);
}

TEST_F(TestGame, AHeldKeyIsSeenByTheStepHandlerEveryStep) {
    h->KeyDown(VK_SPACE);
    h->RunFrames(3);
    h->KeyUp(VK_SPACE);
    h->RunFrames(2);
    EXPECT_EQ(Counter("held_steps"), 3);
}

TEST_F(TestGame, KeyPressHandlersRunOncePerPress) {
    h->KeyDown(VK_SPACE);
    h->RunFrames(3);
    h->KeyUp(VK_SPACE);
    h->RunFrames(1);
    EXPECT_EQ(Counter("keys_seen"), 1);
    h->PressKey(VK_SPACE);
    h->RunFrames(1);
    EXPECT_EQ(Counter("keys_seen"), 2);

    h->PressKey(kVkN);
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), 1);
    EXPECT_NE(h->FirstInstance("obj_goal"), nullptr);
}

// Pixels of the drawn rooms: the counter's box over the room's colour, then the goal's box with the
// texture page's picture scaled up beside it.
TEST(TestGameDrawing, RoomsAreDrawnWithShapesAndTexturedQuads) {
    E2EHarness harness(GameOptions(true));
    ASSERT_TRUE(harness.Start());
    harness.RunFrames(2);
    CInstance* counter = harness.FirstInstance("obj_counter");
    ASSERT_NE(counter, nullptr);
    const int cx = static_cast<int>(harness.InstanceReal(counter, "x"));
    const int cy = static_cast<int>(harness.InstanceReal(counter, "y"));
    uint32_t rgba = 0;
    ASSERT_TRUE(harness.Pixel(cx + 10, cy + 10, &rgba));
    EXPECT_EQ(rgba, 0xFF000000u | kCounterColour);
    ASSERT_TRUE(harness.Pixel(300, 220, &rgba));
    EXPECT_EQ(rgba, 0xFF503020u);  // the room's colour #203050
    // The two text lines under the counter, in the white draw colour: the distance-field title and
    // the plain label each leave bright pixels in their band and nothing right of their words.
    const auto brightIn = [&](int top, int bottom, int left, int right) {
        int bright = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                uint32_t p = 0;
                if (harness.Pixel(x, y, &p) && (p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0) ++bright;
            }
        return bright;
    };
    EXPECT_GT(brightIn(cy + 64, cy + 92, cx, cx + 110), 40) << "title";
    EXPECT_GT(brightIn(cy + 96, cy + 112, cx, cx + 50), 15) << "label";
    EXPECT_EQ(brightIn(cy + 64, cy + 112, cx + 150, cx + 200), 0) << "nothing beyond the words";

    ASSERT_TRUE(harness.RunUntil([&] { return harness.CurrentRoom() == 1; }, kStepsInFirstRoom + 10));
    harness.RunFrames(1);
    CInstance* goal = harness.FirstInstance("obj_goal");
    ASSERT_NE(goal, nullptr);
    const int gx = static_cast<int>(harness.InstanceReal(goal, "x"));
    const int gy = static_cast<int>(harness.InstanceReal(goal, "y"));
    ASSERT_TRUE(harness.Pixel(gx + 5, gy + 5, &rgba));
    EXPECT_EQ(rgba, 0xFF000000u | kGoalColour);
    // The picture at twice its size: its frame pixel, then the first cell.
    const int px = gx + static_cast<int>(kBoxWidth) + 8;
    ASSERT_TRUE(harness.Pixel(px, gy + 5, &rgba));
    EXPECT_EQ(rgba, 0xFFE03080u);  // #8030E0
    ASSERT_TRUE(harness.Pixel(px + 5, gy + 5, &rgba));
    EXPECT_EQ(rgba, 0xFF40D0FFu);  // #FFD040
    // The gem sprite at twice its size under the box: green at its middle.
    ASSERT_TRUE(harness.Pixel(gx + 12, gy + static_cast<int>(kBoxHeight + kGemBelow) + 12, &rgba));
    EXPECT_GT((rgba >> 8) & 0xFF, 0xA0u) << std::hex << rgba;
    EXPECT_LT(rgba & 0xFF, 0x60u) << std::hex << rgba;
    // The firework: yellow particles around its spot in the frames after it goes off.
    const auto yellowNearFirework = [&] {
        int n = 0;
        for (int y = static_cast<int>(kFireworkY) - 40; y < static_cast<int>(kFireworkY) + 40; ++y)
            for (int x = static_cast<int>(kFireworkX) - 60; x < 320; ++x) {
                uint32_t p = 0;
                if (harness.Pixel(x, y, &p) && (p & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 &&
                    ((p >> 16) & 0xFF) < 0x80)
                    ++n;
            }
        return n;
    };
    int most = 0;
    for (int i = 0; i < 8; ++i) {
        harness.RunFrames(1);
        most = std::max(most, yellowNearFirework());
    }
    EXPECT_GT(most, 4) << "firework particles";
}

// Playing the test game with a key and a pad: Space chimes, and the first pad's left stick moves
// the counter by its speed for every step the game takes while the stick is held.
TEST(TestGamePlay, SpaceChimesAndTheFirstPadsStickMovesTheCounter) {
    KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(pad, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(pad);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    {
        E2EHarness h(GameOptions());
        ASSERT_TRUE(h.Start());
        // Standard controllers are read while the game window has the focus.
        OsInputEvent focus;
        focus.kind = OsInputEvent::FocusGained;
        OsWindow_InjectInput(g_MainWindow.window, focus);
        CInstance* counter = h.FirstInstance("obj_counter");
        ASSERT_NE(counter, nullptr);
        const auto chimes = [] {
            int n = 0;
            for (const AudioNoise* noise : g_Voices.noises)
                if (noise && noise->active && noise->asset == snd_chime) ++n;
            return n;
        };
        h.RunFrames(2);
        EXPECT_EQ(chimes(), 0);
        h.PressKey(VK_SPACE);
        h.RunFrames(2);
        EXPECT_EQ(chimes(), 1);

        // Left, at full tilt: four pixels a step; leaning a little (inside the dead zone): still.
        const auto moved = [&](int16_t tilt) {
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, tilt);
            h.RunFrames(2);
            const double x = h.InstanceReal(counter, "x"), steps = h.InstanceReal(counter, "steps");
            h.RunFrames(5);
            const double frames = h.InstanceReal(counter, "steps") - steps;
            EXPECT_GT(frames, 0);
            return std::make_pair(h.InstanceReal(counter, "x") - x, frames);
        };
        const auto [left, leftSteps] = moved(-32768);
        EXPECT_NEAR(left, -kPadSpeed * leftSteps, 0.01);
        const auto [still, stillSteps] = moved(3000);
        EXPECT_EQ(still, 0) << stillSteps << " steps";
        EXPECT_EQ(h.InstanceReal(counter, "y"), h.InstanceReal(counter, "ystart"));
    }
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(pad);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    KKAL_SetOutputDeviceOpener(nullptr);
}

}  // namespace

}  // namespace e2e_game_testgame
