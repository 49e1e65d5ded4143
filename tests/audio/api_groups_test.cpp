// Audio groups through the public operations: registration before start-up, loading on the
// loader thread, gains, stopping and unloading.
#include <thread>

#include "tests/audio/stream_support.h"

namespace streamtest {
namespace test_audio_api_groups {
namespace {

using voicetest::Logged;
using voicetest::WavBlob;

class ApiGroupTest : public StreamTest {
  protected:
    // Group 0 and group 1 ("music") with one sound each, registered before start-up.
    void SetUp() override {
        StreamTest::SetUp();
        Restart();
    }
    void Restart() {
        KKAL_Shutdown();
        int32_t id = -1, index = -1;
        KKAL_GroupCreate("audiogroup_default", &id);
        const char* names[] = {"snd_click", "snd_theme"};
        for (int32_t g = 0; g < 2; ++g) {
            SoundAssetDesc desc;
            desc.name = names[g];
            desc.kind = 101;
            desc.group = g;
            desc.groupSlot = 0;
            desc.duration = 1.0f;
            KKAL_AssetAdd(&desc, &index);
        }
        // A group made after its sounds were registered collects them itself.
        KKAL_GroupCreate("music", &id);
        blobs_.push_back(WavBlob(44100));
        blobs_.push_back(WavBlob(44100));
        KKAL_AssetSetData(0, 0, blobs_[0].data());
        KKAL_AssetSetData(1, 0, blobs_[1].data());
        KKAL_Init();
    }
    // Ticks until the group pops as loaded (the loader runs on its own thread, which a busy machine
    // may not schedule for a long while: the bound is there only to end a test that would hang).
    bool TickUntilLoaded(int32_t group) {
        for (int32_t i = 0; i < 50000000; ++i) {
            KKAL_Tick();
            int32_t loaded = -1;
            if (KKAL_GroupPopLoaded(&loaded) == KKAL_RESULT_OK) return loaded == group;
            std::this_thread::yield();
        }
        return false;
    }
};

TEST_F(ApiGroupTest, GroupLoadsPlaysFadesAndUnloads) {
    int32_t count = 0, state = -1, n = 0;
    KKAL_GroupGetCount(&count);
    EXPECT_EQ(count, 2);
    const char* name = nullptr;
    KKAL_GroupGetName(1, &name);
    EXPECT_STREQ(name, "music");
    KKAL_GroupGetAssetCount(1, &n);
    EXPECT_EQ(n, 1);
    int32_t slot = -1;
    KKAL_GroupGetAssets(1, &slot);
    EXPECT_EQ(slot, 1);

    EXPECT_EQ(PlayParams(1, true), -1);
    EXPECT_TRUE(Logged("Error: Audio group for snd_theme (1) is not loaded\n"));
    const int32_t click = PlayParams(0, true);
    EXPECT_GE(click, 400001);

    static const char fileData[] = "group file";
    ASSERT_EQ(KKAL_GroupLoad(1, fileData), KKAL_RESULT_OK);
    EXPECT_EQ(KKAL_GroupLoad(1, fileData), KKAL_RESULT_INVALID_OPERATION);
    ASSERT_TRUE(TickUntilLoaded(1));
    KKAL_GroupGetState(1, &state);
    EXPECT_EQ(state, 2);
    double progress = 0.0;
    KKAL_GroupGetLoadProgress(1, &progress);
    EXPECT_EQ(progress, 100.0);

    const int32_t theme = PlayParams(1, true);
    ASSERT_GE(theme, 400001);
    KKAL_GroupSetGain(1, 0.0f, 1000);
    voicetest::SetNow(1000000000 + 500000000);
    KKAL_Tick();
    EXPECT_NEAR(Source(Noise(theme)->voice)->gain, 0.5f, 0.01f);
    EXPECT_NEAR(Source(Noise(click)->voice)->gain, 1.0f, 0.001f);

    ASSERT_EQ(KKAL_GroupUnload(1), KKAL_RESULT_OK);
    EXPECT_EQ(Noise(theme), nullptr);  // fading out
    EXPECT_TRUE(Playing(click));
    const void* released = nullptr;
    for (int32_t i = 0; i < 4 && KKAL_GroupPopReleasedData(&released) != KKAL_RESULT_OK; ++i) KKAL_Tick();
    EXPECT_EQ(released, fileData);
    KKAL_GroupGetState(1, &state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(KKAL_GroupUnload(1), KKAL_RESULT_INVALID_OPERATION);
    EXPECT_STREQ(KKAL_GetErrorString(), "Failed to unload audio group\n");
}

TEST_F(ApiGroupTest, ShutdownHandsBackTheDataOfLoadedAndLoadingGroups) {
    static const char fileData[] = "group file";
    for (const bool waitForLoad : {true, false}) {
        ASSERT_EQ(KKAL_GroupLoad(1, fileData), KKAL_RESULT_OK);
        if (waitForLoad) {
            ASSERT_TRUE(TickUntilLoaded(1));
        }
        KKAL_Shutdown();
        const void* released = nullptr;
        EXPECT_EQ(KKAL_GroupPopReleasedData(&released), KKAL_RESULT_OK) << waitForLoad;
        EXPECT_EQ(released, fileData) << waitForLoad;
        EXPECT_EQ(KKAL_GroupPopReleasedData(&released), KKAL_RESULT_NONE) << waitForLoad;
        Restart();
    }
}

TEST_F(ApiGroupTest, StopAllFadesOutOnlyTheGroupsSounds) {
    const int32_t a = PlayParams(0, true);
    const int32_t b = PlayParams(0, false);
    KKAL_GroupStopAll(0);
    EXPECT_EQ(Noise(a), nullptr);
    EXPECT_EQ(Noise(b), nullptr);
    KKAL_Tick();
    KKAL_Tick();
    AudioEndedEvent e{};
    int32_t ended = 0;
    while (KKAL_AudioPopEndedEvent(&e) == KKAL_RESULT_OK) ended += e.stopped;
    EXPECT_EQ(ended, 2);
}

}  // namespace
}  // namespace test_audio_api_groups
}  // namespace streamtest
