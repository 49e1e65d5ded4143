// Connects the camera manager to the rooms (view cameras made, cloned, kept and dropped with rooms),
// the renderer's camera hooks and the event stages.
#pragma once

// Run after the run's hooks are wired: the view and window-mapping tables are extended, not replaced.
void Startup_WireCameras();
// Processing a data file starts with an empty camera table and the default camera.
void Startup_ResetCameras();
