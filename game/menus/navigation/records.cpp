// The buttons that leave a run's end: to the main menu, to a new run of the same kind, and to the
// deck room; each folds the run into the player's records first.
#include "game/menus/navigation/navigation.h"

using namespace zv;
using namespace navigation;

void zvl_Object_B_GoHomeMenu_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_mainmenu";
    self[g_VAR_desc] = "tr_b_mainmenu"_k;
}

void zvl_Object_B_GoHomeMenu_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
}

void zvl_Object_B_GoHomeMenu_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    FoldRunIntoRecords();
    // The run is left for the menu: the pause room no longer returns to it (the home menu's continue
    // resumes it from its save).
    global[g_VAR_runinmemory] = false;
    Line(2);  // room_goto(Home);
    Call(f_room_goto, RoomRef(game::Home));
}

void zvl_Object_B_Replay_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_newgame";
    self[g_VAR_desc] = "tr_b_newgame"_k;
}

void zvl_Object_B_Replay_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
}

void zvl_Object_B_Replay_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    FoldRunIntoRecords();
    Line(2);  // var _challenge = global.id_challenge;
    const Value challenge = global[g_VAR_id_challenge];
    Line(3);  // script_execute(CreateGame, true);
    Call(zvl_Script_CreateGame, true);
    Line(4);  // global.id_challenge = _challenge;
    global[g_VAR_id_challenge] = challenge;
    Line(5);  // if (global.id_challenge == 10): the daily challenge of today's date
    if (global[g_VAR_id_challenge] == 10) {
        Value daily;
        Value mapdaily;
        DailyNumbers(&daily, &mapdaily);
        self[g_VAR__daily] = daily;
        self[g_VAR__mapdaily] = mapdaily;
        Line(6);  // global.dailychallengeid = _daily; global.mapdaily = _mapdaily;
        global[g_VAR_dailychallengeid] = self[g_VAR__daily];
        global[g_VAR_mapdaily] = self[g_VAR__mapdaily];
    }
    ArmChallengeSetUp();
}

void zvl_Object_B_EditDeck_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_editdeck";
    self[g_VAR_desc] = "tr_b_editdeck"_k;
}

void zvl_Object_B_EditDeck_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (global.difficultyunlocked < 0) instance_destroy();
    if (Below(global[g_VAR_difficultyunlocked], 0)) Call(f_instance_destroy);
    Line(3);  // if (room == Recap && global.id_challenge > 0) instance_destroy();
    if (InRoom(game::Recap) && Above(global[g_VAR_id_challenge], 0)) Call(f_instance_destroy);
}

void zvl_Object_B_EditDeck_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (room == Recap): the finished run into the records, and saved
    if (InRoom(game::Recap)) FoldRunIntoRecords();
    Line(3);  // room_goto(DeckEdit);
    Call(f_room_goto, RoomRef(game::DeckEdit));
}
