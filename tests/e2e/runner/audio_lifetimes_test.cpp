// What a game's audio calls leave behind: buffers that sounds still play from, a streamed sound that
// takes another's voice, values that are not numbers, an unnamed audio group, the debug displays and
// the effect struct's type. The built-ins are called by name as a game's code calls them, in a runner
// whose output device the test mixes by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/core/value/value.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/library/general/general.h"
#include "tests/e2e/audio_command_game.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_audio_lifetimes {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kBufferFixed = 0, kBufferS16 = 4, kAudioMono = 0;

class AudioLifetimes : public ::testing::Test {
  public:
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override {
        harness.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    void Start(E2EOptions options) {
        harness = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness->Start()) << harness->ConsoleText();
    }
    // A built-in called by name (an error it raises goes to the console lines); the result is the
    // caller's to release.
    RValue CallValue(const char* name, const std::vector<RValue>& args) {
        RValue result = MakeUndefined();
        harness->RunScript(name, nullptr, args, &result);
        return result;
    }
    double Call(const char* name, const std::vector<RValue>& args) {
        RValue r = CallValue(name, args);
        double d = std::numeric_limits<double>::quiet_NaN();
        if (RValue_Kind(&r) == VALUE_REAL || RValue_Kind(&r) == VALUE_BOOL) d = r.real;
        if (RValue_Kind(&r) == VALUE_INT32) d = r.i32;
        if (RValue_Kind(&r) == VALUE_INT64) d = static_cast<double>(r.i64);
        if (RValue_Kind(&r) == VALUE_REF) d = static_cast<int32_t>(r.bits & 0xFFFFFFFFu);
        FreeValue(&r);
        return d;
    }
    std::unique_ptr<E2EHarness> harness;
};

RValue R(double d) {
    return MakeReal(d);
}

// A fixed buffer of a tenth of a second of loud 16-bit mono samples.
RValue LoudBuffer(AudioLifetimes& t) {
    RValue buffer = t.CallValue("buffer_create", {R(8820), R(kBufferFixed), R(1)});
    t.Call("buffer_fill", {buffer, R(0), R(kBufferS16), R(8000), R(8820)});
    return buffer;
}

// A buffer sound or a queued entry plays from the buffer's own bytes: buffer_delete refuses the
// buffer until the sound is freed or the entry played, and what plays meanwhile is still the buffer's.
TEST_F(AudioLifetimes, BuffersThatSoundsPlayFromCannotBeDeleted) {
    Start(AudioTest_ToneGame(0.5, 44100));
    RValue buffer = LoudBuffer(*this);
    const double sound =
        Call("audio_create_buffer_sound", {buffer, R(kBufferS16), R(44100), R(0), R(8820), R(kAudioMono)});
    ASSERT_GE(sound, 100000);
    const double instance = Call("audio_play_sound", {R(sound), R(0), R(1)});
    ASSERT_GE(instance, 0);
    Call("buffer_delete", {buffer});
    EXPECT_TRUE(harness->ConsoleHas("Cannot delete buffer, it's in use by 1 others"));
    EXPECT_EQ(Call("buffer_exists", {buffer}), 1);
    harness->RunFrames(1);
    EXPECT_GT(AudioTest_MixPeak(441), 1000);  // the mixer reads the buffer it was given

    RValue queued = LoudBuffer(*this);
    const double queue = Call("audio_create_play_queue", {R(kBufferS16), R(44100), R(kAudioMono)});
    ASSERT_GE(queue, 200000);
    EXPECT_GE(Call("audio_queue_sound", {R(queue), queued, R(0), R(8820)}), 0);
    Call("buffer_delete", {queued});
    EXPECT_EQ(Call("buffer_exists", {queued}), 1);

    // Let go of, the buffers can go.
    Call("audio_stop_sound", {R(instance)});
    EXPECT_EQ(Call("audio_free_buffer_sound", {R(sound)}), 1);
    EXPECT_EQ(Call("audio_free_play_queue", {R(queue)}), 1);
    harness->RunFrames(2);
    Call("buffer_delete", {buffer});
    Call("buffer_delete", {queued});
    EXPECT_EQ(Call("buffer_exists", {buffer}), 0);
    EXPECT_EQ(Call("buffer_exists", {queued}), 0);
    FreeValue(&buffer);
    FreeValue(&queued);
}

// With every voice taken, a streamed sound of higher priority takes the voice of the streamed sound
// of lowest priority: the new sound plays on, and stopping every sound silences its stream.
TEST_F(AudioLifetimes, AStreamedSoundThatTakesAnothersVoicePlaysAndStops) {
    E2EOptions options = AudioTest_CommandGame(
        R"([{"name": "snd_first", "wave": "square", "frequency": 400, "seconds": 1.0, "amplitude": 0.2,
             "format": "ogg", "decode": "play"},
            {"name": "snd_second", "wave": "square", "frequency": 600, "seconds": 1.0, "amplitude": 0.2,
             "format": "ogg", "decode": "play"}])");
    options.handPacedStreams = true;
    Start(std::move(options));
    Call("audio_channel_num", {R(1)});  // the fewest voices there can be: four
    const double first = Call("audio_play_sound", {R(0), R(0), R(1)});
    ASSERT_GE(first, 0);
    for (int i = 0; i < 3; ++i) EXPECT_GE(Call("audio_play_sound", {R(0), R(10), R(1)}), 0);
    harness->RunFrames(2);
    EXPECT_EQ(Call("audio_is_playing", {R(first)}), 1);
    const double second = Call("audio_play_sound", {R(1), R(5), R(1)});
    ASSERT_GE(second, 0);
    for (int i = 0; i < 4; ++i) {
        harness->RunFrames(1);
        AudioTest_MixPeak(735);
    }
    EXPECT_EQ(Call("audio_is_playing", {R(first)}), 0);
    EXPECT_EQ(Call("audio_is_playing", {R(second)}), 1);

    Call("audio_stop_all", {});
    for (int i = 0; i < 4; ++i) {
        harness->RunFrames(1);
        AudioTest_MixPeak(735);
    }
    EXPECT_EQ(Call("audio_is_playing", {R(second)}), 0);
    EXPECT_EQ(AudioTest_MixPeak(735), 0);
}

// Values that are not numbers take the bottom of their range, so nothing stores NaN.
TEST_F(AudioLifetimes, NotANumberTakesTheLeastValue) {
    Start(AudioTest_ToneGame(2.0, 44100, 2.0f));
    const double instance = Call("audio_play_sound", {R(0), R(0), R(1)});
    ASSERT_GE(instance, 0);
    const struct {
        const char* setter;
        std::vector<RValue> args;
        const char* getter;
        std::vector<RValue> getterArgs;
        double expected;
    } cases[] = {
        {"audio_sound_pitch", {R(instance), R(kNaN)}, "audio_sound_get_pitch", {R(instance)}, 0.0039f},
        {"audio_sound_pitch", {R(0), R(kNaN)}, "audio_sound_get_pitch", {R(0)}, 0.0039f},
        {"audio_group_set_gain", {R(0), R(kNaN), R(0)}, "audio_group_get_gain", {R(0)}, 0.0},
        {"audio_sound_loop_end", {R(0), R(kNaN)}, "audio_sound_get_loop_end", {R(0)}, 0.0},
        {"audio_sound_loop_end", {R(instance), R(kNaN)}, "audio_sound_get_loop_end", {R(instance)}, 0.0},
    };
    for (const auto& c : cases) {
        Call(c.setter, c.args);
        EXPECT_EQ(Call(c.getter, c.getterArgs), c.expected) << c.setter << " " << c.args[0].real;
    }
    // Nothing the frames push to the voice's source is refused.
    harness->RunFrames(3);
    EXPECT_FALSE(harness->ConsoleHas("OpenAL Error")) << harness->ConsoleText();
}

// An AGRP record whose name reference is 0 makes a group without a name; the groups after it keep
// their numbers.
TEST_F(AudioLifetimes, AnAudioGroupRecordWithoutANameMakesAnUnnamedGroup) {
    DataFileWriter w;
    const CompiledFunctionTable& functions = AudioTest_WriteOneRoom(w, "e2e unnamed group", "rm_groups");
    ChunkBuilder& c = w.Chunk("AGRP");
    c.U32(3);
    const size_t slots[3] = {c.Reserve(), c.Reserve(), c.Reserve()};
    c.SetLocal(slots[0], c.Text("audiogroup_default"));
    c.SetLocal(slots[1], c.U32(0));
    c.SetLocal(slots[2], c.Text("grp_after"));
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &functions;
    Start(std::move(o));
    int32_t count = 0;
    ASSERT_EQ(KKAL_GroupGetCount(&count), KKAL_RESULT_OK);
    EXPECT_EQ(count, 3);
    RValue unnamed = CallValue("audio_group_name", {R(1)});
    RValue after = CallValue("audio_group_name", {R(2)});
    EXPECT_STREQ(RValue_StringText(&unnamed), "");
    EXPECT_STREQ(RValue_StringText(&after), "grp_after");
    FreeValue(&unnamed);
    FreeValue(&after);
}

std::vector<std::string> g_drawn;

// audio_debug opens and closes the overlay's audio window; audio_sync_group_debug shows the chosen
// group's display in the overlay's debug text pass, and its restart count counts every restart of a
// source that ran dry.
TEST_F(AudioLifetimes, TheAudioDebugCallsDriveTheOverlay) {
    E2EOptions options = AudioTest_CommandGame(
        R"([{"name": "snd_track", "seconds": 2.0, "frequency": 300, "format": "ogg", "decode": "play"}])");
    options.handPacedStreams = true;
    Start(std::move(options));
    Call("audio_debug", {R(1)});
    EXPECT_EQ(g_DebugOverlay.openMask, 0x40000010u);
    Call("audio_debug", {R(0)});
    EXPECT_EQ(g_DebugOverlay.openMask, 0u);

    const double group = Call("audio_create_sync_group", {R(1)});
    ASSERT_GE(group, 0);
    EXPECT_GE(Call("audio_play_in_sync_group", {R(group), R(0)}), 0);
    Call("audio_start_sync_group", {R(group)});
    Call("audio_sync_group_debug", {R(group)});
    EXPECT_EQ(g_DebugOverlay.openMask, 0x40000020u);

    const AudioDebugHooks real = Audio_DebugHooks();
    AudioDebugHooks recording = real;
    recording.drawOutlinedText = [](float x, float y, uint32_t, uint32_t, const char* text) {
        g_drawn.push_back(std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
                          " " + text);
    };
    Audio_SetDebugHooks(recording);
    // Each time the mixer drains every queued block between two passes, the next pass restarts
    // the source; the restart right after the start is not counted.
    harness->RunFrames(2);
    for (int dry = 0; dry < 2; ++dry) {
        AudioTest_MixPeak(48000);
        harness->RunFrames(1);
    }
    g_drawn.clear();
    harness->RunFrames(1);
    Audio_SetDebugHooks(real);
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ(g_drawn[0], "10,100 Audio Sync Count 1 Debug " + std::to_string(static_cast<int>(group)) +
                              ", 1 channels, 2 fails");
    ASSERT_GE(g_drawn.size(), 3u);
    EXPECT_NE(g_drawn[2].find("Channel 0 : snd_track : "), std::string::npos) << g_drawn[2];

    Call("audio_sync_group_debug", {R(-1)});
    EXPECT_EQ(g_DebugOverlay.openMask, 0u);
    g_drawn.clear();
    Audio_SetDebugHooks(recording);
    harness->RunFrames(1);
    Audio_SetDebugHooks(real);
    EXPECT_TRUE(g_drawn.empty());
}

// An effect struct's type reads as a whole number.
TEST_F(AudioLifetimes, AnEffectsTypeIsAWholeNumber) {
    Start(AudioTest_ToneGame(0.5, 44100));
    RValue fx = CallValue("audio_effect_create", {R(6)});
    RValue name;
    name.flags = 0;
    RValue_InitString(&name, "type");
    RValue type = CallValue("variable_struct_get", {fx, name});
    EXPECT_EQ(RValue_Kind(&type), VALUE_INT32);
    EXPECT_EQ(type.i32, 6);
    FreeValue(&type);
    FreeValue(&name);
    FreeValue(&fx);
}

// An emitter index outside the table is warned of by the lookup (-1 is silently none), and a value
// the device refuses is reported with the public call that pushed it.
TEST_F(AudioLifetimes, EmitterCallsWarnOfBadIndicesAndNameThePublicCall) {
    Start(AudioTest_ToneGame(2.0, 44100));
    const double emitter = Call("audio_emitter_create", {});
    ASSERT_GE(emitter, 0);
    Call("audio_emitter_gain", {R(99), R(1)});
    EXPECT_TRUE(harness->ConsoleHas("Warning: Invalid audio emitter index (99)")) << harness->ConsoleText();
    EXPECT_TRUE(harness->ConsoleHas("Index did not map to an existing audio emitter"));
    Call("audio_emitter_gain", {R(-1), R(1)});
    EXPECT_FALSE(harness->ConsoleHas("Invalid audio emitter index (-1)"));

    ASSERT_GE(Call("audio_play_sound_on", {R(emitter), R(0), R(1), R(1)}), 0);
    harness->RunFrames(1);
    Call("audio_emitter_falloff", {R(emitter), R(-1), R(100), R(1)});
    EXPECT_TRUE(harness->ConsoleHas("After: Setting source reference distance")) << harness->ConsoleText();
    EXPECT_TRUE(harness->ConsoleHas("In function: KKAL_EmitterSetFalloff"));
    EXPECT_FALSE(harness->ConsoleHas("In function: operator()"));
}

// A gain too large for a float is infinite; silencing its group still silences the sound, where the
// product would be NaN, refused by the device every frame.
TEST_F(AudioLifetimes, ASilencedGroupSilencesASoundOfInfiniteGain) {
    Start(AudioTest_ToneGame(2.0, 44100));
    const double instance = Call("audio_play_sound", {R(0), R(0), R(1)});
    ASSERT_GE(instance, 0);
    Call("audio_sound_gain", {R(instance), R(1e300), R(0)});
    Call("audio_group_set_gain", {R(0), R(0), R(0)});
    for (int i = 0; i < 3; ++i) {
        harness->RunFrames(1);
        AudioTest_MixPeak(735);
    }
    EXPECT_EQ(AudioTest_MixPeak(735), 0);
    EXPECT_FALSE(harness->ConsoleHas("OpenAL Error")) << harness->ConsoleText();
}

// A sync group mixes its tracks into 16-bit blocks: a track played at a gain far past full scale
// clips at its own sign, so the loud tone comes out as a full-scale square wave in both directions.
TEST_F(AudioLifetimes, ASyncGroupTrackOfHugeGainClipsOnBothSides) {
    E2EOptions options = AudioTest_CommandGame(
        R"([{"name": "snd_track", "seconds": 2.0, "frequency": 300, "format": "ogg", "decode": "play"}])");
    options.handPacedStreams = true;
    Start(std::move(options));
    Call("audio_sound_gain", {R(0), R(1e9), R(0)});
    const double group = Call("audio_create_sync_group", {R(0)});
    ASSERT_GE(group, 0);
    EXPECT_GE(Call("audio_play_in_sync_group", {R(group), R(0)}), 0);
    Call("audio_start_sync_group", {R(group)});
    harness->RunFrames(2);
    ALCdevice_struct* device = alcGetCurrentContext()->device;
    std::vector<int16_t> out(static_cast<size_t>(2048) * static_cast<size_t>(device->channelCount));
    Mixer_MixBlock(device, out.data(), 2048, true);
    ALCdevice_struct::AdvanceSources(device, 2048);
    const auto [low, high] = std::minmax_element(out.begin(), out.end());
    EXPECT_GE(*high, 32000);
    EXPECT_LE(*low, -32000);
}

// ---- a play queue seen from a game: its Audio Playback events ----

struct QueueEvent {
    double queue, buffer, shutdown;
};
std::vector<QueueEvent> g_queueEvents;

void ProbePlayback(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    g_queueEvents.push_back({MapNumber(self, map, "queue_id"), MapNumber(self, map, "buffer_id"),
                             MapNumber(self, map, "queue_shutdown")});
}

constexpr int kAudioPlayback = 74;
const CompiledFunctionDef kQueueDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
    {"zvl_Object_obj_probe_Other_74", AsCompiled(&ProbePlayback)},
};
const CompiledFunctionTable kQueueTable{kQueueDefs, 2};

class AudioQueues : public StepProbeTest {
  protected:
    void SetUp() override {
        g_queueEvents.clear();
        KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
        harness_ = std::make_unique<E2EHarness>(
            ProbeGame_StepAndOtherOptions(kQueueTable, "e2e audio queues", kAudioPlayback));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        harness_.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
        g_queueEvents.clear();
    }
};

// A played buffer is reported as played; freeing the queue reports the ones still queued as shut
// down, at once, and lets their buffers go.
TEST_F(AudioQueues, FreeingAQueueReportsItsUnplayedBuffersAsShutDown) {
    double queue = -1;
    std::vector<double> buffers;
    InStep([&](CInstance* self) {
        queue = Call(self, "audio_create_play_queue", {Val(kBufferS16), Val(44100), Val(kAudioMono)}).Real();
        for (int i = 0; i < 3; ++i) {
            Val buffer = Call(self, "buffer_create", {Val(882), Val(kBufferFixed), Val(1)});
            Call(self, "buffer_fill", {buffer, Val(0), Val(kBufferS16), Val(4000), Val(882)});
            EXPECT_GE(Call(self, "audio_queue_sound", {Val(queue), buffer, Val(0), Val(882)}).Real(), 0);
            buffers.push_back(buffer.Real());
        }
        EXPECT_GE(Call(self, "audio_play_sound", {Val(queue), Val(0), Val(0)}).Real(), 0);
    });
    ASSERT_GE(queue, 200000);
    EXPECT_GT(AudioTest_MixPeak(600), 1000);  // past the first buffer (441 frames at 44100 Hz)
    harness_->RunFrames(2);
    ASSERT_EQ(g_queueEvents.size(), 1u);
    EXPECT_EQ(g_queueEvents[0].queue, queue);
    EXPECT_EQ(g_queueEvents[0].buffer, buffers[0]);
    EXPECT_EQ(g_queueEvents[0].shutdown, 0);

    InStep([&](CInstance* self) { Call(self, "audio_free_play_queue", {Val(queue)}); });
    harness_->RunFrames(1);
    ASSERT_EQ(g_queueEvents.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(g_queueEvents[i].queue, queue);
        EXPECT_EQ(g_queueEvents[i].buffer, buffers[i]);
        EXPECT_EQ(g_queueEvents[i].shutdown, 1);
    }
    InStep([&](CInstance* self) {
        for (double b : buffers) {
            Call(self, "buffer_delete", {Val(b)});
            EXPECT_EQ(Call(self, "buffer_exists", {Val(b)}).Real(), 0) << b;
        }
    });
}

}  // namespace

}  // namespace e2e_audio_lifetimes
