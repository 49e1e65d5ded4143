// CirclesBehavior: what every piece, item and passive item shares: defaults, codex bookkeeping, the
// spin passive, the gamepad click, deck shading and velocities kept across a room change.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/base/base.h"
#include "game/support/script_toolkit.h"

using namespace zv;

namespace {
constexpr int32_t kDeckGrey = 0x2D2D2D;
constexpr int32_t kVanishColour = 16751053;
constexpr int32_t ev_left_press = 4;
// Pieces left of this x in the deck-editing room are the pool; the others are the deck.
constexpr double kDeckPoolRight = 800;
// On a codex page a piece only falls onto its shelf: damped so that it stops rolling, and held still
// once it has landed (a second on the page), since pieces placed pressed together there pushed each
// other along for seconds and slid from under the pointer resting on them for their tooltips.
constexpr double kCodexAngularDamping = 30;
constexpr double kCodexLinearDamping = 0.5;
}  // namespace

namespace rules {

bool IsCodexPage(const Value& room) {
    return room == game::Unlocks || room == game::Unlocks_Child_0 || room == game::Unlocks_Child_1 ||
           room == game::Unlocks_Child_2 || room == game::Unlocks_Child_3 || room == game::Unlocks_Child_4 ||
           room == game::Unlocks_Child_5;
}

void CountAllTime(const Value& key) {
    if (Call(f_variable_struct_exists, global[g_VAR_DataAllTime], key))
        Call(f_variable_struct_set, global[g_VAR_DataAllTime], key,
             Call(f_variable_struct_get, global[g_VAR_DataAllTime], key) + 1);
    else
        Call(f_variable_struct_set, global[g_VAR_DataAllTime], key, 1);
}

}  // namespace rules

void zvl_Object_CirclesBehavior_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // desc = ""; futureobject = "None";
    self[g_VAR_desc] = ""_k;
    self[g_VAR_futureobject] = "None"_k;
    Line(2);  // combinepoints = 0; objcost = 0; eatingpoints = 0; generaterequirement = 0;
    self[g_VAR_combinepoints] = 0;
    self[g_VAR_objcost] = 0;
    self[g_VAR_eatingpoints] = 0;
    self[g_VAR_generaterequirement] = 0;
    Line(3);  // speedx = 0; speedy = 0;
    self[g_VAR_speedx] = 0;
    self[g_VAR_speedy] = 0;
    Line(4);  // codexsteps = 0;
    self[g_VAR_codexsteps] = 0;
}

void zvl_Object_CirclesBehavior_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena && !global.loadgame)
    if (Room() == game::Arena && !global[g_VAR_loadgame]) {
        Line(2);  // count_all_time(object_get_name(object_index) + "played");
        rules::CountAllTime(Call(f_object_get_name, self.object_index()) + "played"_k);
    }
    Line(3);  // if (!array_contains(global.UnlockListItems, object_index))
    if (!Call(f_array_contains, global[g_VAR_UnlockListItems], Index(self.object_index()))) {
        Line(4);  // if (room == Home || room == Pause || is_codex_page(room))
        if (Room() == game::Home || Room() == game::Pause || rules::IsCodexPage(Room())) {
            Line(5);  // desc = "tr_undiscover"; image_blend = c_black; image_alpha = 0.8;
            self[g_VAR_desc] = "tr_undiscover"_k;
            self.image_blend() = c_black;
            self.image_alpha() = 0.8;
        }
        Line(6);  // if (room == Arena)
        if (Room() == game::Arena) {
            Line(7);  // array_push(global.UnlockListItems, object_index);
            Call(f_array_push, global[g_VAR_UnlockListItems], self.object_index());
            Line(8);  // global.DataAllTime[$ object_get_name(object_index)] = 1;
            Call(f_variable_struct_set, global[g_VAR_DataAllTime],
                 Call(f_object_get_name, self.object_index()), 1);
        }
    }
    Line(9);  // on a codex page: damped, so that it comes to rest
    if (rules::IsCodexPage(Room())) {
        self.phy_angular_damping() = kCodexAngularDamping;
        self.phy_linear_damping() = kCodexLinearDamping;
    }
}

void zvl_Object_CirclesBehavior_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Unlocks) effect_create_below(ef_spark, x, y, 1, 16751053);
    if (Room() != game::Unlocks) Call(f_effect_create_below, ef_spark, self.x(), self.y(), 1, kVanishColour);
}

void zvl_Object_CirclesBehavior_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Arena && instance_exists(Triangle32))
    if (Room() == game::Arena && Call(f_instance_exists, game::Triangle32)) {
        Line(2);  // phy_fixed_rotation = true;
        self.phy_fixed_rotation() = true;
        Line(3);  // var m = instance_exists(Triangle31) ? 1.5 : 1;
        Value m = Call(f_instance_exists, game::Triangle31) ? 1.5 : 1;
        Line(4);  // phy_rotation += 0.5 * m * 60 / global.fpsnum;
        self.phy_rotation() += 0.5 * m * 60 / global[g_VAR_fpsnum];
    }
    Line(13);  // on a codex page: held still once landed
    if (rules::IsCodexPage(Room()) && self.phy_active()) {
        self[g_VAR_codexsteps] += 1;
        if (self[g_VAR_codexsteps] >= Call(f_game_get_speed, 0)) self.phy_active() = false;
    }
    Line(5);  // if (gamepad_button_check_pressed(0, gp_face1) && position_meeting(CursorController._x,
              // CursorController._y, id))
    if (Call(f_gamepad_button_check_pressed, 0, gp_face1) &&
        Call(f_position_meeting, Of(game::CursorController)[g_VAR__x], Of(game::CursorController)[g_VAR__y],
             self.id())) {
        Line(6);  // event_perform(ev_mouse, ev_left_press);
        Call(f_event_perform, ev_mouse, ev_left_press);
    }
    Line(7);  // if (room == DeckEdit && x < 800)
    if (Room() == game::DeckEdit && self.x() < kDeckPoolRight) {
        Line(8);  // if ((objcost == 1 && global.pdeck_common == 4) || (objcost == 3 && global.pdeck_rare ==
                  // 1))
        if ((self[g_VAR_objcost] == 1 && global[g_VAR_pdeck_common] == 4) ||
            (self[g_VAR_objcost] == 3 && global[g_VAR_pdeck_rare] == 1)) {
            Line(9);  // image_blend = 2960685; image_alpha = 0.5;
            self.image_blend() = kDeckGrey;
            self.image_alpha() = 0.5;
        } else {
            Line(11);  // image_blend = c_white; image_alpha = 1;
            self.image_blend() = c_white;
            self.image_alpha() = 1;
        }
    }
}

void zvl_Object_CirclesBehavior_Other_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // speedx = phy_speed_x;
    self[g_VAR_speedx] = self.phy_speed_x();
    Line(2);  // speedy = phy_speed_y;
    self[g_VAR_speedy] = self.phy_speed_y();
}

void zvl_Object_CirclesBehavior_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // phy_speed_x = speedx;
    self.phy_speed_x() = self[g_VAR_speedx];
    Line(2);  // phy_speed_y = speedy;
    self.phy_speed_y() = self[g_VAR_speedy];
}
