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
    X(_direction) \
    X(_puissance) \
    X(_min_ship_pos) \
    X(_max_ship_pos) \
    X(_variation_ui_object_secoupe) \
    X(finalcountdown) \
    X(__dnd_lives) \
    X(a4) \
    X(_x) \
    X(_y) \
    X(mx) \
    X(my) \
    X(_time) \
    X(tooltip_id) \
    X(_arraylength) \
    X(_itemthreshold) \
    X(speedx) \
    X(speedy) \
    X(deckTemporary) \
    X(deckPlayed) \
    X(Lives) \
    X(scoreobjectiveid) \
    X(difficulty) \
    X(id_challenge) \
    X(bossdailyid) \
    X(dailychallengeid) \
    X(controlleractive) \
    X(verticalship) \
    X(fpsnum) \
    X(tutorialstep) \
    X(Datas) \
    X(NbPlayed) \
    X(NbDestroy) \
    X(phy_perf) \
    X(difficultyunlocked) \
    X(loadgame) \
    X(lastactiveroom) \
    X(arenarot) \
    X(arenax) \
    X(arenay) \
    X(timestart) \
    X(timertotal) \
    X(arrayObjectArena) \
    X(obj) \
    X(rot) \
    X(_speedx) \
    X(_speedy) \
    X(cursorspeed) \
    X(correctheightUI) \
    X(deleter) \
    X(Money) \
    X(deck) \
    X(Score) \
    X(ScoreObjective) \
    X(DataGoldSpentGame) \
    X(visibilily_ui) \
    X(visibility_tips) \
    X(ommetaphobia) \
    /* the list ends here */

#define ZV_GAME_VARIABLE_DECLARE(name) extern CompiledNameEntry g_VAR_##name;
ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_DECLARE)
#undef ZV_GAME_VARIABLE_DECLARE
