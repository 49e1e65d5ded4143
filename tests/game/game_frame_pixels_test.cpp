// What a frame of the real game costs in pixels, room by room, and what it shows: the pixels written
// into every target (draws, clears and copies) over the screen's, counted by the GL device for one
// frame (an opaque room background spares the clear under it, a glow capture left transparent by its
// last layer spares its clear), and the picture compared with one taken before the frame's passes were cut,
// each colour channel within 2 (llvmpipe's filtering and blending round). ZV_UPDATE_REFERENCES=1 writes the
// pictures afresh instead of comparing.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "platform/gpu/gpu.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/base/clock.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "game/support/script_toolkit.h"

namespace e2e_game_frame_pixels {

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr double kScreen = static_cast<double>(kWidth) * kHeight;

// The window's pixels, every 4th pixel of every 4th row, opaque.
std::vector<uint8_t> Shoot(int32_t* w, int32_t* h) {
    int32_t rw = kWidth, rh = kHeight;
    uint32_t kind = 0;
    uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &rw, &rh, &kind);
    std::vector<uint8_t> out;
    if (!px) return out;
    *w = rw / 4;
    *h = rh / 4;
    out.resize(static_cast<size_t>(*w) * static_cast<size_t>(*h) * 4);
    for (int32_t y = 0; y < *h; ++y)
        for (int32_t x = 0; x < *w; ++x)
            for (int c = 0; c < 4; ++c)
                out[(static_cast<size_t>(y) * *w + x) * 4 + c] =
                    c == 3 ? 0xFF
                           : px[(static_cast<size_t>(y) * 4 * rw + static_cast<size_t>(x) * 4) * 4 + c];
    MemoryManager_Free(px, false);
    return out;
}

std::string ReferencePath(const std::string& name) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    return std::string(fixtures ? fixtures : "tests/fixtures") + "/../e2e/frame_pictures/room_" + name +
           ".png";
}

void ExpectLikeReference(const std::string& name) {
    SCOPED_TRACE(name);
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> shot = Shoot(&w, &h);
    ASSERT_FALSE(shot.empty());
    const std::string path = ReferencePath(name);
    if (std::getenv("ZV_UPDATE_REFERENCES")) {
        ASSERT_TRUE(Image_WritePNGFile(path.c_str(), shot.data(), w, h)) << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    int32_t ew = 0, eh = 0;
    auto* expected = static_cast<uint8_t*>(Image_DecodePNG(bytes.data(), bytes.size(), &ew, &eh, false));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(ew, w);
    EXPECT_EQ(eh, h);
    int differing = 0, worst = 0;
    std::string first;
    for (int32_t i = 0; ew == w && eh == h && i < w * h; ++i) {
        int far = 0;
        for (int c = 0; c < 3; ++c)
            far = std::max(far, std::abs(shot[static_cast<size_t>(i) * 4 + c] - expected[i * 4 + c]));
        if (far > 2) {
            if (differing++ == 0) first = std::to_string(i % w * 4) + "," + std::to_string(i / w * 4);
            worst = std::max(worst, far);
        }
    }
    ReadPNG_FreeImage(expected);
    EXPECT_EQ(differing, 0) << "first at " << first << ", worst channel difference " << worst;
}

struct FrameCount {
    double screens = 0;  // every pixel written, over the screen's
    uint32_t draws = 0, targets = 0;
    std::string detail;
};

// One frame, counted.
FrameCount CountFrame(E2EHarness& h) {
    GpuDevice* device = DisplayDevice.device;
    FrameCount f;
    if (!device || !device->SetPixelCounting(true)) return f;
    h.RunFrames(1);
    device->SetPixelCounting(false);
    for (const GpuPixelCount& c : device->TakePixelCounts()) {
        f.screens += static_cast<double>(c.Total()) / kScreen;
        f.draws += c.draws;
        ++f.targets;
        char line[200];
        std::snprintf(line, sizeof line,
                      "  %ux%u: drawn %.2f (%u draws), cleared %.2f (%u), copied %.2f (%u) screens\n",
                      c.width, c.height, static_cast<double>(c.drawn) / kScreen, c.draws,
                      static_cast<double>(c.cleared) / kScreen, c.clears,
                      static_cast<double>(c.copied) / kScreen, c.copies);
        f.detail += line;
    }
    return f;
}

class FramePixels : public GameTest {
  protected:
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override {
        h.reset();
        Clock_SetSource(nullptr, nullptr);
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    // Each room entered, left to settle, counted and shot.
    void Visit(int32_t room, const std::string& name, int settle, double mostScreens) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(GoTo(room, settle));
        const FrameCount f = CountFrame(*h);
        std::printf("frame pixels %s: %.2f screens, %u draws into %u targets\n%s", name.c_str(), f.screens,
                    f.draws, f.targets, f.detail.c_str());
        EXPECT_GT(f.screens, 0.9) << "the frame covers the screen at least once";
        EXPECT_LT(f.screens, mostScreens) << f.detail;
        ExpectLikeReference(name);
        // What a frame costs the process, the driver's threads included: a figure to read, not a check.
        constexpr int kTimed = 12;
        timespec before{}, after{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        h->RunFrames(kTimed);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        const double ms = (static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 +
                           static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6) /
                          kTimed;
        std::printf("frame cpu %s: %.1f ms\n", name.c_str(), ms);
    }
};

TEST_F(FramePixels, EveryRoomDrawsItsPictureInFewPixels) {
    const GameSteps_FixedClock fixed(7, 2026, 3, 14);
    E2EOptions options = ContentGame_RealGame(true);
    options.handPacedStreams = true;
    // The sound groups the game asks for as it starts are found loaded in the first frame, however slow
    // their loader: each frame more before the arena moves the clock its HUD texts' animations start
    // from (the score's colour and shake).
    options.waitedSoundGroupLoads = true;
    ASSERT_NO_FATAL_FAILURE(StartGame(options));
    Clock_SetSource([](void* harness) { return static_cast<E2EHarness*>(harness)->NowMicroseconds() * 1000; },
                    h.get());
    // The sound groups loaded, as the loading room leaves them.
    const auto loaded = [&] {
        manager = h->FirstInstance("GlobalManager");
        if (!manager) return false;
        const zv::Script scope("test", manager, manager);
        return static_cast<bool>(zv::Call(ScriptBuiltin("audio_group_is_loaded"), game::audiogroup_music)) &&
               static_cast<bool>(zv::Call(ScriptBuiltin("audio_group_is_loaded"), game::audiogroup_sfx));
    };
    // Asked for as the game starts, found loaded by the first frame.
    ASSERT_EQ(h->RunFrames(1), 1);
    ASSERT_TRUE(loaded()) << Console();
    ASSERT_NO_FATAL_FAILURE(Visit(game::Home, "home", 30, 3.3));
    GameSteps_SetGlobal("difficulty", 0);
    GameSteps_SetGlobal("tutorialstep", 14);
    GameSteps_SetGlobal("fpsnum", 60);
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1})) << Console();
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Cherry, game::Cherry});
    ASSERT_NO_FATAL_FAILURE(Visit(game::Arena, "arena", 30, 8.9));
    ASSERT_NO_FATAL_FAILURE(Visit(game::Shop, "shop", 30, 3.3));
    ASSERT_NO_FATAL_FAILURE(Visit(game::Settings, "settings", 30, 3.45));
}

}  // namespace

}  // namespace e2e_game_frame_pixels
