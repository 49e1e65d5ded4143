// The home menu's show of falling pieces.
#pragma once

#include "runner/core/compiled/script_value.h"

// The burst for a roll of 0 to 100 (the show's own Alarm rolls it; tests roll it themselves).
void Manager_MenuShowBurst(const zv::Value& roll);

// Clears the show: its pieces leave without their vanishing sparks, and a burst still to come never
// falls. The challenge page's right-hand cards stand where the pile lies.
void Manager_MenuShowClear();
