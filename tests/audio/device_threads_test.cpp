// The device layer's real threads against the main thread: the null device's mixing thread
// while sources are played, changed and their buffers deleted, and a capture thread while the
// ring is read. Time is the hand clock; the threads run through the built-in thread callbacks.
#include <thread>

#include "platform/audio/audio.h"
#include "runner/audio/device/capture.h"
#include "runner/audio/device/mixer.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_device_threads {

using namespace devtest;

namespace {

class DeviceThreadsTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        RestoreThreads();
    }
    void TearDown() override {
        RestoreThreads();
        PlatformAudio_SetDriver(nullptr);
        DeviceTest::TearDown();
    }
    // Moves the hand clock on until pred holds (bounded); the threads see the time pass.
    template <class Pred>
    bool AdvanceUntil(Pred pred) {
        for (int i = 0; i < 200000; ++i) {
            if (pred()) return true;
            SetNow(Now() + 1000000);
            std::this_thread::yield();
        }
        return pred();
    }
};

TEST_F(DeviceThreadsTest, NullDeviceThreadAgainstTheMainThread) {
    ALCdevice_null* d = new ALCdevice_null();
    Device_SetupPanning(d);
    DeviceContext::SetDevice(context, d);
    std::vector<int16_t> pcm(4800, 1000);  // 100 ms
    int32_t keep = MakeBuffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2), 48000);
    int32_t sources[4];
    alGenSources(4, sources);
    for (int i = 0; i < 4; ++i) {
        alSourcei(sources[i], AL_BUFFER, keep);
        tracker->Register(sources[i], 400001 + i, 1);
        alSourcePlay(sources[i]);
    }
    d->StartMixerThread();
    // While blocks are mixed: change parameters, and swap a buffer under a playing source.
    for (int round = 0; round < 20; ++round) {
        alSourcef(sources[round % 4], AL_GAIN, float(round % 3) * 0.5f);
        alSource3f(sources[round % 4], AL_POSITION, float(round), 0, 0);
        int32_t temp = MakeBuffer(AL_FORMAT_MONO16, pcm.data(), 200, 48000);
        int32_t extra = 0;
        alGenSources(1, &extra);
        alSourcei(extra, AL_BUFFER, temp);
        alSourcePlay(extra);
        SetNow(Now() + 5000000);
        std::this_thread::yield();
        alDeleteBuffers(1, &temp);
        alDeleteSources(1, &extra);
    }
    std::vector<int32_t> ended;
    EXPECT_TRUE(AdvanceUntil([&] {
        tracker->Collect();
        AudioEndedEvent e;
        while (tracker->PopEnded(&e)) ended.push_back(e.instance);
        return ended.size() >= 4;
    }));
    std::vector<MixRecord> records;
    Mixer_CopyMixRecords(&records);
    EXPECT_FALSE(records.empty());
    DeviceContext::SetDevice(context, device);
    alcCloseDevice(d);
    EXPECT_EQ(ended.size(), 4u);
}

int32_t g_frames = 0;
int32_t Enumerate(void (*each)(const char*, void*), void* user) {
    each("Mic", user);
    return 1;
}
PlatformAudioStream* OpenCapture(const char*, const PlatformAudioFormat*, PlatformAudioFormat* got) {
    got->frequency = 48000;
    got->channels = 2;
    got->sampleType = PLATFORM_AUDIO_F32;
    got->bitsPerSample = 32;
    got->periodFrames = 480;
    return reinterpret_cast<PlatformAudioStream*>(&g_frames);
}
// An endpoint that always has one 10 ms packet of a constant signal waiting.
int32_t Captured(PlatformAudioStream*) {
    return 480;
}
int32_t Read(PlatformAudioStream*, void* dst, int32_t frames) {
    for (int32_t i = 0; i < frames * 2; ++i) static_cast<float*>(dst)[i] = 0.25f;
    return frames;
}
const PlatformAudioDriver kDriver = {"capture",     NoStreamOpen,  StreamClose, StreamStart, StreamStop,
                                     NothingQueued, QueueAccepted, Enumerate,   OpenCapture, StreamClose,
                                     StreamStart,   StreamStop,    Captured,    Read};

TEST_F(DeviceThreadsTest, CaptureThreadAgainstTheReader) {
    PlatformAudio_SetDriver(&kDriver);
    CaptureDevice_EnumerateNames();
    ALCdevice_struct* d = alcCaptureOpenDevice("Mic", 16000, AL_FORMAT_MONO16, 32000);
    ASSERT_NE(d, nullptr);
    alcCaptureStart(d);
    int64_t total = 0;
    std::vector<int16_t> buf(1000);
    for (int i = 0; i < 10000000 && total < 4000; ++i) {
        int32_t n = 0;
        alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &n);
        if (n > 0) total += alcCaptureSamples(d, buf.data(), n < 1000 ? n : 1000) / 2;
        std::this_thread::yield();
    }
    EXPECT_GE(total, 4000);
    alcCaptureStop(d);
    delete d;
}

}  // namespace

}  // namespace test_audio_device_threads
