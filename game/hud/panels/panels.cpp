// The pieces the HUD's objects share: the objective lookup, the golden rounds and the help-panel
// recipe.
#include "game/hud/panels/panels.h"

using namespace zv;
using zv::textlib::Invoke;

namespace panels {

namespace {
// The least distance a help panel keeps from the room's bottom edge, as a piece's tooltip does.
constexpr double kBottomMargin = 20;
// The width the wrapped help panels break their lines at.
constexpr double kWrapWidth = 350;
}  // namespace

Value ObjectiveCount() {
    const Value objectives = global[g_VAR_ScoreObjective];
    if (!Call(f_is_array, objectives)) return 0;
    return Call(f_array_length, objectives);
}

Value ObjectiveAt(const Value& i) {
    if (!(i >= 0) || !(i < ObjectiveCount())) return Value();
    const Value objectives = global[g_VAR_ScoreObjective];
    return objectives[static_cast<int32_t>(Call(f_floor, i).Real())];
}

bool SpecialRound(const Value& i) {
    return i % 3 == 2;
}

bool HelpPanel_Hovered() {
    Line(1);  // if (global.controlleractive == false && position_meeting(mouse_x, mouse_y, id)) return true;
    if (global[g_VAR_controlleractive] == false &&
        Call(f_position_meeting, builtin.mouse_x(), builtin.mouse_y(), self.id()))
        return true;
    Line(2);  // return global.controlleractive == true && position_meeting(CursorController._x,
              // CursorController._y, id);
    if (!(global[g_VAR_controlleractive] == true)) return false;
    const Value cursor = Value(game::CursorController);
    return static_cast<bool>(Call(f_position_meeting, Of(cursor)[g_VAR__x], Of(cursor)[g_VAR__y], self.id()));
}

void HelpPanel_Draw(int32_t object, const Value& text, bool wrapped, double dy) {
    Line(1);  // var e = vevizuri(text); e.padding(10, 5, 5, 5);
    const Value e = Call(zvl_Script_vevizuri, text);
    Invoke(e, textlib::v_padding, 10, 5, 5, 5);
    Line(2);  // draw_set_colour(5046335);
    Call(f_draw_set_colour, kPanelColour);
    Line(3);  // e.wrap(350);  (cursor, deleters, health and score help)
    if (wrapped) Invoke(e, textlib::v_wrap, kWrapWidth);
    Line(4);  // draw_set_alpha(0.9);
    Call(f_draw_set_alpha, 0.9);
    Line(5);  // var ax = object.x + 60, ay = object.y + dy - global.correctheightUI;
    const Value ax = Of(Value(object)).x() + 60;
    Value ay = Of(Value(object)).y() + dy - global[g_VAR_correctheightUI];
    Line(6);  // var b = e.get_bbox(ax, ay);
    Value b = Invoke(e, textlib::v_get_bbox, ax, ay);
    // A panel that would come nearer the bottom of the room's area than a tooltip does rises to end
    // that far above it (the cursor's help sits at the bottom edge), at the same place over the room in
    // every screen shape.
    const Value over =
        b[textlib::v_bottom] - (builtin.room_height() - kBottomMargin - global[g_VAR_correctheightUI]);
    if (over > 0) {
        ay -= over;
        b = Invoke(e, textlib::v_get_bbox, ax, ay);
    }
    Line(7);  // draw_roundrect(b.left, b.top, b.right, b.bottom, false);
    Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right], b[textlib::v_bottom],
         false);
    Line(8);  // e.draw(ax, ay);
    Invoke(e, textlib::v_draw, ax, ay);
}

}  // namespace panels
