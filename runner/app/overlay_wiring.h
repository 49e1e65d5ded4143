// Connects the in-game debug overlay: the graphics layer's scene bracket, the frame loop's timing
// markers, the input gates and the character feed, fps_real, the device's font textures and the
// switches that open the overlay at start.
#pragma once

// Run after the run's hooks and the input tables are wired: their entries are extended, not replaced.
void Startup_WireOverlay();
