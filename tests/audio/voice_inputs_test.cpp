#include "platform/audio/audio.h"
#include "runner/audio/voice/inputs.h"
#include "tests/audio/voice_fixture.h"

namespace voicetest {
namespace test_audio_voice_inputs {
namespace {

// A scripted capture side: a list of endpoints, some of which refuse to open.
std::vector<std::string> g_endpoints;
std::vector<std::string> g_broken;
bool g_enumerateFails = false;
int g_streamToken = 0;

int32_t Enumerate(void (*each)(const char*, void*), void* user) {
    if (g_enumerateFails) return -1;
    for (const std::string& n : g_endpoints) each(n.c_str(), user);
    return static_cast<int32_t>(g_endpoints.size());
}
PlatformAudioStream* OpenCapture(const char* name, const PlatformAudioFormat* wanted,
                                 PlatformAudioFormat* got) {
    for (const std::string& b : g_broken)
        if (b == name) return nullptr;
    *got = *wanted;
    return reinterpret_cast<PlatformAudioStream*>(&g_streamToken);
}
void CloseStream(PlatformAudioStream*) {}
bool StartStream(PlatformAudioStream*) {
    return true;
}
void StopStream(PlatformAudioStream*) {}
int32_t NoFrames(PlatformAudioStream*) {
    return 0;
}
int32_t ReadNothing(PlatformAudioStream*, void*, int32_t) {
    return 0;
}

const PlatformAudioDriver kScripted = {
    "scripted", nullptr,     nullptr,     nullptr,     nullptr,    nullptr,  nullptr,
    Enumerate,  OpenCapture, CloseStream, StartStream, StopStream, NoFrames, ReadNothing,
};

class VoiceInputTest : public AudioLibTest {
  protected:
    void SetUp() override {
        AudioLibTest::SetUp();
        g_endpoints = {"mic A", "mic B", "mic C", "mic D"};
        g_broken.clear();
        g_enumerateFails = false;
        PlatformAudio_SetDriver(&kScripted);
    }
    void TearDown() override {
        AudioLibTest::TearDown();
        PlatformAudio_SetDriver(nullptr);
    }
    int32_t Start(int32_t device) {
        int32_t h = -1;
        const KKALResult r = Audio_InputStartDevice(device, &h);
        return r == KKAL_RESULT_OK ? h : -100 - r;
    }
};

TEST_F(VoiceInputTest, ReleasedHandlesAreHandedOutFirst) {
    EXPECT_EQ(Start(0), 0);
    EXPECT_EQ(Start(1), 1);
    EXPECT_EQ(Audio_InputStopHandle(0), KKAL_RESULT_OK);
    EXPECT_EQ(Start(2), 0);
    EXPECT_EQ(Start(3), 2);
    EXPECT_EQ(g_AudioInputs.entries.size(), 3u);
}

TEST_F(VoiceInputTest, StartAndStopFailuresLeaveTheTableAlone) {
    EXPECT_EQ(Start(0), 0);
    EXPECT_EQ(Start(0), -100 - KKAL_RESULT_INVALID_OPERATION);
    EXPECT_STREQ(KKAL_GetErrorString(), "Audio input device is already active\n");
    EXPECT_EQ(Start(9), -100 - KKAL_RESULT_INVALID_INDEX);
    EXPECT_EQ(Start(-1), -100 - KKAL_RESULT_INVALID_INDEX);

    EXPECT_EQ(Audio_InputStopHandle(5), KKAL_RESULT_INVALID_INDEX);
    EXPECT_STREQ(KKAL_GetErrorString(), "Handle did not map to an active audio input\n");
    EXPECT_EQ(g_AudioInputs.entries.size(), 1u);

    // A device that does not open never keeps the handle it was about to take.
    g_broken = {"mic B"};
    EXPECT_EQ(Start(1), -100 - KKAL_RESULT_FAILED);
    EXPECT_TRUE(Logged("2|Error: Unable to open audio input device 'mic B'\n"));
    EXPECT_EQ(Start(2), 1);
}

TEST_F(VoiceInputTest, RefreshKeepsTheOrderOfTheSameDevices) {
    EXPECT_EQ(Audio_RefreshInputDevices(), 4);
    g_endpoints = {"mic D", "mic C", "mic B", "mic A"};
    Audio_RefreshInputDevices();
    EXPECT_STREQ(Audio_GetInputDeviceName(0), "mic A");

    const int32_t h = Start(1);  // mic B
    g_endpoints = {"mic B", "mic E"};
    EXPECT_EQ(Audio_RefreshInputDevices(), 2);
    EXPECT_STREQ(Audio_GetInputDeviceName(1), "mic E");
    EXPECT_EQ(Start(0), -100 - KKAL_RESULT_INVALID_OPERATION);  // still open by name
    EXPECT_EQ(Audio_InputStopHandle(h), KKAL_RESULT_OK);

    g_enumerateFails = true;
    EXPECT_EQ(Audio_InputDeviceCount(), 0);
    EXPECT_EQ(Audio_GetInputDeviceName(0), nullptr);
}

}  // namespace
}  // namespace test_audio_voice_inputs
}  // namespace voicetest
