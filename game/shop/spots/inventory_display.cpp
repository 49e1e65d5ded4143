// InventorySpawner: the deck shown as pieces lying in the room (one piece a kind with count badges
// past 50 pieces; in the inventory the played ones dimmed). ObjectSpawner: the bought passives
// present in the room while it lasts.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/pieces/items/letter_outlines.h"
#include "game/shop/spots/spots.h"
#include "game/shop/spots/spots_functions.h"
#include "game/support/script_toolkit.h"
#include "textlib/textlib_functions.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/names.h"

#include <cmath>
#include <vector>

using namespace zv;

namespace {
constexpr int32_t kItemThreshold = 50;
// Played pieces are faded, not darkened: on the room's dark background a near-black blend at half
// alpha left nothing to read.
constexpr int32_t kDimBlend = 0xB0B0B0;
constexpr double kDimAlpha = 0.5;
constexpr int32_t kBadgeColour = 0x4D003F;
constexpr double kBadgeAlpha = 0.7;
constexpr int32_t kBadgeRadius = 20;
constexpr int32_t kBadgeRise = 10;
// In the shop, only the deck's pieces below the shelf wear badges.
constexpr double kShopDeckTop = 450;

// The deck's shelf in the shop room: the inside of its posts and floor (room data).
constexpr double kDeckShelfWidth = 852;
constexpr double kDeckShelfHeight = 504;
// The share of the shelf the pieces' own squares may cover: a loose heap of that much lies well
// below the posts' tops.
constexpr double kDeckShelfShare = 0.5;

void Scatter(const Value& object, int32_t dx, int32_t dy) {
    const Value px = self.x() + Call(f_random_range, -dx, dx);
    const Value py = self.y() + Call(f_random_range, -dy, dy);
    Call(f_instance_create_layer, px, py, "Instances"_k, object);
}

// Each entry of list made near the spawner; played ones dim every piece of their kind made so far.
void LayOut(const Value& list, bool dim) {
    for (self[g_VAR_i] = 0; self[g_VAR_i] < Call(f_array_length, list); self[g_VAR_i] += 1) {
        const Value object = list[Value(self[g_VAR_i]).Int()];
        Scatter(object, 200, 100);
        if (dim)
            With(object, [&] {
                self.image_blend() = kDimBlend;
                self.image_alpha() = kDimAlpha;
            });
    }
}

Value CountIn(const Value& list, const Value& object) {
    Value n = 0;
    const Value length = Call(f_array_length, list);
    for (Value k = 0; k < length; k += 1)
        if (list[k.Int()] == object) n += 1;
    return n;
}

// Drawn on the GUI layer, which the view's shift on a taller screen does not move: the circle and its
// number both take that shift, or the circle parts from its number and its piece.
void DrawBadge(const Value& n) {
    const Value y = self.bbox_top() - kBadgeRise - global[g_VAR_correctheightUI];
    Line(20);  // draw_circle(x, bbox_top - 10 - global.correctheightUI, 20, false);
    Call(f_draw_circle, self.x(), y, kBadgeRadius, false);
    Line(21);  // var t = vevizuri("[c_white][fa_center][fa_middle][B]" + string(n)); t.padding(10, 0, 10, 0);
    const Value t = Call(zvl_Script_vevizuri, "[c_white][fa_center][fa_middle][B]"_k + Call(f_string, n));
    Invoke(t, textlib::v_padding, 10, 0, 10, 0);
    Line(22);  // t.draw(x, bbox_top - 10 - global.correctheightUI);
    Invoke(t, textlib::v_draw, self.x(), y);
}
}  // namespace

void shop::FitDeckOnShelf() {
    if (Room() != game::Shop) return;
    double natural = 0;
    std::vector<Value> pieces;
    With(game::CirclesBehavior, [&] {
        if (!(self.y() > kShopDeckTop)) return;
        natural += Call(f_sprite_get_width, self.sprite_index()).Real() *
                   Call(f_sprite_get_height, self.sprite_index()).Real();
        pieces.push_back(self.id());
    });
    const double room = kDeckShelfWidth * kDeckShelfHeight * kDeckShelfShare;
    const double scale = natural > room ? std::sqrt(room / natural) : 1.0;
    for (const Value& piece : pieces)
        With(piece, [&] {
            if (std::abs(self.image_xscale().Real() - scale) < 0.001) return;
            self.image_xscale() = scale;
            self.image_yscale() = scale;
            if (!items::Letters_RebindBody()) Self_RebuildBody(CurrentSelf());
        });
}

void zvl_Object_InventorySpawner_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _arraylength = array_length(global.deck); _itemthreshold = 50;
    self[g_VAR__arraylength] = Call(f_array_length, global[g_VAR_deck]);
    self[g_VAR__itemthreshold] = kItemThreshold;
    const bool large = self[g_VAR__arraylength] > self[g_VAR__itemthreshold];
    Line(2);  // if (room == Inventory)
    if (Room() == game::Inventory) {
        if (large) {
            Line(3);  // _deckPlayedunique = array_unique(global.deckPlayed); lay out, dimmed
            self[g_VAR__deckPlayedunique] = Call(f_array_unique, global[g_VAR_deckPlayed]);
            LayOut(self[g_VAR__deckPlayedunique], true);
            Line(4);  // _deckTempunique = array_unique(global.deckTemporary); lay out
            self[g_VAR__deckTempunique] = Call(f_array_unique, global[g_VAR_deckTemporary]);
            LayOut(self[g_VAR__deckTempunique], false);
        } else {
            Line(5);  // every played entry, dimmed; then every entry of the draw pile
            LayOut(global[g_VAR_deckPlayed], true);
            LayOut(global[g_VAR_deckTemporary], false);
        }
    } else if (!large) {
        Line(6);  // every entry of the deck
        LayOut(global[g_VAR_deck], false);
    } else {
        Line(7);  // _deckunique = array_unique(global.deck); one of each kind
        self[g_VAR__deckunique] = Call(f_array_unique, global[g_VAR_deck]);
        LayOut(self[g_VAR__deckunique], false);
    }
    shop::FitDeckOnShelf();
}

void zvl_Object_InventorySpawner_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (_arraylength <= _itemthreshold) exit;
    if (!(self[g_VAR__arraylength] > self[g_VAR__itemthreshold])) return;
    Line(2);  // draw_set_colour($4D003F); draw_set_alpha(0.7);
    Call(f_draw_set_colour, kBadgeColour);
    Call(f_draw_set_alpha, kBadgeAlpha);
    Line(3);  // if (room == Shop) with (CirclesBehavior) if (y > 450) badge(count of deck)
    if (Room() == game::Shop) {
        With(game::CirclesBehavior, [&] {
            if (self.y() > kShopDeckTop) DrawBadge(CountIn(global[g_VAR_deck], Index(self.object_index())));
        });
    }
    Line(4);  // if (room == Inventory) with (CirclesBehavior) badge(count of played or of the draw pile)
    if (Room() == game::Inventory) {
        With(game::CirclesBehavior, [&] {
            const Value kind = Index(self.object_index());
            DrawBadge(self.image_alpha() != 1 ? CountIn(global[g_VAR_deckPlayed], kind)
                                              : CountIn(global[g_VAR_deckTemporary], kind));
        });
    }
    Line(5);  // draw_set_alpha(1);
    Call(f_draw_set_alpha, 1);
}

void zvl_Object_ObjectSpawner_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // for (i = 0; i < array_length(global.ObjectBought); i++) create it near the spawner
    for (self[g_VAR_i] = 0; self[g_VAR_i] < Call(f_array_length, global[g_VAR_ObjectBought]);
         self[g_VAR_i] += 1)
        Scatter(Value(global[g_VAR_ObjectBought])[Value(self[g_VAR_i]).Int()], 300, 150);
}

void zvl_Object_ObjectSpawner_Other_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // with (PassiveParent) instance_destroy();
    With(game::PassiveParent, [&] { Call(f_instance_destroy); });
}
