// Output devices: opening with the platform layer and falling back to the null device, the null
// device's clock-paced loop, the platform device's pump, a dead endpoint, and the SDL2 path on
// SDL's dummy driver.
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/audio/audio.h"
#include "runner/audio/device/mixer.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_device_output {

using namespace devtest;

namespace {

// A scripted endpoint: the format it offers, how much it has queued, whether it still exists.
struct FakeEndpoint {
    PlatformAudioFormat format;
    bool opens = true;
    bool alive = true;
    int32_t queued = 0;
    int32_t handedOver = 0;
    std::vector<int16_t> last;
    // When set, the endpoint plays at its rate by the hand clock from this time on (queued is then
    // what it has not played yet), and notes whether it ever ran dry.
    int64_t playsFrom = -1;
    bool ranDry = false;
} g_fake;

PlatformAudioStream* FakeOpen(const PlatformAudioFormat*, PlatformAudioFormat* got) {
    if (!g_fake.opens) return nullptr;
    *got = g_fake.format;
    return reinterpret_cast<PlatformAudioStream*>(&g_fake);
}
void FakeClose(PlatformAudioStream*) {}
bool FakeStart(PlatformAudioStream*) {
    return true;
}
void FakeStop(PlatformAudioStream*) {}
int32_t FakeQueued(PlatformAudioStream*) {
    if (g_fake.playsFrom >= 0) {
        const int64_t played = (Now() - g_fake.playsFrom) * g_fake.format.frequency / 1000000000;
        g_fake.ranDry |= g_fake.handedOver > 0 && played >= g_fake.handedOver;
        g_fake.queued = static_cast<int32_t>(std::max<int64_t>(0, g_fake.handedOver - played));
    }
    return g_fake.alive ? g_fake.queued : -1;
}
bool FakeQueue(PlatformAudioStream*, const void* data, int32_t frames) {
    g_fake.queued += frames;
    g_fake.handedOver += frames;
    if (g_fake.format.sampleType == PLATFORM_AUDIO_S16) {
        const int16_t* p = static_cast<const int16_t*>(data);
        g_fake.last.assign(p, p + frames * g_fake.format.channels);
    }
    return g_fake.alive;
}
int32_t FakeEnumerate(void (*)(const char*, void*), void*) {
    return 0;
}
PlatformAudioStream* FakeOpenCapture(const char*, const PlatformAudioFormat*, PlatformAudioFormat*) {
    return nullptr;
}
int32_t FakeCaptured(PlatformAudioStream*) {
    return 0;
}
int32_t FakeRead(PlatformAudioStream*, void*, int32_t) {
    return 0;
}

const PlatformAudioDriver kFake = {"fake",     FakeOpen,  FakeClose,     FakeStart,       FakeStop,
                                   FakeQueued, FakeQueue, FakeEnumerate, FakeOpenCapture, FakeClose,
                                   FakeStart,  FakeStop,  FakeCaptured,  FakeRead};

PlatformAudioFormat Format(int32_t rate, int32_t channels, int32_t type, int32_t bits) {
    PlatformAudioFormat f;
    f.frequency = rate;
    f.channels = channels;
    f.sampleType = type;
    f.bitsPerSample = bits;
    f.periodFrames = 480;
    return f;
}

class OutputDeviceTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        g_fake = FakeEndpoint{};
        PlatformAudio_SetDriver(&kFake);
        InstallManualThreads(INT64_MAX);
    }
    void TearDown() override {
        RestoreThreads();
        PlatformAudio_SetDriver(nullptr);
        DeviceTest::TearDown();
    }
    static const char* kFallback;
    static const char* kNoAudio;
};
const char* OutputDeviceTest::kFallback =
    "3|Warning: Could not initialize audio output device. Falling back to dummy device.\n";
const char* OutputDeviceTest::kNoAudio = "3|Note: No audio will be heard.\n";

TEST_F(OutputDeviceTest, EndpointFormatsTheMixerCanWriteAreTaken) {
    struct Case {
        PlatformAudioFormat format;
        int32_t al;
    } cases[] = {
        {Format(48000, 2, PLATFORM_AUDIO_F32, 32), AL_FORMAT_STEREO_FLOAT32},
        {Format(44100, 6, PLATFORM_AUDIO_S16, 16), AL_FORMAT_51CHN16},
        {Format(22050, 1, PLATFORM_AUDIO_S16, 16), AL_FORMAT_MONO16},
    };
    for (const Case& c : cases) {
        g_fake.format = c.format;
        ClearLogs();
        ALCdevice_struct* d = alcOpenDevice();
        ASSERT_NE(dynamic_cast<ALCdevice_platform*>(d), nullptr);
        EXPECT_EQ(d->format, c.al);
        EXPECT_EQ(d->frequency, c.format.frequency);
        EXPECT_EQ(d->channelCount, c.format.channels);
        EXPECT_TRUE(ManualThreadStarted());
        EXPECT_EQ(CountLogged(kFallback), 0);
        alcCloseDevice(d);
    }
}

// Endpoints whose samples the mixer cannot write (8-bit, other sample types, channel counts
// without a speaker layout) are refused, and output falls back to the null device.
TEST_F(OutputDeviceTest, UnwritableEndpointsFallBackToTheNullDevice) {
    PlatformAudioFormat refused[] = {
        Format(48000, 2, PLATFORM_AUDIO_U8, 8),
        Format(48000, 2, PLATFORM_AUDIO_OTHER, 24),
        Format(48000, 3, PLATFORM_AUDIO_F32, 32),
    };
    for (const PlatformAudioFormat& f : refused) {
        g_fake.format = f;
        ClearLogs();
        ALCdevice_struct* d = alcOpenDevice();
        ASSERT_NE(dynamic_cast<ALCdevice_null*>(d), nullptr);
        EXPECT_EQ(d->format, AL_FORMAT_STEREO16);
        EXPECT_EQ(d->frequency, 48000);
        EXPECT_EQ(d->updateSize, 1600);
        EXPECT_EQ(d->speakerMap[1], SPEAKER_FRONT_RIGHT);
        EXPECT_EQ(CountLogged(kFallback), 1);
        EXPECT_EQ(CountLogged(kNoAudio), 1);
        alcCloseDevice(d);
    }
    g_fake.opens = false;
    ALCdevice_struct* d = alcOpenDevice();
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(d), nullptr);
    alcCloseDevice(d);
}

// The null device's loop, driven by the hand clock: a one-second sound ends after one second.
TEST_F(OutputDeviceTest, NullDeviceEndsAOneSecondSoundAfterOneSecond) {
    g_fake.opens = false;
    ALCdevice_struct* d = alcOpenDevice();
    DeviceContext::SetDevice(context, d);
    std::vector<int16_t> pcm(48000, 100);
    int32_t s = NewSource();
    alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2), 48000));
    alSourcePlay(s);
    tracker->Register(s, 400001, 1);

    SetNow(1000);
    InstallManualThreads(1000 + 999000000);  // stop just before one second has passed
    d->StartMixerThread();
    RunManualThread();
    EXPECT_EQ(Src(s)->state, AL_PLAYING);
    EXPECT_EQ(Src(s)->offset, 29u * 1600u);   // 29 whole blocks of 1600 frames
    InstallManualThreads(1000 + 1040000000);  // the loop restarts its pacing: one more block
    d->StartMixerThread();
    RunManualThread();
    EXPECT_EQ(Src(s)->state, AL_STOPPED);
    EXPECT_EQ(Collected(), std::vector<int32_t>{400001});
    DeviceContext::SetDevice(context, device);
    alcCloseDevice(d);
}

// With nothing playing, the mixing thread wakes about once a block, not once a millisecond: over a
// second of the hand clock, the platform device (periods of 480 frames, 10 ms) sleeps about 100 times
// and its endpoint never runs dry; the null device (blocks of 1600 frames) about 30 times.
TEST_F(OutputDeviceTest, AnIdleMixerWakesOnceABlock) {
    g_fake.format = Format(48000, 2, PLATFORM_AUDIO_S16, 16);
    g_fake.playsFrom = Now();
    auto* d = dynamic_cast<ALCdevice_platform*>(alcOpenDevice());
    ASSERT_NE(d, nullptr);
    InstallManualThreads(Now() + 1000000000);
    d->StartMixerThread();
    RunManualThread();
    EXPECT_GE(g_fake.handedOver, 48000);
    EXPECT_FALSE(g_fake.ranDry);
    EXPECT_GE(ManualThreadSleeps(), 95);
    EXPECT_LE(ManualThreadSleeps(), 105);
    alcCloseDevice(d);

    g_fake.opens = false;
    ALCdevice_struct* null = alcOpenDevice();
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(null), nullptr);
    InstallManualThreads(Now() + 1000000000);
    null->StartMixerThread();
    RunManualThread();
    EXPECT_GE(ManualThreadSleeps(), 28);
    EXPECT_LE(ManualThreadSleeps(), 32);
    alcCloseDevice(null);
}

TEST_F(OutputDeviceTest, PlatformDevicePumpsTheFreeSpaceOfTheEndpoint) {
    g_fake.format = Format(48000, 2, PLATFORM_AUDIO_S16, 16);
    auto* d = dynamic_cast<ALCdevice_platform*>(alcOpenDevice());
    ASSERT_NE(d, nullptr);
    DeviceContext::SetDevice(context, d);
    std::vector<int16_t> pcm(4000, 2000);
    int32_t s = NewSource();
    alSourcei(s, AL_NON_SPATIAL, 1);
    alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2), 48000));
    alSourcePlay(s);

    EXPECT_EQ(d->Pump(), 960);  // two periods of room
    EXPECT_EQ(g_fake.last[0], 2000);
    EXPECT_EQ(d->Pump(), 0);  // full: wait
    g_fake.queued = 400;
    EXPECT_EQ(d->Pump(), 560);
    EXPECT_EQ(Src(s)->offset, 1520u);

    // The endpoint disappears: the thread ends and asks for a reopen instead of freezing sources.
    g_fake.alive = false;
    EXPECT_FALSE(Device_TakeDefaultChanged());
    RunManualThread();
    EXPECT_TRUE(d->failed.load());
    EXPECT_TRUE(Device_TakeDefaultChanged());
    EXPECT_FALSE(Device_TakeDefaultChanged());
    EXPECT_FALSE(Device_NoChangeSeen());
    DeviceContext::SetDevice(context, device);
    alcCloseDevice(d);
}

// After a reopen the new device waits for its first block and skips sources ahead by the surplus.
TEST_F(OutputDeviceTest, ReopenedDeviceCatchesUp) {
    Device_SignalDefaultChanged();
    g_fake.format = Format(48000, 2, PLATFORM_AUDIO_S16, 16);
    auto* d = dynamic_cast<ALCdevice_platform*>(alcOpenDevice());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->catchUpPending);
    DeviceContext::SetDevice(context, d);
    std::vector<int16_t> pcm(48000, 1);
    int32_t s = NewSource();
    alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2), 48000));
    alSourcePlay(s);
    Src(s)->mixerPitchFactor = 1.0f;  // as mixed by the old device
    SetNow(2000000000);
    Mixer_SetClock(2000000000 - 30000000);  // the old device's last block ended 30 ms ago
    Mixer_SetNextBlockTime(480, 48000);
    EXPECT_EQ(d->Pump(), 960);
    // 30 ms is 1440 frames: 960 for this block, 480 skipped ahead, then the block itself.
    EXPECT_EQ(Src(s)->offset, 480u + 960u);
    EXPECT_FALSE(d->catchUpPending);
    DeviceContext::SetDevice(context, device);
    alcCloseDevice(d);
}

// The real SDL2 path on SDL's dummy driver, with the mixing thread driven by hand.
TEST_F(OutputDeviceTest, SdlDummyDriverPlaysThroughTheSamePath) {
    PlatformAudio_SetDriver(nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ALCdevice_struct* opened = alcOpenDevice();
    auto* d = dynamic_cast<ALCdevice_platform*>(opened);
    ASSERT_NE(d, nullptr) << "SDL's dummy driver did not open";
    EXPECT_GT(d->frequency, 0);
    // SDL plays shorter buffers of its own; the mixer still fills the period it asked for.
    EXPECT_EQ(d->periodFrames, 1024);
    DeviceContext::SetDevice(context, d);
    std::vector<int16_t> pcm(256, 1000);
    int32_t s = NewSource();
    alSourcei(s, AL_BUFFER, MakeBuffer(AL_FORMAT_MONO16, pcm.data(), int32_t(pcm.size() * 2), d->frequency));
    alSourcePlay(s);
    tracker->Register(s, 400001, 1);
    int32_t mixed = d->Pump();
    EXPECT_GT(mixed, 0);
    EXPECT_GE(Mixer_MixRecordHighWater(), 1);
    if (mixed >= 256) {
        EXPECT_EQ(Src(s)->state, AL_STOPPED);
        EXPECT_EQ(Collected(), std::vector<int32_t>{400001});
    }
    DeviceContext::SetDevice(context, device);
    alcCloseDevice(d);

    // The close finishes on a thread of its own; a device opened straight after it still plays.
    auto* again = dynamic_cast<ALCdevice_platform*>(alcOpenDevice());
    ASSERT_NE(again, nullptr);
    EXPECT_GE(again->Pump(), 0);
    alcCloseDevice(again);

    // Capture endpoints through SDL: whatever the driver offers, the list stays well formed.
    const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(names, nullptr);
    size_t used = 0;
    while (names[used] != '\0') used += std::strlen(names + used) + 1;
    EXPECT_LT(used, 1024u);
}

// The kernel's card list decides whether SDL's ALSA backend is tried: a machine without one (a
// server, a container) starts the sound servers' backends only.
TEST(SoundCards, TheKernelsListSaysWhetherThereIsOne) {
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/zv-sound-cards-" + std::to_string(::getpid());
    struct Case {
        const char* text;  // null: no file
        bool listed;
    };
    const Case cases[] = {
        {nullptr, false},
        {"", false},
        {"--- no soundcards ---\n", false},
        {" 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n                      HDA Intel PCH at "
         "0xf7f10000\n",
         true},
    };
    for (const Case& c : cases) {
        std::remove(path.c_str());
        if (c.text) {
            FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.text, f);
            std::fclose(f);
        }
        EXPECT_EQ(PlatformAudio_SoundCardsListed(path.c_str()), c.listed) << (c.text ? c.text : "(no file)");
    }
    std::remove(path.c_str());
}

}  // namespace

}  // namespace test_audio_device_output
