// What the HUD's counters, tooltips and help panels share: the pointer, the run's objective lookup,
// the help-panel recipe and the view fitting the settings' resolution button reuses.
#pragma once

#include <cstdint>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace panels {
constexpr int32_t kBossRound = 13;
constexpr int32_t kDailyChallenge = 10;  // id_challenge of the daily challenge
constexpr int32_t kPanelColour = 5046335;  // red 63, green 0, blue 77

// The score objective of round i, or undefined when the run holds none for it (the boss round, or an
// index past the array's end): no objective, never a runtime error.
zv::Value ObjectiveAt(const zv::Value& i);

// The run's objectives are read as far as the array goes.
zv::Value ObjectiveCount();

// A round whose win opens the passive shop: i mod 3 equals 2.
bool SpecialRound(const zv::Value& i);

// The help-panel recipe: padding 10, 5, 5, 5, the dark violet box at alpha 0.9, wrapped at 350 when
// asked, its top-left at (x + 60, y + dy) of the help object; the colour and alpha stay set.
void HelpPanel_Draw(int32_t object, const zv::Value& text, bool wrapped, double dy);

// Whether the pointer of the moment (mouse, or the pad's cursor while it is active) is on the
// instance's own mask.
bool HelpPanel_Hovered();

// Sizes view 0, its camera and the application surface to the chosen screen shape and sets
// correctheightUI (the room start of every room, and the resolution button).
void Camera_FitView();

// Lays the room's background layers over the whole view of the chosen shape, not only over the
// 1080-pixel room: the rows a taller shape adds show the background too.
void Camera_FitBackgrounds();
}  // namespace panels
