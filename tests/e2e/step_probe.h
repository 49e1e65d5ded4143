// A probe Step handler that runs, once, the closure a test hands it: the test's code then runs as
// the probe's own Step event inside a real frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/e2e/harness.h"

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

// The compiled functions of a game whose probe has only that Step handler.
inline const CompiledFunctionTable& StepProbe_Table() {
    static const CompiledFunctionDef defs[] = {
        {"zvl_Object_obj_probe_Step_0",
         reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&StepProbe_Handler))}};
    static const CompiledFunctionTable table{defs, 1};
    return table;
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
        {"zvl_Object_obj_probe_Step_0",
         reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&StepProbe_Handler))},
        {"zvl_Object_obj_probe_Draw_0",
         reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&DrawProbe_Handler))}};
    static const CompiledFunctionTable table{defs, 2};
    return table;
}
