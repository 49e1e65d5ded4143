// Capture: the byte ring, packet conversion to 16-bit mono at 16000 Hz, packets larger than the
// scratch, silence before capturing starts, the endpoint name list, and opening by name.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/audio/audio.h"
#include "runner/audio/device/capture.h"
#include "tests/audio/device_fixture.h"

namespace test_audio_device_capture {

using namespace devtest;

namespace {

TEST(CaptureRingTest, KeepsOneByteFreeAndWraps) {
    CaptureRingBuffer ring(8);
    const uint8_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(ring.Write(in, 10), 7);
    EXPECT_EQ(ring.Available(), 7);
    uint8_t out[10] = {};
    EXPECT_EQ(ring.Read(out, 10), 7);
    EXPECT_EQ(out[6], 7);
    EXPECT_EQ(ring.Write(in, 5), 5);  // wraps past the end
    EXPECT_EQ(ring.Read(out, 3), 3);
    EXPECT_EQ(ring.Read(out + 3, 10), 2);
    EXPECT_EQ(std::memcmp(out, in, 5), 0);
}

// A capture device record without an endpoint, fed packets by hand.
struct PacketDevice : ALCdevice_capture_platform {
    PacketDevice(int32_t rate, int32_t channels, int32_t bits) {
        streamFrequency = rate;
        streamChannels = channels;
        streamBits = bits;
        ring = new CaptureRingBuffer(64000);
        capturing.store(1);
    }
    std::vector<int16_t> Drain() {
        std::vector<int16_t> out(static_cast<size_t>(AvailableSamples()));
        CaptureSamples(out.data(), int32_t(out.size()));
        return out;
    }
};

TEST(CapturePacketTest, ConversionTable) {
    CaptureLogs();
    {
        PacketDevice d(48000, 2, 32);  // step 49152: every third frame
        std::vector<float> pcm(480 * 2);
        for (int i = 0; i < 480; ++i) {
            pcm[2 * i] = 0.5f;
            pcm[2 * i + 1] = float(i % 3) * 0.25f;
        }
        d.HandlePacket(pcm.data(), 480, false);
        std::vector<int16_t> got = d.Drain();
        ASSERT_EQ(got.size(), 160u);
        EXPECT_EQ(got[0], int16_t((0.5f * 32767 + 0.0f) * 0.5f));
    }
    {
        PacketDevice d(44100, 1, 32);
        std::vector<float> pcm(441, 1.0f);
        d.HandlePacket(pcm.data(), 441, false);
        // step = truncate(44100 / 16000 * 16384) = 45158
        size_t want = 0;
        for (uint32_t p = 0, frac = 0; p < 441; ++want) {
            frac += 45158;
            p += frac >> 14;
            frac &= 0x3FFF;
        }
        std::vector<int16_t> got = d.Drain();
        EXPECT_EQ(got.size(), want);
        EXPECT_EQ(got[0], 32767);
    }
    {
        PacketDevice d(44100, 1, 16);  // delivered unchanged, whatever the rate
        const int16_t pcm[4] = {1, -2, 300, -32768};
        d.HandlePacket(pcm, 4, false);
        std::vector<int16_t> got = d.Drain();
        EXPECT_EQ(got, std::vector<int16_t>(pcm, pcm + 4));
    }
    {
        PacketDevice d(48000, 6, 32);
        const float pcm[6] = {};
        d.HandlePacket(pcm, 1, false);
        EXPECT_EQ(d.AvailableSamples(), 0);
        EXPECT_EQ(CountLogged("2|Unhandled input format : 6 channels, 32 bits per sample\n"), 1);
    }
    KKAL_SetLoggingFunction(nullptr);
}

// A packet larger than the 8192-byte scratch is split, never written past it.
TEST(CapturePacketTest, OversizedPacketIsSplit) {
    PacketDevice d(16000, 2, 32);  // step 16384: one sample per frame
    std::vector<float> pcm(3000 * 2, 0.25f);
    d.HandlePacket(pcm.data(), 3000, false);
    std::vector<int16_t> got = d.Drain();
    ASSERT_EQ(got.size(), 3000u);
    EXPECT_EQ(got[2999], int16_t(0.25f * 32767));

    PacketDevice slow(8000, 1, 32);  // doubles the samples: chunks keep the output in bounds
    std::vector<float> mono(4000, -0.5f);
    slow.HandlePacket(mono.data(), 4000, false);
    EXPECT_EQ(slow.AvailableSamples(), 8000);
}

TEST(CapturePacketTest, SilenceUntilCapturingStarts) {
    PacketDevice d(16000, 1, 32);
    d.capturing.store(0);
    std::vector<float> loud(100, 0.9f);
    d.HandlePacket(loud.data(), 100, false);
    d.StartCapture();
    d.HandlePacket(loud.data(), 100, true);  // a packet flagged silent
    d.HandlePacket(loud.data(), 100, false);
    std::vector<int16_t> got = d.Drain();
    ASSERT_EQ(got.size(), 300u);
    EXPECT_EQ(got[99], 0);
    EXPECT_EQ(got[199], 0);
    EXPECT_EQ(got[200], int16_t(0.9f * 32767));
}

// Scripted capture endpoints.
std::vector<std::string> g_names;
int32_t g_waiting = 0;
int32_t Enumerate(void (*each)(const char*, void*), void* user) {
    for (auto& n : g_names) each(n.c_str(), user);
    return int32_t(g_names.size());
}
PlatformAudioStream* OpenCapture(const char*, const PlatformAudioFormat*, PlatformAudioFormat* got) {
    got->frequency = 16000;
    got->channels = 1;
    got->sampleType = PLATFORM_AUDIO_F32;
    got->bitsPerSample = 32;
    got->periodFrames = 160;
    return reinterpret_cast<PlatformAudioStream*>(&g_waiting);
}
int32_t Captured(PlatformAudioStream*) {
    return g_waiting;
}
int32_t Read(PlatformAudioStream*, void* dst, int32_t frames) {
    int32_t n = frames < g_waiting ? frames : g_waiting;
    for (int32_t i = 0; i < n; ++i) static_cast<float*>(dst)[i] = 0.5f;
    g_waiting -= n;
    return n;
}
const PlatformAudioDriver kCaptureDriver = {
    "capture", NoStreamOpen, StreamClose, StreamStart, StreamStop, NothingQueued, QueueAccepted,
    Enumerate, OpenCapture,  StreamClose, StreamStart, StreamStop, Captured,      Read};

class CaptureDeviceTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        PlatformAudio_SetDriver(&kCaptureDriver);
        InstallManualThreads(INT64_MAX);
        g_names = {"Mic A", "Line In"};
        g_waiting = 0;
    }
    void TearDown() override {
        RestoreThreads();
        PlatformAudio_SetDriver(nullptr);
        DeviceTest::TearDown();
    }
};

TEST_F(CaptureDeviceTest, NameListStopsBeforeOverflowingAndKeepsItsFinalEmptyName) {
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    EXPECT_STREQ(list, "Mic A");
    EXPECT_STREQ(list + 6, "Line In");
    EXPECT_EQ(list[14], '\0');

    // 1024 bytes of names would end the list exactly at 1024 with no room for its final empty name.
    g_names = {"a", std::string(1021, 'x'), "b"};
    list = CaptureDevice_EnumerateNames();
    EXPECT_STREQ(list, "a");
    EXPECT_EQ(list[2], '\0');
    EXPECT_EQ(CountLogged("2|out of space for device string 1\n"), 1);
    g_names = {std::string(1021, 'y')};
    list = CaptureDevice_EnumerateNames();
    EXPECT_EQ(std::strlen(list), 1021u);
    EXPECT_EQ(list[1022], '\0');
}

TEST_F(CaptureDeviceTest, OpenByNameCaptureAndStop) {
    CaptureDevice_EnumerateNames();
    EXPECT_EQ(alcCaptureOpenDevice("Nobody", 16000, AL_FORMAT_MONO16, 32000), nullptr);
    EXPECT_EQ(CountLogged("2|could not find device Nobody\n"), 1);

    ALCdevice_struct* d = alcCaptureOpenDevice("Line In", 16000, AL_FORMAT_MONO16, 32000);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(
        CountLogged("4|Using audio input with stream format: 16000 Hz - 1 channel(s) - 32 bits/sample\n"), 1);
    auto* cap = static_cast<ALCdevice_capture_platform*>(d);
    g_waiting = 100;
    cap->Poll();  // not capturing yet: silence
    alcCaptureStart(d);
    g_waiting = 50;
    cap->Poll();
    int32_t n = 0;
    alcGetIntegerv(d, ALC_CAPTURE_SAMPLES, 1, &n);
    EXPECT_EQ(n, 150);
    std::vector<int16_t> got(200);
    EXPECT_EQ(alcCaptureSamples(d, got.data(), 200), 300);  // bytes
    EXPECT_EQ(got[99], 0);
    EXPECT_EQ(got[100], int16_t(0.5f * 32767));
    EXPECT_TRUE(alcCaptureStop(d));
    delete d;
}

}  // namespace

}  // namespace test_audio_device_capture
