// What the end screens, recaps, tutorial and music share: the game's ids, the toolkit, the text
// library's forms and the room tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/hud/screens/screens_functions.h"
#include "game/support/script_toolkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace screens {

constexpr int32_t kFinalRound = 13;

inline zv::Value ObjectRef(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}
inline zv::Value RoomRef(int32_t room) {
    return zv::AssetRef(REFTYPE_ROOM, room);
}

// The current room is one of these.
inline bool RoomIs(std::initializer_list<int32_t> rooms) {
    const zv::Value here = zv::builtin.room();
    for (int32_t r : rooms)
        if (here == RoomRef(r)) return true;
    return false;
}

// The markup string's cached element (no unique id).
inline zv::Value Element(const zv::Value& markup) {
    return zv::Call(zvl_Script_vevizuri, markup, zv::Value::Undefined());
}

// A global as the screens read it: otherwise (undefined unless given, compared as false) while no
// run has set it, so that a room entered before any run shows nothing rather than failing.
inline zv::Value Known(const zv::Value& name, const CompiledNameEntry& variable,
                       const zv::Value& otherwise = zv::Value()) {
    return zv::Call(f_variable_global_exists, name) ? zv::global[variable].Get() : otherwise;
}

// Every dropper gets __dnd_lives (0 when it had none) and copies it into livenb: the lives as of
// the dropper's last step, which the end screens test.
void RefreshDropperLives();

// The end screens' shared half: the title fading and growing in with the screen's opa, the fade
// step and the swap to the end-of-run buttons. Self is the screen.
void EndScreenTitle(const zv::Value& key, int32_t gradient);
// The darkening overlay over the view at opa / 1.5; colour and alpha stay set.
void EndScreenOverlay();

}  // namespace screens
