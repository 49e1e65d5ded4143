// time_source_create and time_source_start: scripts make configurable sources under the runner's
// roots (0 the frame root, 1 the game root, 2 the call-later root) or under sources of their own.
#pragma once

void TimeSource_RegisterBuiltins();
