#include "tests/audio/voice_fixture.h"

#include <cmath>

namespace voicetest {
namespace test_audio_listener_config {
namespace {

class ListenerSourceTest : public AudioLibTest {
  protected:
    void SetUp() override {
        AudioLibTest::SetUp();
        wav_ = AddAsset("tone", 101, WavBlob(44100), 0, 1.0f);
    }
    int32_t PlayRequest(NoisePlayRequest& r) { return Audio_PlayNoise(r); }
    int32_t wav_ = -1;
};

TEST_F(ListenerSourceTest, PlainSoundIsRelativeWithoutFalloff) {
    g_AudioFalloffModel = 3;
    const int32_t h = Play(wav_, 1);
    const DeviceSource* s = Source(Noise(h)->voice);
    EXPECT_EQ(s->relative, 1);
    EXPECT_EQ(s->maxDistance, 100000.0f);
    EXPECT_EQ(s->position[0], 0.0f);
    // Untouched device defaults.
    EXPECT_EQ(s->referenceDistance, 1.0f);
    EXPECT_EQ(s->rolloffFactor, 1.0f);
    EXPECT_EQ(s->distanceModel, AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(s->outputBus, Audio_GetBusGraph()->GetMainBus());
    EXPECT_EQ(s->looping, 1);
}

TEST_F(ListenerSourceTest, PositionedSoundTakesTheRequestsFalloff) {
    g_AudioFalloffModel = 4;
    AudioPlayParams p;
    p.kind = SoundPlacement::AtPosition;
    p.sound = wav_;
    p.priority = 1;
    p.x = 10;
    p.y = 20;
    p.z = 30;
    p.falloffReference = 5;
    p.falloffMaximum = 50;
    p.falloffFactor = 2;
    p.pitch = 0.5;
    p.listenerMask = 6;
    NoisePlayRequest r;
    r.FromParams(p);
    const DeviceSource* s = Source(Noise(PlayRequest(r))->voice);
    EXPECT_EQ(s->relative, 0);
    EXPECT_EQ(s->position[1], 20.0f);
    EXPECT_EQ(s->maxDistance, 50.0f);
    EXPECT_EQ(s->referenceDistance, 5.0f);
    EXPECT_EQ(s->rolloffFactor, 2.0f);
    EXPECT_EQ(s->distanceModel, AL_LINEAR_DISTANCE_CLAMPED);
    EXPECT_EQ(s->pitch, 0.5f);
    EXPECT_EQ(s->listenerMask, 6);
}

TEST_F(ListenerSourceTest, EmitterSoundFollowsItsEmitter) {
    auto* e = new AudioEmitter();
    Audio_GetEmitterTable().push_back(e);
    e->posX = 7;
    e->velY = 3;
    e->referenceDistance = 11;
    e->gain = 0.5f;
    e->listenerMask = 2;

    NoisePlayRequest r;
    r.Init(wav_, 1, false);
    r.mode = SoundPlacement::OnEmitter;
    r.emitterIndex = 0;
    EXPECT_EQ(PlayRequest(r), -1);  // inactive emitters are not found
    EXPECT_TRUE(Logged("2|Error: No emitter found for index 0\n"));

    e->active = true;
    r.Bind(wav_, 0, 1, false);
    EXPECT_EQ(r.listenerMask, 2);
    const int32_t h = PlayRequest(r);
    AudioNoise* v = Noise(h);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->emitter, e);
    ASSERT_FALSE(e->instances.empty());
    EXPECT_EQ(e->instances[0], v);
    const DeviceSource* s = Source(v->voice);
    EXPECT_EQ(s->position[0], 7.0f);
    EXPECT_EQ(s->velocity[1], 3.0f);
    EXPECT_EQ(s->referenceDistance, 11.0f);
    EXPECT_EQ(s->gain, 0.5f);

    // Retiring the instance takes it off the emitter.
    Audio_StopSoundNoise(v, true);
    EXPECT_EQ(v->emitter, nullptr);
    EXPECT_EQ(e->instances[0], nullptr);
}

TEST_F(ListenerSourceTest, RejectedRequestsStartNothing) {
    g_AudioGroups.Create("default");
    g_AudioGroups.Create("music");
    const int32_t music = AddAsset("song", 101, WavBlob(100), 1);
    const uint32_t next = Audio_PeekInstanceHandle();
    EXPECT_EQ(Play(music, 1), -1);
    EXPECT_TRUE(Logged("2|Error: Audio group for song (1) is not loaded\n"));
    EXPECT_EQ(Play(99, 1), -1);
    EXPECT_TRUE(Logged("2|Error: No sound found for asset index 99\n"));
    EXPECT_EQ(Audio_PeekInstanceHandle(), next);
    EXPECT_GT(Play(wav_, 1), 0);  // group 0 always passes
}

TEST_F(ListenerSourceTest, StartOffsetDefaultsToTheAssetsStartPosition) {
    Asset(wav_)->startPosition = 0.5f;
    const int32_t a = Play(wav_, 1);
    EXPECT_EQ(Source(Noise(a)->voice)->offset, 22050u);

    NoisePlayRequest r;
    r.Init(wav_, 1, false);
    r.offset = 0.0f;
    const int32_t b = Audio_PlayNoise(r);
    EXPECT_EQ(Source(Noise(b)->voice)->offset, 0u);
}

TEST_F(ListenerSourceTest, LoopPointsOfALiveInstanceAreClamped) {
    AudioNoise* v = Noise(Play(wav_, 1));
    struct Case {
        double start, endIn, endStored;
    } cases[] = {
        {0.0, 0.0, 0.0},  // 0 = the end of the sound
        {0.0, 5.0, 1.0},  // beyond the duration
        {0.4, 0.2, 0.4},  // below the loop start
        {0.4, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        v->loopStart = c.start;
        SetLoopEnd(v, c.endIn);
        EXPECT_DOUBLE_EQ(v->GetLoopEnd(), c.endStored) << c.endIn;
    }
    v->loopEnd = 0.0;
    SetLoopStart(v, -3.0);
    EXPECT_DOUBLE_EQ(v->GetLoopStart(), 0.0);
    SetLoopStart(v, 9.0);  // the effective end of a stored 0 is the duration
    EXPECT_DOUBLE_EQ(v->GetLoopStart(), 1.0);

    SetLoopState(v, false);
    EXPECT_FALSE(v->GetLoopState());
    EXPECT_EQ(Source(v->voice)->looping, 0);

    // Not live: nothing changes and the getters read 0.
    Audio_StopSoundNoise(v, false);
    SetLoopStart(v, 0.5);
    EXPECT_DOUBLE_EQ(v->loopStart, 1.0);
    EXPECT_DOUBLE_EQ(v->GetLoopStart(), 0.0);
}

TEST_F(ListenerSourceTest, AssetLoopPointsAreClampedToTheDuration) {
    AudioAsset* a = Asset(wav_);
    a->duration = 10.0f;
    a->loopStart = 2.0;
    // A NaN end takes the lower bound, the loop start, rather than reaching the instances as NaN.
    const double ends[][2] = {{NAN, 2}, {1, 2}, {12, 10}, {-1, 0}};
    for (const auto& e : ends) {
        AudioAsset_SetLoopEnd(a, e[0]);
        EXPECT_DOUBLE_EQ(a->loopEnd, e[1]) << e[0];
    }
    AudioAsset_SetLoopStart(a, 11.0);
    EXPECT_DOUBLE_EQ(a->loopStart, 10.0);
}

TEST_F(ListenerSourceTest, ListenerReachesTheDeviceOnUpdate) {
    AudioListener* l = g_AudioListener;
    ASSERT_NE(l, nullptr);
    l->SetPosition(1, 2, 3);
    l->SetOrientation(0, 0, -1, 0, 1, 0);
    DeviceContext* c = alcGetCurrentContext();
    EXPECT_EQ(c->listenerPosition[0], 0.0f);
    Tick();
    EXPECT_EQ(c->listenerPosition[2], 3.0f);
    EXPECT_EQ(c->listenerAt[2], -1.0f);

    l->SetGain(0.5f);
    EXPECT_EQ(c->listenerGain, 0.5f);
    l->SetGain(-1.0f);
    EXPECT_EQ(l->GetGain(), -1.0f);
    EXPECT_EQ(c->listenerGain, 0.5f);
    EXPECT_TRUE(Logged("Setting listener gain"));
}

}  // namespace
}  // namespace test_audio_listener_config
}  // namespace voicetest
