// The variable names the game's compiled code uses, each a name entry that loading binds to the
// variable's id (g_VAR_<name>). Instance and global variables share one numbering, so every name
// has a slot in both.
#pragma once

#include "runner/core/code/code.h"  // CompiledNameEntry

#define ZV_GAME_VARIABLES(X) \
    X(frame_count)           \
    X(frame_goal)            \
    X(frame_times)           \
    X(gem)                   \
    X(fontsize)              \
    X(heard)                 \
    X(held_steps)            \
    X(keys_seen)             \
    X(kind)                  \
    X(last_timer)            \
    X(life)                  \
    X(locale)                \
    X(merged)                \
    X(merges)                \
    X(next_tier)             \
    X(piece_goal)            \
    X(saved)                 \
    X(merge_score)           \
    X(sparks_destroyed)      \
    X(sparks_made)           \
    X(steps)                 \
    X(tier)                  \
    X(title)                 \
    X(typist) \
    X(variable) \
    X(i) \
    X(nbmeteorites) \
    X(combinepoints) \
    X(futureobject) \
    X(objcost) \
    X(createstate) \
    X(Score) \
    X(Datas) \
    X(NbDestroy) \
    X(NbCreated) \
    X(deck) \
    X(temp) \
    X(costreroll) \
    /* the list ends here */

#define ZV_GAME_VARIABLE_DECLARE(name) extern CompiledNameEntry g_VAR_##name;
ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_DECLARE)
#undef ZV_GAME_VARIABLE_DECLARE
