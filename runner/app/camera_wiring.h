// Connects the camera manager to the rooms (view cameras made, cloned, kept and dropped with rooms),
// the renderer's camera hooks and the event stages.
#pragma once

#include <cstdint>

#include "runner/world/run/world_variables.h"

// Run after the run's hooks are wired: the view and window-mapping tables are extended, not replaced.
void Startup_WireCameras();
// Processing a data file starts with an empty camera table and the default camera.
void Startup_ResetCameras();
// A view variable's write reaching the view's camera (the camera is what the view draws).
void Startup_MoveViewCamera(int32_t camera, ViewAreaField field, float value);
