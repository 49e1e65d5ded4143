// The arena's corner buttons (pause, inventory, codex) and the HUD's help icons draw their sprite with
// the interface rather than in the room, so that on the room-wide arena the dropper and the piece it
// holds pass behind them.
#pragma once

namespace manager {

// Draws self's sprite as the room would (its frame, scale, angle, blend and alpha), on the GUI layer
// at the spot the room shows it.
void DrawSelfOnGui();

}  // namespace manager
