// Runs of presses: presses of one input (the pointer, Space, the pad's left shoulder) each less than a
// second after the one before, the pointer's on one spot. The manager follows the run at the start of every
// step; a button the run's last press was on, or that the pointer has drifted onto from that spot, in a room
// the run did not begin in, takes no use from it and is drawn dimmed until the run has rested a second. So
// clicks on one spot, however fast the rooms change under them, never carry the player through a room they
// have not looked at, while a click after a pause is always taken.
#pragma once

#include "game/support/script_toolkit.h"

namespace manager {

// The inputs a run is made of.
constexpr int32_t kPressPointer = 0;  // the mouse's left button, or the pad's face1 on its cursor
constexpr int32_t kPressSpace = 32;
constexpr int32_t kPressShoulder = 32775;  // gp_shoulderlb

// The alpha of a button held back, and of its label.
constexpr double kHeldBackAlpha = 0.4;

// Whether self (a button) takes no use of input now.
bool Button_HeldBack(int32_t input);
// The alpha self is drawn with: kHeldBackAlpha while the pointer's click is held back, else 1.
double Button_Alpha();

}  // namespace manager
