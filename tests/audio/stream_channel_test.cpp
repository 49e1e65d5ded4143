// Stream channels and stream threads, driven pass by pass through the public operations.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "runner/audio/source/memory_ogg.h"
#include "tests/audio/stream_support.h"

namespace streamtest {
namespace test_audio_stream_channel {
namespace {

using voicetest::Blob;
using voicetest::Logged;
using voicetest::OggBytes;

constexpr float kBlockSeconds = 1600.0f / 48000.0f;

TEST_F(StreamTest, StreamPlaysToItsEndWithPositionsFollowingTheSource) {
    const int32_t asset = AddAsset("tune", 102, Blob(OggBytes(44100)));
    const int32_t inst = PlayParams(asset, false);
    ASSERT_GE(inst, 400001);
    Frame();  // opens, primes and queues two blocks
    AudioNoise* v = Noise(inst);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Source(v->voice)->state, AL_PLAYING);
    EXPECT_EQ(Source(v->voice)->buffersQueued, 2);
    EXPECT_EQ(Channel(v->voice)->status, OggPlayStatus::Playing);

    for (int32_t i = 1; i <= 15; ++i) Frame();
    // The first block was mixed before the stream was primed; 15 have played since.
    EXPECT_NEAR(Position(inst), 15 * kBlockSeconds, 0.002f);
    EXPECT_EQ(Asset(asset)->sampleRate, 44100);

    int32_t frames = 0;
    while (Playing(inst) && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(Playing(inst));
    EXPECT_GT(frames, 10);  // about one second of sound in all
    EXPECT_LT(frames, 20);
    EXPECT_FALSE(Logged("Error"));
}

TEST_F(StreamTest, LoopPointsKeepPositionsInsideTheLoopAcrossJumps) {
    const int32_t asset = AddAsset("loop", 102, Blob(OggBytes(44100)));
    ASSERT_EQ(KKAL_AudioSetLoopEnd(asset, 0.75), KKAL_RESULT_OK);
    ASSERT_EQ(KKAL_AudioSetLoopStart(asset, 0.25), KKAL_RESULT_OK);
    const int32_t inst = PlayParams(asset, true);
    Frame();
    SOggChannel* ch = Channel(Noise(inst)->voice);
    EXPECT_EQ(ch->loopStart, 11025);
    EXPECT_EQ(ch->loopEnd, 33075);
    float highest = 0.0f;
    bool wrapped = false;
    float previous = 0.0f;
    for (int32_t i = 0; i < 90; ++i) {  // three seconds
        Frame();
        const float p = Position(inst);
        if (p < previous) wrapped = true;
        if (i > 30) {
            EXPECT_GE(p, 0.25f - 0.001f);
        }
        highest = std::max(highest, p);
        previous = p;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LE(highest, 0.75f + 0.001f);
    EXPECT_TRUE(Playing(inst));
}

TEST_F(StreamTest, SeekRefillsFromTheNewPositionAndKeepsAPausedStreamPaused) {
    const int32_t asset = AddAsset("seek", 102, Blob(OggBytes(88200)));
    const int32_t inst = PlayParams(asset, false);
    Frame(3);
    ASSERT_EQ(KKAL_AudioSetPlaybackPosition(inst, 1.5f), KKAL_RESULT_OK);
    Frame();
    EXPECT_NEAR(Position(inst), 1.5f, 0.001f);

    KKAL_AudioPause(inst);
    Frame();
    bool paused = false;
    ASSERT_EQ(KKAL_AudioIsPaused(inst, &paused), KKAL_RESULT_OK);
    EXPECT_TRUE(paused);
    KKAL_AudioSetPlaybackPosition(inst, 0.5f);
    Frame();
    EXPECT_EQ(Source(Noise(inst)->voice)->state, AL_PAUSED);
    EXPECT_NEAR(Position(inst), 0.5f, 0.01f);
}

TEST_F(StreamTest, StartOffsetAtOrBeyondTheEndStartsNothing) {
    const int32_t asset = AddAsset("short", 102, Blob(OggBytes(22050)));
    const int32_t inst = PlayParams(asset, false, 3.0);
    ASSERT_GE(inst, 400001);
    const int32_t voice = Noise(inst)->voice;
    Frame();
    SOggChannel* ch = Channel(voice);
    EXPECT_FALSE(ch->active);
    EXPECT_EQ(ch->status, OggPlayStatus::Stopped);
    EXPECT_EQ(ch->streamState, OGG_STREAM_CLOSED);
    EXPECT_FALSE(Playing(inst));
}

TEST_F(StreamTest, PlayAndStopInOneFrameRunInOrderInTheNextPass) {
    const int32_t asset = AddAsset("brief", 102, Blob(OggBytes(44100)));
    const int32_t inst = PlayParams(asset, true);
    const int32_t voice = Noise(inst)->voice;
    KKAL_AudioStopAll(true);
    EXPECT_EQ(Channel(voice)->commands.size(), 2u);
    Frame();
    SOggChannel* ch = Channel(voice);
    EXPECT_TRUE(ch->commands.empty());
    EXPECT_EQ(ch->streamState, OGG_STREAM_CLOSED);
    EXPECT_EQ(Source(voice)->buffersQueued, 0);
    EXPECT_NE(Source(voice)->state, AL_PLAYING);
    EXPECT_FALSE(Playing(inst));
}

TEST_F(StreamTest, FailedOpenIsReportedAndGivesTheVoiceBack) {
    std::vector<uint8_t> junk(4000, 0x5A);
    const int32_t asset = AddAsset("junk", 102, Blob(junk));
    const int32_t inst = PlayParams(asset, false);
    ASSERT_GE(inst, 400001);
    Frame();
    EXPECT_TRUE(Logged("Error (thread index "));
    EXPECT_TRUE(Logged("ov_open_callbacks returned"));
    // The instance does not stay bound to a channel that never opened.
    EXPECT_EQ(Noise(inst), nullptr);
}

TEST_F(StreamTest, FileStreamsReadTheirHeaderAndPlayAndMissingFilesAreReported) {
    char path[] = "/tmp/zv_stream_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t>& ogg = OggBytes(44100, 2, 22050);
    ASSERT_EQ(write(fd, ogg.data(), ogg.size()), static_cast<ssize_t>(ogg.size()));
    close(fd);

    int32_t stream = -1;
    ASSERT_EQ(KKAL_StreamCreate(path, &stream), KKAL_RESULT_OK);
    EXPECT_EQ(stream, 300000);
    float length = 0.0f;
    ASSERT_EQ(KKAL_AudioGetLength(stream, &length), KKAL_RESULT_OK);
    EXPECT_NEAR(length, 2.0f, 0.001f);
    EXPECT_EQ(Asset(stream)->channels, 2);
    const int32_t inst = PlayParams(stream, false);
    Frame(10);
    EXPECT_TRUE(Playing(inst));
    EXPECT_NEAR(Position(inst), 9 * kBlockSeconds, 0.002f);

    std::remove(path);
    int32_t missing = -1;
    ASSERT_EQ(KKAL_StreamCreate("/nonexistent/zv_missing.ogg", &missing), KKAL_RESULT_OK);
    EXPECT_TRUE(Logged("Failed to open /nonexistent/zv_missing.ogg"));
    voicetest::Logs().clear();
    const int32_t lost = PlayParams(missing, false);
    Frame();
    EXPECT_TRUE(Logged("Failed to open /nonexistent/zv_missing.ogg"));
    EXPECT_FALSE(Playing(lost));
}

TEST_F(StreamTest, StreamRemovalWaitsForItsChannel) {
    char path[] = "/tmp/zv_stream_XXXXXX";
    const int fd = mkstemp(path);
    const std::vector<uint8_t>& ogg = OggBytes(44100);
    ASSERT_EQ(write(fd, ogg.data(), ogg.size()), static_cast<ssize_t>(ogg.size()));
    close(fd);
    int32_t stream = -1;
    KKAL_StreamCreate(path, &stream);
    PlayParams(stream, true);
    Frame();
    EXPECT_EQ(KKAL_StreamDestroy(stream), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_StreamDestroy(stream), KKAL_RESULT_INVALID_INDEX);
    EXPECT_STREQ(KKAL_GetErrorString(), "Index did not map to an existing audio stream\n");
    EXPECT_EQ(Audio_GetAssetTables().streams[0]->removalPending, true);
    Frame(2);
    EXPECT_EQ(Audio_GetAssetTables().streams[0], nullptr);
    std::remove(path);
}

// Channel operations on a bare decoder, and the command protocol of a thread.
TEST_F(StreamTest, LoopPointsAreClampedInFrames) {
    const int32_t asset = AddAsset("three", 102, Blob(OggBytes(132300)));
    SOggChannel ch;
    ch.asset = Asset(asset);
    ASSERT_EQ(ch.OpenDecoder(&ch, MemoryOggCallbacks), 0);
    ch.ReadStreamInfo();
    ch.totalLength = ov_pcm_total(&ch.decoder, -1);
    ch.loopEnd = ch.totalLength;
    ASSERT_EQ(ch.totalLength, 132300);
    ch.SetLoopStart(2.5);
    EXPECT_EQ(ch.loopStart, 110250);
    ch.SetLoopEnd(0.0);
    EXPECT_EQ(ch.loopEnd, 132300);
    ch.SetLoopEnd(1.0);
    EXPECT_EQ(ch.loopEnd, 110251);
    ch.SetLoopStart(10.0);
    EXPECT_EQ(ch.loopStart, 110250);

    // Times no frame count can hold: NaN and anything below 0 give 0, anything huge the end.
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        double seconds;
        int64_t start, end;  // what the time gives as loop start and as loop end of a whole-stream loop
    } cases[] = {{nan, 0, 132300}, {-inf, 0, 132300}, {inf, 132299, 132300}, {1e300, 132299, 132300}};
    for (const auto& c : cases) {
        ch.loopStart = 0;
        ch.loopEnd = ch.totalLength;
        ch.SetLoopStart(c.seconds);
        EXPECT_EQ(ch.loopStart, c.start) << c.seconds;
        ch.loopStart = 0;
        ch.SetLoopEnd(c.seconds);
        EXPECT_EQ(ch.loopEnd, c.end) << c.seconds;
    }
}

TEST_F(StreamTest, ThreadStartAndStatusFollowTheCommandQueue) {
    COggThread t;
    EXPECT_FALSE(t.Start(3, 4, 3));  // voice 11 does not exist with 8 voices
    EXPECT_FALSE(t.startedFlag);
    ASSERT_TRUE(t.Start(3, 4, 2));
    EXPECT_EQ(t.channels[1].voice, 7);
    EXPECT_EQ(t.GetChannelStatus(5), OggPlayStatus::Stopped);

    t.PushCommand(0, OGG_CMD_PLAY);
    EXPECT_EQ(t.GetChannelStatus(0), OggPlayStatus::Playing);
    t.SetChannelPaused(0, false);  // not paused: nothing to resume
    EXPECT_EQ(t.channels[0].commands.size(), 1u);
    t.SetChannelPaused(0, true);
    EXPECT_EQ(t.GetChannelStatus(0), OggPlayStatus::Paused);
    t.SeekChannel(0, 1.0f);
    // A lone seek reads as stopped, so a stop in the same frame is not queued.
    EXPECT_EQ(t.GetChannelStatus(0), OggPlayStatus::Stopped);
    t.StopChannel(0);
    EXPECT_EQ(t.channels[0].commands.size(), 3u);
    t.Stop();
    EXPECT_FALSE(t.startedFlag);
}

TEST_F(StreamTest, ErrorTextIsCutAndReportedOnce) {
    COggThread t;
    ASSERT_TRUE(t.Start(0, 4, 1));
    std::string longText(300, 'x');
    for (int i = 0; i < 10; ++i) t.AddError("%s", longText.c_str());
    EXPECT_EQ(strlen(t.errorText), 2047u);
    t.ReportErrors();
    EXPECT_TRUE(Logged("2|Error (thread index 0): "));
    EXPECT_FALSE(t.errorFlag);
    voicetest::Logs().clear();
    t.ReportErrors();
    EXPECT_TRUE(voicetest::Logs().empty());
}

TEST(OggErrorText, KnownAndUnknownCodes) {
    EXPECT_STREQ(ogg_error_text(-131), "Invalid argument value.");
    EXPECT_STREQ(ogg_error_text(-138), "Bitstream is not seekable.");
    EXPECT_STREQ(ogg_error_text(-2), "Unknown return/error code.");
}

}  // namespace
}  // namespace test_audio_stream_channel
}  // namespace streamtest
