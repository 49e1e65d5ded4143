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
    X(desc) \
    X(futureobject) \
    X(combinepoints) \
    X(objcost) \
    X(eatingpoints) \
    X(generaterequirement) \
    X(speedx) \
    X(speedy) \
    X(loadgame) \
    X(DataAllTime) \
    X(UnlockListItems) \
    X(fpsnum) \
    X(pdeck_common) \
    X(pdeck_rare) \
    X(_x) \
    X(_y) \
    X(fruit1) \
    X(Score) \
    X(Datas) \
    X(NbCreated) \
    X(difficulty) \
    X(tutorialstep) \
    X(invoked) \
    X(Lives) \
    X(controlleractive) \
    X(vibration) \
    X(system) \
    X(type) \
    X(emitter) \
    X(Money) \
    X(DataGoldSpentGame) \
    X(deck) \
    X(_arraylength) \
    X(_itemthreshold) \
    X(ObjectBought) \
    X(scoreval) \
    X(id_challenge) \
    X(Circle_Common) \
    X(Circle_Rare) \
    X(Circle_Epic) \
    X(Circle_Legendary) \
    X(ObjectList) \
    X(costpassive) \
    X(correctheightUI) \
    X(bossdailyid) \
    X(scoreobjectiveid) \
    X(firstwallitem) \
    X(firstwallhit) \
    X(evolveobject) \
    X(hascollide) \
    X(attachedobject) \
    X(bounce) \
    /* the list ends here */

#define ZV_GAME_VARIABLE_DECLARE(name) extern CompiledNameEntry g_VAR_##name;
ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_DECLARE)
#undef ZV_GAME_VARIABLE_DECLARE
