// Device context: names, source and buffer parameters, queues, loop points, the error word,
// buffer deletion under a playing source, queries, and the playback-ended tracker.
#include <cmath>
#include <limits>

#include "runner/audio/device/mixer.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_device_context {

using namespace devtest;

namespace {

const int16_t kFourFrames[8] = {1, 2, 3, 4, 5, 6, 7, 8};

class DeviceContextTest : public DeviceTest {
  protected:
    // A new source with two queued buffers of four mono frames each; returns the source.
    int32_t QueueOfTwo(int32_t* b1, int32_t* b2) {
        *b1 = MakeBuffer(AL_FORMAT_MONO16, kFourFrames, 8, 48000);
        *b2 = MakeBuffer(AL_FORMAT_MONO16, kFourFrames, 8, 48000);
        int32_t q = NewSource();
        int32_t both[2] = {*b1, *b2};
        alSourceQueueBuffers(q, 2, both);
        return q;
    }
};

TEST_F(DeviceContextTest, FreshContextNamesStartAtOneAndDeletedSourcesComeBackNewestFirst) {
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    int32_t s[2] = {0, 0}, b = 0;
    alGenSources(2, s);
    alGenBuffers(1, &b);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 2);
    EXPECT_EQ(b, 1);

    alSourcef(s[0], AL_PITCH, 2.0f);
    alDeleteSources(2, s);
    EXPECT_FALSE(alIsSource(1));
    int32_t again[2] = {0, 0};
    alGenSources(2, again);
    EXPECT_EQ(again[0], 2);
    EXPECT_EQ(again[1], 1);
    float pitch = 0;
    alGetSourcef(1, AL_PITCH, &pitch);
    EXPECT_EQ(pitch, 2.0f);  // attributes survive deletion
    int32_t third = NewSource();
    EXPECT_EQ(third, 3);
}

TEST_F(DeviceContextTest, SourceParameterChecks) {
    int32_t s = NewSource();
    float f = 0;
    alSourcef(s, AL_PITCH, 0.0005f);
    alGetSourcef(s, AL_PITCH, &f);
    EXPECT_FLOAT_EQ(f, 0.001f);
    alSourcef(s, AL_PITCH, -1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetSourcef(s, AL_PITCH, &f);
    EXPECT_FLOAT_EQ(f, 0.001f);

    struct Case {
        int32_t param;
        float value;
        int32_t error;
    } cases[] = {
        {AL_GAIN, std::numeric_limits<float>::quiet_NaN(), AL_INVALID_VALUE},
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE},
        {AL_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR},
        {AL_MAX_DISTANCE, -1.0f, AL_INVALID_VALUE},
        {AL_SOURCE_STATE, 1.0f, AL_INVALID_ENUM},
    };
    for (const Case& c : cases) {
        alSourcef(s, c.param, c.value);
        EXPECT_EQ(alGetError(), c.error) << std::hex << c.param;
    }

    // Setters on an unknown name do nothing and say nothing; getters say invalid name.
    alSourcef(99, AL_GAIN, 0.5f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alGetSourcef(99, AL_GAIN, &f);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetSourcef(s, AL_GAIN, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // The integer getters alike; without a place for the answer the name is not looked at.
    int32_t b = 0;
    alGenBuffers(1, &b);
    int32_t n = 0;
    alGetSourcei(99, AL_LOOPING, &n);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetSourcei(s, AL_LOOPING, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetBufferi(99, AL_FREQUENCY, &n);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetBufferi(b, AL_FREQUENCY, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alGetSourcef(99, AL_GAIN, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alDeleteBuffers(1, &b);

    // The integer read of the largest float distance saturates instead of overflowing.
    int32_t i = 0;
    alGetSourcei(s, AL_MAX_DISTANCE, &i);
    EXPECT_EQ(i, INT32_MAX);

    // Two errors in a row: the second wins.
    alSourcei(s, AL_LOOPING, 7);
    alSourcei(s, 0x7777, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_STREQ(alErrorName(AL_INVALID_OPERATION), "Invalid operation");
    EXPECT_STREQ(alErrorName(0x1234), "Unknown error");
}

TEST_F(DeviceContextTest, GainReadsBackWhatTheMixerLastApplied) {
    int32_t s = NewSource();
    alSourcef(s, AL_GAIN, 0.5f);
    float g = 0;
    alGetSourcef(s, AL_GAIN, &g);
    EXPECT_EQ(g, 1.0f);
    alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO16, kFourFrames, 8, 48000));
    alSourcePlay(s);
    Mix16(2);
    alGetSourcef(s, AL_GAIN, &g);
    EXPECT_EQ(g, 0.5f);
}

TEST_F(DeviceContextTest, BufferAndQueueRules) {
    int32_t s = NewSource();
    int32_t b1 = MakeBuffer(AL_FORMAT_MONO16, kFourFrames, 8, 48000);
    int32_t b2 = MakeBuffer(AL_FORMAT_MONO16, kFourFrames, 8, 48000);
    alSourcei(s, AL_BUFFER, b1);
    alSourcePlay(s);
    alSourcei(s, AL_BUFFER, b2);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    EXPECT_EQ(Src(s)->currentBuffer, Buf(b1));
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);

    int32_t q = NewSource();
    int32_t both[2] = {b1, b2};
    alSourceQueueBuffers(q, 2, both);
    EXPECT_EQ(Src(q)->currentBuffer, Buf(b1));
    Src(q)->buffersProcessed = 1;
    int32_t out[2] = {0, 0};
    alSourceUnqueueBuffers(q, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Src(q)->buffersQueued, 2);
    alSourceUnqueueBuffers(q, 1, out);
    EXPECT_EQ(out[0], b1);
    EXPECT_EQ(Src(q)->currentBuffer, nullptr);
    EXPECT_EQ(Src(q)->buffersQueued, 1);
    EXPECT_EQ(Src(q)->buffersProcessed, 0);

    int32_t b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_STEREO16, kFourFrames, 6, 44100);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alBufferData(b, AL_FORMAT_QUAD16, kFourFrames, 8, 44100);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alBufferData(b, AL_FORMAT_STEREO16, kFourFrames, 8, 44100);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(Buf(b)->length, 2u);
    EXPECT_EQ(Buf(b)->loopStart, 0u);
    EXPECT_EQ(Buf(b)->loopEnd, 2u);
    int32_t v = 0;
    alGetBufferi(b, AL_BITS, &v);
    EXPECT_EQ(v, 16);
    alGetBufferi(b, AL_CHANNELS, &v);
    EXPECT_EQ(v, 2);
    alGetBufferi(0, AL_SIZE, &v);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
}

// A source without a current buffer takes the first queued buffer it has not played yet, so buffers
// already played but not yet unqueued are not heard again.
TEST_F(DeviceContextTest, APlayWithoutCurrentBufferStartsAtTheFirstUnplayedQueuedBuffer) {
    int32_t b1 = 0, b2 = 0;
    int32_t q = QueueOfTwo(&b1, &b2);
    Src(q)->buffersProcessed = 1;
    Src(q)->currentBuffer = nullptr;
    alSourcePlay(q);
    EXPECT_EQ(Src(q)->currentBuffer, Buf(b2));
}

// The frames a source has still to play: its queue from the read position on (the whole queue
// before it plays), the rest of a single buffer, nothing once it has stopped or for a bad name.
TEST_F(DeviceContextTest, PendingFramesCountWhatIsLeftToPlay) {
    int32_t b1 = 0, b2 = 0;
    int32_t q = QueueOfTwo(&b1, &b2);
    EXPECT_EQ(alSourcePendingFrames(q), 8);
    alSourcePlay(q);
    Src(q)->offset = 1;
    EXPECT_EQ(alSourcePendingFrames(q), 7);
    Src(q)->currentBuffer = Buf(b2);  // the head played through, not yet unqueued
    Src(q)->buffersProcessed = 1;
    Src(q)->offset = 3;
    EXPECT_EQ(alSourcePendingFrames(q), 1);
    alSourcePause(q);
    EXPECT_EQ(alSourcePendingFrames(q), 1);
    alSourceStop(q);
    EXPECT_EQ(alSourcePendingFrames(q), 0);

    int32_t s = NewSource();  // b1 still sits in q's queue: its links are not s's
    alSourcei(s, AL_BUFFER, b1);
    alSourcePlay(s);
    Src(s)->offset = 2;
    EXPECT_EQ(alSourcePendingFrames(s), 2);
    EXPECT_EQ(alSourcePendingFrames(999), 0);
}

TEST_F(DeviceContextTest, OffsetsAndLoopPoints) {
    std::vector<int16_t> pcm(48000, 0);
    int32_t s = NewSource();
    int32_t b = MakeBuffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2), 48000);
    alSourcei(s, AL_BUFFER, b);
    alSourcef(s, AL_SEC_OFFSET, 0.25f);
    EXPECT_EQ(Src(s)->offset, 12000u);
    int32_t off = -1;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &off);
    EXPECT_EQ(off, 0);  // not playing
    alSourcePlay(s);
    alGetSourcei(s, AL_SAMPLE_OFFSET, &off);
    EXPECT_EQ(off, 12000);
    float seconds = 0;
    alGetSourcef(s, AL_SEC_OFFSET, &seconds);
    EXPECT_EQ(seconds, 0.25f);
    alSourcef(s, AL_SAMPLE_OFFSET, 1e9f);
    EXPECT_EQ(Src(s)->offset, 48000u);  // clamped to the length

    alSourceSetLoopPoint(s, AL_LOOP_END, 0.0f);
    EXPECT_EQ(Buf(b)->loopEnd, 48000u);
    alSourceSetLoopPoint(s, AL_LOOP_END, 0.5f);
    alSourceSetLoopPoint(s, AL_LOOP_START, 0.75f);
    EXPECT_EQ(Buf(b)->loopStart, 23999u);
    alSourceSetLoopPoint(s, AL_LOOP_END, 0.1f);  // never before loop start + 1
    EXPECT_EQ(Buf(b)->loopEnd, 24000u);
    alSourceSetLoopPoint(s, AL_LOOP_START, -3.0f);
    EXPECT_EQ(Buf(b)->loopStart, 0u);
    alSourceSetLoopPoint(s, AL_GAIN, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

// Deleting a buffer that a source still plays must not leave the source reading freed memory:
// the source lets go of it, stops when nothing is left, and its end is reported.
TEST_F(DeviceContextTest, DeletingAPlayingBufferDetachesItSafely) {
    tracker->Register(1, 400001, 7);
    tracker->Register(2, 400002, 8);
    int32_t s = NewSource(), q = NewSource();
    auto* owned = static_cast<int16_t*>(KKAL_Alloc(8));
    std::copy(kFourFrames, kFourFrames + 4, owned);
    int32_t b = MakeBuffer(AL_FORMAT_MONO16, owned, 8, 48000);
    alBufferTakeData(b);
    int32_t b2 = MakeBuffer(AL_FORMAT_MONO16, kFourFrames, 8, 48000);
    alSourcei(s, AL_BUFFER, b);
    int32_t both[2] = {b, b2};
    alSourceQueueBuffers(q, 2, both);
    alSourcePlay(s);
    alSourcePlay(q);

    alDeleteBuffers(1, &b);
    EXPECT_FALSE(alIsBuffer(b));
    EXPECT_EQ(Src(s)->currentBuffer, nullptr);
    EXPECT_EQ(Src(s)->state, AL_STOPPED);
    EXPECT_EQ(Src(q)->currentBuffer, Buf(b2));  // moved on to the rest of its queue
    EXPECT_EQ(Src(q)->buffersQueued, 1);
    EXPECT_EQ(Src(q)->state, AL_PLAYING);
    EXPECT_EQ(Collected(), std::vector<int32_t>{400001});
    Mix16(16);  // nothing left that refers to the freed samples
    EXPECT_EQ(Src(q)->state, AL_STOPPED);
    EXPECT_EQ(Collected(), std::vector<int32_t>{400002});
}

TEST_F(DeviceContextTest, ListenerAndQueries) {
    float orientation[6] = {0, 0, 1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(context->listenerAt[2], 1.0f);
    float pos[3] = {1, 2, 3};
    alListenerfv(AL_POSITION, pos);  // takes the recursive lock twice
    EXPECT_EQ(context->listenerPosition[1], 2.0f);
    alListenerf(AL_GAIN, -1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alListener3f(AL_DIRECTION, 0, 0, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alDistanceModel(0xD009);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);

    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "KKOpenAL Device");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(alcGetString(device, 0x999), nullptr);
    EXPECT_EQ(CountLogged("1|KKOpenAl kkalcGetIntegerv currently does not support parameter 2457\n"), 1);
    int32_t n = -1;
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &n);
    EXPECT_EQ(n, 0);
}

TEST(PlaybackEndTrackerTest, OrderAndStopMarks) {
    PlaybackEndTracker t;
    t.Register(5, 400001, 1);
    t.Register(5, 400002, 1);
    t.Register(3, 400003, 2);
    // A stop on a source whose only pending end is already reported adds nothing.
    int32_t five = 5;
    t.ReportFinished(&five, 1);
    t.ReportFinished(&five, 1);
    t.MarkStopped(5);  // both entries are now reported: nothing more
    t.ReportFinished(&five, 1);
    t.Collect();
    AudioEndedEvent e;
    ASSERT_TRUE(t.PopEnded(&e));
    EXPECT_EQ(e.instance, 400001);
    EXPECT_EQ(e.stopped, 0);
    ASSERT_TRUE(t.PopEnded(&e));
    EXPECT_EQ(e.instance, 400002);
    EXPECT_EQ(e.stopped, 0);
    EXPECT_FALSE(t.PopEnded(&e));

    t.Register(3, 400004, 2);
    t.MarkStopped(3);  // marks the newest entry of source 3
    t.EndAll();        // 400003 comes first: entries stay in order
    ASSERT_TRUE(t.PopEnded(&e));
    EXPECT_EQ(e.instance, 400003);
    EXPECT_EQ(e.stopped, 1);
    ASSERT_TRUE(t.PopEnded(&e));
    EXPECT_EQ(e.instance, 400004);
    t.Collect();  // the reported list was emptied too
    EXPECT_FALSE(t.PopEnded(&e));
}

}  // namespace

}  // namespace test_audio_device_context
