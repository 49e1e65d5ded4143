// The script built-ins over surfaces: creating, querying, targeting, drawing, copying, reading and
// saving them, and saving the screen.
#pragma once

#include <cstdint>

// Registers the surface_*, draw_surface*, screen_save* and draw_getpixel* built-ins.
void Surface_RegisterBuiltins();

// The direct entry of compiled scripts for surface_set_target; -1 as depth id uses the surface's own.
bool KKC_SurfaceSetTarget(int32_t surfaceId, int32_t depthId);
