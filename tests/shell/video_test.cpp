// The video player's pieces below the scripts: the sample sink's conversion of YUY2 rows into RGBA,
// and the decoder handing out the frame that is due, after seeks and at the end of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/video/video.h"
#include "runner/shell/video/video_player.h"
#include "tests/shell/video_clip.h"

namespace test_shell_video {

namespace {

TEST(VideoConversion, Bt601ColoursOfYuy2Pairs) {
    struct Case {
        uint8_t y, u, v;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},         // black
        {235, 128, 128, 255, 255, 255},  // white
        {81, 90, 240, 255, 0, 0},        // red
        {145, 54, 34, 0, 255, 0},        // green
        {41, 240, 110, 0, 0, 255},       // blue
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.y) + "," + std::to_string(k.u) + "," + std::to_string(k.v));
        const uint8_t sample[4] = {k.y, k.u, k.y, k.v};
        uint8_t rgba[8] = {};
        Video_ConvertYuy2(sample, 4, 4, 2, 1, rgba);
        for (int p = 0; p < 2; ++p) {
            EXPECT_NEAR(rgba[4 * p], k.r, 2);
            EXPECT_NEAR(rgba[4 * p + 1], k.g, 2);
            EXPECT_NEAR(rgba[4 * p + 2], k.b, 2);
            EXPECT_EQ(rgba[4 * p + 3], 255);
        }
    }
}

TEST(VideoConversion, OddWidthsAndShortSamples) {
    // Width 3: one pair a row, pixels packed without gaps; the second row starts a stride later.
    const std::vector<uint8_t> rows = {235, 128, 235, 128, 0, 0, 0, 0,  //
                                       16,  128, 16,  128, 0, 0, 0, 0};
    std::vector<uint8_t> rgba(3 * 2 * 4, 7);
    Video_ConvertYuy2(rows.data(), rows.size(), 8, 3, 2, rgba.data());
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[8], 0);   // the third pixel slot holds the second row's first pixel
    EXPECT_EQ(rgba[16], 7);  // two pairs written in all: the rest keeps what was there
    // A sample that ends inside the second row stops the conversion there.
    std::vector<uint8_t> again(3 * 2 * 4, 7);
    Video_ConvertYuy2(rows.data(), 10, 8, 3, 2, again.data());
    EXPECT_EQ(again[0], 255);
    EXPECT_EQ(again[8], 7);
}

class VideoDecoding : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "zv_video_decoding_" + std::to_string(getpid()) + ".mkv";
        // Ten frames a second: red, green, blue, then white.
        ASSERT_TRUE(VideoClip_Write(path_, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 10));
    }
    void TearDown() override { std::remove(path_.c_str()); }
    // The colour of the frame's first pixel as 0xRRGGBB, within a step of the coding.
    static uint32_t Colour(const VideoFrame& f) {
        uint8_t rgba[8];
        Video_ConvertYuy2(f.yuy2.data(), f.yuy2.size(), f.stride, 2, 1, rgba);
        const auto snap = [](uint8_t c) { return c > 200 ? 0xFFu : c < 50 ? 0u : 0x80u; };
        return snap(rgba[0]) << 16 | snap(rgba[1]) << 8 | snap(rgba[2]);
    }
    std::string path_;
};

constexpr int64_t kWait = 2'000'000;   // generous: the frame shown must not depend on thread timing
constexpr int64_t kTenth = 1'000'000;  // 100-ns units

TEST_F(VideoDecoding, TheDueFrameSeeksAndTheEnd) {
    VideoFileInfo info;
    std::string why;
    VideoDecoder* d = VideoDecoder_Open(path_, &info, &why);
    ASSERT_NE(d, nullptr) << why;
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_NEAR(static_cast<double>(info.duration), 4.0 * kTenth, kTenth / 2);
    EXPECT_TRUE(info.seekable);
    EXPECT_FALSE(info.hasAudio);

    VideoFrame f;
    bool ended = true;
    ASSERT_TRUE(VideoDecoder_TakeDue(d, 0, kWait, &f, &ended));
    EXPECT_EQ(Colour(f), 0xFF0000u);
    EXPECT_EQ(f.stride, 128);
    EXPECT_FALSE(ended);
    // Nothing new is due until the next frame's time; then the latest due frame, skipping one.
    EXPECT_FALSE(VideoDecoder_TakeDue(d, kTenth / 2, kWait, &f, &ended));
    ASSERT_TRUE(VideoDecoder_TakeDue(d, 2 * kTenth + 1, kWait, &f, &ended));
    EXPECT_EQ(Colour(f), 0x0000FFu);
    // A seek back shows the frame at that time, even between two frames' times.
    VideoDecoder_Seek(d, kTenth + kTenth / 2);
    ASSERT_TRUE(VideoDecoder_TakeDue(d, kTenth + kTenth / 2, kWait, &f, &ended));
    EXPECT_EQ(Colour(f), 0x00FF00u);
    ASSERT_TRUE(VideoDecoder_TakeDue(d, 10 * kTenth, kWait, &f, &ended));
    EXPECT_EQ(Colour(f), 0xFFFFFFu);
    EXPECT_TRUE(ended);
    VideoDecoder_Close(d);
}

TEST_F(VideoDecoding, TheSoundTrackComesResampledInOrderAndFromASeeksTarget) {
    VideoClipTone tone;  // mono, 44.1 kHz
    ASSERT_TRUE(VideoClip_Write(path_, {0x808080, 0x808080, 0x808080, 0x808080}, 10, 64, 48, AV_CODEC_ID_FFV1,
                                false, &tone));
    VideoFileInfo info;
    std::string why;
    VideoDecoder* d = VideoDecoder_Open(path_, &info, &why, 48000, 2);
    ASSERT_NE(d, nullptr) << why;
    EXPECT_TRUE(info.hasAudio);
    // The whole track, taken as a player takes it beside the pictures: 0.4 s at 48 kHz, two equal
    // channels, each run starting where the last ended.
    VideoAudioChunk c;
    int64_t frames = 0, next = 0;
    int32_t peak = 0;
    for (int64_t t = 0; t <= 6 * kTenth; t += kTenth / 2) {
        VideoFrame f;
        bool ended = false;
        VideoDecoder_TakeDue(d, t, kWait, &f, &ended);
        while (VideoDecoder_TakeAudio(d, t + kTenth, kWait, &c)) {
            ASSERT_EQ(c.samples.size() % 2, 0u);
            // Within the file's millisecond timestamps and the resampler's few samples of delay.
            EXPECT_NEAR(static_cast<double>(c.time), static_cast<double>(next), 15000.0);
            for (size_t i = 0; i < c.samples.size(); i += 2) {
                EXPECT_EQ(c.samples[i], c.samples[i + 1]);
                peak = std::max(peak, std::abs(static_cast<int32_t>(c.samples[i])));
            }
            const int64_t n = static_cast<int64_t>(c.samples.size()) / 2;
            frames += n;
            next = c.time + n * 10'000'000 / 48000;
        }
    }
    EXPECT_NEAR(static_cast<double>(frames), 0.4 * 48000, 200);
    EXPECT_NEAR(peak, 16384, 300);
    // After a seek, nothing from before the target comes out.
    VideoDecoder_Seek(d, 2 * kTenth + kTenth / 2);
    ASSERT_TRUE(VideoDecoder_TakeAudio(d, 10 * kTenth, kWait, &c));
    EXPECT_GT(c.time + static_cast<int64_t>(c.samples.size()) / 2 * 10'000'000 / 48000,
              2 * kTenth + kTenth / 2);
    EXPECT_LE(c.time, 2 * kTenth + kTenth / 2);
    // Without a rate asked for, the track is left alone.
    VideoDecoder_Close(d);
    d = VideoDecoder_Open(path_, &info, &why);
    ASSERT_NE(d, nullptr) << why;
    EXPECT_FALSE(VideoDecoder_TakeAudio(d, 10 * kTenth, 0, &c));
    VideoDecoder_Close(d);
}

TEST_F(VideoDecoding, FilesThatAreNoVideoAreRefused) {
    VideoFileInfo info;
    std::string why;
    EXPECT_EQ(VideoDecoder_Open(path_ + ".missing", &info, &why), nullptr);
    EXPECT_FALSE(why.empty());
    const std::string junk = ::testing::TempDir() + "zv_video_junk_" + std::to_string(getpid()) + ".mp4";
    FILE* f = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a video at all, only text that looks like nothing", f);
    std::fclose(f);
    EXPECT_EQ(VideoDecoder_Open(junk, &info, &why), nullptr);
    std::remove(junk.c_str());
}

}  // namespace

}  // namespace test_shell_video
