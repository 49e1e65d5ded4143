// The game's global hotkeys, on the persistent manager: Escape, A, D and W walk between the play
// rooms and the pause room, arena view, inventory and codex; F5 restarts the run; F3 and F4 hide
// parts of the interface. A gamepad reaches the same keys through the manager's Step.
#include <initializer_list>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;

namespace {

constexpr int32_t vk_escape = 27;
constexpr int32_t kKeyA = 65;
constexpr int32_t kKeyD = 68;
constexpr int32_t kKeyW = 87;
constexpr int32_t kPad = 0;
constexpr int32_t gp_face4 = 32772;
constexpr int32_t gp_shoulderl = 32773;
constexpr int32_t gp_shoulderr = 32774;
constexpr int32_t gp_start = 32778;

Value Room(int32_t index) {
    return AssetRef(REFTYPE_ROOM, index);
}

bool RoomIs(std::initializer_list<int32_t> rooms) {
    const Value here = builtin.room();
    for (int32_t r : rooms)
        if (here == Room(r)) return true;
    return false;
}

bool InPlayRoom() {
    return RoomIs({game::Arena, game::Shop, game::PassiveShop, game::RoundEnd});
}

bool InCodex() {
    return RoomIs({game::Unlocks, game::Unlocks_Child_0, game::Unlocks_Child_1, game::Unlocks_Child_2,
                   game::Unlocks_Child_3, game::Unlocks_Child_4, game::Unlocks_Child_5});
}

// A shop is kept while a side room is open over it.
void KeepShop() {
    if (RoomIs({game::Shop, game::PassiveShop})) builtin.room_persistent() = true;
}

// Outside a run the tutorial's step is not set yet.
bool InTutorialAt(int32_t step) {
    const Value tutorial = global[g_VAR_tutorialstep];
    return global[g_VAR_difficulty] == -1 && !tutorial.IsUndefined() && tutorial == step;
}

// opa of the screen's instance; a screen that is not there shows nothing.
bool Showing(int32_t screen) {
    const Value object = AssetRef(REFTYPE_OBJECT, screen);
    return Call(f_instance_exists, object) && Of(object)[g_VAR_opa] > 0;
}

}  // namespace

void zvl_Object_GlobalManager_KeyPress_27(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the pause room, the home menu, the loading room and the recap ignore Escape
    if (RoomIs({game::Home, game::Pause, game::Loading, game::Recap})) return;
    Line(2);
    KeepShop();
    Line(3);  // global.PauseDifficulty = global.difficulty;
    global[g_VAR_PauseDifficulty] = global[g_VAR_difficulty];
    Line(4);  // not over the victory or game-over screen
    if (RoomIs({game::Arena}) && (Showing(game::UI_Victory) || Showing(game::UI_GameOver))) return;
    Line(5);  // side rooms go back, every other room opens the pause room
    if (RoomIs({game::ArenaView, game::Inventory}) || InCodex()) {
        Line(6);
        if (RoomIs({game::Inventory}) && InTutorialAt(10)) global[g_VAR_tutorialstep] = 11;
        Line(7);
        if (InTutorialAt(12)) global[g_VAR_tutorialstep] = 13;
        Line(8);
        Call(f_room_goto, global[g_VAR_lastimportantactiveroom]);
    } else {
        Line(9);
        Call(f_room_goto, Room(game::Pause));
    }
}

void zvl_Object_GlobalManager_KeyPress_65(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const bool fromPlay = InPlayRoom(), fromView = RoomIs({game::ArenaView});
    Line(1);  // from a play room: the arena view
    if (fromPlay) {
        KeepShop();
        Call(f_room_goto, Room(game::ArenaView));
    }
    Line(2);  // from the arena view: back
    if (fromView) Call(f_room_goto, global[g_VAR_lastimportantactiveroom]);
}

void zvl_Object_GlobalManager_KeyPress_68(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const bool fromPlay = InPlayRoom(), fromInventory = RoomIs({game::Inventory});
    Line(1);  // from a play room: the inventory
    if (fromPlay) {
        if (InTutorialAt(9)) global[g_VAR_tutorialstep] = 10;
        KeepShop();
        Call(f_room_goto, Room(game::Inventory));
    }
    Line(2);  // from the inventory: back
    if (fromInventory) {
        if (InTutorialAt(10)) global[g_VAR_tutorialstep] = 11;
        Call(f_room_goto, global[g_VAR_lastimportantactiveroom]);
    }
}

void zvl_Object_GlobalManager_KeyPress_87(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const bool fromPlay = InPlayRoom(), fromCodex = InCodex();
    Line(1);  // from a play room: the codex's first page
    if (fromPlay) {
        KeepShop();
        if (InTutorialAt(12)) global[g_VAR_tutorialstep] = 13;
        Call(f_room_goto, Room(game::Unlocks));
    }
    Line(2);  // from the codex: back
    if (fromCodex) Call(f_room_goto, global[g_VAR_lastimportantactiveroom]);
}

// F3 and F4 flip what the interface and the tips show.
void zvl_Object_GlobalManager_KeyPress_114(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global.visibilily_ui = !global.visibilily_ui;
    global[g_VAR_visibilily_ui] = !static_cast<bool>(Value(global[g_VAR_visibilily_ui]));
}

void zvl_Object_GlobalManager_KeyPress_115(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // global.visibility_tips = !global.visibility_tips;
    global[g_VAR_visibility_tips] = !static_cast<bool>(Value(global[g_VAR_visibility_tips]));
}

// F5: the run starts again, in the same challenge.
void zvl_Object_GlobalManager_KeyPress_116(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    if (!InPlayRoom()) return;
    Line(2);  // var challenge = global.id_challenge;
    const Value challenge = global[g_VAR_id_challenge];
    Line(3);  // script_execute(CreateGame, true);
    Call(zvl_Script_CreateGame, true);
    Line(4);  // global.id_challenge = challenge;
    global[g_VAR_id_challenge] = challenge;
    Line(5);  // with (GlobalManager) alarm_set(4, 1);
    With(AssetRef(REFTYPE_OBJECT, game::GlobalManager), [&] { Call(f_alarm_set, 4, 1); });
    Line(6);  // in the arena: the arena back at the centre, its walls rebuilt
    if (RoomIs({game::Arena})) {
        global[g_VAR_arenarot] = 0;
        global[g_VAR_arenax] = builtin.room_width() / 2;
        global[g_VAR_arenay] = builtin.room_height() / 2;
        Call(zvl_Script_WallManagement);
    }
}

// Step's gamepad shortcuts: the face and shoulder buttons perform the keys, and the shoulders page
// the codex round.
void Manager_GamepadShortcuts() {
    Line(20);  // if (gamepad_button_check_pressed(0, gp_face4)) event_perform(ev_keypress, ord("W"));
    if (Call(f_gamepad_button_check_pressed, kPad, gp_face4)) Call(f_event_perform, ev_keypress, kKeyW);
    Line(21);
    if (InCodex()) {
        Line(22);
        if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderr)) {
            if (builtin.room() != Room(game::Unlocks_Child_5))
                Call(f_room_goto_next);
            else
                Call(f_room_goto, Room(game::Unlocks));
        }
        Line(23);
        if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderl)) {
            if (builtin.room() != Room(game::Unlocks))
                Call(f_room_goto_previous);
            else
                Call(f_room_goto, Room(game::Unlocks_Child_5));
        }
    }
    Line(24);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderr)) Call(f_event_perform, ev_keypress, kKeyD);
    Line(25);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_shoulderl)) Call(f_event_perform, ev_keypress, kKeyA);
    Line(26);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_start)) Call(f_event_perform, ev_keypress, vk_escape);
}
