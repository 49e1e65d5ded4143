// A started library for the stream tests: hand-paced stream threads and sync groups, offline
// mixing on the silent device, and a few readers of channel state.
#pragma once

#include <vector>

#include "runner/audio/device/mixer.h"
#include "runner/audio/stream/ogg_sync_group.h"
#include "runner/audio/stream/ogg_thread.h"
#include "tests/audio/voice_fixture.h"

namespace streamtest {

class StreamTest : public voicetest::AudioLibTest {
  protected:
    int32_t VoiceCount() const override { return 8; }

    // One 1600-frame block mixed and played on, then one pass of every stream worker.
    void Step(int32_t blocks = 1) {
        std::vector<int16_t> out(1600 * 2);
        for (int32_t i = 0; i < blocks; ++i) {
            ALCdevice_struct* device = Audio_GetOutputDevice();
            Mixer_MixBlock(device, out.data(), 1600, false);
            ALCdevice_struct::AdvanceSources(device, 1600);
            OggStream_ServicePasses();
        }
    }
    // Frames of one block each: Step, then the library's tick.
    void Frame(int32_t frames = 1) {
        for (int32_t i = 0; i < frames; ++i) {
            Step();
            KKAL_Tick();
        }
    }

    int32_t PlayParams(int32_t asset, bool loop, double offset = -1.0) {
        AudioPlayParams p;
        p.sound = asset;
        p.priority = 1.0;
        p.loop = loop;
        p.offset = offset;
        int32_t instance = -1;
        EXPECT_EQ(KKAL_AudioPlay(&p, &instance), KKAL_RESULT_OK);
        return instance;
    }
    float Position(int32_t instance) {
        float seconds = -1.0f;
        EXPECT_EQ(KKAL_AudioGetPlaybackPosition(instance, &seconds), KKAL_RESULT_OK);
        return seconds;
    }
    bool Playing(int32_t instance) {
        bool playing = false;
        KKAL_AudioIsPlaying(instance, &playing);
        return playing;
    }
    // The stream channel of a voice (its thread started), or null.
    SOggChannel* Channel(int32_t voice) { return g_OggAudio.FindChannel(voice, -1); }
};

}  // namespace streamtest
