// GlobalManager: the persistent manager in room 0. Its Game Start gives every shared global its
// default, reads the platform's language and user, loads the settings and the active slot's
// progress, installs the interface fonts and applies the speeds and the display settings.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/platform_calls.h"
#include "game/settings/settings.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using manager::PlatformCall;

namespace {

constexpr int32_t kSoundGroup = 1;
constexpr int32_t kMusicGroup = 2;
constexpr int32_t kSpeedInFramesPerSecond = 0;
constexpr int64_t kWarningRed = 0xFF6B81;  // RGB
constexpr int64_t kLivesPink = 0xFFC0CB;   // RGB

struct LanguageCode {
    ConstantText name;
    int64_t code;
};
constexpr LanguageCode kLanguages[] = {{"english"_kt, 0}, {"french"_kt, 1},    {"schinese"_kt, 2},
                                       {"russian"_kt, 3}, {"brazilian"_kt, 4}, {"spanish"_kt, 5},
                                       {"italian"_kt, 6}, {"japanese"_kt, 7}};

}  // namespace

void zvl_Object_GlobalManager_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // mouse_joint = noone;
    self[g_VAR_mouse_joint] = noone;
    Line(2);  // fps_history = [];
    self[g_VAR_fps_history] = Value::Array({});
    Line(3);  // fps_history_max = 60;
    self[g_VAR_fps_history_max] = 60;
    Line(4);  // fps_threshold = 55;
    self[g_VAR_fps_threshold] = 55;
    Line(5);  // avg_fps = 60;
    self[g_VAR_avg_fps] = 60;
    Line(6);  // start_fps = false;
    self[g_VAR_start_fps] = false;
}

// The defaults of every shared global (not controlleractive, which the cursor owns).
void Manager_GiveDefaults() {
    Line(10);  // display, speed and input
    global[g_VAR_fpsnum] = 60;
    global[g_VAR_perf] = 0;
    global[g_VAR_phy_perf] = 180;
    global[g_VAR_aa] = 0;
    global[g_VAR_vsync] = false;
    global[g_VAR_fpsshown] = false;
    global[g_VAR_fullscreenstatus] = 1;
    global[g_VAR_ratio] = 0;
    global[g_VAR_res_width] = 1920;
    global[g_VAR_res_height] = 1080;
    global[g_VAR_correctheightUI] = 0;
    global[g_VAR_controllertype] = 1;
    global[g_VAR_cursorspeed] = 1;
    global[g_VAR_vibration] = true;
    global[g_VAR_fontsize] = 1;
    Line(11);  // interface
    global[g_VAR_language] = ""_k;
    global[g_VAR_visibilily_ui] = true;
    global[g_VAR_visibility_tips] = true;
    global[g_VAR_ommetaphobia] = false;
    global[g_VAR_pressrun_input] = -1;  // no press yet
    global[g_VAR_pressrun_room] = -1;
    global[g_VAR_pressrun_time] = 0;
    global[g_VAR_pressrun_x] = 0;
    global[g_VAR_pressrun_y] = 0;
    Line(12);  // slot and identity
    global[g_VAR_active_save] = 0;
    global[g_VAR_u_id] = 0;
    global[g_VAR_is_game_restarting] = false;
    global[g_VAR_loadgame] = false;
    Line(13);  // run set-up
    global[g_VAR_difficultyunlocked] = -1;
    global[g_VAR_difficulty] = -1;
    global[g_VAR_diffobjective] = 0;
    global[g_VAR_id_challenge] = 0;
    global[g_VAR_dailychallengeid] = 0;
    global[g_VAR_mapdaily] = 0;
    global[g_VAR_bossdailyid] = 0;
    global[g_VAR_pdeck_common] = 0;
    global[g_VAR_pdeck_rare] = 0;
    Line(14);  // rooms visited
    global[g_VAR_lastimportantactiveroom] = AssetRef(REFTYPE_ROOM, game::Home);
    global[g_VAR_lastactiveroom] = AssetRef(REFTYPE_ROOM, game::Arena);
    Line(15);  // audio
    global[g_VAR_soundvol] = 0.5;
    global[g_VAR_musicvol] = 0.5;
    Line(16);  // progress
    global[g_VAR_alllevelscleared] = false;
    global[g_VAR_UnlockListItems] = Value::Array({});
    global[g_VAR_UnlockListPassive] = Value::Array({});
    global[g_VAR_UnlockListMedals] = Value::Array({});
    global[g_VAR_TotalObjectEaten] = 0;
    Line(17);  // global.DataAllTime = { Reroll: 0 };
    Value allTime = Value::Struct();
    allTime[g_VAR_Reroll] = 0;
    global[g_VAR_DataAllTime] = allTime;
    Line(18);  // global.DatasRecord = { GoldSpent: 0, ..., MedalsList: [0] };
    Value record = Value::Struct();
    record[g_VAR_GoldSpent] = 0;
    record[g_VAR_MaxScore] = 0;
    record[g_VAR_MaxRound] = 0;
    record[g_VAR_MaxNbObjects] = 0;
    record[g_VAR_NbPlayed] = 0;
    record[g_VAR_NbCreated] = 0;
    record[g_VAR_NbDestroy] = 0;
    record[g_VAR_NbMalus] = 0;
    record[g_VAR_MedalsList] = Value::Array({0});
    global[g_VAR_DatasRecord] = record;
    Line(19);  // global.TimerRecord = { arena0: 0, ..., arena7: 0 };
    Value timer = Value::Struct();
    for (const CompiledNameEntry* arena : {&g_VAR_arena0, &g_VAR_arena1, &g_VAR_arena2, &g_VAR_arena3,
                                           &g_VAR_arena4, &g_VAR_arena5, &g_VAR_arena6, &g_VAR_arena7})
        timer[*arena] = 0;
    global[g_VAR_TimerRecord] = timer;
    global[g_VAR_TimeUltimateRecord] = 0;
}

void zvl_Object_GlobalManager_Other_2(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // steam_init();
    PlatformCall("steam_init", false);
    Line(2);  // every global's default
    Manager_GiveDefaults();
    Line(20);  // global.language = steam_current_game_language();
    global[g_VAR_language] = PlatformCall("steam_current_game_language", ""_k);
    Line(21);  // if (global.language == "english") global.locale = int64(0); ... (eight separate tests)
    for (const LanguageCode& language : kLanguages)
        if (global[g_VAR_language] == language.name.value()) global[g_VAR_locale] = language.code;
    Line(22);  // audio_group_load(audiogroup1); audio_group_load(audiogroup2);
    Call(f_audio_group_load, kSoundGroup);
    Call(f_audio_group_load, kMusicGroup);
    Line(23);  // if (steam_initialised()) global.u_id = steam_get_user_account_id();
    if (PlatformCall("steam_initialised", false))
        global[g_VAR_u_id] = PlatformCall("steam_get_user_account_id", 0);
    Line(24);  // if (steam_utils_is_steam_running_on_steam_deck()) global.fontsize = 2;
    if (PlatformCall("steam_utils_is_steam_running_on_steam_deck", false)) global[g_VAR_fontsize] = 2;
    Line(25);  // script_execute(LoadDeviceData); script_execute(LoadPlayerData);
    Call(f_script_execute, global[g_VAR_LoadDeviceData]);
    Call(f_script_execute, global[g_VAR_LoadPlayerData]);
    Line(26);  // on the handheld: ratio 1, controllertype 3, controlleractive true
    if (PlatformCall("steam_utils_is_steam_running_on_steam_deck", false)) {
        global[g_VAR_ratio] = 1;
        global[g_VAR_controllertype] = 3;
        global[g_VAR_controlleractive] = true;
    }
    Line(27);  // the working fonts: the "_ref" sources, then the language's own
    settings::BindDisplayFonts("_ref"_k);
    Line(28);
    if (global[g_VAR_locale] == 2) settings::BindDisplayFonts("_Chinese"_k);
    Line(29);
    if (global[g_VAR_locale] == 3) settings::BindDisplayFonts("_Russian"_k);
    Line(30);
    if (global[g_VAR_locale] == 7) settings::BindDisplayFonts("_JP"_k);
    Line(31);  // B and NB for the text size, in the language's column
    settings::BindBodyFonts(global[g_VAR_fontsize], settings::BodyFamily(global[g_VAR_locale]));
    Line(32);  // the font of text without one
    settings::BindDefaultFont(global[g_VAR_locale]);
    Line(33);  // __vevizuri_config_colours().c_warningred = vevizuri_rgb_to_bgr(0xFF6B81);
    // The game's warning red, a colour of its own beside the library's: the library's c_lightred is
    // too dark to read on the game's dark panels, and stays as the library gives it.
    Call(f_variable_struct_set, Call(zvl_Script___vevizuri_config_colours), "c_warningred"_k,
         Call(zvl_Script_vevizuri_rgb_to_bgr, kWarningRed));
    // And the pink of the lives count ([c_pink] when nine or more), which the library does not name.
    Call(f_variable_struct_set, Call(zvl_Script___vevizuri_config_colours), "c_pink"_k,
         Call(zvl_Script_vevizuri_rgb_to_bgr, kLivesPink));
    Line(34);  // vevizuri_refresh_everything();
    Call(zvl_Script_vevizuri_refresh_everything);
    Line(35);  // the first difficulty once the tutorial medal is owned
    if (Call(f_array_contains, global[g_VAR_UnlockListMedals], AssetRef(REFTYPE_OBJECT, game::TutoMedal)) &&
        global[g_VAR_difficultyunlocked] < 1)
        global[g_VAR_difficultyunlocked] = 0;
    Line(36);  // global.difficulty = global.difficultyunlocked;
    global[g_VAR_difficulty] = global[g_VAR_difficultyunlocked];
    Line(37);  // game_set_speed(global.fpsnum, gamespeed_fps);
    Call(f_game_set_speed, global[g_VAR_fpsnum], kSpeedInFramesPerSecond);
    Line(38);  // physics_world_update_speed(global.phy_perf);
    Call(f_physics_world_update_speed, global[g_VAR_phy_perf]);
    Line(39);  // display_reset(global.aa, global.vsync);
    Call(f_display_reset, global[g_VAR_aa], global[g_VAR_vsync]);
}

void zvl_Object_GlobalManager_Other_3(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.is_game_restarting == false) steam_shutdown();
    if (global[g_VAR_is_game_restarting] == false) PlatformCall("steam_shutdown", false);
    Line(2);  // global.is_game_restarting = false;
    global[g_VAR_is_game_restarting] = false;
}
