// Recording a run's input with the vrq_* built-ins and replaying it in a new run: the replay sees
// the same keys in the same frames and draws the same random numbers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/input/input_recording.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

namespace {

constexpr int kEventOther = 7;
constexpr int kKeyA = 'A';

struct Probe {
    std::function<void(CInstance*)> step;
    std::vector<std::string> seen;  // per frame: "held pressed random"
    std::vector<std::string> system;
};
Probe g_probe;

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_probe.step) {
        auto step = std::move(g_probe.step);
        g_probe.step = nullptr;
        step(self);
    }
    g_probe.seen.push_back(std::to_string(static_cast<int>(Call(self, "keyboard_check", {Val(kKeyA)}).Real())) + " " +
                           std::to_string(static_cast<int>(Call(self, "keyboard_check_pressed", {Val(kKeyA)}).Real())) +
                           " " + std::to_string(static_cast<int>(Call(self, "irandom", {Val(1000)}).Real())));
}

// System events of other kinds (audio status) share the number: keep the replay's own.
void ProbeSystem(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue load;
    load.flags = 0;
    load.kind = VALUE_UNDEFINED;
    ASSERT_TRUE(BuiltinVar_Read(self, BuiltinVar_FindIndex("async_load"), ARRAY_INDEX_NONE, &load));
    Val map;
    map.v = load;
    const Val type = Call(self, "ds_map_find_value", {map, Val("type")});
    if (type.Kind() == VALUE_STRING && type.Text() == "ReplayPlaybackStopped") g_probe.system.push_back(type.Text());
}

template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
    {"zvl_Object_obj_probe_Other_75", AsCompiled(&ProbeSystem)},
};
const CompiledFunctionTable kTable{kDefs, 2};

std::unique_ptr<E2EHarness> StartGame() {
    ProbeGameSetup setup;
    setup.displayName = "e2e input recording";
    setup.probeEvents.resize(8);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[kEventOther] = {{75, 1}};
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    EXPECT_TRUE(harness->Start());
    return harness;
}

TEST(InputRecordingE2E, AReplayedRunSeesTheRecordedKeysAndRandomNumbers) {
    InputRecording_Reset();
    g_probe = Probe{};
    std::vector<std::string> recorded;
    std::string savedFile;
    {
        auto harness = StartGame();
        // Frame 1 starts recording keyboard input; the recorder stores what this frame's scripts
        // see from the next frame on.
        g_probe.step = [](CInstance* self) { Call(self, "vrq_record_input_playback", {Val(4)}); };
        harness->RunFrames(1);
        g_probe.seen.clear();
        harness->RunFrames(1);
        harness->KeyDown(kKeyA);
        harness->RunFrames(3);
        harness->KeyUp(kKeyA);
        harness->RunFrames(2);
        recorded = g_probe.seen;
        g_probe.step = [](CInstance* self) { Call(self, "vrq_save_input_playback", {Val("run.rec")}); };
        harness->RunFrames(1);
        ASSERT_TRUE(harness->ReadSavedFile("run.rec", &savedFile));
    }
    ASSERT_EQ(recorded.size(), 6u);
    int pressedFrames = 0, heldFrames = 0;
    for (const std::string& frame : recorded) {
        pressedFrames += frame.compare(0, 4, "1 1 ") == 0;
        heldFrames += frame[0] == '1';
    }
    EXPECT_EQ(pressedFrames, 1);
    EXPECT_GE(heldFrames, 2);
    ASSERT_FALSE(savedFile.empty());

    InputRecording_Reset();
    g_probe = Probe{};
    auto harness = StartGame();
    ASSERT_TRUE(harness->WriteSavedFile("run.rec", savedFile));
    // Loading puts the generator back where the recording began; nothing is pressed here.
    g_probe.step = [](CInstance* self) { Call(self, "vrq_input_playback", {Val("run.rec")}); };
    harness->RunFrames(1);
    g_probe.seen.clear();
    harness->RunFrames(6);
    std::vector<std::string> replayed(g_probe.seen.begin(), g_probe.seen.begin() + 6);
    EXPECT_EQ(replayed, recorded);
    harness->RunFrames(2);
    EXPECT_FALSE(InputRecording_IsPlaying());
    EXPECT_EQ(g_probe.system.size(), 1u) << "the end of the replay is announced once";
    EXPECT_TRUE(harness->ConsoleHas("Found input playback of 7 frames"));
}

}  // namespace
