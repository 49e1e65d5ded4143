// How pieces are drawn: themselves, crossed out on the codex pages while the daily run cannot offer
// them, their prices in the shops, and their shadows.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/base/base.h"
#include "game/support/script_toolkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using zv::textlib::Invoke;

namespace {
constexpr int32_t kCrossRed = 0x3000FF;
constexpr int32_t kCrossPurple = 0x800080;
constexpr int32_t kDailyChallenge = 10;
constexpr double kShopShelfBottom = 450;
constexpr double kShopLabelY = 135;
constexpr double kPassiveLabelRise = 70;
constexpr double kShadowOffset = 10;

// A family present in a run has its second tier in the pool named here; its first tier is always
// looked for among the commons.
struct FamilyRule {
    int32_t parent, first, second;
    const CompiledNameEntry* pool;
};
const FamilyRule kFamilies[] = {
    {game::Animals, game::Ladybugs, game::Mouse, &g_VAR_Circle_Rare},
    {game::Storage, game::FloppyDisk, game::Cassette, &g_VAR_Circle_Epic},
    {game::Celestials, game::Pluton, game::Moon, &g_VAR_Circle_Rare},
    {game::SportBalls, game::GolfBall, game::BillardBall, &g_VAR_Circle_Rare},
    {game::Transportations, game::Bus, game::Car, &g_VAR_Circle_Rare},
    {game::Discoballs, game::WhiteDiscoball, game::BlueDiscoball, &g_VAR_Circle_Rare},
    {game::StrangeLetters, game::JLetter, game::ZLetter, &g_VAR_Circle_Rare},
    {game::Fruits, game::Cherry, game::Strawberry, &g_VAR_Circle_Rare},
};

// The red-to-purple X over self, then self faded.
void CrossOut() {
    Line(20);  // var s = sprite_width / 3;
    Value s = self.sprite_width() / 3;
    Line(21);  // draw_line_width_colour(x - s, y - s, x + s, y + s, 5, 0x3000FF, 0x800080);
    Call(f_draw_line_width_colour, self.x() - s, self.y() - s, self.x() + s, self.y() + s, 5, kCrossRed,
         kCrossPurple);
    Line(22);  // draw_line_width_colour(x + s, y - s, x - s, y + s, 5, 0x800080, 0x3000FF);
    Call(f_draw_line_width_colour, self.x() + s, self.y() - s, self.x() - s, self.y() + s, 5, kCrossPurple,
         kCrossRed);
    Line(23);  // image_alpha = 0.2;
    self.image_alpha() = 0.2;
}

bool InAnyPool(const Value& object) {
    return Call(f_array_contains, global[g_VAR_Circle_Common], object) ||
           Call(f_array_contains, global[g_VAR_Circle_Rare], object) ||
           Call(f_array_contains, global[g_VAR_Circle_Epic], object) ||
           Call(f_array_contains, global[g_VAR_Circle_Legendary], object);
}

// An instance without a sprite casts no shadow.
void DrawShadow(const Value& alpha) {
    if (self.sprite_index().Real() < 0) return;
    Call(f_draw_sprite_ext, self.sprite_index(), self.image_index(), self.x() + kShadowOffset,
         self.y() + kShadowOffset, self.image_xscale(), self.image_yscale(), self.image_angle(), c_black,
         alpha);
}
}  // namespace

void rules::DrawPriceLabel(const Value& price, const Value& lx, const Value& ly) {
    Value label;
    Line(1);  // if (price > global.Money) label = vevizuri("[MidFont][c_warningred]" + string(price) +
              // "[c_white][coinsprite_red]");
    if (price > global[g_VAR_Money])
        label = Call(zvl_Script_vevizuri,
                     "[MidFont][c_warningred]"_k + Call(f_string, price) + "[c_white][coinsprite_red]"_k, Value());
    Line(2);  // if (price <= global.Money) label = vevizuri("[MidFont][c_gold]" + string(price) +
              // "[c_white][coinsprite]");
    if (price <= global[g_VAR_Money])
        label = Call(zvl_Script_vevizuri,
                     "[MidFont][c_gold]"_k + Call(f_string, price) + "[c_white][coinsprite]"_k, Value());
    Line(3);  // label.align(1, 1);
    Invoke(label, textlib::v_align, 1, 1);
    Line(4);  // label.draw(lx, ly);
    Invoke(label, textlib::v_draw, lx, ly);
}

void zvl_Object_CirclesBehavior_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // draw_self();
    Call(f_draw_self);
    Line(2);  // if (!is_codex_page(room) || global.id_challenge != 10) exit;
    if (!rules::IsCodexPage(Room())) return;
    if (global[g_VAR_id_challenge] != kDailyChallenge) return;
    Line(3);  // draw_set_alpha(0.6);
    Call(f_draw_set_alpha, 0.6);
    Line(4);  // var parent = object_get_parent(object_index);
    Value parent = Index(Call(f_object_get_parent, self.object_index()));
    Value object = Index(self.object_index());
    Line(5);  // if (parent == OtherObjects && object_index != Heart && !in_any_pool(object_index))
              // cross_out();
    if (parent == game::OtherObjects && object != game::Heart && !InAnyPool(object)) CrossOut();
    Line(6);  // if (parent == PassiveParent && object_index != Triangle36 && object_index != Triangle25
    //              && !array_contains(global.ObjectBought, object_index) &&
    //              !array_contains(global.ObjectList, object_index)) cross_out();
    if (parent == game::PassiveParent && object != game::Triangle36 && object != game::Triangle25 &&
        !Call(f_array_contains, global[g_VAR_ObjectBought], object) &&
        !Call(f_array_contains, global[g_VAR_ObjectList], object))
        CrossOut();
    for (const FamilyRule& family : kFamilies) {
        Line(7);  // if (parent == family.parent)
        if (parent != family.parent) continue;
        Line(8);  // if (!array_contains(family.pool, family.second) && object_index != family.first)
                  // cross_out();
        if (!Call(f_array_contains, global[*family.pool], family.second) && object != family.first)
            CrossOut();
        Line(9);  // if (!array_contains(global.Circle_Common, family.first) && object_index == family.first)
                  // cross_out();
        if (!Call(f_array_contains, global[g_VAR_Circle_Common], family.first) && object == family.first)
            CrossOut();
    }
    Line(10);  // draw_set_alpha(1);
    Call(f_draw_set_alpha, 1);
}

void zvl_Object_CirclesBehavior_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room == Shop && y < 450) draw_price_label(objcost, x, 135 - global.correctheightUI);
    if (Room() == game::Shop && self.y() < kShopShelfBottom)
        rules::DrawPriceLabel(self[g_VAR_objcost], self.x(), kShopLabelY - global[g_VAR_correctheightUI]);
    Line(2);  // if (room == PassiveShop) draw_price_label(global.costpassive, x, y - 70 -
              // global.correctheightUI);
    if (Room() == game::PassiveShop)
        rules::DrawPriceLabel(global[g_VAR_costpassive], self.x(),
                              self.y() - kPassiveLabelRise - global[g_VAR_correctheightUI]);
}

// The shadows lie under the pieces: the manager's layer is deeper than theirs.
void zvl_Object_ShadowManager_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var faded = room == Arena && global.id_challenge == 10 && global.bossdailyid == 4 &&
              // global.scoreobjectiveid == 13;
    const bool faded = Room() == game::Arena && global[g_VAR_id_challenge] == kDailyChallenge &&
                       global[g_VAR_bossdailyid] == 4 && global[g_VAR_scoreobjectiveid] == 13;
    Line(2);  // if (faded) with (CirclesBehavior) draw_sprite_ext(..., c_black, image_alpha / 2);
    if (faded) {
        With(game::CirclesBehavior, [&] { DrawShadow(self.image_alpha() / 2); });
    } else {
        Line(4);  // else with (CirclesBehavior) draw_sprite_ext(..., c_black, 0.5);
        With(game::CirclesBehavior, [&] { DrawShadow(0.5); });
    }
    Line(5);  // with (PhysicsProps) draw_sprite_ext(..., c_black, 0.5);
    With(game::PhysicsProps, [&] { DrawShadow(0.5); });
}
