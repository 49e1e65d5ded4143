// Recording in a running game: the probe lists the capture devices, starts recording from the first
// through the audio_* built-ins and reads what arrives in the Audio Recording event, whose handler
// reads async_load. SDL's dummy driver captures silence at the pace of the real clock, so the test
// runs frames until the events come, never waiting on the clock itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_manager.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_netaudio {

namespace {

constexpr int kAudioRecording = 73;
constexpr int kBufferS16 = 4, kAudioMono = 0;

struct Recorded {
    double bufferId = -1, channel = -1, length = -1, bufferSize = -1;
    int64_t samples = 0, nonZero = 0;
};

std::vector<Recorded> g_recorded;

// The event's keys, the size of the buffer it names and the samples in it.
void ProbeRecording(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    EXPECT_TRUE(AsyncLoad(self, &map));
    Recorded r;
    r.bufferId = MapNumber(self, map, "buffer_id");
    r.channel = MapNumber(self, map, "channel_index");
    r.length = MapNumber(self, map, "data_len");
    r.bufferSize = Call(self, "buffer_get_size", {Val(r.bufferId)}).Real();
    if (CBuffer* b = BufferManager_GetBuffer(static_cast<int32_t>(r.bufferId))) {
        const auto* samples = reinterpret_cast<const int16_t*>(b->data);
        r.samples = static_cast<int64_t>(b->usedSize / 2);
        for (int64_t i = 0; i < r.samples; ++i) r.nonZero += samples[i] != 0;
    }
    g_recorded.push_back(r);
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0",
     reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&StepProbe_Handler))},
    {"zvl_Object_obj_probe_Other_73",
     reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&ProbeRecording))},
};
const CompiledFunctionTable kTable{kDefs, 2};

class Recording : public StepProbeTest {
  protected:
    void SetUp() override {
        g_recorded.clear();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        harness_ = std::make_unique<E2EHarness>(
            ProbeGame_StepAndOtherOptions(kTable, "e2e recording", kAudioRecording));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override {
        harness_.reset();
        g_recorded.clear();
    }
};

TEST_F(Recording, TheDummyCaptureDeviceRecordsSilenceIntoEvents) {
    double count = -1, handle = -1, badDevice = 0;
    double index = -1, format = -1, rate = -1, channels = -1;
    std::string name;
    InStep([&](CInstance* self) {
        count = Call(self, "audio_get_recorder_count", {}).Real();
        const Val info = Call(self, "audio_get_recorder_info", {Val(0)});
        name = Call(self, "ds_map_find_value", {info, Val("name")}).Text();
        index = MapNumber(self, info, "index");
        format = MapNumber(self, info, "data_format");
        rate = MapNumber(self, info, "sample_rate");
        channels = MapNumber(self, info, "channels");
        handle = Call(self, "audio_start_recording", {Val(0)}).Real();
        badDevice = Call(self, "audio_start_recording", {Val(count)}).Real();
    });
    ASSERT_GE(count, 1);  // the dummy driver's one default capture device
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(index, 0);
    EXPECT_EQ(format, kBufferS16);
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(channels, kAudioMono);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(badDevice, -1);

    // Frames until a tenth of a second of sound has come in; the device fills at its own pace.
    auto recordedSamples = [] {
        int64_t n = 0;
        for (const Recorded& r : g_recorded) n += r.samples;
        return n;
    };
    EXPECT_TRUE(harness_->RunUntil(
        [&] {
            if (recordedSamples() >= 1600) return true;
            std::this_thread::yield();  // the capture thread fills the ring
            return false;
        },
        2000000));
    ASSERT_FALSE(g_recorded.empty());
    for (const Recorded& r : g_recorded) {
        EXPECT_EQ(r.channel, handle);
        EXPECT_GT(r.length, 0);
        EXPECT_EQ(static_cast<int64_t>(r.length) % 2, 0);  // whole 16-bit mono samples
        EXPECT_EQ(r.bufferSize, r.length);
        EXPECT_EQ(r.samples * 2, static_cast<int64_t>(r.length));
        EXPECT_EQ(r.nonZero, 0);  // the dummy device hears silence
    }

    // Stopped, the recording posts nothing more; a second stop of the same handle fails.
    double stopped = -1, again = 0;
    InStep([&](CInstance* self) { stopped = Call(self, "audio_stop_recording", {Val(handle)}).Real(); });
    EXPECT_EQ(stopped, 0);
    const size_t events = g_recorded.size();
    harness_->RunFrames(30);
    EXPECT_EQ(g_recorded.size(), events);
    InStep([&](CInstance* self) { again = Call(self, "audio_stop_recording", {Val(handle)}).Real(); });
    EXPECT_EQ(again, -1);
}

}  // namespace

}  // namespace e2e_netaudio
