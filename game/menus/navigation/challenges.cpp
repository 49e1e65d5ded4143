// The challenge page: its entry on the main menu, the nine challenge cards and the daily challenge.
#include <string>

#include "game/manager/aside_style.h"
#include "game/manager/menu_show.h"
#include "game/menus/navigation/navigation.h"

using namespace zv;
using namespace navigation;
using namespace std::literals;

namespace {

constexpr double kCardHintWrap = 350;
constexpr double kDailyHintWrap = 400;
constexpr double kLockedAlpha = 0.2;
constexpr int kDaily = 10;
constexpr double kCountGap = 8;  // between the card's drawn right edge and its win count

struct Card {
    int number;
    ConstantText label;
    ConstantText hint;
    int level;  // the level that opens it and that it is played at; -1: always open, played at 0
    bool medalFirst;
    int hintRaise;  // how much higher than the others its hint stands
};

constexpr Card kCards[] = {
    {1, "tr_b_challenge1"_kt, "tr_hintchal1"_kt, 2, true, 0},
    {2, "tr_b_challenge2"_kt, "tr_hintchal2"_kt, -1, false, 0},
    {3, "tr_b_challenge3"_kt, "tr_hintchal3"_kt, 4, false, 0},
    {4, "tr_b_challenge4"_kt, "tr_hintchal4"_kt, 6, false, 0},
    {5, "tr_b_challenge5"_kt, "tr_hintchal5"_kt, 1, false, 0},
    {6, "tr_b_challenge6"_kt, "tr_hintchal6"_kt, 5, false, 100},
    {7, "tr_b_challenge7"_kt, "tr_hintchal7"_kt, 3, false, 0},
    {8, "tr_b_challenge8"_kt, "tr_hintchal8"_kt, 1, false, 0},
    {9, "tr_b_challenge9"_kt, "tr_hintchal9"_kt, 1, true, 0},
};

bool Locked(const Card& card) {
    return card.level >= 0 && Below(global[g_VAR_difficultyunlocked], card.level);
}

std::string Member(const std::string& prefix, int number) {
    return prefix + std::to_string(number);
}

// The win count's mark beside the label: the medal for a card, the count for the daily challenge.
// The medal is a badge centred on the card's right edge; a count is a number, set beside the edge
// where it is read clear of the border, the hovered card's wider one too.
void DrawWins(int number, const Value& mark, bool count) {
    Line(30);  // if (DatasRecord.victory_chal<N> >= 1)
    if (!Above(RecordMember(Member("victory_chal"s, number)), 1 - 1e-9)) return;
    Line(31);  // _medal = vevizuri(mark, undefined); _medal.align(1, 1); _medal.draw(x + 170, y - cUI);
    self[g_VAR__medal] = Call(zvl_Script_vevizuri, mark, Value::Undefined());
    const Value y = self.y() - global[g_VAR_correctheightUI];
    if (count) {
        Invoke(self[g_VAR__medal], textlib::v_align, fa_left, fa_middle);
        Invoke(self[g_VAR__medal], textlib::v_draw, self.x() + self.sprite_width() / 2 + kCountGap, y);
        return;
    }
    Invoke(self[g_VAR__medal], textlib::v_align, fa_center, fa_middle);
    Invoke(self[g_VAR__medal], textlib::v_draw, self.x() + 170, y);
}

void CardPreCreate(const Card& card) {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = label;
    self[g_VAR_desc] = card.label.value();
}

void CardStep(const Card& card) {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // image_alpha = locked ? 0.2 : 1;
    self.image_alpha() = Locked(card) ? kLockedAlpha : 1;
}

void CardClick(const Card& card) {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (global.difficultyunlocked < G) exit;
    if (Locked(card)) return;
    Line(3);  // global.difficulty = G;
    global[g_VAR_difficulty] = card.level >= 0 ? card.level : 0;
    Line(4);  // script_execute(CreateGame, true);
    Call(zvl_Script_CreateGame, true);
    Line(5);  // global.id_challenge = N;
    global[g_VAR_id_challenge] = card.number;
    ArmChallengeSetUp();
}

void CardDrawGui(const Card& card) {
    const Value medal = "[medal2]"_k;
    if (card.medalFirst) DrawWins(card.number, medal, false);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    if (!card.medalFirst) DrawWins(card.number, medal, false);
    Line(2);  // hovered by the pointer?
    if (!PointerOver()) return;
    Value text;
    Line(3);  // the locked text, or the description with the records
    if (Locked(card)) {
        // The level that opens the card, named.
        text = Call(zvl_Script_Text, "tr_hintchallengearena"_k, card.level);
    } else {
        text = "[NB]"_k + Call(zvl_Script_Text, card.hint.value()) + "[NB]"_k + manager::AsideStyle();
        AppendRecordLines(text, RecordMember(Member("highscore_chal"s, card.number)),
                          RecordMember(Member("victory_chal"s, card.number)));
    }
    Line(4);  // the hint at (x + 220, y - 40 - cUI)
    DrawHint(text, kCardHintWrap, self.x() + 220,
             self.y() - 40 - card.hintRaise - global[g_VAR_correctheightUI]);
}

bool ChallengesOpen() {
    return static_cast<bool>(Call(f_array_contains, global[g_VAR_UnlockListMedals], game::CompletionMedal));
}

}  // namespace

#define ZV_CARD_HANDLERS(n)                                                                                 \
    void zvl_Object_B_Challenge_##n##_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                           \
        CardPreCreate(kCards[n - 1]);                                                                       \
    }                                                                                                       \
    void zvl_Object_B_Challenge_##n##_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {    \
        Script script(__func__, inSelf, inOther);                                                           \
        CardClick(kCards[n - 1]);                                                                           \
    }                                                                                                       \
    void zvl_Object_B_Challenge_##n##_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {     \
        Script script(__func__, inSelf, inOther);                                                           \
        CardDrawGui(kCards[n - 1]);                                                                         \
    }
#define ZV_CARD_STEP(n)                                                                                \
    void zvl_Object_B_Challenge_##n##_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                      \
        CardStep(kCards[n - 1]);                                                                       \
    }

ZV_CARD_HANDLERS(1)
ZV_CARD_HANDLERS(2)
ZV_CARD_HANDLERS(3)
ZV_CARD_HANDLERS(4)
ZV_CARD_HANDLERS(5)
ZV_CARD_HANDLERS(6)
ZV_CARD_HANDLERS(7)
ZV_CARD_HANDLERS(8)
ZV_CARD_HANDLERS(9)
// The always-open card keeps the template's step.
ZV_CARD_STEP(1)
ZV_CARD_STEP(3)
ZV_CARD_STEP(4)
ZV_CARD_STEP(5)
ZV_CARD_STEP(6)
ZV_CARD_STEP(7)
ZV_CARD_STEP(8)
ZV_CARD_STEP(9)
#undef ZV_CARD_HANDLERS
#undef ZV_CARD_STEP

void zvl_Object_B_Challenges_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_challenges";
    self[g_VAR_desc] = "tr_b_challenges"_k;
}

void zvl_Object_B_Challenges_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // image_alpha = array_contains(global.UnlockListMedals, CompletionMedal) ? 1 : 0.2;
    self.image_alpha() = ChallengesOpen() ? 1 : kLockedAlpha;
}

void zvl_Object_B_Challenges_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (!unlocked) exit;
    if (!ChallengesOpen()) return;
    Line(3);  // instance_deactivate_layer("BaseMenu"); layer_set_visible("BaseMenu", false);
    ShowLayer("BaseMenu"_k, false);
    Line(4);  // instance_activate_layer("ChallengeMenu"); layer_set_visible("ChallengeMenu", true);
    ShowLayer("ChallengeMenu"_k, true);
    Line(5);  // the show's pile lies under the right-hand cards: it leaves
    Manager_MenuShowClear();
}

void zvl_Object_B_Challenges_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (unlocked || !hovered) exit;
    if (ChallengesOpen() || !PointerOver()) return;
    Line(3);  // the hint at (x + 200, y - 40 - cUI)
    DrawHint(Call(zvl_Script_Text, "tr_hintchallengemedal"_k), kCardHintWrap, self.x() + 200,
             self.y() - 40 - global[g_VAR_correctheightUI]);
}

void zvl_Object_B_DailyChallenge_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_b_dailychallenge";
    self[g_VAR_desc] = "tr_b_dailychallenge"_k;
}

void zvl_Object_B_DailyChallenge_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Value daily;
    Value mapdaily;
    DailyNumbers(&daily, &mapdaily);
    self[g_VAR__daily] = daily;
    self[g_VAR__mapdaily] = mapdaily;
    Line(2);  // randomize(); nothing drawn later in the menu repeats from day to day
    Call(f_randomize);
}

void zvl_Object_B_DailyChallenge_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // randomize();
    Call(f_randomize);
}

void zvl_Object_B_DailyChallenge_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
}

void zvl_Object_B_DailyChallenge_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // global.difficulty = 1;
    global[g_VAR_difficulty] = 1;
    Line(3);  // script_execute(CreateGame, true);
    Call(zvl_Script_CreateGame, true);
    Line(4);  // global.dailychallengeid = _daily; global.mapdaily = _mapdaily; global.id_challenge = 10;
    global[g_VAR_dailychallengeid] = self[g_VAR__daily];
    global[g_VAR_mapdaily] = self[g_VAR__mapdaily];
    global[g_VAR_id_challenge] = kDaily;
    ArmChallengeSetUp();
}

void zvl_Object_B_DailyChallenge_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (hovered)
    if (PointerOver()) {
        const Value daily = self[g_VAR__daily];
        Line(3);  // the map: daily numbers 1 to 3 have maps 7 to 9 of their own
        Value map;
        if (daily > 3)
            map = "tr_hint_dailymap"_k + Call(f_string, self[g_VAR__mapdaily]);
        else
            map = "tr_hint_dailymap"_k + Call(f_string, daily + 6);
        Line(4);  // "[NB]" + Text(...) + Text("tr_hintdaily" + string(_daily)) + Text(...) + Text(map)
        Value text = "[NB]"_k + Call(zvl_Script_Text, "tr_hintchaldaily"_k) +
                     Call(zvl_Script_Text, "tr_hintdaily"_k + Call(f_string, daily)) +
                     Call(zvl_Script_Text, "tr_hintchaldaily2"_k) + Call(zvl_Script_Text, map);
        Line(5);  // the records in the aside's style, each on its line (AppendRecordLines opens them)
        text = text + "[NB]"_k + manager::AsideStyle();
        AppendRecordLines(text, RecordMember(Member("highscore_chal"s, kDaily)),
                          RecordMember(Member("victory_chal"s, kDaily)));
        DrawHint(text, kDailyHintWrap, self.x() + 220, self.y() - 40 - global[g_VAR_correctheightUI]);
    }
    Line(6);  // the win count beside the label
    DrawWins(kDaily, "[B]"_k + Call(f_string, RecordMember(Member("victory_chal"s, kDaily))), true);
}
