// The software mixer driven straight into memory: resampling step and interpolation, int16
// conversion and clamping, the start offset of a newly played source, loops, queue ends, gain
// ramps, unsupported formats and the advance.
#include <cmath>

#include "runner/audio/base/callbacks.h"
#include "runner/audio/base/clock.h"
#include "runner/audio/device/mixer.h"
#include "runner/audio/device/spatial.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_device_mixer {

using namespace devtest;

namespace {

class MixerTest : public DeviceTest {
  protected:
    // A non-spatial source so both stereo outputs carry the plain gain.
    int32_t PlayMono16(const std::vector<int16_t>& pcm, int32_t rate, bool play = true) {
        int32_t s = NewSource();
        alSourcei(s, AL_NON_SPATIAL, 1);
        alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2), rate));
        if (play) alSourcePlay(s);
        return s;
    }
    // Four mono samples at the device rate, a block for a queue.
    static int32_t Block(const int16_t (&pcm)[4]) {
        return MakeBuffer(AL_FORMAT_MONO16, pcm, sizeof pcm, 48000);
    }
    std::vector<int16_t> Left(const std::vector<int16_t>& stereo) {
        std::vector<int16_t> l;
        for (size_t i = 0; i < stereo.size(); i += 2) l.push_back(stereo[i]);
        return l;
    }
};

TEST_F(MixerTest, UnitStepCopiesSamplesExactlyAndFullScaleSurvives) {
    std::vector<int16_t> pcm = {32767, -32768, 1000, -1, 0, 12345, -20000, 7};
    int32_t s = PlayMono16(pcm, 48000);
    std::vector<int16_t> out = Mix16(6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[2 * i], pcm[i]) << i;
        EXPECT_EQ(out[2 * i + 1], pcm[i]) << i;
    }
    EXPECT_EQ(Src(s)->offset, 6u);
    EXPECT_EQ(Src(s)->fraction, 0u);
    EXPECT_EQ(Mixer_SourceStep(Src(s), Src(s)->currentBuffer, device), 16384u);
}

TEST_F(MixerTest, SlowBufferResamplesWithIntegerStepAndLinearInterpolation) {
    std::vector<int16_t> pcm(64);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(i * 1000);
    int32_t s = PlayMono16(pcm, 22050);
    std::vector<int16_t> out = Left(Mix16(8));
    const uint32_t step = 7526;  // truncate(22050 / 48000 * 16384)
    EXPECT_EQ(Mixer_SourceStep(Src(s), Src(s)->currentBuffer, device), step);
    for (uint32_t i = 0; i < 8; ++i) {
        uint32_t pos = i * step;
        float t = float(pos & 0x3FFF) / 16384.0f;
        float a = float(pcm[pos >> 14]) / 32768.0f, b = float(pcm[(pos >> 14) + 1]) / 32768.0f;
        int16_t want = int16_t((a * (1.0f - t) + b * t) * 32768.0f);
        EXPECT_EQ(out[i], want) << i;
    }
    EXPECT_EQ(Src(s)->offset, (8 * step) >> 14);
    EXPECT_EQ(Src(s)->fraction, (8 * step) & 0x3FFF);
}

TEST_F(MixerTest, FloatSamplesAreClampedOnASixteenBitDevice) {
    const float pcm[4] = {1.5f, -1.5f, 0.5f, -0.25f};
    int32_t s = NewSource();
    alSourcei(s, AL_NON_SPATIAL, 1);
    alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO_FLOAT32, pcm, sizeof(pcm), 48000));
    alSourcePlay(s);
    std::vector<int16_t> out = Left(Mix16(3));
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 16384);
}

TEST_F(MixerTest, FloatDeviceReceivesTheMixedFloats) {
    UseFormat(AL_FORMAT_STEREO_FLOAT32);
    std::vector<int16_t> pcm = {16384, -8192, 0};
    PlayMono16(pcm, 48000);
    float out[4] = {};
    Mixer_MixBlock(device, out, 2, true);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], -0.25f);
}

// A source played 5 ms after the last block starts 240 frames into the next one.
TEST_F(MixerTest, SourcePlayedBetweenBlocksStartsAtItsTickTime) {
    std::vector<int16_t> pcm(2000, 1000);
    SetNow(1000000000);
    std::vector<int16_t> silent = Mix16(480);  // sets the mixer clock
    EXPECT_EQ(Mixer_GetClock(), 1000000000);
    KKAL_SetTickTime(1005000000);
    int32_t s = PlayMono16(pcm, 48000);
    std::vector<int16_t> out = Left(Mix16(480));
    EXPECT_EQ(out[239], 0);
    EXPECT_EQ(out[240], 1000);
    EXPECT_EQ(out[479], 1000);
    EXPECT_EQ(Src(s)->offset, 240u);
    EXPECT_EQ(Src(s)->firstBlockFrames, 0);
}

TEST_F(MixerTest, LoopingSourceWrapsInsideItsLoop) {
    std::vector<int16_t> pcm(300);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(i);
    int32_t s = PlayMono16(pcm, 48000);
    alSourcei(s, AL_LOOPING, 1);
    DeviceBuffer* b = Src(s)->currentBuffer;
    b->loopStart = 100;
    b->loopEnd = 200;
    Src(s)->offset = 190;
    std::vector<int16_t> out = Left(Mix16(30));
    EXPECT_EQ(Src(s)->offset, 120u);
    EXPECT_EQ(Src(s)->state, AL_PLAYING);
    // Heard: 190..199, then 100..119 (in 16-bit units of 2^-15 that come back unchanged).
    EXPECT_EQ(out[9], 199);
    EXPECT_EQ(out[10], 100);
    EXPECT_EQ(out[29], 119);
}

TEST_F(MixerTest, QueueEndAndStaticEnd) {
    std::vector<int16_t> pcm(100, 500);
    tracker->Register(1, 400001, 1);
    tracker->Register(2, 400002, 1);
    int32_t q = NewSource();
    int32_t b = MakeBuffer(AL_FORMAT_MONO16, pcm.data(), 200, 48000);
    alSourceQueueBuffers(q, 1, &b);
    alSourcei(q, AL_NON_SPATIAL, 1);
    alSourcePlay(q);
    int32_t s = PlayMono16(pcm, 48000);

    std::vector<int16_t> out = Left(Mix16(160));
    EXPECT_EQ(out[98], 1000);  // both sources
    EXPECT_EQ(out[100], 0);    // silence after the data ran out
    EXPECT_EQ(Src(q)->state, AL_STOPPED);
    EXPECT_EQ(Src(q)->offset, 0u);
    EXPECT_EQ(Src(q)->buffersProcessed, 1);
    EXPECT_EQ(Src(q)->currentBuffer, nullptr);
    EXPECT_EQ(Src(s)->state, AL_STOPPED);
    EXPECT_EQ(Src(s)->offset, 0u);
    EXPECT_NE(Src(s)->currentBuffer, nullptr);
    EXPECT_EQ(Collected(), (std::vector<int32_t>{400001, 400002}));
}

// A stream's queue plays as one run of samples: interpolation reaches into the next buffer, and
// passing a buffer's end counts it processed.
TEST_F(MixerTest, QueuedBuffersPlayAsOneRun) {
    const int16_t first[4] = {0, 1000, 2000, 3000};
    const int16_t second[4] = {4000, 5000, 6000, 7000};
    int32_t q = NewSource();
    alSourcei(q, AL_NON_SPATIAL, 1);
    int32_t both[2] = {Block(first), Block(second)};
    alSourceQueueBuffers(q, 2, both);
    alSourcef(q, AL_PITCH, 0.5f);
    alSourcePlay(q);
    std::vector<int16_t> out = Left(Mix16(10));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], 500 * i) << i;
    EXPECT_EQ(Src(q)->currentBuffer, Buf(both[1]));
    EXPECT_EQ(Src(q)->offset, 1u);
    EXPECT_EQ(Src(q)->buffersProcessed, 1);
    int32_t done = 0;
    alSourceUnqueueBuffers(q, 1, &done);
    EXPECT_EQ(done, both[0]);
    EXPECT_EQ(Src(q)->currentBuffer, Buf(both[1]));
}

// A queue that ran dry while its played block was still queued carries on at the block queued
// after it: played again, it sounds the new block, not the old one again, and counts each block
// processed once, so the whole queue can be taken back.
TEST_F(MixerTest, ADryQueuePlayedAgainCarriesOnAtItsNewBlock) {
    int32_t q = NewSource();
    alSourcei(q, AL_NON_SPATIAL, 1);
    // The blocks' samples outlive the mixing: a buffer reads the samples it was made over.
    const int16_t low[4] = {1000, 1000, 1000, 1000};
    const int16_t high[4] = {3000, 3000, 3000, 3000};
    const int32_t blocks[2] = {Block(low), Block(high)};
    alSourceQueueBuffers(q, 1, &blocks[0]);
    alSourcePlay(q);
    Mix16(8);
    ASSERT_EQ(Src(q)->state, AL_STOPPED);
    ASSERT_EQ(Src(q)->buffersProcessed, 1);
    alSourceQueueBuffers(q, 1, &blocks[1]);
    alSourcePlay(q);
    std::vector<int16_t> out = Left(Mix16(8));
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(out[1], 3000);
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(Src(q)->state, AL_STOPPED);
    EXPECT_EQ(Src(q)->buffersProcessed, 2);
    int32_t back[2] = {0, 0};
    alSourceUnqueueBuffers(q, 2, back);
    EXPECT_EQ(back[0], blocks[0]);
    EXPECT_EQ(back[1], blocks[1]);
    EXPECT_EQ(Src(q)->buffersQueued, 0);
}

TEST_F(MixerTest, GainChangeGlidesOverOneBlockWhileANewSourceStartsAtItsTarget) {
    std::vector<int16_t> pcm(1000, 16384);
    int32_t s = PlayMono16(pcm, 48000);
    alSourcef(s, AL_GAIN, 0.5f);
    std::vector<int16_t> first = Left(Mix16(100));
    EXPECT_EQ(first[0], 8192);  // no ramp on the first block
    EXPECT_EQ(first[99], 8192);

    alSourcef(s, AL_GAIN, 0.0f);
    std::vector<int16_t> fade = Left(Mix16(100));
    for (int i = 0; i < 100; ++i) {
        float g = 0.5f - 0.5f * float(i) / 100.0f;
        EXPECT_NEAR(fade[i], 16384.0f * g, 1.0f) << i;
    }
    std::vector<int16_t> after = Left(Mix16(100));
    EXPECT_EQ(after[0], 0);
    EXPECT_EQ(after[99], 0);
}

TEST_F(MixerTest, DoubleSamplesAreNeverHeardButStillEnd) {
    const double pcm[480] = {0.5};
    tracker->Register(1, 400009, 3);
    int32_t s = NewSource();
    alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO_DOUBLE_EXT, pcm, sizeof(pcm), 48000));
    alSourcePlay(s);
    std::vector<int16_t> out = Mix16(240);
    for (int16_t v : out) EXPECT_EQ(v, 0);
    EXPECT_EQ(CountLogged("2|no mixing function for 1 source channels 8 source bytes\n"), 1);
    Mix16(240);
    EXPECT_EQ(CountLogged("2|no mixing function for 1 source channels 8 source bytes\n"), 2);
    EXPECT_EQ(Src(s)->state, AL_STOPPED);
    EXPECT_EQ(Collected(), std::vector<int32_t>{400009});
}

// A looping source on a buffer without data (loop points both 0) must neither hang nor read.
TEST_F(MixerTest, EmptyLoopingBufferEndsWithoutSpinning) {
    int32_t s = NewSource();
    int32_t empty = 0;
    alGenBuffers(1, &empty);
    alSourcei(s, AL_BUFFER, empty);
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    Mix16(64);
    EXPECT_EQ(Src(s)->state, AL_STOPPED);

    // The same with a queue that links an empty buffer to itself.
    int32_t q = NewSource();
    int32_t twice[2] = {empty, empty};
    alSourceQueueBuffers(q, 2, twice);
    alSourcei(q, AL_LOOPING, 1);
    alSourcePlay(q);
    Mix16(64);
    EXPECT_EQ(Src(q)->state, AL_STOPPED);
}

TEST_F(MixerTest, PausedAndMaskedSourcesAreSkipped) {
    std::vector<int16_t> pcm(100, 1000);
    int32_t paused = PlayMono16(pcm, 48000);
    alSourcePause(paused);
    alSetPlayListenerMask(2);
    int32_t masked = PlayMono16(pcm, 48000);
    std::vector<int16_t> out = Mix16(10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Src(paused)->offset, 0u);
    EXPECT_EQ(Src(masked)->state, AL_PLAYING);
}

TEST_F(MixerTest, StereoChannelWeights) {
    struct Case {
        int32_t format;
        int32_t channel;
        float left, right;
    } cases[] = {
        {AL_FORMAT_MONO16, 0, 0.70710677f, 0.70710677f},
        {AL_FORMAT_STEREO16, 0, 1, 0},
        {AL_FORMAT_STEREO16, 1, 0, 1},
        {AL_FORMAT_QUAD16, 2, 1, 0},                       // back-left
        {AL_FORMAT_51CHN16, 2, 0.70710677f, 0.70710677f},  // front-center
        {AL_FORMAT_51CHN16, 3, 0, 0},                      // low-frequency
        {AL_FORMAT_61CHN16, 4, 0.70710677f, 0.70710677f},  // back-center
        {AL_FORMAT_71CHN16, 6, 0.5f, 0},                   // side-left
        {AL_FORMAT_71CHN16, 7, 0, 0.5f},                   // side-right
    };
    for (const Case& c : cases) {
        UseFormat(c.format);
        int32_t n = ALFormat_Channels(c.format);
        EXPECT_EQ(Mixer_ChannelWeight(device, 2, n, 0, c.channel), c.left) << std::hex << c.format;
        EXPECT_EQ(Mixer_ChannelWeight(device, 2, n, 1, c.channel), c.right) << std::hex << c.format;
        EXPECT_EQ(Mixer_ChannelWeight(device, 1, n, 0, c.channel), 1.0f);
    }
}

TEST_F(MixerTest, MixRecordsKeepTheirOwnCopy) {
    std::vector<int16_t> pcm(10, 300);
    PlayMono16(pcm, 48000);
    std::vector<int16_t> block(8, 0);
    Mixer_MixBlock(device, block.data(), 4, true);
    block.assign(8, -1);  // the device takes its block back
    std::vector<MixRecord> records;
    Mixer_CopyMixRecords(&records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].frames, 4);
    EXPECT_EQ(records[0].channels, 2);
    EXPECT_EQ(records[0].bytesPerSample, 2);
    const int16_t* kept = reinterpret_cast<const int16_t*>(records[0].samples.data());
    EXPECT_EQ(kept[0], 300);
}

TEST_F(MixerTest, NothingIsWrittenWithoutContextOrBusGraph) {
    std::vector<int16_t> out(8, 77);
    Audio_SetBusGraph(nullptr);
    Mixer_MixBlock(device, out.data(), 4, true);
    EXPECT_EQ(out[0], 77);
    Audio_SetBusGraph(graph);
    alcMakeContextCurrent(nullptr);
    Mixer_MixBlock(device, out.data(), 4, true);
    EXPECT_EQ(out[0], 77);
    alcMakeContextCurrent(context);
}

TEST_F(MixerTest, WaitFramesSleepsUntilTheBlockIsDueAndReturnsTheSurplus) {
    InstallManualThreads(INT64_MAX);
    SetNow(5000000000);
    Mixer_SetClock(5000000000);
    Mixer_SetNextBlockTime(480, 48000);  // under a second: next block time = mixer clock
    // 480 frames at 48 kHz is 10 ms: nine sleeps of 1 ms are not enough, the tenth is.
    EXPECT_EQ(Device_WaitFrames(480, 48000), 0);
    EXPECT_EQ(Now(), 5010000000);
    SetNow(5000000000 + 20000000);
    EXPECT_EQ(Device_WaitFrames(480, 48000), 480);
    RestoreThreads();
}

}  // namespace

}  // namespace test_audio_device_mixer
