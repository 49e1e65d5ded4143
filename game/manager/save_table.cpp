// What each save family's values may be: the one table the loaders check what they read against.
// The bounds are those of what the game itself can make of a value (a setting the menus offer, a
// count a run can reach, a number the HUD draws on one line), with room to spare.
#include <iterator>

#include "game/game_variables.h"
#include "game/manager/save_file.h"

using namespace zv;

namespace manager {

namespace {

// A count, a sum or a time of a run or of all runs: what a 64-bit whole number holds.
constexpr double kCount = 9.2e18;
// A number the HUD or the shop draws on one line through the run: at most thirteen digits.
constexpr double kShown = 1e12;
// A place or an angle of the arena or of a piece.
constexpr double kPlace = 1e6;

const SaveKey kDeviceKeys[] = {
    {"_ratio"_kt, &g_VAR_ratio, SaveCheck::Whole, 0, 2},
    {"_statusfullscreen"_kt, &g_VAR_fullscreenstatus, SaveCheck::Whole, 0, 2},
    {"_savenumber"_kt, &g_VAR_active_save, SaveCheck::Whole, 0, 2},
    {"_savecontroller"_kt, &g_VAR_controllertype, SaveCheck::Whole, 1, 3},
    {"_savefontsize"_kt, &g_VAR_fontsize, SaveCheck::Whole, 0, 2},
    {"_savevibrations"_kt, &g_VAR_vibration, SaveCheck::Flag},
    // The menu steps by 0.2 from 0.8 to 1.2; the sums' rounding stays well inside.
    {"_savecursorspeed"_kt, &g_VAR_cursorspeed, SaveCheck::Number, 0.5, 2},
    {"_aa"_kt, &g_VAR_aa, SaveCheck::Antialias},
    {"_vsync"_kt, &g_VAR_vsync, SaveCheck::Flag},
    {"_fpsstatus"_kt, &g_VAR_fpsshown, SaveCheck::Flag},
    // The menus offer 60 and 120 frames a second; fewer than 30 is no game to play.
    {"_fpsnum"_kt, &g_VAR_fpsnum, SaveCheck::Whole, 30, 240},
    {"_perf"_kt, &g_VAR_perf, SaveCheck::Whole, 0, 3},
    // The menus offer 90, 120 and 180 physics updates a second.
    {"_phyperf"_kt, &g_VAR_phy_perf, SaveCheck::Whole, 30, 480},
};

// The writer's order; the reader reads the records before the medals.
const SaveKey kProgressKeys[] = {
    {"_unlocksItems"_kt, &g_VAR_UnlockListItems, SaveCheck::ItemList},
    {"_unlocksPassive"_kt, &g_VAR_UnlockListPassive, SaveCheck::ObjectList},
    {"_soundvol"_kt, &g_VAR_soundvol, SaveCheck::Number, 0, 1},
    {"_musicvol"_kt, &g_VAR_musicvol, SaveCheck::Number, 0, 1},
    {"_language"_kt, &g_VAR_locale, SaveCheck::Whole, 0, 7},
    {"_unlockmedals"_kt, &g_VAR_UnlockListMedals, SaveCheck::MedalList},
    {"_datasrecord"_kt, &g_VAR_DatasRecord, SaveCheck::Counters, 0, kCount},
    {"_datasalltime"_kt, &g_VAR_DataAllTime, SaveCheck::Counters, 0, kCount},
    // -1 before the tutorial, then the highest level unlocked.
    {"_unlockdifficulty"_kt, &g_VAR_difficultyunlocked, SaveCheck::Whole, -1, 6},
    {"_fullclear"_kt, &g_VAR_alllevelscleared, SaveCheck::Flag},
    {"_totalobjecteaten"_kt, &g_VAR_TotalObjectEaten, SaveCheck::Whole, 0, kCount},
    {"_timerecord"_kt, &g_VAR_TimerRecord, SaveCheck::Counters, 0, kCount},
    {"_timeultimaterecord"_kt, &g_VAR_TimeUltimateRecord, SaveCheck::Number, 0, kCount},
    {"_ommetaphobia"_kt, &g_VAR_ommetaphobia, SaveCheck::Flag},
};

// The seed first (no global: the loader hands it to the random generator), then the globals in the
// order the loader restores them.
const SaveKey kRunKeys[] = {
    {"_seed"_kt, nullptr, SaveCheck::Whole, 0, 4294967295.0},
    {"_lives"_kt, &g_VAR_Lives, SaveCheck::Whole, -99, 999},
    {"_score"_kt, &g_VAR_Score, SaveCheck::Number, 0, kShown},
    {"_money"_kt, &g_VAR_Money, SaveCheck::Number, -kShown, kShown},
    {"_deleter"_kt, &g_VAR_deleter, SaveCheck::Whole, 0, 999},
    {"_objectiveid"_kt, &g_VAR_scoreobjectiveid, SaveCheck::Whole, 0, 999},
    {"_passivelist"_kt, &g_VAR_ObjectBought, SaveCheck::ObjectList},
    {"_deck"_kt, &g_VAR_deck, SaveCheck::ObjectList},
    {"_deckplayed"_kt, &g_VAR_deckPlayed, SaveCheck::ObjectList},
    // -1 the tutorial, 0 to 6 the levels.
    {"_difficulty"_kt, &g_VAR_difficulty, SaveCheck::Whole, -1, 6},
    {"_whalecreate"_kt, &g_VAR_WhaleCreate, SaveCheck::Flag},
    {"_tempdeck"_kt, &g_VAR_deckTemporary, SaveCheck::ObjectList},
    {"_passivecost"_kt, &g_VAR_costpassive, SaveCheck::Number, 0, kShown},
    {"_rerollcost"_kt, &g_VAR_costreroll, SaveCheck::Number, 0, kShown},
    {"_deleterpoints"_kt, &g_VAR_deleterpoints, SaveCheck::Number, 0, kShown},
    {"_commonluck"_kt, &g_VAR_commonluck, SaveCheck::Number, 0, 1000},
    {"_rareluck"_kt, &g_VAR_rareluck, SaveCheck::Number, 0, 1000},
    {"_epicluck"_kt, &g_VAR_epicluck, SaveCheck::Number, 0, 1000},
    {"_tutostep"_kt, &g_VAR_tutorialstep, SaveCheck::Whole, 0, 999},
    {"_animaleaten"_kt, &g_VAR_animalseaten, SaveCheck::Whole, 0, kCount},
    // The whale's prey: 1 black holes, 2 whales, 3 coins, 4 trains, 5 bombs, 6 hearts, 7 passives.
    {"_whalestatus"_kt, &g_VAR_WhaleEffect, SaveCheck::Whole, 1, 7},
    {"_arenarot"_kt, &g_VAR_arenarot, SaveCheck::Number, -kPlace, kPlace},
    {"_arenax"_kt, &g_VAR_arenax, SaveCheck::Number, -kPlace, kPlace},
    {"_arenay"_kt, &g_VAR_arenay, SaveCheck::Number, -kPlace, kPlace},
    {"_unlockrecap"_kt, &g_VAR_UnlocksMedalsRecap, SaveCheck::MedalList},
    {"_bowlingballdestroyed"_kt, &g_VAR_BowlingBallDestroy, SaveCheck::Whole, 0, kCount},
    {"_whalePassiveEaten"_kt, &g_VAR_NbPassiveEaten, SaveCheck::Whole, 0, 999},
    {"_verticalship"_kt, &g_VAR_verticalship, SaveCheck::Flag},
    {"_chalid"_kt, &g_VAR_id_challenge, SaveCheck::Whole, 0, 999},
    // The shop's four pools, which it draws from: never empty.
    {"_commonobj"_kt, &g_VAR_Circle_Common, SaveCheck::ObjectList, 1},
    {"_rareobj"_kt, &g_VAR_Circle_Rare, SaveCheck::ObjectList, 1},
    {"_epicobj"_kt, &g_VAR_Circle_Epic, SaveCheck::ObjectList, 1},
    {"_legobj"_kt, &g_VAR_Circle_Legendary, SaveCheck::ObjectList, 1},
    {"_passiveobj"_kt, &g_VAR_ObjectList, SaveCheck::ObjectList},
    // The family pair the run bans (1 to 4), and the daily boss (0 none, 1 to 4).
    {"_banfam"_kt, &g_VAR_bannedfamily, SaveCheck::Whole, 1, 4},
    {"_banremoved"_kt, &g_VAR_BanRemoved, SaveCheck::ObjectList},
    {"_firstwallpoints"_kt, &g_VAR_firstwallpoints, SaveCheck::Number, 0, kShown},
    {"_wheelnumber"_kt, &g_VAR_combinenumber, SaveCheck::Whole, 0, kCount},
    {"_timertotal"_kt, &g_VAR_timertotal, SaveCheck::Number, 0, kCount},
    // The thirteen rounds' objectives, and those an endless run adds.
    {"_objectivelist"_kt, &g_VAR_ScoreObjective, SaveCheck::Numbers, 13, kCount},
    // The endless rounds missed: each drops one wheel more than the last, and the arena is full long
    // before a hundred.
    {"_nailamount"_kt, &g_VAR_NbMalusInfinitemode, SaveCheck::Whole, 0, 100},
    {"_bossdaily"_kt, &g_VAR_bossdailyid, SaveCheck::Whole, 0, 4},
    // The daily numbers a run draws (1 to 20, the map 1 to 6), 0 outside a daily run.
    {"_daily"_kt, &g_VAR_dailychallengeid, SaveCheck::Whole, 0, 20},
    {"_mapdaily"_kt, &g_VAR_mapdaily, SaveCheck::Whole, 0, 6},
    {"_datas"_kt, &g_VAR_Datas, SaveCheck::Counters, 0, kCount},
    {"_spentgoldgame"_kt, &g_VAR_DataGoldSpentGame, SaveCheck::Number, 0, kCount},
};

const SaveKey kPieceKeys[] = {
    {"rot"_kt, nullptr, SaveCheck::Number, -kPlace, kPlace},
    // Triangle36's generations left: 999 at most, never below 0.
    {"genreq"_kt, &g_VAR_generaterequirement, SaveCheck::Whole, 0, 999},
    {"firstwall"_kt, &g_VAR_firstwallhit, SaveCheck::Flag},
    {"usbtrig"_kt, &g_VAR_usbtrigger, SaveCheck::Whole, 0, 1},
    {"_speedx"_kt, &g_VAR_speedx, SaveCheck::Number, -kPlace, kPlace},
    {"_speedy"_kt, &g_VAR_speedy, SaveCheck::Number, -kPlace, kPlace},
};

}  // namespace

SaveTable SaveFile_DeviceKeys() {
    return {kDeviceKeys, std::size(kDeviceKeys)};
}
SaveTable SaveFile_ProgressKeys() {
    return {kProgressKeys, std::size(kProgressKeys)};
}
SaveTable SaveFile_RunKeys() {
    return {kRunKeys, std::size(kRunKeys)};
}
SaveTable SaveFile_PieceKeys() {
    return {kPieceKeys, std::size(kPieceKeys)};
}

}  // namespace manager
