// CursorController: the pointer follows whichever of the mouse and the gamepad was touched last;
// the left stick moves the gamepad cursor. MousePhysicsTest: a body kept on the pointer.
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/rules/dropper/dropper.h"
#include "game/support/controller_state.h"

using namespace dropper;
using namespace zv;

namespace {
constexpr int32_t cr_none = -1;
constexpr double kDeadZone = 0.2;
constexpr double kMouseMoveSwitch = 6;  // pixels in one step that hand the pointer to the mouse
constexpr int32_t kSpeed = 10;
constexpr int32_t kFastSpeed = 15;
}  // namespace

void zvl_Object_CursorController_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // window_set_cursor(cr_none);
    Call(f_window_set_cursor, cr_none);
    Line(2);  // gamepad_set_axis_deadzone(0, 0.2);
    Call(f_gamepad_set_axis_deadzone, 0, kDeadZone);
    Line(3);  // _x = x; _y = y;
    self[g_VAR__x] = self.x();
    self[g_VAR__y] = self.y();
    Line(4);  // global.controlleractive = true;
    global[g_VAR_controlleractive] = true;
    Line(5);  // mx = mouse_x; my = mouse_y;
    self[g_VAR_mx] = builtin.mouse_x();
    self[g_VAR_my] = builtin.mouse_y();
}

void zvl_Object_CursorController_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (gamepad_button_check_pressed(0, gp_face1) || axis h != 0 || axis v != 0)
    const Value h = Call(f_gamepad_axis_value, 0, gp_axislh);
    const Value v = Call(f_gamepad_axis_value, 0, gp_axislv);
    if (Call(f_gamepad_button_check_pressed, 0, gp_face1) || h < 0 || h > 0 || v < 0 || v > 0) {
        Line(2);  // global.controlleractive = true; cursor_sprite = -1;
        global[g_VAR_controlleractive] = true;
        builtin.cursor_sprite() = -1;
    }
    Line(3);  // var d = point_distance(mx, my, mouse_x, mouse_y);
    const Value d =
        Call(f_point_distance, self[g_VAR_mx], self[g_VAR_my], builtin.mouse_x(), builtin.mouse_y());
    Line(4);  // mx = mouse_x; my = mouse_y;
    self[g_VAR_mx] = builtin.mouse_x();
    self[g_VAR_my] = builtin.mouse_y();
    Line(5);  // if (d > 6) { global.controlleractive = false; cursor_sprite = sCursorMouse; }
    if (d > kMouseMoveSwitch) {
        global[g_VAR_controlleractive] = false;
        builtin.cursor_sprite() = game::sCursorMouse;
    }
    Line(6);  // var s = gamepad_button_check(0, gp_shoulderrb) ? 15 : 10;
    const Value s = Call(f_gamepad_button_check, 0, gp_shoulderrb) ? kFastSpeed : kSpeed;
    Line(7);  // if (!(_x < 0 || _x > room_width)) _x += global.cursorspeed * s * gamepad_axis_value(0,
              // gp_axislh);
    if (!(self[g_VAR__x] < 0 || self[g_VAR__x] > builtin.room_width()))
        self[g_VAR__x] += global[g_VAR_cursorspeed] * s * h;
    Line(8);  // if (!(_y < 0 || _y > room_height)) _y += global.cursorspeed * s * gamepad_axis_value(0,
              // gp_axislv);
    if (!(self[g_VAR__y] < 0 || self[g_VAR__y] > builtin.room_height()))
        self[g_VAR__y] += global[g_VAR_cursorspeed] * s * v;
    Line(9);  // if (_x < 0) _x = 0;
    if (self[g_VAR__x] < 0) self[g_VAR__x] = 0;
    Line(10);  // if (_x > room_width) _x = room_width;
    if (self[g_VAR__x] > builtin.room_width()) self[g_VAR__x] = builtin.room_width();
    Line(11);  // if (_y < 0) _y = 0;
    if (self[g_VAR__y] < 0) self[g_VAR__y] = 0;
    Line(12);  // if (_y > room_height) _y = room_height;
    if (self[g_VAR__y] > builtin.room_height()) self[g_VAR__y] = builtin.room_height();
}

void zvl_Object_CursorController_Alarm_8(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // gamepad_set_vibration(0, 0, 0);
    Call(f_gamepad_set_vibration, 0, 0, 0);
}

void zvl_Object_CursorController_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.controlleractive)
    if (!Game_ControllerActive()) return;
    Line(2);  // draw_sprite(sCursorGamepad, 0, _x, _y - global.correctheightUI);
    Call(f_draw_sprite, game::sCursorGamepad, 0, self[g_VAR__x],
         self[g_VAR__y] - global[g_VAR_correctheightUI]);
    Line(3);  // depth = -2000;
    self.depth() = -2000;
}

void zvl_Object_MousePhysicsTest_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (global.controlleractive)
    if (Game_ControllerActive()) {
        Line(2);  // phy_position_x = CursorController._x; phy_position_y = CursorController._y;
        // A room without the gamepad cursor leaves the body where it is.
        if (!Call(f_instance_exists, AssetRef(REFTYPE_OBJECT, game::CursorController))) return;
        self.phy_position_x() = Of(Value(game::CursorController))[g_VAR__x];
        self.phy_position_y() = Of(Value(game::CursorController))[g_VAR__y];
    } else {
        Line(4);  // phy_position_x = mouse_x; phy_position_y = mouse_y;
        self.phy_position_x() = builtin.mouse_x();
        self.phy_position_y() = builtin.mouse_y();
    }
}
