// Start-up, the per-frame update and shutdown, the way the runner drives them.
#include "tests/audio/stream_support.h"

namespace streamtest {
namespace test_audio_lifecycle {
namespace {

using voicetest::Blob;
using voicetest::Logged;
using voicetest::OggBytes;
using voicetest::WavBlob;

int g_opened = 0;
int32_t g_nextRate = 48000;
ALCdevice_struct* OpenCountedDevice() {
    ++g_opened;
    auto* device = new ALCdevice_struct();
    device->frequency = g_nextRate;
    return device;
}

class LifecycleTest : public StreamTest {
  protected:
    int32_t VoiceCount() const override { return 128; }
    // Registers sounds the way the data-file readers do (before start-up) and starts the library.
    void Restart() {
        KKAL_Shutdown();
        int32_t group = -1, index = -1;
        ASSERT_EQ(KKAL_GroupCreate("audiogroup_default", &group), KKAL_RESULT_OK);
        EXPECT_EQ(group, 0);
        blobs_.push_back(WavBlob(44100));
        blobs_.push_back(Blob(OggBytes(44100)));
        const char* names[] = {"snd_wav", "snd_ogg"};
        const int32_t kinds[] = {101, 102};
        for (int32_t i = 0; i < 2; ++i) {
            SoundAssetDesc desc;
            desc.name = names[i];
            desc.kind = kinds[i];
            desc.group = 0;
            desc.groupSlot = i;
            desc.duration = 1.0f;
            ASSERT_EQ(KKAL_AssetAdd(&desc, &index), KKAL_RESULT_OK);
            EXPECT_EQ(index, i);
        }
        ASSERT_EQ(KKAL_AssetSetData(0, 0, blobs_[blobs_.size() - 2].data()), KKAL_RESULT_OK);
        ASSERT_EQ(KKAL_AssetSetData(0, 1, blobs_.back().data()), KKAL_RESULT_OK);
        ASSERT_EQ(KKAL_Init(), KKAL_RESULT_OK);
    }
};

TEST_F(LifecycleTest, StartUpPreparesGroupZeroAndMakesTheVoices) {
    Restart();
    int32_t voices = 0, assets = 0;
    KKAL_EngineGetVoiceCount(&voices);
    EXPECT_EQ(voices, 128);
    KKAL_GroupGetAssetCount(0, &assets);
    EXPECT_EQ(assets, 2);
    EXPECT_GT(Asset(0)->deviceBuffer, 0);
    EXPECT_NE(Asset(1)->oggData, nullptr);
    KKALListenerData l{};
    ASSERT_EQ(KKAL_ListenerGetData(0, &l), KKAL_RESULT_OK);
    EXPECT_EQ(l.atZ, 1.0f);
    EXPECT_EQ(l.upY, 1.0f);
    EXPECT_EQ(alcGetCurrentContext()->distanceModel, AL_INVERSE_DISTANCE);

    const int32_t a = PlayParams(0, true);
    const int32_t b = PlayParams(1, true);
    Frame(5);
    EXPECT_TRUE(Playing(a));
    EXPECT_TRUE(Playing(b));
    EXPECT_FALSE(Logged("Error"));
}

TEST_F(LifecycleTest, FadeOutStopEndsDuringTheSecondTick) {
    Restart();
    const int32_t inst = PlayParams(0, true);
    const int32_t voice = Noise(inst)->voice;
    KKAL_AudioStop(inst);
    EXPECT_EQ(Source(voice)->gain, 0.0f);
    KKAL_Tick();
    EXPECT_EQ(Source(voice)->state, AL_PLAYING);
    EXPECT_TRUE(g_Voices.noises[voice]->active);
    KKAL_Tick();
    EXPECT_EQ(Source(voice)->state, AL_STOPPED);
    EXPECT_FALSE(g_Voices.noises[voice]->active);
    EXPECT_EQ(g_Voices.noises[voice]->stopCountdown, 0);
}

TEST_F(LifecycleTest, ShutdownEmptiesTheLibraryAndHandlesGoOnAfterARestart) {
    Restart();
    const int32_t first = PlayParams(0, true);
    PlayParams(1, true);
    int32_t e = -1, q = -1, count = -1;
    KKAL_EmitterCreate(&e);
    KKAL_QueueCreate(2, 44100, 0, false, &q);
    Frame(2);
    ASSERT_EQ(KKAL_Shutdown(), KKAL_RESULT_OK);
    KKAL_AssetGetCount(&count);
    EXPECT_EQ(count, 0);
    KKAL_GroupGetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(Audio_GetBusGraph(), nullptr);
    EXPECT_EQ(g_AudioListener, nullptr);
    EXPECT_TRUE(g_Voices.noises.empty());
    KKAL_EmitterGetCounts(&count, &count, &count);
    EXPECT_EQ(count, 0);

    Restart();
    const int32_t again = PlayParams(0, true);
    EXPECT_GT(again, first + 1);
}

TEST_F(LifecycleTest, DefaultDeviceChangeReopensOutputAndRetunesEffects) {
    KKAL_Shutdown();
    KKAL_SetOutputDeviceOpener(OpenCountedDevice);
    g_opened = 0;
    g_nextRate = 48000;
    Device_ResetChangeFlags();
    KKAL_Init();
    const double params[] = {0.0, 0.5};
    int32_t effect = -1;
    ASSERT_EQ(KKAL_EffectCreate(2, params, &effect), KKAL_RESULT_OK);
    KKAL_Tick();
    EXPECT_EQ(g_opened, 1);

    g_nextRate = 44100;
    Device_SignalDefaultChanged();
    KKAL_Tick();
    EXPECT_EQ(g_opened, 2);
    int32_t rate = 0;
    KKAL_EngineGetSampleRate(&rate);
    EXPECT_EQ(rate, 44100);
    KKAL_Tick();
    EXPECT_EQ(g_opened, 2);  // one change, one reopen
    Device_ResetChangeFlags();
}

}  // namespace
}  // namespace test_audio_lifecycle
}  // namespace streamtest
