// The graphics quality's table of layers, laid on the current room: the manager does it at every room
// start, the settings' quality button when it is clicked.
#pragma once

#include "game/support/script_toolkit.h"

namespace manager {

// perf 1, 2 or 3: that column, row by row; a layer the room lacks is skipped. Any other value leaves
// the room's layers as they are.
void ApplyQualityPreset(const zv::Value& perf);

}  // namespace manager
