// What the menus' room buttons share: the game's ids, the toolkit, the input codes they test, the
// round settlement of the round-end and infinite-mode buttons, and the forms of drawing and pointer
// handling more than one button uses.
#pragma once

#include <cstdint>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/menus/buttons/buttons_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace buttons {

using zv::Value;

constexpr int32_t kPad = 0;
constexpr int32_t kLeftMouse = 1;
// The label's box leaves this much of the button's width free.
constexpr int32_t kLabelMargin = 20;
// The last fight's objective index: the round-end button sits it out.
constexpr int32_t kLastFight = 13;

// Assets as the built-ins answer them (room, object_index, object_get_parent): references.
inline Value ObjectRef(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}
inline Value RoomRef(int32_t room) {
    return zv::AssetRef(REFTYPE_ROOM, room);
}
inline bool InRoom(int32_t room) {
    return zv::builtin.room() == RoomRef(room);
}

// A flag the game sets some time after start: an unset one is neither true nor false.
inline bool Is(const Value& flag, bool value) {
    return !flag.IsUndefined() && flag == value;
}

// The round's draw pile is used up: not an array, or an empty one.
bool PileEmpty();

// Which end-of-round rules the settlement follows: the round-end button's, where an index past the
// last fight is an infinite round, or infinite mode's first settlement, which never is.
enum class Settlement { RoundEnd, InfiniteStart };
// Saves, pays the round, drops the penalty, sets the next shop's bands, counts families, coins and
// twins, moves the tutorial on, runs the passives' round-end effects and goes to the round-end room.
// The caller has checked the gates.
void Buttons_SettleRound(Settlement rules);

// A label centred on the button, white, fitted into it and drawn in the GUI layer; _text keeps it.
void Buttons_DrawCentredLabel(const Value& text);
// The shop doors' label: the prompt of input (ShowControllerInput's tag), then the translated desc.
void Buttons_DrawPromptLabel(const zv::Value& input);

// Whether the pointer lies on the button: the gamepad cursor while the gamepad is in use (pad set),
// else the mouse. In gamepad mode a room without the cursor has nothing under the pointer.
bool Buttons_PointerOnSelf(bool* pad);
// The pointer's click this frame: the pad's face1 going down, or the mouse's left button released.
bool Buttons_PointerClicked(bool pad);

// The sprite-only buttons (back, pause): dimmed at rest, full and larger under the pointer; a click
// by the mouse's release or the pad's face1 over the button runs user event 0.
void Buttons_HoverAndClick();

// The home menu's pages back to the base page: the launch and challenge layers deactivated and
// hidden, the base layer activated and shown; nothing in a room without them. Its lines are
// numbered from firstLine.
void Buttons_ShowBaseMenu(int firstLine);

}  // namespace buttons
