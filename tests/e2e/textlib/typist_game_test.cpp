// The test game's typist line end to end: the default content built with zvpack's library, the
// runner in-process on llvmpipe, sounds on a device that is never mixed (so every voice the typist
// starts stays there to be counted), Enter and L pressed through the harness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "platform/window/codes.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/audio/voice/voice.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"

namespace e2e_typist_game {

namespace {

using namespace testgame;

// Voices playing the typist's click.
int Clicks() {
    int n = 0;
    for (const AudioNoise* noise : g_Voices.noises)
        if (noise && noise->active && noise->asset == snd_click) ++n;
    return n;
}

// A method of the typist the instance keeps, asked as the instance's own code would.
double Ask(CInstance* instance, const CompiledNameEntry& method) {
    zv::Script script("typist26 test", instance, instance);
    return zv::textlib::Invoke(zv::self[g_VAR_typist].Get(), method).Real();
}

struct Box {
    int left, top, right, bottom;
};

// The pixels of a box, and how many of them are bright (the text's white).
std::vector<uint32_t> Pixels(const E2EHarness& h, const Box& b) {
    std::vector<uint32_t> out;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            uint32_t p = 0;
            EXPECT_TRUE(h.Pixel(x, y, &p));
            out.push_back(p);
        }
    return out;
}
int Bright(const E2EHarness& h, const Box& b) {
    int n = 0;
    for (uint32_t p : Pixels(h, b))
        if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0) ++n;
    return n;
}
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// A key pressed for a frame; what it did is seen by the frame after, whichever of the two takes it.
void Press(E2EHarness& h, int vk) {
    h.PressKey(vk);
    h.RunFrames(1);
}

class TypistTestGame : public ::testing::Test {
  protected:
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override { KKAL_SetOutputDeviceOpener(nullptr); }
};

// Half a character per frame with a click for each, the game event and the pause after "Hello",
// Enter skipping the rest, then L switching to Chinese and back: the line is laid out again in the
// other language's copy of its font each time, and the reveal is not restarted.
TEST_F(TypistTestGame, TheTestGameRevealsSkipsAndSwitchesLanguage) {
    E2EHarness h(ContentGame_Options(ContentGame_Folder("testgame"), true));
    ASSERT_TRUE(h.Start());
    CInstance* line = h.FirstInstance("obj_library_typist");
    ASSERT_NE(line, nullptr);
    const int x = static_cast<int>(h.InstanceReal(line, "x")),
              y = static_cast<int>(h.InstanceReal(line, "y"));
    const Box band{x - 4, y - 4, x + 110, y + 24}, hello{x, y, x + 46, y + 18},
        world{x + 48, y - 4, x + 110, y + 24};
    ASSERT_EQ(h.RunFrames(1), 1);
    // Nothing else of the room is drawn where the line goes.
    EXPECT_EQ(Bright(h, band), 0);

    // The reveal, frame by frame, up to the pause. The counter's steps count the game's frames (a
    // loop step of the harness may run none when the pacing says it is not yet time).
    CInstance* counter = h.FirstInstance("obj_counter");
    ASSERT_NE(counter, nullptr);
    std::vector<double> heads{Ask(line, zv::textlib::v_get_position)};
    std::vector<double> steps{h.InstanceReal(counter, "steps")};
    for (int i = 0; heads.back() < 5 && i < 30; ++i) {
        EXPECT_EQ(h.InstanceReal(line, "heard"), 0) << "before the event's position";
        ASSERT_EQ(h.RunFrames(1), 1);
        heads.push_back(Ask(line, zv::textlib::v_get_position));
        steps.push_back(h.InstanceReal(counter, "steps"));
        // Half a character per frame, once the first frame with a duration has gone by.
        const double frames = steps.back() - steps[steps.size() - 2];
        if (heads.back() < 5 && heads[heads.size() - 2] > 0) {
            EXPECT_NEAR(heads.back() - heads[heads.size() - 2], kTypistSpeed * frames, 0.01 * frames)
                << "step " << i;
        }
        // One voice for every character revealed so far.
        EXPECT_EQ(Clicks(), std::floor(heads.back() + 1e-4)) << "step " << i;
    }
    EXPECT_EQ(heads.back(), 5);
    EXPECT_EQ(h.InstanceReal(line, "heard"), 1);
    EXPECT_TRUE(h.ConsoleHas("typist event at 5"));
    h.RunFrames(3);
    EXPECT_EQ(Ask(line, zv::textlib::v_get_position), 5) << "held at the pause";
    EXPECT_EQ(Ask(line, zv::textlib::v_get_paused), 1);
    EXPECT_EQ(Clicks(), 5);
    for (const AudioNoise* noise : g_Voices.noises)
        if (noise && noise->active && noise->asset == snd_click) {
            EXPECT_FLOAT_EQ(Audio_SoundGetPitch(static_cast<int32_t>(noise->handle)), 1.0f);
            EXPECT_FLOAT_EQ(Audio_SoundGetGain(static_cast<int32_t>(noise->handle)), 1.0f);
        }
    EXPECT_GT(Bright(h, hello), 60);
    EXPECT_EQ(Bright(h, world), 0) << "the second word is not shown yet";

    // Enter: unpaused and skipped to the end in one frame. The tick that completes the page calls
    // on-complete in place of a sound, so no further click.
    Press(h, VK_RETURN);
    EXPECT_EQ(Ask(line, zv::textlib::v_get_state), 1);
    EXPECT_EQ(Ask(line, zv::textlib::v_get_paused), 0);
    EXPECT_GT(Ask(line, zv::textlib::v_get_position), 10);
    EXPECT_EQ(Clicks(), 5);
    EXPECT_EQ(h.InstanceReal(line, "heard"), 1) << "the event runs once";
    EXPECT_GT(Bright(h, world), 40);
    const std::vector<uint32_t> english = Pixels(h, hello);

    // L: Chinese. B is now the Chinese face's copy; the cached line is laid out again with it.
    Press(h, kLanguageKey);
    EXPECT_EQ(h.GlobalReal("locale"), kChinese);
    EXPECT_GT(Differing(english, Pixels(h, hello)), 60);
    EXPECT_GT(Bright(h, hello), 40);
    // L again: back to English, the same pixels as before.
    Press(h, kLanguageKey);
    EXPECT_EQ(h.GlobalReal("locale"), kEnglish);
    EXPECT_EQ(Differing(english, Pixels(h, hello)), 0);
    // Still the finished reveal: the switches lay the text out again without restarting it.
    EXPECT_EQ(Ask(line, zv::textlib::v_get_state), 1);
    EXPECT_EQ(Clicks(), 5);
    EXPECT_EQ(h.CurrentRoom(), 0);
}

}  // namespace

}  // namespace e2e_typist_game
