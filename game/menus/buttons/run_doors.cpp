// The way into and out of a saved run: B_ContinueGame resumes the active slot's run from the home
// menu (and a paused run from the pause room); B_EndGame closes a finished run for good.
#include "game/manager/gui_frame.h"
#include "game/manager/platform_calls.h"
#include "game/manager/save_file.h"
#include "game/menus/buttons/buttons.h"

using namespace zv;
using namespace buttons;
using namespace std::literals;

namespace {

constexpr int32_t kHighestDifficulty = 6;

// The active slot's run file of this stem ("savedgame", "saveddatagame"), account prefix included;
// empty when the active slot is none of the three.
std::string SlotRunFile(const char* stem) {
    const std::string name = manager::SaveFile_SlotName(stem, ".save", false);
    return name.empty() ? name : manager::SaveFile_Prefix() + name;
}

}  // namespace

void zvl_Object_B_ContinueGame_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_continuegame";
    self[g_VAR_desc] = "tr_b_continuegame"_k;
}

void zvl_Object_B_ContinueGame_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the active slot's run data file; slot 0's for any other value
    std::string file = SlotRunFile("saveddatagame");
    if (file.empty()) file = manager::SaveFile_Prefix() + "saveddatagame.save"s;
    Line(2);  // if (!file_exists(string(global.u_id) + file)) instance_destroy(); in the home menu, where a
              // damaged file (even a folder or a pipe) still offers the run its safeguard keeps. Elsewhere
              // (the pause room) the button returns to the run in memory, which need not be saved yet
              // (round 0), and there is nothing to return to without one: a saved run is resumed from
              // the home menu only, where it is loaded.
    const bool home = InRoom(game::Home);
    const bool saved = home && manager::SaveFile_Present(file);
    if (home && !saved) {
        // No run to continue: what a first save cut short left beside the run's files goes, since no
        // read of them will sweep it.
        std::string pieces = SlotRunFile("savedgame");
        if (pieces.empty()) pieces = manager::SaveFile_Prefix() + "savedgame.save"s;
        manager::SaveFile_RemoveStaleTemps(file);
        manager::SaveFile_RemoveStaleTemps(pieces);
    }
    if (home ? !saved : !Is(global[g_VAR_runinmemory], true)) Call(f_instance_destroy);
    Buttons_ShowBaseMenu(3);
}

void zvl_Object_B_ContinueGame_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Home)
    if (InRoom(game::Home)) {
        Line(3);  // global.loadgame = true;
        global[g_VAR_loadgame] = true;
        Line(4);  // room_goto(Arena);
        Call(f_room_goto, game::Arena);
        Line(5);  // CreateGame(false);
        Call(zvl_Script_CreateGame, false);
    }
    Line(6);  // if (room == Pause)
    if (InRoom(game::Pause)) {
        Line(7);  // global.difficulty = global.PauseDifficulty;
        global[g_VAR_difficulty] = global[g_VAR_PauseDifficulty];
        Line(8);  // room_goto(global.lastactiveroom);
        Call(f_room_goto, global[g_VAR_lastactiveroom]);
    }
}

void zvl_Object_B_EndGame_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_continuebig";
    self[g_VAR_desc] = "tr_b_continuebig"_k;
}

void zvl_Object_B_EndGame_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // with (UI_GameOver) opa = 0; with (UI_Victory) opa = 0;
    With(ObjectRef(game::UI_GameOver), [&] { self[g_VAR_opa] = 0; });
    With(ObjectRef(game::UI_Victory), [&] { self[g_VAR_opa] = 0; });
    // The run is closed for good: nothing is left in memory to continue.
    global[g_VAR_runinmemory] = false;
    Line(3);  // file_delete(the slot's run file); file_delete(the slot's run data file); the safeguards stay
    const std::string pieces = SlotRunFile("savedgame");
    const std::string state = SlotRunFile("saveddatagame");
    if (!pieces.empty()) Call(f_file_delete, pieces);
    if (!state.empty()) Call(f_file_delete, state);
    Line(4);  // script_execute(SavePlayerData); script_execute(SaveDeviceData);
    Call(zvl_Script_SavePlayerData);
    Call(zvl_Script_SaveDeviceData);
    Line(5);  // with (CirclesBehavior) instance_destroy();
    With(ObjectRef(game::CirclesBehavior), [&] { Call(f_instance_destroy); });
    Line(6);  // if (global.difficulty == 6 && global.victory == true &&
              // !steam_get_achievement("ACHIEVEMENT_09"))
    if (global[g_VAR_difficulty] == kHighestDifficulty && Is(global[g_VAR_victory], true) &&
        !manager::PlatformCall("steam_get_achievement", false, "ACHIEVEMENT_09"_k)) {
        Line(7);  // room_goto(Credits);
        Call(f_room_goto, game::Credits);
    } else {
        Line(8);  // room_goto(Recap);
        Call(f_room_goto, game::Recap);
    }
}

// The end screen darkens the room under it: the frame is drawn with the interface, over the
// darkening, so that the button does not look disabled.
void zvl_Object_B_EndGame_Draw_0(CInstance*, CInstance*, CCode*, RValue*) {}

void zvl_Object_B_EndGame_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(0);  // the frame, over the end screen's darkening
    manager::DrawSelfOnGui();
    Line(1);  // the label as the template draws it, without the reset of image_yscale
    Buttons_DrawCentredLabel(Call(zvl_Script_Text, self[g_VAR_desc]));
    Line(2);  // image_alpha = 1;
    self.image_alpha() = 1;
}
