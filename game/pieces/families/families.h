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

// A piece's collision with the death line while Triangle2 guards it: with the item owned the piece goes,
// otherwise its parent's collision runs.
inline void DeathLineUnlessTriangle2(CInstance* self, CInstance* other) {
    if (Owned(game::Triangle2))
        zv::Call(f_instance_destroy);
    else
        KKC_EventInherited(self, other);
}

// A creation in the arena room during ordinary play (not a restore from the save file).
inline bool LiveCreation() {
    return BuiltinVariable("room") == RoomRef(game::Arena) && zv::global[g_VAR_createstate] == 1;
}

// The pieces whose bodies are built in code (the letters, the bike wheel) bind them at Create and
// again at every Room Start. Leaving a room takes the body down, so a Room Start finds none of the
// earlier bindings; but a piece created while its room starts (a loaded run's pieces) hears that
// Room Start too and would carry two sets. So the piece keeps the ids it binds in `boundfixtures`,
// and before binding again removes those its body still carries. Both run on self.
void Body_RemoveOwnBindings();
void Body_KeepBinding(const zv::Value& binding);

}  // namespace families
