// A probe Step handler that runs, once, the closure a test hands it: the test's code then runs as
// the probe's own Step event inside a real frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"

// A test's handler as an entry of its compiled-function table.
template <typename F>
CompiledFunction AsCompiled(F* function) {
    return reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(function));
}

inline std::function<void(CInstance*)>& StepProbe_Pending() {
    static std::function<void(CInstance*)> pending;
    return pending;
}

// The compiled handler to list for the probe's Step event.
inline void StepProbe_Handler(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!StepProbe_Pending()) return;
    auto step = std::move(StepProbe_Pending());
    StepProbe_Pending() = nullptr;
    step(self);
}

inline void StepProbe_Reset() {
    StepProbe_Pending() = nullptr;
}

// Runs f in the probe's next Step event (one frame); false when no Step ran it.
inline bool StepProbe_Run(E2EHarness& harness, std::function<void(CInstance*)> f) {
    bool ran = false;
    StepProbe_Pending() = [&](CInstance* self) {
        f(self);
        ran = true;
    };
    harness.RunFrames(1);
    StepProbe_Pending() = nullptr;
    return ran;
}

// A test over one started game whose Step handler is StepProbe_Handler: InStep runs the test's
// code in the next frame. SetUp starts harness_; its end shuts the game down.
class StepProbeTest : public ::testing::Test {
  protected:
    StepProbeTest() { StepProbe_Reset(); }
    ~StepProbeTest() override { StepProbe_Reset(); }
    void TearDown() override { harness_.reset(); }
    void InStep(std::function<void(CInstance*)> f) { EXPECT_TRUE(StepProbe_Run(*harness_, std::move(f))); }
    // Starts the probe game whose one handler is the probe's Step.
    void StartProbeGame();
    std::unique_ptr<E2EHarness> harness_;
};

// The compiled functions of a game whose probe has only that Step handler.
inline const CompiledFunctionTable& StepProbe_Table() {
    static const CompiledFunctionDef defs[] = {
        {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)}};
    static const CompiledFunctionTable table{defs, 1};
    return table;
}

inline void StepProbeTest::StartProbeGame() {
    harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}));
    ASSERT_TRUE(harness_->Start());
}

// A Draw handler that runs the closure set here every frame (none: draws nothing).
inline std::function<void(CInstance*)>& DrawProbe_Closure() {
    static std::function<void(CInstance*)> draw;
    return draw;
}
inline void DrawProbe_Handler(CInstance* self, CInstance*, CCode*, RValue*) {
    if (DrawProbe_Closure()) DrawProbe_Closure()(self);
}

// The compiled functions of a game whose probe has the Step handler (entry 0) and the Draw
// handler (entry 1); list them as probe events 3 and 8.
inline const CompiledFunctionTable& StepDrawProbe_Table() {
    static const CompiledFunctionDef defs[] = {
        {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
        {"zvl_Object_obj_probe_Draw_0", AsCompiled(&DrawProbe_Handler)}};
    static const CompiledFunctionTable table{defs, 2};
    return table;
}

// Ends a game whose header, options, step-probe code and sprites the caller has written: the objects
// are the given one (index 0) and the probe (index 1), and one 160 x 120 room holds an instance of
// each, the object's at (x, y).
inline E2EOptions StepProbe_OneObjectGame(DataFileWriter& w, const ObjectInfo& object, int32_t x, int32_t y) {
    Zvpack_WriteOBJT(w, 17, {object, ProbeGame_StepProbe()});
    RoomInfo room;
    room.name = "rm_one_object";
    room.width = 160;
    room.height = 120;
    room.instances = {RoomInstanceInfo{x, y, 0, 100001}, RoomInstanceInfo{0, 0, 1, 100002}};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002})};
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &StepProbe_Table();
    return o;
}
