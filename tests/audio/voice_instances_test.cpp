#include "runner/audio/device/mixer.h"
#include "runner/audio/device/playback_end_tracker.h"
#include "tests/audio/voice_fixture.h"

namespace voicetest {
namespace test_audio_voice_instances {
namespace {

class VoiceInstanceTest : public AudioLibTest {
  protected:
    void SetUp() override {
        AudioLibTest::SetUp();
        wav_ = AddAsset("tone", 101, WavBlob(4410));
    }
    // Fills every voice with looping instances at these priorities; returns their handles.
    std::vector<int32_t> Fill(const std::vector<float>& priorities) {
        std::vector<int32_t> handles;
        for (float p : priorities) handles.push_back(Play(wav_, p));
        return handles;
    }
    std::vector<AudioEndedEvent> Ended() {
        PlaybackEndTracker_Get()->Collect();
        std::vector<AudioEndedEvent> out;
        AudioEndedEvent e;
        while (PlaybackEndTracker_Get()->PopEnded(&e)) out.push_back(e);
        return out;
    }
    int32_t wav_ = -1;
};

TEST_F(VoiceInstanceTest, NewEntriesTakeTheNextVoiceUntilTheLimit) {
    const std::vector<int32_t> h = Fill({4, 4, 4});
    ASSERT_EQ(g_Voices.noises.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Noise(h[i])->voice, i);
    EXPECT_EQ(Source(2)->state, AL_PLAYING);
}

TEST_F(VoiceInstanceTest, StealsTheFirstOfTheLowestPrioritiesBelowTheNewOne) {
    const std::vector<int32_t> h = Fill({4, 2, 2, 4});
    const int32_t stolen = Play(wav_, 3);
    ASSERT_GT(stolen, 0);
    EXPECT_EQ(Noise(stolen)->voice, 1);
    EXPECT_EQ(Noise(h[1]), nullptr);
    EXPECT_NE(Noise(h[2]), nullptr);

    // Priority 2 finds nothing strictly lower.
    EXPECT_EQ(Play(wav_, 2), -1);
    EXPECT_EQ(g_Voices.noises.size(), 4u);

    const std::vector<AudioEndedEvent> ended = Ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].instance, h[1]);
    EXPECT_EQ(ended[0].stopped, 1);
}

TEST_F(VoiceInstanceTest, FadingInstanceIsTakenFirstAndEndsOnce) {
    const std::vector<int32_t> h = Fill({-5, -5, -5, -5});
    AudioNoise* fading = Noise(h[2]);
    Audio_StopSoundNoise(fading, false);
    EXPECT_EQ(Noise(h[2]), nullptr);  // no longer found once fading
    EXPECT_EQ(Source(2)->gain, 0.0f);

    const int32_t taker = Play(wav_, -500000000.0f);
    ASSERT_GT(taker, 0);
    EXPECT_EQ(Noise(taker)->voice, 2);

    const std::vector<AudioEndedEvent> ended = Ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].instance, h[2]);
    EXPECT_EQ(ended[0].stopped, 1);
    EXPECT_NE(Noise(taker), nullptr);
}

TEST_F(VoiceInstanceTest, FadeOutStopRetiresOnTheSecondTick) {
    const int32_t h = Play(wav_, 1);
    AudioNoise* v = Noise(h);
    Audio_StopSoundNoise(v, false);
    EXPECT_TRUE(v->active);
    EXPECT_EQ(v->priority, kAudioStoppingPriority);
    Tick();
    EXPECT_TRUE(v->active);
    EXPECT_EQ(Source(0)->state, AL_PLAYING);
    Tick();
    EXPECT_FALSE(v->active);
    EXPECT_EQ(v->stopCountdown, 0);
    EXPECT_EQ(Source(0)->state, AL_STOPPED);
}

TEST_F(VoiceInstanceTest, SoundThatEndedByItselfIsRetiredByTheTick) {
    const int32_t h = Play(wav_, 1, false);
    AudioNoise* v = Noise(h);
    alSourceStop(Audio_GetVoiceSource(v->voice));
    Tick();
    EXPECT_FALSE(v->active);
    EXPECT_EQ(Noise(h), nullptr);
    EXPECT_EQ(Source(0)->currentBuffer, nullptr);
}

TEST_F(VoiceInstanceTest, InstanceHandlesAreNeverReused) {
    const int32_t first = Play(wav_, 1);
    Audio_StopSoundNoise(Noise(first), true);
    const int32_t second = Play(wav_, 1);
    EXPECT_EQ(second, first + 1);

    // A failed start still uses up a handle.
    const int32_t broken = AddAsset("broken", 101, Blob({'R', 'I', 'F', 'F', 0, 0}));
    EXPECT_EQ(Play(broken, 1), -1);
    EXPECT_EQ(Audio_PeekInstanceHandle(), static_cast<uint32_t>(second) + 2);

    // Voice-count change.
    Audio_DeleteSources();
    Audio_CreateSources(4);
    const int32_t third = Play(wav_, 1);
    EXPECT_EQ(third, second + 2);

    // Shutdown and a new start in the same run.
    KKAL_Shutdown();
    g_Voices.noiseLimit = 3;
    KKAL_Init();
    wav_ = AddAsset("tone", 101, WavBlob(4410));
    EXPECT_EQ(Play(wav_, 1), third + 1);
}

TEST_F(VoiceInstanceTest, PausedInstanceStillCountsAsPlaying) {
    AudioNoise* v = Noise(Play(wav_, 1));
    Audio_PauseSoundNoise(v);
    EXPECT_TRUE(Audio_NoiseIsPlaying(v));
    EXPECT_TRUE(Audio_NoiseIsPaused(v));
    Audio_ResumeSoundNoise(v);
    EXPECT_FALSE(Audio_NoiseIsPaused(v));
    EXPECT_EQ(Source(0)->state, AL_PLAYING);
}

TEST_F(VoiceInstanceTest, InstanceGainWithAndWithoutFade) {
    AudioNoise* v = Noise(Play(wav_, 1));
    DeviceSource* s = Source(v->voice);

    Audio_SetNoiseGain(v, -0.5f, 0);
    EXPECT_EQ(v->gain.Get(), 0.0f);
    EXPECT_EQ(s->gain, 0.0f);

    Audio_SetNoiseGain(v, 1.0f, 1000);  // the ramp starts; the voice follows on ticks
    EXPECT_EQ(s->gain, 0.0f);
    SetNow(1500000000);
    Tick();
    EXPECT_NEAR(s->gain, 0.5f, 1e-4);

    Audio_SetNoiseGain(v, 0.25f, -10);  // a negative time sets the ramp at once ...
    EXPECT_EQ(v->gain.Get(), 0.25f);
    EXPECT_NEAR(s->gain, 0.5f, 1e-4);  // ... and the voice at the next tick
    Tick();
    EXPECT_EQ(s->gain, 0.25f);
}

TEST_F(VoiceInstanceTest, EffectiveGainMultipliesAssetEmitterAndGroup) {
    AudioGroup* group = g_AudioGroups.Create("default");
    AudioNoise* v = Noise(Play(wav_, 1));
    setGainForSoundImmediate(wav_, 0.5f);
    group->SetGain(0.5f, 0);
    Audio_SetNoiseGain(v, 0.5f, 0);
    EXPECT_FLOAT_EQ(v->GetGain(), 0.125f);
    EXPECT_FLOAT_EQ(Source(v->voice)->gain, 0.125f);
    Asset(wav_)->pitch = 2.0f;
    v->pitch = 1.5f;
    EXPECT_FLOAT_EQ(v->GetPitch(), 3.0f);
}

TEST_F(VoiceInstanceTest, DistanceModelFollowsTheFalloffModel) {
    const int32_t expected[] = {AL_NONE,
                                AL_INVERSE_DISTANCE,
                                AL_INVERSE_DISTANCE_CLAMPED,
                                AL_LINEAR_DISTANCE,
                                AL_LINEAR_DISTANCE_CLAMPED,
                                AL_EXPONENT_DISTANCE,
                                AL_EXPONENT_DISTANCE_CLAMPED,
                                AL_INVERSE_DISTANCE_SCALED,
                                AL_EXPONENT_DISTANCE_SCALED};
    for (int32_t model = 0; model <= 8; ++model) {
        g_AudioFalloffModel = model;
        EXPECT_EQ(Audio_GetDistanceModel(), expected[model]) << model;
    }
    g_AudioFalloffModel = 9;
    EXPECT_EQ(Audio_GetDistanceModel(), -1);
    EXPECT_TRUE(Logged("2|Audio falloff is an unknown model\n"));
}

TEST_F(VoiceInstanceTest, EmitterLookup) {
    EXPECT_EQ(Audio_GetEmitter(-1), nullptr);
    EXPECT_TRUE(Logs().empty());
    EXPECT_EQ(Audio_GetEmitter(7), nullptr);
    EXPECT_TRUE(Logged("3|Warning: Invalid audio emitter index (7)\n"));
    auto* e = new AudioEmitter();
    Audio_GetEmitterTable().push_back(e);
    EXPECT_EQ(Audio_GetEmitter(0), nullptr);  // inactive
    e->active = true;
    EXPECT_EQ(Audio_GetEmitter(0), e);
}

class VoiceQueueTest : public VoiceInstanceTest {
  protected:
    void SetUp() override {
        VoiceInstanceTest::SetUp();
        auto* q = new AudioAsset();
        q->isQueue = true;
        q->name = "queue";
        Audio_GetAssetTables().queues.push_back(q);
        queue_ = kAudioQueueBase;
        alGenBuffers(1, &buffer_);
        alBufferData(buffer_, AL_FORMAT_MONO16, samples_, sizeof samples_, 44100);
    }
    int32_t PlayQueue() {
        NoisePlayRequest r;
        r.Init(queue_, 10.0, true);
        return Audio_PlayNoise(r);
    }
    int32_t queue_ = -1;
    int32_t buffer_ = 0;
    int16_t samples_[64] = {};
};

TEST_F(VoiceQueueTest, OneInstancePerQueueOnTheSameVoice) {
    const int32_t first = PlayQueue();
    ASSERT_GT(first, 0);
    AudioNoise* v = Noise(first);
    EXPECT_FALSE(v->loops);  // a queue never loops
    alSourceQueueBuffers(Audio_GetVoiceSource(v->voice), 1, &buffer_);
    alSourcePlay(Audio_GetVoiceSource(v->voice));

    EXPECT_EQ(PlayQueue(), -1);
    EXPECT_TRUE(Logged("3|Warning: Can only play one instance of each audio queue.\n"));

    // A plain sound never takes the voice that holds queued buffers.
    const std::vector<int32_t> others = Fill({1, 1, 1});
    for (int32_t h : others) EXPECT_NE(Noise(h)->voice, v->voice);

    alSourceStop(Audio_GetVoiceSource(v->voice));
    const int32_t again = PlayQueue();
    ASSERT_GT(again, first);
    EXPECT_EQ(Audio_FindNoiseForAsset(queue_)->voice, v->voice);
}

TEST_F(VoiceQueueTest, PlayedBuffersAreUnqueuedFreedAndReported) {
    Audio_GetAssetTables().queues[0]->reportPlayedBuffers = true;
    auto* sound = new AudioAsset();  // a buffer sound over the queued device buffer
    sound->deviceBuffer = buffer_;
    sound->bufferId = 77;
    Audio_GetAssetTables().bufferSounds.push_back(sound);

    AudioNoise* v = Noise(PlayQueue());
    const int32_t source = Audio_GetVoiceSource(v->voice);
    alSourceQueueBuffers(source, 1, &buffer_);
    alSourcePlay(source);
    std::vector<int16_t> out(2 * 256);
    ALCdevice_struct* device = alcGetCurrentContext()->device;
    Mixer_MixBlock(device, out.data(), 256, false);
    ALCdevice_struct::AdvanceSources(device, 256);

    g_QueueBufferEvents.clear();
    Audio_Unqueue_Processed_Buffers(v, queue_, 0);
    ASSERT_EQ(g_QueueBufferEvents.size(), 1u);
    EXPECT_EQ(g_QueueBufferEvents[0].queue, queue_);
    EXPECT_EQ(g_QueueBufferEvents[0].bufferId, 77);
    EXPECT_EQ(g_QueueBufferEvents[0].shutdown, 0);
    EXPECT_EQ(Audio_GetAssetTables().bufferSounds[0], nullptr);
    EXPECT_EQ(Source(v->voice)->buffersQueued, 0);
}

}  // namespace
}  // namespace test_audio_voice_instances
}  // namespace voicetest
