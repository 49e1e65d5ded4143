// Whether the player is steering with the gamepad. The cursor sets the global the first time it
// steps; before that (the loading room, a menu without a cursor) the mouse is in use.
#pragma once

#include "game/game_variables.h"
#include "game/support/script_toolkit.h"

inline bool Game_ControllerActive() {
    const zv::Value active = zv::global[g_VAR_controlleractive];
    return !active.IsUndefined() && active == true;
}
