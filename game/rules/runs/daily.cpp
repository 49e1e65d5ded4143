// The daily challenge: the run of the day, drawn from a generator seeded with the date.
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

namespace {

bool Remains(const Value& families, const Value& family) {
    return static_cast<bool>(Call(f_array_contains, families, family));
}

// The families only the daily challenge draws from.
const FamilyPieces kAnimals{
    .common = game::Ladybugs, .rare = game::Mouse, .epic = game::Cat, .legendary = game::Dog};
const FamilyPieces kFruits{.common = game::Cherry,
                           .rare = game::Strawberry,
                           .epic = game::Raisin,
                           .legendary = game::Apple,
                           .offers = {game::Triangle7, game::Triangle8}};
const FamilyPieces kCelestials{.common = game::Pluton,
                               .rare = game::Moon,
                               .epic = game::Earth,
                               .legendary = game::Saturn,
                               .offers = {game::Triangle9, game::Triangle10, game::Triangle11}};

// A lucky extra's roll: 70 chances in 100.
bool Lucky() {
    return Call(f_random, 10) < 7;
}

// A passive item drawn from the shuffled offer, placed as made by the game.
void PlacePassive(double x, double y) {
    Value made = Value::Struct();
    made[g_VAR_invoked] = true;
    Call(f_instance_create_layer, x, y, "Instances"_k, Call(f_array_pop, global[g_VAR_ObjectList]), made);
}

// The pools and the offer list from the families the day keeps (challenge 8 adds a fifth legendary
// to each).
void DrawFamilies() {
    Line(6);  // global.deck = array_create(0); ... global.ObjectList = array_create(0);
    global[g_VAR_deck] = Call(f_array_create, 0);
    Line(7);
    global[g_VAR_Circle_Common] = Call(f_array_create, 0);
    Line(8);
    global[g_VAR_Circle_Rare] = Call(f_array_create, 0);
    Line(9);
    global[g_VAR_Circle_Epic] = Call(f_array_create, 0);
    Line(10);
    global[g_VAR_Circle_Legendary] = Call(f_array_create, 0);
    Line(11);
    global[g_VAR_ObjectList] = Call(f_array_create, 0);
    Line(12);  // var _families = array_shuffle(["animals", "fruits", ...]);
    Value families = Call(f_array_shuffle, Value::Array({"animals"_k, "fruits"_k, "celestials"_k, "storage"_k,
                                                         "transports"_k, "sports"_k, "disco"_k, "letter"_k}));
    Line(13);  // var _dropped = irandom_range(1, 4);
    Value dropped = Call(f_irandom_range, 1, 4);
    Line(14);  // if (global.dailychallengeid == 4) _dropped = 6;
    if (global[g_VAR_dailychallengeid] == 4) dropped = 6;
    Line(15);  // if (global.dailychallengeid == 5) _dropped = 5;
    if (global[g_VAR_dailychallengeid] == 5) dropped = 5;
    Line(16);  // repeat (_dropped) array_pop(_families);
    for (Value n = 0; n < dropped; ++n) Call(f_array_pop, families);
    Line(17);
    const bool fifth = global[g_VAR_dailychallengeid] == 8;
    Line(18);  // if (array_contains(_families, "animals"))
    if (Remains(families, "animals"_k)) {
        PushFamily(kAnimals, 19);
        Line(23);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::Bear));
    }
    Line(24);
    if (Remains(families, "fruits"_k)) {
        PushFamily(kFruits, 25);
        Line(30);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::Ananas));
    }
    Line(31);
    if (Remains(families, "fruits"_k) && Remains(families, "animals"_k)) {
        Line(32);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle4), ObjectRef(game::Triangle5),
             ObjectRef(game::Triangle6), ObjectRef(game::Triangle18));
    }
    Line(33);
    if (Remains(families, "celestials"_k)) {
        PushFamily(kCelestials, 34);
        Line(39);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::Jupiter));
    }
    Line(40);
    if (Remains(families, "storage"_k)) {
        PushFamily(kStorageFamily, 41);
        Line(45);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::Vinyl));
    }
    Line(46);
    if (Remains(families, "storage"_k) || Remains(families, "celestials"_k)) {
        Line(47);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle2));
    }
    Line(48);
    if (Remains(families, "disco"_k) && Remains(families, "celestials"_k)) {
        Line(49);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle16));
    }
    Line(50);
    if (Remains(families, "disco"_k)) {
        PushFamily(kDiscoFamily, 51);
        Line(56);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::RainbowDiscoball));
    }
    Line(57);
    if (Remains(families, "letter"_k)) {
        PushFamily(kLetterFamily, 58);
        Line(63);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::OLetter));
    }
    Line(64);
    if (Remains(families, "letter"_k) && Remains(families, "fruits"_k)) {
        Line(65);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle40));
    }
    Line(66);
    if (Remains(families, "sports"_k)) {
        PushFamily(kSportsFamily, 67);
        Line(72);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::RugbyBall));
    }
    Line(73);
    if (Remains(families, "transports"_k)) PushFamily(kTransportsFamily, 74);
    Line(77);
    if (Remains(families, "transports"_k) && Remains(families, "sports"_k)) {
        Line(78);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle29),
             ObjectRef(game::Triangle37));
    }
}

// The medals' pieces and the extra triangles, each on a lucky roll.
void AddLuckyPieces() {
    Line(79);  // if (random(10) < 7 && array_contains(global.UnlockListMedals, CapitalismMedal))
    if (Lucky() && Holds(game::CapitalismMedal)) PushFamily(kCoinsPiece, 80);
    Line(82);
    if (Lucky() && Holds(game::WhaleMedal)) PushFamily(kBombPiece, 83);
    Line(84);
    if (Lucky() && Holds(game::ComputerMedal)) PushFamily(kChristmasBallPiece, 85);
    Line(87);
    if (Lucky() && Holds(game::HealthyMedal)) PushFamily(kDonutPiece, 88);
    Line(90);
    if (Lucky() && Holds(game::EmptyMedal)) PushFamily(kTntPiece, 91);
    Line(93);
    if (Lucky() && Holds(game::StrikeMedal)) PushFamily(kBulletPiece, 94);
    Line(96);
    if (Lucky() && Holds(game::InflationMedal)) PushFamily(kMoneyBillPiece, 97);
    Line(98);
    if (Lucky() && Holds(game::ElephantMedal)) {
        PushFamily(kEyeballPiece, 99);
        Line(101);  // if (random(10) < 7) array_push(global.Circle_Rare, GoldenEyeball);
        if (Lucky()) Call(f_array_push, global[g_VAR_Circle_Rare], ObjectRef(game::GoldenEyeball));
    }
    Line(102);
    if (Lucky()) {
        Line(103);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle19), ObjectRef(game::Triangle22),
             ObjectRef(game::Triangle26));
    }
    Line(104);
    if (Lucky()) {
        Line(105);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle21), ObjectRef(game::Triangle33),
             ObjectRef(game::Triangle35));
    }
}

// What the day's challenge changes: money, lives, objectives, pieces placed, pools.
void ApplyChallengeRules() {
    Line(106);  // if (global.dailychallengeid == 3)
    if (global[g_VAR_dailychallengeid] == 3) {
        Line(107);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle39));
        Line(108);
        Call(f_array_push, global[g_VAR_Circle_Common], ObjectRef(game::Brick));
    }
    Line(109);
    if (global[g_VAR_dailychallengeid] == 17) {
        Line(110);
        global[g_VAR_Money] = 250;
        Line(111);
        global[g_VAR_scoreobjectiveid] = 7;
        Line(112);
        global[g_VAR_Score] = 250;
    }
    Line(113);
    if (global[g_VAR_dailychallengeid] == 14) {
        Line(114);  // GenerateMiddle(global.Circle_Legendary[irandom(array_length(global.Circle_Legendary) -
                    // 1)]);
        Call(zvl_Script_GenerateMiddle,
             Value(global[g_VAR_Circle_Legendary])
                 [Call(f_irandom, Call(f_array_length, global[g_VAR_Circle_Legendary]) - 1).Int()]);
    }
    Line(115);
    if (global[g_VAR_dailychallengeid] == 15) {
        Line(116);
        const Value piece = Value(global[g_VAR_Circle_Legendary])
            [Call(f_irandom, Call(f_array_length, global[g_VAR_Circle_Legendary]) - 1).Int()];
        Line(117);
        Call(zvl_Script_GenerateMiddle, piece);
        Line(118);
        Call(zvl_Script_GenerateMiddle, piece);
    }
    Line(119);
    if (global[g_VAR_dailychallengeid] == 18) {
        Line(120);
        global[g_VAR_ScoreObjective] = Value::Array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3000});
    }
    Line(121);
    if (global[g_VAR_dailychallengeid] == 19) {
        Line(122);
        global[g_VAR_ScoreObjective] =
            Value::Array({5, 10, 20, 40, 80, 150, 300, 500, 800, 1200, 1800, 2500, 3500});
    }
    Line(123);
    if (global[g_VAR_dailychallengeid] == 20) {
        Line(124);
        global[g_VAR_Money] = 50;
        Line(125);
        global[g_VAR_Lives] = 50;
        Line(126);
        for (int32_t n = 0; n < 50; ++n) Call(zvl_Script_GenerateMiddle, game::EvilWheel);
    }
    Line(127);
    if (global[g_VAR_dailychallengeid] == 16) {
        Line(128);
        global[g_VAR_Circle_Common] = Call(f_array_create, 0);
        Line(129);
        Call(f_array_copy, global[g_VAR_Circle_Common], 0, global[g_VAR_Circle_Rare], 0,
             Call(f_array_length, global[g_VAR_Circle_Rare]));
    }
    Line(130);
    if (global[g_VAR_dailychallengeid] == 1) {
        Line(131);
        global[g_VAR_ObjectList] = Call(f_array_shuffle, global[g_VAR_ObjectList]);
        Line(132);
        PlacePassive(960, 880);
    }
    Line(133);
    if (global[g_VAR_dailychallengeid] == 2) {
        Line(134);
        global[g_VAR_ObjectList] = Call(f_array_shuffle, global[g_VAR_ObjectList]);
        Line(135);
        PlacePassive(700, 860);
        Line(136);
        PlacePassive(1230, 860);
    }
    Line(137);
    if (global[g_VAR_dailychallengeid] == 9) global[g_VAR_Lives] = 1;
}

// The starting deck: two commons twice and a rare, unless the challenge deals its own.
void DealStartingDeck() {
    Line(138);  // var _list = []; for (var i = 0; i < array_length(global.Circle_Common); i++)
                // array_push(_list, i);
    Line(139);
    Value list = Call(f_array_create, 0);
    Line(140);
    for (Value i = 0; i < Call(f_array_length, global[g_VAR_Circle_Common]); ++i) Call(f_array_push, list, i);
    Line(141);  // _list = array_shuffle(_list);
    list = Call(f_array_shuffle, list);
    Line(142);  // var _first = global.Circle_Common[array_pop(_list)];
    const Value first = Value(global[g_VAR_Circle_Common])[Call(f_array_pop, list).Int()];
    Line(143);  // var _second = global.Circle_Common[array_pop(_list)];
    const Value second = Value(global[g_VAR_Circle_Common])[Call(f_array_pop, list).Int()];
    Line(144);  // var _rare = global.Circle_Rare[irandom(array_length(global.Circle_Rare) - 1)];
    const Value rare =
        Value(global[g_VAR_Circle_Rare])[Call(f_irandom, Call(f_array_length, global[g_VAR_Circle_Rare]) - 1)
                                             .Int()];
    Line(145);  // array_push(global.deck, _first, _first, _second, _second, _rare);
    Call(f_array_push, global[g_VAR_deck], first, first, second, second, rare);
    Line(146);
    if (global[g_VAR_dailychallengeid] == 10) {
        Line(147);
        global[g_VAR_deck] = Call(f_array_create, 0);
        Line(148);
        for (int32_t n = 0; n < 5; ++n)
            Call(f_array_push, global[g_VAR_deck], ObjectRef(game::GoldenEyeball));
    }
    Line(149);
    if (global[g_VAR_dailychallengeid] == 3)
        for (int32_t n = 0; n < 3; ++n) Call(f_array_push, global[g_VAR_deck], ObjectRef(game::Brick));
    Line(150);
    if (global[g_VAR_dailychallengeid] == 11) {
        Line(151);
        global[g_VAR_deck] = Call(f_array_create, 0);
        Line(152);
        for (int32_t n = 0; n < 10; ++n)
            Call(f_array_push, global[g_VAR_deck], ObjectRef(game::GoldenEyeball));
    }
    Line(153);
    if (global[g_VAR_dailychallengeid] == 7) {
        Line(154);
        global[g_VAR_deck] = Call(f_array_create, 0);
        Line(155);
        Call(f_array_copy, global[g_VAR_deck], 0, global[g_VAR_Circle_Common], 0,
             Call(f_array_length, global[g_VAR_Circle_Common]));
    }
    Line(156);  // global.deck = array_shuffle(global.deck);
    global[g_VAR_deck] = Call(f_array_shuffle, global[g_VAR_deck]);
    Line(157);  // global.deckTemporary = array_create(0); array_copy(global.deckTemporary, 0, global.deck, 0,
                // ...);
    Line(158);
    global[g_VAR_deckTemporary] = Call(f_array_create, 0);
    Call(f_array_copy, global[g_VAR_deckTemporary], 0, global[g_VAR_deck], 0,
         Call(f_array_length, global[g_VAR_deck]));
}

}  // namespace

void Runs_DailySetUp() {
    Line(1);  // random_set_seed(current_day + current_month + current_year);
    Call(f_random_set_seed,
         BuiltinVariable("current_day") + BuiltinVariable("current_month") + BuiltinVariable("current_year"));
    Line(2);  // global.Money = irandom_range(0, 10);
    global[g_VAR_Money] = Call(f_irandom_range, 0, 10);
    Line(3);  // global.difficulty = 10;
    global[g_VAR_difficulty] = 10;
    Line(4);  // global.bossdailyid = irandom_range(1, 4);
    global[g_VAR_bossdailyid] = Call(f_irandom_range, 1, 4);
    Line(5);  // WallManagement();
    Call(zvl_Script_WallManagement);
    DrawFamilies();
    AddLuckyPieces();
    ApplyChallengeRules();
    DealStartingDeck();
}
