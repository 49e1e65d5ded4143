// The manager's record of the run of presses, and the buttons' question of it.
#include "game/manager/press_runs.h"

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/controller_state.h"

using namespace zv;

namespace {
constexpr int32_t kPad = 0;
// Presses closer than this (milliseconds of the game's clock, not steps: a slow machine's steps
// would stretch it) make one run.
constexpr double kRunGapMs = 1000;
// Pointer presses this close (room pixels) are on one spot: a hand's unsteadiness between clicks.
constexpr double kSpotRadius = 24;

// The room a run is counted in: the codex's pages are one screen paged through, so clicks that page
// on through them are never held back; every other room is its own.
Value RunRoom() {
    for (const int32_t page : {game::Unlocks_Child_0, game::Unlocks_Child_1, game::Unlocks_Child_2,
                               game::Unlocks_Child_3, game::Unlocks_Child_4, game::Unlocks_Child_5})
        if (builtin.room() == AssetRef(REFTYPE_ROOM, page)) return AssetRef(REFTYPE_ROOM, game::Unlocks);
    return builtin.room();
}

// Where a pointer is: the pad's cursor (where the room has one), else the mouse.
void PointerAt(bool pad, Value* x, Value* y) {
    const Value cursor = AssetRef(REFTYPE_OBJECT, game::CursorController);
    const bool onCursor = pad && Call(f_instance_exists, cursor);
    *x = onCursor ? Value(Of(cursor)[g_VAR__x]) : Value(builtin.mouse_x());
    *y = onCursor ? Value(Of(cursor)[g_VAR__y]) : Value(builtin.mouse_y());
}

// Where the pointer is: the pad's cursor while the pad drives it, else the mouse.
void PointerAt(Value* x, Value* y) {
    PointerAt(Game_ControllerActive(), x, y);
}
}  // namespace

void zvl_Object_GlobalManager_Step_1(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the press of this step: the pointer's, else Space's, else the left shoulder's
    // Both the mouse's and the pad's presses count, whichever has the pointer: a mouse press made
    // while the pad had it clicks on its release once the hand's drift gives the mouse the pointer.
    const bool padPress = static_cast<bool>(Call(f_gamepad_button_check_pressed, kPad, gp_face1));
    const bool mousePress = static_cast<bool>(Call(f_mouse_check_button_pressed, mb_left));
    int32_t input = -1;
    if (padPress || mousePress)
        input = manager::kPressPointer;
    else if (Call(f_keyboard_check_pressed, manager::kPressSpace))
        input = manager::kPressSpace;
    else if (Call(f_gamepad_button_check_pressed, kPad, manager::kPressShoulder))
        input = manager::kPressShoulder;
    if (input < 0) return;
    // The press's own pointer; both at once, the one that has the pointer.
    Value x, y;
    PointerAt(padPress && (!mousePress || Game_ControllerActive()), &x, &y);
    Line(2);  // a press of another input, elsewhere, or a second or more after the last, begins a run
              // in this room
    const bool sameSpot =
        input != manager::kPressPointer ||
        Call(f_point_distance, x, y, global[g_VAR_pressrun_x], global[g_VAR_pressrun_y]) <= kSpotRadius;
    if (input != global[g_VAR_pressrun_input] || !sameSpot ||
        builtin.current_time() - global[g_VAR_pressrun_time] >= kRunGapMs)
        global[g_VAR_pressrun_room] = RunRoom();
    Line(3);  // the last press: when, of what and where
    global[g_VAR_pressrun_time] = builtin.current_time();
    global[g_VAR_pressrun_input] = input;
    global[g_VAR_pressrun_x] = x;
    global[g_VAR_pressrun_y] = y;
}

namespace manager {

bool Button_HeldBack(int32_t input) {
    if (global[g_VAR_pressrun_input] != input) return false;
    if (global[g_VAR_pressrun_room] == RunRoom()) return false;
    if (builtin.current_time() - global[g_VAR_pressrun_time] >= kRunGapMs) return false;
    if (input != kPressPointer) return true;
    if (Call(f_position_meeting, global[g_VAR_pressrun_x], global[g_VAR_pressrun_y], self.id())) return true;
    // The hand's few pixels between a press beside the button and its release on it: the release
    // still ends the run's press, made off the button, and is no click of it.
    Value x, y;
    PointerAt(&x, &y);
    return Call(f_point_distance, x, y, global[g_VAR_pressrun_x], global[g_VAR_pressrun_y]) <= kSpotRadius &&
           static_cast<bool>(Call(f_position_meeting, x, y, self.id()));
}

double Button_Alpha() {
    return Button_HeldBack(kPressPointer) ? kHeldBackAlpha : 1;
}

}  // namespace manager
