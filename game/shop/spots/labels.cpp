// The shop rooms' fixed texts (buy, sell, cost, the passive shop's title) and the deck room's two
// limit labels, each drawn at its own place in the player's language.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/shop/spots/spots_functions.h"
#include "game/support/script_toolkit.h"
#include "textlib/textlib_functions.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/names.h"

using namespace zv;

namespace {
constexpr int32_t kBoxWidth = 290;
constexpr int32_t kBoxHeight = 200;
constexpr int32_t kTitleWidth = 1300;
// The deck room's limits take the width of the shelf they sit above, clear of its pile.
constexpr int32_t kLimitWidth = 600;
constexpr int32_t kTitleHeight = 500;
// The round whose cost jumps once its objective is reached, and the daily challenges that cost the
// most throughout.
constexpr int32_t kDearRound = 12;
constexpr int32_t kCheap = 1;
constexpr int32_t kDear = 99;

// vevizuri(text), fitted to a box when one is given, drawn at the label's place.
void DrawLabel(const Value& text, int32_t boxWidth, int32_t boxHeight, bool rescale) {
    Line(10);  // var e = vevizuri(text);
    const Value e = Call(zvl_Script_vevizuri, text);
    Line(11);  // e.scale(1);
    if (rescale) Invoke(e, textlib::v_scale, 1);
    Line(12);  // e.scale_to_box(w, h);
    if (boxWidth > 0) Invoke(e, textlib::v_scale_to_box, boxWidth, boxHeight);
    Line(13);  // e.draw(x, y - global.correctheightUI);
    Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}
}  // namespace

void zvl_Object_UI_Buy_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    DrawLabel(Call(zvl_Script_Text, "tr_ui_buy"_k), kBoxWidth, kBoxHeight, false);
}

void zvl_Object_UI_Sell_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    DrawLabel(Call(zvl_Script_Text, "tr_ui_sell"_k), kBoxWidth, kBoxHeight, false);
}

void zvl_Object_UI_ShopPassive_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    DrawLabel(Call(zvl_Script_Text, "tr_ui_shoppassivetitle"_k), kTitleWidth, kTitleHeight, true);
}

void zvl_Object_UI_Cost_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var n = 1;
    Value n = kCheap;
    Line(2);  // if (global.scoreobjectiveid == 12 && global.Score >= global.ScoreObjective[12]) n = 99;
    if (global[g_VAR_scoreobjectiveid] == kDearRound &&
        Call(f_array_length, global[g_VAR_ScoreObjective]) > kDearRound &&
        global[g_VAR_Score] >= Value(global[g_VAR_ScoreObjective])[kDearRound])
        n = kDear;
    Line(3);  // if (global.dailychallengeid == 6 || global.dailychallengeid == 7) n = 99;
    if (global[g_VAR_dailychallengeid] == 6 || global[g_VAR_dailychallengeid] == 7) n = kDear;
    DrawLabel(Call(zvl_Script_Text, "tr_ui_cost"_k, n), 0, 0, false);
}

namespace {
// A limit too long for the shelf's width goes on in a second line at its font's size: scaled down
// to one line it read smaller than the other.
void DrawLimit(const Value& text) {
    const Value e = Call(zvl_Script_vevizuri, text);
    Invoke(e, textlib::v_wrap, kLimitWidth);
    Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}
}  // namespace

void zvl_Object_UI_DeckCreationCommon_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    DrawLimit(Call(zvl_Script_Text, "tr_ui_editdeck_max4"_k));
}

void zvl_Object_UI_DeckCreationRare_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    DrawLimit(Call(zvl_Script_Text, "tr_ui_editdeck_max1"_k));
}
