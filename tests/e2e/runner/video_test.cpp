// The video built-ins in a running game: a clip made by the test is opened from the game's folder,
// drawn into a surface frame by frame as the clock moves, paused, resumed, seeked, looped and
// closed, with the Social events "video_start" and "video_end" read from async_load.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/video/video_library.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/video/video_player.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/shell/video_clip.h"

namespace e2e_video {

namespace {

constexpr int kEventOther = 7;
constexpr int64_t kTenth = 100'000;  // microseconds: one frame of the clip

std::vector<std::string> g_social;  // "type" of each Social event, in order

void ProbeSocial(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    g_social.push_back(Call(self, "ds_map_find_value", {map, Val("type")}).Text());
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_70", AsCompiled(&ProbeSocial)},
};
const CompiledFunctionTable kTable{kDefs, 2};

std::string ClipBytes(const std::vector<uint32_t>& colours) {
    const std::string path = ::testing::TempDir() + "zv_e2e_clip_" + std::to_string(getpid()) + ".mkv";
    EXPECT_TRUE(VideoClip_Write(path, colours, 10));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// video_draw's result: its first element and its surface.
struct Drawn {
    double first = 0;
    int32_t surface = -2;
};

class Video : public StepProbeTest {
  protected:
    void SetUp() override {
        g_social.clear();
        // Whatever an earlier test opened, this game starts as a process that has played no video.
        VideoLibrary_ResetFileNames();
        Video_SetDecodeWait(2'000'000);  // the frame shown never depends on the decoder thread's timing
        ProbeGameSetup setup;
        setup.displayName = "e2e video";
        setup.probeEvents.resize(8);
        setup.probeEvents[3] = {{0, 0}};
        setup.probeEvents[kEventOther] = {{70, 1}};
        E2EOptions options = ProbeGameOptions(kTable, setup);
        options.realGpu = true;
        // Red, green, blue and white, a tenth of a second each.
        options.files["clip.mkv"] = ClipBytes({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
        harness_ = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        harness_.reset();
        VideoLibrary_ResetFileNames();
        Video_SetDecodeWait(20'000);
    }
    double Real(const char* name, std::vector<Val> args = {}) {
        double v = 0;
        InStep([&](CInstance* self) { v = Call(self, name, std::move(args)).Real(); });
        return v;
    }
    // video_draw, and the colour (0xRRGGBB) of the surface it gives, -1 without one.
    Drawn Draw(int64_t* colour = nullptr) {
        Drawn d;
        InStep([&](CInstance* self) {
            Val r = Call(self, "video_draw");
            d.first = Call(self, "array_get", {r, Val(0)}).Real();
            Val s = Call(self, "array_get", {r, Val(1)});
            d.surface = static_cast<int32_t>(s.Real());
            EXPECT_EQ(static_cast<int32_t>(Call(self, "array_get", {r, Val(2)}).Real()), -1);
            if (colour) {
                *colour = -1;
                if (d.surface >= 0) {
                    const auto bgr =
                        static_cast<int64_t>(Call(self, "surface_getpixel", {s, Val(5), Val(5)}).Real());
                    *colour = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
                }
            }
        });
        return d;
    }
    // Moves the injected clock on and runs a frame.
    void Later(int64_t microseconds) {
        harness_->AdvanceClock(microseconds);
        harness_->RunFrames(1);
    }
    static int64_t Snap(int64_t rgb) {
        int64_t out = 0;
        for (int shift : {16, 8, 0}) {
            const int64_t c = rgb >> shift & 0xFF;
            out |= (c > 200 ? 0xFF : c < 50 ? 0 : 0x80) << shift;
        }
        return out;
    }
};

TEST_F(Video, PlaysDrawsPausesSeeksAndEnds) {
    // Before any video: no surface is made.
    Drawn d = Draw();
    EXPECT_EQ(d.first, -1);
    EXPECT_EQ(d.surface, -1);
    EXPECT_EQ(Real("video_get_status"), 0);

    InStep([&](CInstance* self) {
        Call(self, "video_open", {Val("clip.mkv")});
        EXPECT_EQ(Call(self, "video_get_status").Real(), 1);  // preparing
        EXPECT_EQ(Call(self, "video_get_format").Real(), 0);
        EXPECT_NEAR(Call(self, "video_get_duration").Real(), 400, 1);
        // The first draw before a frame makes the 1 x 1 surface and answers -1, no surface.
        Val r = Call(self, "video_draw");
        EXPECT_EQ(Call(self, "array_get", {r, Val(0)}).Real(), -1);
        EXPECT_EQ(Call(self, "array_get", {r, Val(1)}).Real(), -1);
    });
    Later(0);
    EXPECT_EQ(Real("video_get_status"), 2);
    EXPECT_EQ(g_social, (std::vector<std::string>{"video_start"}));

    int64_t colour = 0;
    d = Draw(&colour);
    EXPECT_EQ(d.first, 0);
    ASSERT_GE(d.surface, 0);
    EXPECT_EQ(Snap(colour), 0xFF0000);
    EXPECT_EQ(Real("surface_get_width",
                   {Val::Kind(VALUE_REF, (uint64_t{0x8000004} << 32) | static_cast<uint32_t>(d.surface))}),
              64);

    Later(kTenth + 1000);
    Draw(&colour);
    EXPECT_EQ(Snap(colour), 0x00FF00);

    // Paused: the clock stands and the last surface comes back unchanged.
    InStep([](CInstance* self) { Call(self, "video_pause"); });
    EXPECT_EQ(Real("video_get_status"), 3);
    const double at = Real("video_get_position");
    Later(5 * kTenth);
    EXPECT_EQ(Real("video_get_position"), at);
    Draw(&colour);
    EXPECT_EQ(Snap(colour), 0x00FF00);

    InStep([](CInstance* self) { Call(self, "video_resume"); });
    Later(0);
    EXPECT_EQ(Real("video_get_status"), 2);
    EXPECT_EQ(g_social.size(), 2u);  // every start posts video_start again

    InStep([](CInstance* self) { Call(self, "video_seek_to", {Val(250)}); });
    Later(0);
    Draw(&colour);
    EXPECT_EQ(Snap(colour), 0x0000FF);

    // A second open is refused and the first video plays on.
    InStep([](CInstance* self) { Call(self, "video_open", {Val("clip.mkv")}); });
    EXPECT_TRUE(harness_->ConsoleHas("Please close video player before attempting to play a new one"));
    EXPECT_EQ(Real("video_get_status"), 2);

    // Past the end without looping: the player closes and says so.
    for (int i = 0; i < 6; ++i) Later(kTenth);
    EXPECT_EQ(Real("video_get_status"), 0);
    EXPECT_EQ(g_social.back(), "video_end");
    d = Draw();
    EXPECT_EQ(d.first, -1);
    EXPECT_EQ(d.surface, -1);
    // Another video can be opened once the first has gone.
    InStep([](CInstance* self) { Call(self, "video_open", {Val("clip.mkv")}); });
    Later(0);
    EXPECT_EQ(Real("video_get_status"), 2);
    InStep([](CInstance* self) { Call(self, "video_close"); });
    for (int i = 0; i < 3; ++i) Later(0);
    EXPECT_EQ(Real("video_get_status"), 0);
    EXPECT_EQ(g_social.back(), "video_end");
}

TEST_F(Video, ALoopingVideoStartsAgainAtItsEnd) {
    InStep([](CInstance* self) {
        // Looping belongs to the player, which the open makes.
        Call(self, "video_enable_loop", {Val(1)});
        EXPECT_EQ(Call(self, "video_is_looping").Real(), 0);
        Call(self, "video_open", {Val("clip.mkv")});
        Call(self, "video_enable_loop", {Val(1)});
        EXPECT_EQ(Call(self, "video_is_looping").Real(), 1);
    });
    Later(0);
    for (int i = 0; i < 6; ++i) Later(kTenth);
    EXPECT_EQ(Real("video_get_status"), 2);
    EXPECT_EQ(g_social, (std::vector<std::string>{"video_start", "video_start"}));
    EXPECT_LT(Real("video_get_position"), 400);
}

TEST_F(Video, AFileThatIsNoVideoLeavesNoPlayer) {
    InStep([](CInstance* self) { Call(self, "video_open", {Val("no-such-clip.mkv")}); });
    EXPECT_TRUE(harness_->ConsoleHas("Video player being freed"));
    EXPECT_EQ(Real("video_get_status"), 0);
    EXPECT_EQ(Real("video_get_volume"), 1);
    const Drawn d = Draw();
    EXPECT_EQ(d.first, -1);
}

// The decoding libraries are no part of start-up: the first video opens them. When they cannot be
// opened, the console says which file and why, and no player is left; once they can, videos play.
TEST_F(Video, TheLibrariesOpenAtTheFirstVideoAndSayWhyWhenTheyCannot) {
    Later(0);
    EXPECT_FALSE(VideoLibrary_IsOpen());
    const std::string missing = "libzv-no-such-codec.so.0";
    VideoLibrary_SetFileNames({"libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR), missing,
                               "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
                               "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
                               "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR)});
    InStep([](CInstance* self) { Call(self, "video_open", {Val("clip.mkv")}); });
    EXPECT_TRUE(harness_->ConsoleHas("clip.mkv cannot be played: the video libraries could not be opened: " +
                                     missing));
    EXPECT_TRUE(harness_->ConsoleHas("Video player being freed"));
    EXPECT_FALSE(VideoLibrary_IsOpen());
    EXPECT_EQ(Real("video_get_status"), 0);
    EXPECT_EQ(Draw().first, -1);

    VideoLibrary_ResetFileNames();
    InStep([](CInstance* self) { Call(self, "video_open", {Val("clip.mkv")}); });
    EXPECT_TRUE(VideoLibrary_IsOpen());
    Later(0);
    EXPECT_EQ(Real("video_get_status"), 2);
    int64_t colour = 0;
    EXPECT_EQ(Draw(&colour).first, 0);
    EXPECT_EQ(Snap(colour), 0xFF0000);
}

}  // namespace

}  // namespace e2e_video
