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
    X(locData) \
    X(translations) \
    X(NbPassiveEaten) \
    X(ratio) \
    X(fullscreenstatus) \
    X(active_save) \
    X(controllertype) \
    X(vibration) \
    X(cursorspeed) \
    X(aa) \
    X(vsync) \
    X(fpsshown) \
    X(fpsnum) \
    X(perf) \
    X(phy_perf) \
    X(UnlockListItems) \
    X(UnlockListPassive) \
    X(soundvol) \
    X(musicvol) \
    X(UnlockListMedals) \
    X(DatasRecord) \
    X(DataAllTime) \
    X(difficultyunlocked) \
    X(alllevelscleared) \
    X(TotalObjectEaten) \
    X(TimerRecord) \
    X(TimeUltimateRecord) \
    X(ommetaphobia) \
    X(u_id) \
    X(language) \
    X(res_width) \
    X(res_height) \
    X(correctheightUI) \
    X(controlleractive) \
    X(visibilily_ui) \
    X(visibility_tips) \
    X(is_game_restarting) \
    X(loadgame) \
    X(difficulty) \
    X(diffobjective) \
    X(id_challenge) \
    X(dailychallengeid) \
    X(mapdaily) \
    X(bossdailyid) \
    X(pdeck_common) \
    X(pdeck_rare) \
    X(lastimportantactiveroom) \
    X(lastactiveroom) \
    X(Reroll) \
    X(GoldSpent) \
    X(MaxScore) \
    X(MaxRound) \
    X(MaxNbObjects) \
    X(NbPlayed) \
    X(NbCreated) \
    X(NbDestroy) \
    X(NbMalus) \
    X(MedalsList) \
    X(arena0) \
    X(arena1) \
    X(arena2) \
    X(arena3) \
    X(arena4) \
    X(arena5) \
    X(arena6) \
    X(arena7) \
    X(mouse_joint) \
    X(fps_history) \
    X(fps_history_max) \
    X(fps_threshold) \
    X(avg_fps) \
    X(start_fps) \
    X(variable) \
    X(LoadDeviceData) \
    X(LoadPlayerData) \
    X(_tex) \
    X(_con) \
    X(_eat) \
    X(_gen) \
    X(WhaleEffect) \
    X(bannedfamily) \
    /* the list ends here */

#define ZV_GAME_VARIABLE_DECLARE(name) extern CompiledNameEntry g_VAR_##name;
ZV_GAME_VARIABLES(ZV_GAME_VARIABLE_DECLARE)
#undef ZV_GAME_VARIABLE_DECLARE
