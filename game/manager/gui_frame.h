// The arena's corner buttons (pause, inventory, codex) and the HUD's help icons draw their sprite with
// the interface rather than in the room, so that on the room-wide arena the dropper and the piece it
// holds pass behind them.
#pragma once

namespace manager {

// Draws self's sprite as the room would (its frame, scale, angle, blend and alpha), on the GUI layer
// at the spot the room shows it.
void DrawSelfOnGui();

// The run's button layer ("Buttons") active and shown again. In the tutorial before their steps the
// deck and codex buttons stay deactivated: the layer holds them too, and a hidden button takes no click.
void ActivateRunButtons();

}  // namespace manager
