// Stream threads and sync-group threads running as real threads (run under ThreadSanitizer too).
// Their rests go through the host's sleep callback, which here only yields, so nothing waits on
// the wall clock; the test mixes on its own thread until the sound has played out.
#include <thread>

#include "tests/audio/stream_support.h"

namespace streamtest {
namespace test_audio_stream_threads {
namespace {

using voicetest::Blob;
using voicetest::Logged;
using voicetest::OggBytes;

void YieldSleep(uint32_t) {
    std::this_thread::yield();
}

class ThreadedStreamTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        KKALThreadFunctions threads = KKAL_ThreadFuncs();
        threads.sleep = YieldSleep;
        KKAL_SetThreadFunctions(&threads);
        OggStream_SetManualPacing(false);
    }
    void TearDown() override {
        StreamTest::TearDown();  // joins the threads while the yielding sleep is still installed
        KKAL_SetThreadFunctions(nullptr);
    }
    // Mixes and ticks until done() or a generous bound; each round lets the workers run.
    template <class F>
    bool MixUntil(F done) {
        std::vector<int16_t> out(1600 * 2);
        for (int32_t i = 0; i < 200000; ++i) {
            if (done()) return true;
            ALCdevice_struct* device = Audio_GetOutputDevice();
            Mixer_MixBlock(device, out.data(), 1600, false);
            ALCdevice_struct::AdvanceSources(device, 1600);
            KKAL_Tick();
            std::this_thread::yield();
        }
        return done();
    }
};

TEST_F(ThreadedStreamTest, StreamsPlayOutOnTheirThreads) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(44100)));
    const int32_t b = AddAsset("b", 102, Blob(OggBytes(22050, 2)));
    const int32_t first = PlayParams(a, false);
    const int32_t second = PlayParams(b, false);
    ASSERT_GE(first, 400001);
    ASSERT_GE(second, 400001);
    EXPECT_TRUE(MixUntil([&] { return !Playing(first) && !Playing(second); }));
    EXPECT_FALSE(Logged("Error"));
}

// The stream thread reads the stream's rate, channels and length into the asset as it opens the
// stream, while the main thread's loop-point setter reads the length.
TEST_F(ThreadedStreamTest, LoopPointsCanBeSetWhileTheStreamOpensOnItsThread) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(44100)));
    const int32_t voice = PlayParams(a, true);
    ASSERT_GE(voice, 400001);
    int32_t accepted = 0;
    EXPECT_TRUE(MixUntil([&] {
        if (KKAL_AudioSetLoopStart(a, 0.25) == KKAL_RESULT_OK) ++accepted;
        return accepted >= 20;
    }));
    double start = 0.0;
    EXPECT_EQ(KKAL_AudioGetLoopStart(a, &start), KKAL_RESULT_OK);
    EXPECT_DOUBLE_EQ(start, 0.25);
    EXPECT_EQ(KKAL_AudioStop(voice), KKAL_RESULT_OK);
    EXPECT_TRUE(MixUntil([&] { return !Playing(voice); }));
}

TEST_F(ThreadedStreamTest, SyncGroupPlaysOutOnItsThread) {
    const int32_t a = AddAsset("a", 102, Blob(OggBytes(22050)));
    const int32_t b = AddAsset("b", 102, Blob(OggBytes(11025)));
    int32_t g = -1, r = -1;
    ASSERT_EQ(KKAL_SyncGroupCreate(false, &g), KKAL_RESULT_OK);
    KKAL_SyncGroupPlay(g, a, &r);
    KKAL_SyncGroupPlay(g, b, &r);
    KKAL_SyncGroupStart(g);
    EXPECT_TRUE(MixUntil([&] {
        bool playing = true;
        KKAL_SyncGroupIsPlaying(g, &playing);
        return !playing;
    }));
    EXPECT_FALSE(Logged("Error"));
    EXPECT_EQ(KKAL_SyncGroupDestroy(g), KKAL_RESULT_OK);
}

}  // namespace
}  // namespace test_audio_stream_threads
}  // namespace streamtest
