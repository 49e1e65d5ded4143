// time_source_create and time_source_start: scripts make configurable sources under the runner's
// roots (0 the frame root, 1 the game root, 2 the call-later root) or under sources of their own.
#pragma once

#include <cstdint>

void TimeSource_RegisterBuiltins();
// Whether a root or a source made by a script has this id.
bool TimeSource_Exists(int32_t id);
