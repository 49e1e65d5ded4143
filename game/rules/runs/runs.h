// What the runs code shares: the game's asset ids, the toolkit, and the text library's helpers for a
// script file's global binding and the built-in variables of the room and the clock.
#pragma once

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/runs/runs_handlers.h"
#include "game/support/script_toolkit.h"
#include "textlib/support/library_script.h"

namespace runs {

using zv::Value;

using zv::textlib::BindGlobals;
using zv::textlib::BuiltinVariable;

// Rooms and objects as the built-in variables room and object_index give them: references.
inline Value ObjectRef(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}
inline Value RoomRef(int32_t room) {
    return zv::AssetRef(REFTYPE_ROOM, room);
}

// Two pi as the scripts write it.
inline constexpr double kTwoPi = 6.283185307179586;

}  // namespace runs

// The daily challenge's branch of StartChallenge.
void Runs_DailySetUp();
