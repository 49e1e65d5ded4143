// UIManager: the hover tooltip of the piece resting under the pointer, with its family line and, in
// the codex, its all-time counters; in the passive shop every offered passive's description.
#include <initializer_list>
#include <string>

#include "game/manager/aside_style.h"
#include "game/hud/panels/panels.h"
#include "game/rules/dropper/dropper.h"

using namespace zv;
using namespace panels;
using dropper::FamilyKeys;
using dropper::FamilyOf;
using dropper::PointerX;
using dropper::PointerY;
using zv::textlib::Invoke;

namespace {

constexpr double kJitter = 3;
constexpr int32_t kTooltipWrap = 400;
constexpr int32_t kMeasureWrap = 385;
constexpr int32_t kFrench = 1;
constexpr int32_t kScreenMargin = 20;
// The passive descriptions' width, the gap they keep above a button under them, and the lowest row
// they may reach without one (above the passive shop's floor shelf).
constexpr int32_t kPassiveWrap = 350;
constexpr int32_t kPassiveGap = 6;
constexpr int32_t kRoomFloor = 1040;

bool RoomIs(std::initializer_list<int32_t> rooms) {
    const Value room = Room();
    for (int32_t r : rooms)
        if (room == r) return true;
    return false;
}

bool InCodex() {
    return RoomIs({game::Unlocks, game::Unlocks_Child_0, game::Unlocks_Child_1, game::Unlocks_Child_2,
                   game::Unlocks_Child_3, game::Unlocks_Child_4, game::Unlocks_Child_5});
}

// An end screen at 0.4 or more hides the tooltips; a room without that screen shows them.
bool EndScreenShown(int32_t screen) {
    const Value object = Value(screen);
    return Call(f_instance_exists, object) && Of(object)[g_VAR_opa] >= 0.4;
}

// The piece's own description with its numbers.
Value Description(const Value& m) {
    return Call(zvl_Script_Text, Of(m)[g_VAR_desc], Of(m)[g_VAR_combinepoints], Of(m)[g_VAR_eatingpoints],
                Of(m)[g_VAR_generaterequirement]);
}

bool IsMedal(const Value& m) {
    return static_cast<bool>(Call(f_object_is_ancestor, Of(m).object_index(), Value(game::Medals)));
}

// The anchor of the tooltip of piece m, whose boxes reach height below the anchor: 20 pixels right
// of the piece, level with it, pulled left so that a 400-pixel box ends 20 pixels inside the room and
// up so that the boxes end 20 pixels above the screen's bottom. The screen's rows run from
// correctheightUI on every shape, so the bottom is the screen's and the anchor is in GUI coordinates;
// a box taller than the screen starts at its top.
void PlaceTooltip(const Value& m, const Value& height, Value* ax, Value* ay) {
    const Value x = Of(m).x(), y = Of(m).y();
    Value dx = 0, dy = 0;
    if (builtin.room_width() - kScreenMargin < x + kScreenMargin + kTooltipWrap)
        dx = x + 2 * kScreenMargin + kTooltipWrap - builtin.room_width();
    const Value bottom = global[g_VAR_correctheightUI] + global[g_VAR_res_height];
    if (bottom - kScreenMargin < y + height) dy = y + kScreenMargin + height - bottom;
    Value top = y - dy;
    const Value ceiling = global[g_VAR_correctheightUI] + kScreenMargin;
    if (top < ceiling) top = ceiling;
    *ax = x + kScreenMargin - dx;
    *ay = top - global[g_VAR_correctheightUI];
}

// The tooltip of the piece under the pointer, when one is confirmed and the pointer lies on it.
void DrawTooltip() {
    Line(3);  // if (room == Arena && (UI_Victory.opa >= 0.4 || UI_GameOver.opa >= 0.4)) skip
    if (RoomIs({game::Arena}) && (EndScreenShown(game::UI_Victory) || EndScreenShown(game::UI_GameOver)))
        return;
    Line(4);  // if (tooltip_id == noone || room == PassiveShop) skip
    if (self[g_VAR_tooltip_id] == noone || RoomIs({game::PassiveShop})) return;
    Line(5);  // the nearest piece overlapping the mask at the pointer
    const Value px = PointerX(), py = PointerY();
    const Value list = Call(f_ds_list_create);
    const Value found = Call(f_instance_place_list, px, py, Value(game::CirclesBehavior), list, true);
    const Value m = found > 0 ? Call(f_ds_list_find_value, list, 0) : Value(noone);
    Call(f_ds_list_destroy, list);
    Line(6);  // if (m == noone || !position_meeting(px, py, m)) skip
    if (m == noone || !Call(f_position_meeting, px, py, m)) return;
    Line(7);  // var t = Text(m.desc, ...); if (medal) t = "[B]" + Text(m.desc) + "[NB]\n" +
              // Text(m.descLocked);
    // A medal's condition is drawn in the language's body face under its state as title, as a piece's
    // description is: with no face named it came out in a Latin-only one.
    const bool medal = IsMedal(m);
    Value t = medal ? "[B]"_k + Call(zvl_Script_Text, Of(m)[g_VAR_desc]) + "[NB]\n"_k +
                          Call(zvl_Script_Text, Of(m)[g_VAR_descLocked])
                    : Description(m);
    Line(8);  // the codex's all-time counters, from the description, medals too
    if (InCodex()) {
        const Value name = Call(f_object_get_name, Of(m).object_index());
        const Value all = global[g_VAR_DataAllTime];
        if (Call(f_variable_struct_exists, all, name + "played"_k)) {
            // Under the description as drawn above: a medal's keeps its title, face and condition.
            t = t + "\n"_k + manager::AsideStyle() +
                Call(zvl_Script_Text, "tr_nbobjcreated"_k,
                     Call(f_string, Call(f_variable_struct_get, all, name + "played"_k)));
            if (Call(f_variable_struct_exists, all, name + "lava"_k))
                t = t + "\n"_k +
                    Call(zvl_Script_Text, "tr_nbobjlava"_k,
                         Call(f_string, Call(f_variable_struct_get, all, name + "lava"_k)));
        }
    }
    Line(9);  // var e = vevizuri(t); e.padding(10, 5, 5, 5); e.wrap(400);
    const Value e = Call(zvl_Script_vevizuri, t);
    Invoke(e, textlib::v_padding, 10, 5, 5, 5);
    Invoke(e, textlib::v_wrap, kTooltipWrap);
    Line(10);  // the family line, outside the menus and the codex
    const bool menuRoom = RoomIs({game::Home, game::Pause}) || InCodex();
    const FamilyKeys keys = FamilyOf(Call(f_object_get_parent, Of(m).object_index()));
    const bool hasFamily = !menuRoom && keys.title != "none"_k;
    Value f;
    if (hasFamily) {
        f = Call(zvl_Script_vevizuri, "[B]"_k + Call(zvl_Script_Text, keys.title) +
                                          Call(zvl_Script_Text, "tr_doubledot"_k) + "[NB]"_k +
                                          Call(zvl_Script_Text, keys.family));
        Invoke(f, textlib::v_padding, 10, 5, 5, 5);
        Invoke(f, textlib::v_wrap, kTooltipWrap);
    }
    Line(11);  // var extra = global.locale == 1 ? 10 : 0;
    const Value extra = global[g_VAR_locale] == kFrench ? 10 : 0;
    Line(12);  // var h = extra + string_height_vevizuri_ext(t, 385);
    // The text shown is measured, the codex's counter lines included: measured without them, a tooltip
    // near the bottom edge ran its last lines off the screen.
    const Value h = extra + Call(zvl_Script_string_height_vevizuri_ext, t, kMeasureWrap);
    Line(13);  // at the piece, inside the screen
    // Placed by the boxes as they are drawn, paddings included (the family's box at h + 10 under the
    // anchor): estimated heights let the family box reach past the screen's bottom.
    const Value drawnBottom = hasFamily ? h + 10 + Invoke(f, textlib::v_get_bbox, 0, 0)[textlib::v_bottom]
                                        : Invoke(e, textlib::v_get_bbox, 0, 0)[textlib::v_bottom];
    Value ax, ay;
    PlaceTooltip(m, drawnBottom, &ax, &ay);
    Line(19);  // draw_set_colour(c_black); var b = e.get_bbox(ax, ay); draw_roundrect(...); e.draw(ax, ay);
    Call(f_draw_set_colour, c_black);
    Value b = Invoke(e, textlib::v_get_bbox, ax, ay);
    Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right], b[textlib::v_bottom],
         false);
    Invoke(e, textlib::v_draw, ax, ay);
    if (hasFamily) {
        Line(20);  // draw_set_colour(5046335); b = f.get_bbox(ax, ay + h + 10); draw_roundrect(...);
                   // f.draw(ax, ay + h + 10);
        Call(f_draw_set_colour, kPanelColour);
        b = Invoke(f, textlib::v_get_bbox, ax, ay + h + 10);
        Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right],
             b[textlib::v_bottom], false);
        Invoke(f, textlib::v_draw, ax, ay + h + 10);
    }
    Line(21);  // if (room == Shop && global.difficulty == -1 && global.tutorialstep == 4) global.tutorialstep
               // = 5;
    if (RoomIs({game::Shop}) && global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 4)
        global[g_VAR_tutorialstep] = 5;
}

// The height a passive's description may take from its top (ay, in the room) down to the first
// shown button under its column (a gap wider on each side), or to near the room's floor.
Value DescriptionRoom(const Value& ax, const Value& ay) {
    Value bottom = kRoomFloor;
    const Value buttons = Call(f_instance_number, Value(game::ButtonTemplate));
    for (Value i = 0; i < buttons; i += 1) {
        const Value b = Call(f_instance_find, Value(game::ButtonTemplate), i);
        if (!Of(b).visible() || Of(b).bbox_left() >= ax + kPassiveWrap + kPassiveGap ||
            Of(b).bbox_right() <= ax - kPassiveGap || Of(b).bbox_top() <= ay)
            continue;
        bottom = Call(f_min, bottom, Of(b).bbox_top() - kPassiveGap);
    }
    return bottom - ay;
}

// Every offered passive's description below it.
void DrawPassiveDescriptions() {
    Line(23);  // for (var i = 0; i < instance_number(PassiveParent); i++)
    for (Value i = 0; i < Call(f_instance_number, Value(game::PassiveParent)); i += 1) {
        Line(24);  // var p = instance_find(PassiveParent, i); var e = vevizuri(Text(p.desc)); ...
        const Value p = Call(f_instance_find, Value(game::PassiveParent), i);
        const Value e = Call(zvl_Script_vevizuri, Call(zvl_Script_Text, Of(p)[g_VAR_desc]));
        Invoke(e, textlib::v_padding, 10, 5, 5, 5);
        Line(25);  // var ax = p.x - 150, ay = p.y + 70 - global.correctheightUI;
        const Value ax = Of(p).x() - 150, ay = Of(p).y() + 70 - global[g_VAR_correctheightUI];
        // Shrunk rather than run into a button under it (large text, long languages); at its own
        // size wherever it fits.
        Invoke(e, textlib::v_fit_to_box, kPassiveWrap, DescriptionRoom(ax, Of(p).y() + 70));
        Line(26);  // draw_set_colour(c_black); box; draw_set_colour(c_white); e.draw(ax, ay);
        Call(f_draw_set_colour, c_black);
        const Value b = Invoke(e, textlib::v_get_bbox, ax, ay);
        Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right],
             b[textlib::v_bottom], false);
        Call(f_draw_set_colour, c_white);
        Invoke(e, textlib::v_draw, ax, ay);
    }
}

}  // namespace

void zvl_Object_UIManager_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // tooltip_timer = 0;
    self[g_VAR_tooltip_timer] = 0;
    Line(2);  // tooltip_hover_for = 0.2 * game_get_speed(gamespeed_fps);
    self[g_VAR_tooltip_hover_for] = 0.2 * Call(f_game_get_speed, 0);
    Line(3);  // tooltip_id = noone;
    self[g_VAR_tooltip_id] = noone;
    Line(4);  // mouse_x_prev = mouse_x; mouse_y_prev = mouse_y;
    self[g_VAR_mouse_x_prev] = builtin.mouse_x();
    self[g_VAR_mouse_y_prev] = builtin.mouse_y();
}

void zvl_Object_UIManager_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // a move of more than 3 pixels on an axis is jitter: back to idle
    const Value px = PointerX(), py = PointerY();
    if (px > self[g_VAR_mouse_x_prev] + kJitter || px < self[g_VAR_mouse_x_prev] - kJitter ||
        py > self[g_VAR_mouse_y_prev] + kJitter || py < self[g_VAR_mouse_y_prev] - kJitter) {
        self[g_VAR_tooltip_id] = noone;
        self[g_VAR_tooltip_timer] = 0;
    }
    Line(2);  // var hit = instance_place(px, py, CirclesBehavior);
    const Value hit = Call(f_instance_place, px, py, Value(game::CirclesBehavior));
    Line(3);  // over a piece the timer counts up to the delay, then confirms
    if (hit != noone) {
        if (self[g_VAR_tooltip_timer] < self[g_VAR_tooltip_hover_for]) {
            self[g_VAR_tooltip_timer] += 1;
        } else {
            self[g_VAR_tooltip_id] = hit;
            self[g_VAR_tooltip_timer] = 0;
        }
    }
    Line(4);  // mouse_x_prev = px; mouse_y_prev = py;
    self[g_VAR_mouse_x_prev] = PointerX();
    self[g_VAR_mouse_y_prev] = PointerY();
}

void zvl_Object_UIManager_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // draw_set_alpha(0.8);
    Call(f_draw_set_alpha, 0.8);
    Line(2);  // if (global.visibility_tips) the tooltip
    if (global[g_VAR_visibility_tips]) DrawTooltip();
    Line(22);  // if (room == PassiveShop) the passives' descriptions
    if (RoomIs({game::PassiveShop})) DrawPassiveDescriptions();
    Line(27);  // depth = -1000; draw_set_alpha(1);
    self.depth() = -1000;
    Call(f_draw_set_alpha, 1);
}
