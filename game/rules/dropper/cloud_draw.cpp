// Cloud's drawing: the lives and the bombs' rings in the room; in the GUI the dropper with the next
// piece between its two layers, the pile's count and the next piece's tooltip.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/dropper/dropper.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace dropper;
using namespace zv;
using zv::textlib::Invoke;

namespace dropper {

// The tooltip's family line by the piece's parent; "none" for a parent of no family.
FamilyKeys FamilyOf(const Value& parent) {
    static const struct {
        int32_t parent;
        FamilyKeys keys;
    } kFamilies[] = {
        {game::Fruits, {"tr_fruits2"_k, "tr_fruits"_k}},
        {game::Animals, {"tr_animals2"_k, "tr_animals"_k}},
        {game::Celestials, {"tr_celestials2"_k, "tr_celestials"_k}},
        {game::Storage, {"tr_storage2"_k, "tr_storage"_k}},
        {game::SportBalls, {"tr_sportballs2"_k, "tr_sportballs"_k}},
        {game::Transportations, {"tr_transportation2"_k, "tr_transportation"_k}},
        {game::Discoballs, {"tr_discoballs2"_k, "tr_discoballs"_k}},
        {game::StrangeLetters, {"tr_strangeletters2"_k, "tr_strangeletters"_k}},
        {game::Medals, {"tr_medalsfamily2"_k, "tr_medalsfamily"_k}},
        {game::OtherObjects, {"tr_other2"_k, "tr_other"_k}},
    };
    for (const auto& row : kFamilies)
        if (parent == ObjectRef(row.parent)) return row.keys;
    return {"none"_k, "none"_k};
}

}  // namespace dropper

namespace {

constexpr int32_t kBombRingColour = 2952447;   // red 255, green 12, blue 45
constexpr int32_t kFamilyBoxColour = 5046335;  // red 63, green 0, blue 77
constexpr int32_t kTooltipWidth = 400;

// The description of the next piece, with its family line when it has one, beside the dropper.
void DrawTooltip(const Value& next) {
    const Value X = self.x();
    const Value Y = self.y();
    Line(20);  // var e = vevizuri(TextDataGive(next), undefined); e.padding(10, 5, 5, 5); e.wrap(400);
    const Value e = Call(zvl_Script_vevizuri, Call(zvl_Script_TextDataGive, next), Value::Undefined());
    Invoke(e, textlib::v_padding, 10, 5, 5, 5);
    Invoke(e, textlib::v_wrap, kTooltipWidth);
    Line(21);  // family keys of object_get_parent(next)
    const FamilyKeys keys = FamilyOf(Call(f_object_get_parent, next));
    const bool hasFamily = keys.title != "none"_k;
    Value f;
    if (hasFamily) {
        Line(22);  // f = vevizuri("[B]" + Text(title) + Text("tr_doubledot") + "[NB]" + Text(family),
                   // undefined);
        f = Call(zvl_Script_vevizuri,
                 "[B]"_k + Call(zvl_Script_Text, keys.title) + Call(zvl_Script_Text, "tr_doubledot"_k) +
                     "[NB]"_k + Call(zvl_Script_Text, keys.family),
                 Value::Undefined());
        Invoke(f, textlib::v_padding, 10, 5, 5, 5);
        Invoke(f, textlib::v_wrap, kTooltipWidth);
    }
    Line(23);  // var h1 = string_height_vevizuri_ext(TextDataGive(next), 400);
    const Value h1 =
        Call(zvl_Script_string_height_vevizuri_ext, Call(zvl_Script_TextDataGive, next), kTooltipWidth);
    Value u = 0;
    Value v = 0;
    Line(24);  // if (room_width - 20 < X + 20 + 400) u = X + 40 + 400 - room_width;
    if (builtin.room_width() - 20 < X + 20 + kTooltipWidth) u = X + 40 + kTooltipWidth - builtin.room_width();
    Line(25);  // if (room_height - 20 < Y + h1) v = Y + 20 + h1 - room_height;
    if (builtin.room_height() - 20 < Y + h1) v = Y + 20 + h1 - builtin.room_height();
    if (hasFamily) {
        Line(26);  // var h2 = string_height_vevizuri_ext("[B]" + Text(title) + ": [NB]" + Text(family), 400);
        const Value h2 = Call(
            zvl_Script_string_height_vevizuri_ext,
            "[B]"_k + Call(zvl_Script_Text, keys.title) + ": [NB]"_k + Call(zvl_Script_Text, keys.family),
            kTooltipWidth);
        Line(27);  // if (room_height - 20 < Y + h1 + h2) v = Y + 20 + h1 + h2 - room_height;
        if (builtin.room_height() - 20 < Y + h1 + h2) v = Y + 20 + h1 + h2 - builtin.room_height();
    }
    Line(28);  // draw_set_colour(c_black); var b = e.get_bbox(X + 20 - u, Y - v);
    Call(f_draw_set_colour, c_black);
    Value b = Invoke(e, textlib::v_get_bbox, X + 20 - u, Y - v);
    Line(29);  // draw_roundrect(b.left, b.top, b.right, b.bottom, false); e.draw(X + 20 - u, Y - v);
    Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right], b[textlib::v_bottom],
         false);
    Invoke(e, textlib::v_draw, X + 20 - u, Y - v);
    if (!hasFamily) return;
    Line(30);  // draw_set_colour(5046335); b = f.get_bbox(X + 20 - u, Y - v + h1 + 10);
    Call(f_draw_set_colour, kFamilyBoxColour);
    b = Invoke(f, textlib::v_get_bbox, X + 20 - u, Y - v + h1 + 10);
    Line(
        31);  // draw_roundrect(b.left, b.top, b.right, b.bottom, false); f.draw(X + 20 - u, Y - v + h1 + 10);
    Call(f_draw_roundrect, b[textlib::v_left], b[textlib::v_top], b[textlib::v_right], b[textlib::v_bottom],
         false);
    Invoke(f, textlib::v_draw, X + 20 - u, Y - v + h1 + 10);
}

// The lives, on the GUI layer over the dropper, so that on the room-wide arena the dropper at its left end
// passes behind them; they show where the room would place them.
void DrawLives(const Value& C) {
    Line(1);  // if (global.visibilily_ui)
    if (global[g_VAR_visibilily_ui]) {
        Line(2);  // var ended = pile empty && scoreobjectiveid == 13 &&
                  // layer_sequence_is_finished(finalcountdown);
        const bool ended = !PileHasPieces() && global[g_VAR_scoreobjectiveid] == kBossRound &&
                           Call(f_layer_sequence_is_finished, self[g_VAR_finalcountdown]);
        if (!ended) {
            Line(3);  // if (global.Lives < 9)
            if (global[g_VAR_Lives] < 9) {
                Line(4);  // var w = sprite_get_width(sLifeIcon);
                const Value w = Call(f_sprite_get_width, game::sLifeIcon);
                Line(5);  // if (!variable_instance_exists(id, "__dnd_lives")) __dnd_lives = 0;
                if (!Call(f_variable_instance_exists, self.id(), "__dnd_lives"_k))
                    self[g_VAR___dnd_lives] = 0;
                Line(6);  // for (var k = 0; k < __dnd_lives; k++) draw_sprite(sLifeIcon, 0, 89 + k * w, 56 -
                          // C);
                for (Value k = 0; k < self[g_VAR___dnd_lives]; ++k)
                    Call(f_draw_sprite, game::sLifeIcon, 0, 89 + k * w, 56 - C);
            } else {
                Line(8);  // vevizuri("[MidFont][c_pink]" + string(global.Lives) + " [c_white][BigHeart]",
                          // undefined).draw(64, 32 - C);
                Invoke(Call(zvl_Script_vevizuri,
                            "[MidFont][c_pink]"_k + Call(f_string, global[g_VAR_Lives]) +
                                " [c_white][BigHeart]"_k,
                            Value::Undefined()),
                       textlib::v_draw, 64, 32 - C);
            }
        }
    }
}

}  // namespace

void zvl_Object_Cloud_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(9);  // with (Bomb) if (room == Arena) draw_ellipse_colour(x - 100, y - 100, x + 100, y + 100,
              // 2952447, c_white, true);
    With(Value(game::Bomb), [&] {
        if (builtin.room() == RoomRef(game::Arena))
            Call(f_draw_ellipse_colour, self.x() - 100, self.y() - 100, self.x() + 100, self.y() + 100,
                 kBombRingColour, c_white, true);
    });
}

void zvl_Object_Cloud_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const Value C = global[g_VAR_correctheightUI];
    Line(1);  // draw_set_colour(c_white); draw_set_alpha(1);
    Call(f_draw_set_colour, c_white);
    Call(f_draw_set_alpha, 1);
    Line(2);  // draw_sprite(sDropperBack, 1, x, y - C);
    Call(f_draw_sprite, game::sDropperBack, 1, self.x(), self.y() - C);
    Line(3);  // if (pile has pieces)
    if (PileHasPieces()) {
        Line(4);  // var next = array_last(global.deckTemporary); var s = object_get_sprite(next);
        const Value next = Call(f_array_last, global[g_VAR_deckTemporary]);
        const Value s = Call(f_object_get_sprite, next);
        const Value V = self[g_VAR__variation_ui_object_secoupe];
        Line(5);  // draw_sprite_ext(s, 0, x + 10, y + V + 40 - C, 1, 1, 0, c_black, 0.5);
        Call(f_draw_sprite_ext, s, 0, self.x() + 10, self.y() + V + 40 - C, 1, 1, 0, c_black, 0.5);
        Line(6);  // if (next == Eyeball && global.ommetaphobia) draw_sprite(eye-free sprite, ...) else
                  // draw_sprite(s, 1, ...);
        if (next == ObjectRef(game::Eyeball) && global[g_VAR_ommetaphobia])
            Call(f_draw_sprite, game::spr_EyeballClosed, 1, self.x(), self.y() + V + 30 - C);
        else
            Call(f_draw_sprite, s, 1, self.x(), self.y() + V + 30 - C);
    }
    Line(40);  // draw_set_alpha(1); draw_set_colour(c_white);
    Call(f_draw_set_alpha, 1);
    Call(f_draw_set_colour, c_white);
    Line(41);  // draw_sprite(sDropperFront, 1, x, y - C);
    Call(f_draw_sprite, game::sDropperFront, 1, self.x(), self.y() - C);
    DrawLives(C);
    Line(42);  // draw_set_font(MidFont_ref); draw_set_halign(fa_left); draw_set_valign(fa_middle);
    Call(f_draw_set_font, game::MidFont_ref);
    Call(f_draw_set_halign, fa_left);
    Call(f_draw_set_valign, fa_middle);
    Line(43);  // if (global.visibilily_ui) draw_text(x + 25, y - 75 - C, "" + string(pile length));
    if (global[g_VAR_visibilily_ui])
        Call(f_draw_text, self.x() + 25, self.y() - 75 - C, ""_k + Call(f_string, PileLength()));
    Line(44);  // depth = -1500;
    self.depth() = -1500;
}

namespace {

// Whether self (the dropper) shows its next piece's tooltip now: the pointer on the piece it holds,
// with tips shown and no other tooltip up. The corner buttons stand in front of the dropper (on the
// room-wide arena it passes under them): the pointer on one of them is on the button, not the piece.
bool TooltipShownHere(Value* next) {
    Line(1);  // if (pile has pieces && global.visibility_tips)
    if (!PileHasPieces() || !global[g_VAR_visibility_tips]) return false;
    Line(2);  // var next = array_last(global.deckTemporary); var s = object_get_sprite(next);
    *next = Call(f_array_last, global[g_VAR_deckTemporary]);
    const Value s = Call(f_object_get_sprite, *next);
    const Value V = self[g_VAR__variation_ui_object_secoupe];
    Line(3);  // var hw = sprite_get_width(s) / 2; var hh = sprite_get_height(s) / 2;
    const Value hw = Call(f_sprite_get_width, s) / 2;
    const Value hh = Call(f_sprite_get_height, s) / 2;
    const Value px = PointerX();
    const Value py = PointerY();
    Line(4);  // if (x - hw < px && px < x + hw && y + V - hh + 30 < py && py < y + V + hh + 30 &&
              // UIManager.tooltip_id == noone)
    return self.x() - hw < px && px < self.x() + hw && self.y() + V - hh + 30 < py &&
           py < self.y() + V + hh + 30 && Of(Value(game::UIManager))[g_VAR_tooltip_id] == noone &&
           !PointerOnCornerButton(px, py);
}

}  // namespace

// The next piece's tooltip comes after every other drawing of the interface: the corner buttons draw
// over the dropper (so that it passes behind them on the room-wide arena), never over its tooltip.
// Its boxes are opaque: at the wide arena's right end it stands over "Inventory" and "Codex", whose
// labels would read through its text.
void zvl_Object_Cloud_Draw_75(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Value next;
    if (!TooltipShownHere(&next)) return;
    Line(5);  // draw_set_alpha(1); the tooltip; draw_set_colour(c_white);
    Call(f_draw_set_alpha, 1);
    DrawTooltip(next);
    Call(f_draw_set_colour, c_white);
}
