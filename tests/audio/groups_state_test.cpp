#include "runner/audio/base/callbacks.h"
#include "tests/audio/voice_fixture.h"

namespace voicetest {
namespace test_audio_groups_state {
namespace {

class GroupsTableTest : public AudioLibTest {
  protected:
    void SetUp() override {
        AudioLibTest::SetUp();
        g_AudioGroups.Create("default");
        music_ = g_AudioGroups.Create("music");
        song_ = AddAsset("song", 101, WavBlob(4410), 1);
    }
    // Waits for the loader (no clock involved: the join returns when it has finished).
    void FinishLoading() {
        if (music_->loaderThread) music_->loaderThread->Join();
        g_AudioGroups.Update();
    }
    AudioGroup* music_ = nullptr;
    int32_t song_ = -1;
    const char fileData_[4] = "grp";
};

TEST_F(GroupsTableTest, LoadPreparesOnTheLoaderAndQueuesTheIdOnce) {
    const int32_t decoded = AddAsset("decoded", 103, Blob(OggBytes(4410)), 1);
    EXPECT_EQ(Asset(decoded)->deviceBuffer, 0);
    EXPECT_TRUE(g_AudioGroups.Load(1, fileData_));
    EXPECT_EQ(music_->state, AudioGroupState_Loading);
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(1), 0.0);
    EXPECT_FALSE(g_AudioGroups.IsLoaded(1));
    EXPECT_FALSE(g_AudioGroups.Load(1, fileData_));

    FinishLoading();
    EXPECT_EQ(music_->state, AudioGroupState_Loaded);
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(1), 100.0);
    EXPECT_GT(Asset(song_)->deviceBuffer, 0);
    EXPECT_EQ(Buffer(Asset(decoded)->deviceBuffer)->size, 8820);
    EXPECT_TRUE(Logged("5|Audio group 1 -> Loading...\n"));
    EXPECT_TRUE(Logged("5|Audio group 1 -> Loaded\n"));
    EXPECT_EQ(g_AudioGroups.PopLoaded(), 1);
    EXPECT_EQ(g_AudioGroups.PopLoaded(), -1);
    g_AudioGroups.Update();
    EXPECT_EQ(g_AudioGroups.PopLoaded(), -1);

    // An asset added to a loaded group is prepared at once.
    const int32_t late = AddAsset("late", 101, WavBlob(100), 1);
    EXPECT_GT(Asset(late)->deviceBuffer, 0);
    EXPECT_GT(Play(late, 1), 0);
}

TEST_F(GroupsTableTest, EmptyGroupsAndGroupZeroAreRefused) {
    AudioGroup* empty = g_AudioGroups.Create("empty");
    Logs().clear();
    EXPECT_FALSE(g_AudioGroups.Load(empty->id, fileData_));
    EXPECT_TRUE(Logs().empty());
    EXPECT_FALSE(g_AudioGroups.Unload(0));
    EXPECT_TRUE(g_AudioGroups.IsLoaded(0));
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(0), 100.0);
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(42), 0.0);
    EXPECT_EQ(g_AudioGroups.GetName(42), "");
    EXPECT_EQ(g_AudioGroups.GetName(1), "music");
    EXPECT_EQ(g_AudioGroups.PopReleasedData(), nullptr);
}

TEST_F(GroupsTableTest, UnloadWaitsUntilTheGroupIsIdle) {
    g_AudioGroups.Load(1, fileData_);
    FinishLoading();
    const int32_t h = Play(song_, 1);
    ASSERT_GT(h, 0);
    AudioNoise* v = Noise(h);

    EXPECT_TRUE(g_AudioGroups.Unload(1));
    EXPECT_FALSE(g_AudioGroups.Unload(1));
    EXPECT_EQ(v->stopCountdown, 1);  // fading out

    Tick();  // still active: the group waits
    EXPECT_EQ(music_->state, AudioGroupState_Unloading);
    EXPECT_GT(Asset(song_)->deviceBuffer, 0);
    Tick();  // the instance is stopped during this tick, after the group upkeep
    EXPECT_FALSE(v->active);
    Tick();
    EXPECT_EQ(music_->state, AudioGroupState_Unloaded);
    EXPECT_EQ(Asset(song_)->deviceBuffer, -1);
    EXPECT_EQ(g_AudioGroups.PopReleasedData(), fileData_);
    EXPECT_EQ(g_AudioGroups.PopReleasedData(), nullptr);
    EXPECT_EQ(Play(song_, 1), -1);
}

TEST_F(GroupsTableTest, PreparingAGroupWalksItsAssets) {
    const int32_t orphan = AddAsset("orphan", 101, WavBlob(100), 9);
    Audio_PrepareGroupAssets(9);  // no such group
    EXPECT_EQ(Asset(orphan)->deviceBuffer, 0);
    Audio_PrepareGroupAssets(1);
    EXPECT_GT(Asset(song_)->deviceBuffer, 0);
}

TEST_F(GroupsTableTest, GainRampsAndClamps) {
    music_->SetGain(-2.0f, 1000);
    EXPECT_EQ(music_->GetGain(), 1.0f);
    SetNow(1500000000);
    g_AudioGroups.Update();
    EXPECT_NEAR(music_->GetGain(), 0.5f, 1e-4);
    music_->SetGain(0.8f, -5);
    EXPECT_EQ(music_->GetGain(), 0.8f);
}

TEST_F(GroupsTableTest, FreeingABufferStopsTheInstancesStillPlayingIt) {
    g_AudioGroups.Load(1, fileData_);
    FinishLoading();
    AudioNoise* v = Noise(Play(song_, 1));
    const int32_t source = Audio_GetVoiceSource(v->voice);
    ASSERT_NE(Source(v->voice)->currentBuffer, nullptr);
    FreeALBuffer(Asset(song_));
    EXPECT_FALSE(v->active);
    EXPECT_EQ(alcGetCurrentContext()->FindSource(source)->currentBuffer, nullptr);
    EXPECT_EQ(Asset(song_)->deviceBuffer, -1);
    FreeALBuffer(Asset(song_));  // not a live buffer: unchanged
    EXPECT_EQ(Asset(song_)->deviceBuffer, -1);
}

}  // namespace
}  // namespace test_audio_groups_state
}  // namespace voicetest
