// What the piece families' code shares: the game's asset ids, the toolkit, the asset references and
// the tests every family makes.
#pragma once

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/pieces/families/families_functions.h"
#include "game/support/asset_refs.h"
#include "game/support/script_toolkit.h"
#include "runner/objects/event/dispatch.h"  // KKC_EventInherited
#include "textlib/support/library_script.h"

namespace families {

using zv::Value;
using zv::textlib::BuiltinVariable;

using zv::ObjectRef;
using zv::RoomRef;

inline bool Exists(int32_t object) {
    return static_cast<bool>(zv::Call(f_instance_exists, object));
}

// A passive item is owned while an instance of its object exists.
inline bool Owned(int32_t passive) {
    return Exists(passive);
}

// A creation in the arena room during ordinary play (not a restore from the save file).
inline bool LiveCreation() {
    return BuiltinVariable("room") == RoomRef(game::Arena) && zv::global[g_VAR_createstate] == 1;
}

}  // namespace families
