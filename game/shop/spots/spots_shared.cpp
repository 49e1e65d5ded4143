// The offer rule, the deck's shuffle into the draw pile and the buttons' labels, one place each.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/press_runs.h"
#include "game/shop/spots/spots.h"
#include "game/support/script_toolkit.h"
#include "textlib/textlib_functions.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/names.h"

using namespace zv;

namespace {
// The label's box leaves this much of the button's width free.
constexpr int32_t kLabelMargin = 20;
}  // namespace

namespace shop {

bool IsOffer() {
    // y < 500 && object_index != Heart
    return self.y() < kShelfBottom && Index(self.object_index()) != game::Heart;
}

void ShuffleDeckIntoPile() {
    Line(101);  // global.deck = array_shuffle(global.deck);
    global[g_VAR_deck] = Call(f_array_shuffle, global[g_VAR_deck]);
    Line(102);  // array_copy(global.deckTemporary, 0, global.deck, 0, array_length(global.deck));
    Call(f_array_copy, global[g_VAR_deckTemporary], 0, global[g_VAR_deck], 0,
         Call(f_array_length, global[g_VAR_deck]));
    Line(103);  // global.deckPlayed = [];
    global[g_VAR_deckPlayed] = Value::Array({});
}

void DrawButtonLabel(const Value& label, bool leftAligned) {
    Line(201);  // _text = vevizuri(label, undefined);
    self[g_VAR__text] = Call(zvl_Script_vevizuri, label, Value());
    Line(202);  // _text.align(fa_left or fa_center, fa_middle);
    Invoke(self[g_VAR__text], textlib::v_align, leftAligned ? fa_left : fa_center, fa_middle);
    Line(203);  // _text.blend(c_white, left ? image_alpha : 1); dimmed with a button holding clicks back
    Invoke(self[g_VAR__text], textlib::v_blend, c_white,
           leftAligned ? self.image_alpha().Get() : Value(manager::Button_Alpha()));
    Line(204);  // _text.scale(1);
    Invoke(self[g_VAR__text], textlib::v_scale, 1);
    Line(205);  // _text.scale_to_box(sprite_width - 20, sprite_height);
    Invoke(self[g_VAR__text], textlib::v_scale_to_box, self.sprite_width() - kLabelMargin,
           self.sprite_height());
    Line(206);  // _text.draw(left ? x + 20 - sprite_width / 2 : x, y - global.correctheightUI);
    const Value dx = leftAligned ? self.x() + kLabelMargin - self.sprite_width() / 2 : Value(self.x());
    Invoke(self[g_VAR__text], textlib::v_draw, dx, self.y() - global[g_VAR_correctheightUI]);
}

Value PriceTag(const Value& price) {
    Line(301);  // if (global.Money >= price) " ([c_gold]" + string(price) + "[c_white][coinsprite])"
    if (global[g_VAR_Money] >= price)
        return " ([c_gold]"_k + Call(f_string, price) + "[c_white][coinsprite])"_k;
    Line(302);  // else " ([c_warningred]" + string(price) + "[c_white][coinsprite_red])"
    return " ([c_warningred]"_k + Call(f_string, price) + "[c_white][coinsprite_red])"_k;
}

void PlayRefusal() {
    // audio_play_sound(snd_refuse, 0, false, 1, undefined, 1);
    Call(f_audio_play_sound, AssetRef(REFTYPE_SOUND, game::snd_refuse), 0, false, 1, Value(), 1);
}

}  // namespace shop
