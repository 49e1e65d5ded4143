// The daily challenge: the run of the day, drawn from a generator seeded with the date.
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

namespace {

bool Holds(int32_t medal) {
    return static_cast<bool>(Call(f_array_contains, global[g_VAR_UnlockListMedals], medal));
}

bool Remains(const Value& families, const char* family) {
    return static_cast<bool>(Call(f_array_contains, families, family));
}

// A lucky extra's roll: 70 chances in 100.
bool Lucky() {
    return Call(f_random, 10) < 7;
}

// A passive item drawn from the shuffled offer, placed as made by the game.
void PlacePassive(double x, double y) {
    Value made = Value::Struct();
    made[g_VAR_invoked] = true;
    Call(f_instance_create_layer, x, y, "Instances", Call(f_array_pop, global[g_VAR_ObjectList]), made);
}

}  // namespace

void Runs_DailySetUp() {
    Line(23);  // random_set_seed(current_day + current_month + current_year);
    Call(f_random_set_seed,
         BuiltinVariable("current_day") + BuiltinVariable("current_month") + BuiltinVariable("current_year"));
    Line(24);  // global.Money = irandom_range(0, 10);
    global[g_VAR_Money] = Call(f_irandom_range, 0, 10);
    Line(25);  // global.difficulty = 10;
    global[g_VAR_difficulty] = 10;
    Line(26);  // global.bossdailyid = irandom_range(1, 4);
    global[g_VAR_bossdailyid] = Call(f_irandom_range, 1, 4);
    Line(27);  // WallManagement();
    Call(zvl_Script_WallManagement);
    Line(28);  // global.deck = array_create(0); ... global.ObjectList = array_create(0);
    global[g_VAR_deck] = Call(f_array_create, 0);
    global[g_VAR_Circle_Common] = Call(f_array_create, 0);
    global[g_VAR_Circle_Rare] = Call(f_array_create, 0);
    global[g_VAR_Circle_Epic] = Call(f_array_create, 0);
    global[g_VAR_Circle_Legendary] = Call(f_array_create, 0);
    global[g_VAR_ObjectList] = Call(f_array_create, 0);
    Line(29);  // var _families = array_shuffle(["animals", "fruits", ...]);
    Value families = Call(f_array_shuffle, Value::Array({"animals", "fruits", "celestials", "storage",
                                                         "transports", "sports", "disco", "letter"}));
    Line(30);  // var _dropped = irandom_range(1, 4);
    Value dropped = Call(f_irandom_range, 1, 4);
    Line(31);  // if (global.dailychallengeid == 4) _dropped = 6;
    if (global[g_VAR_dailychallengeid] == 4) dropped = 6;
    Line(32);  // if (global.dailychallengeid == 5) _dropped = 5;
    if (global[g_VAR_dailychallengeid] == 5) dropped = 5;
    Line(33);  // repeat (_dropped) array_pop(_families);
    for (Value n = 0; n < dropped; ++n) Call(f_array_pop, families);
    const bool fifth = global[g_VAR_dailychallengeid] == 8;
    Line(34);  // if (array_contains(_families, "animals"))
    if (Remains(families, "animals")) {
        Line(35);
        Call(f_array_push, global[g_VAR_Circle_Common], game::Ladybugs);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::Mouse);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::Cat);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::Dog);
        Line(36);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], game::Bear);
    }
    Line(37);
    if (Remains(families, "fruits")) {
        Line(38);
        Call(f_array_push, global[g_VAR_Circle_Common], game::Cherry);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::Strawberry);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::Raisin);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::Apple);
        Line(39);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle7, game::Triangle8);
        Line(40);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], game::Ananas);
    }
    Line(41);
    if (Remains(families, "fruits") && Remains(families, "animals")) {
        Line(42);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle4, game::Triangle5, game::Triangle6,
             game::Triangle18);
    }
    Line(43);
    if (Remains(families, "celestials")) {
        Line(44);
        Call(f_array_push, global[g_VAR_Circle_Common], game::Pluton);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::Moon);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::Earth);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::Saturn);
        Line(45);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle9, game::Triangle10, game::Triangle11);
        Line(46);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], game::Jupiter);
    }
    Line(47);
    if (Remains(families, "storage")) {
        Line(48);
        Call(f_array_push, global[g_VAR_Circle_Common], game::FloppyDisk);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::Cassette);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::VHS);
        Line(49);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle1, game::Triangle2, game::Triangle3);
        Line(50);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], game::Vinyl);
    }
    Line(51);
    if (Remains(families, "storage") || Remains(families, "celestials")) {
        Line(52);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle2);
    }
    Line(53);
    if (Remains(families, "disco") && Remains(families, "celestials")) {
        Line(54);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle16);
    }
    Line(55);
    if (Remains(families, "disco")) {
        Line(56);
        Call(f_array_push, global[g_VAR_Circle_Common], game::WhiteDiscoball);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::BlueDiscoball);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::PinkDiscoball);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::GoldDiscoball);
        Line(57);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle17, game::Triangle24);
        Line(58);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], game::RainbowDiscoball);
    }
    Line(59);
    if (Remains(families, "letter")) {
        Line(60);
        Call(f_array_push, global[g_VAR_Circle_Common], game::JLetter);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::ZLetter);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::SLetter);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::LLetter);
        Line(61);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle31, game::Triangle32);
        Line(62);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], game::OLetter);
    }
    Line(63);
    if (Remains(families, "letter") && Remains(families, "fruits")) {
        Line(64);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle40);
    }
    Line(65);
    if (Remains(families, "sports")) {
        Line(66);
        Call(f_array_push, global[g_VAR_Circle_Common], game::GolfBall);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::BillardBall);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::TennisBall);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::BasketBall);
        Line(67);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle23, game::Triangle41);
        Line(68);
        if (fifth) Call(f_array_push, global[g_VAR_Circle_Legendary], game::RugbyBall);
    }
    Line(69);
    if (Remains(families, "transports")) {
        Line(70);
        Call(f_array_push, global[g_VAR_Circle_Common], game::Bus);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::Car);
        Line(71);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle27, game::Triangle28);
    }
    Line(72);
    if (Remains(families, "transports") && Remains(families, "sports")) {
        Line(73);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle29, game::Triangle37);
    }
    Line(74);  // if (random(10) < 7 && array_contains(global.UnlockListMedals, CapitalismMedal))
    if (Lucky() && Holds(game::CapitalismMedal)) {
        Line(75);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::Coins);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle14);
    }
    Line(76);
    if (Lucky() && Holds(game::WhaleMedal)) {
        Line(77);
        Call(f_array_push, global[g_VAR_Circle_Epic], game::Bomb);
    }
    Line(78);
    if (Lucky() && Holds(game::ComputerMedal)) {
        Line(79);
        Call(f_array_push, global[g_VAR_Circle_Common], game::ChristmasBall);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle12, game::Triangle13);
    }
    Line(80);
    if (Lucky() && Holds(game::HealthyMedal)) {
        Line(81);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::Donut);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle34, game::Triangle42);
    }
    Line(82);
    if (Lucky() && Holds(game::EmptyMedal)) {
        Line(83);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::TNT);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle15);
    }
    Line(84);
    if (Lucky() && Holds(game::StrikeMedal)) {
        Line(85);
        Call(f_array_push, global[g_VAR_Circle_Rare], game::Bullet);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle43);
    }
    Line(86);
    if (Lucky() && Holds(game::InflationMedal)) {
        Line(87);
        Call(f_array_push, global[g_VAR_Circle_Legendary], game::MoneyBill);
    }
    Line(88);
    if (Lucky() && Holds(game::ElephantMedal)) {
        Line(89);
        Call(f_array_push, global[g_VAR_Circle_Common], game::Eyeball);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle20, game::Triangle30);
        Line(90);  // if (random(10) < 7) array_push(global.Circle_Rare, GoldenEyeball);
        if (Lucky()) Call(f_array_push, global[g_VAR_Circle_Rare], game::GoldenEyeball);
    }
    Line(91);
    if (Lucky()) {
        Line(92);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle19, game::Triangle22, game::Triangle26);
    }
    Line(93);
    if (Lucky()) {
        Line(94);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle21, game::Triangle33, game::Triangle35);
    }
    Line(95);  // if (global.dailychallengeid == 3)
    if (global[g_VAR_dailychallengeid] == 3) {
        Line(96);
        Call(f_array_push, global[g_VAR_ObjectList], game::Triangle39);
        Call(f_array_push, global[g_VAR_Circle_Common], game::Brick);
    }
    Line(97);
    if (global[g_VAR_dailychallengeid] == 17) {
        Line(98);
        global[g_VAR_Money] = 250;
        global[g_VAR_scoreobjectiveid] = 7;
        global[g_VAR_Score] = 250;
    }
    Line(99);
    if (global[g_VAR_dailychallengeid] == 14) {
        Line(100);  // GenerateMiddle(global.Circle_Legendary[irandom(array_length(global.Circle_Legendary) -
                    // 1)]);
        Call(zvl_Script_GenerateMiddle,
             Value(global[g_VAR_Circle_Legendary])
                 [Call(f_irandom, Call(f_array_length, global[g_VAR_Circle_Legendary]) - 1).Int()]);
    }
    Line(101);
    if (global[g_VAR_dailychallengeid] == 15) {
        Line(102);
        const Value piece = Value(global[g_VAR_Circle_Legendary])
            [Call(f_irandom, Call(f_array_length, global[g_VAR_Circle_Legendary]) - 1).Int()];
        Line(103);
        Call(zvl_Script_GenerateMiddle, piece);
        Call(zvl_Script_GenerateMiddle, piece);
    }
    Line(104);
    if (global[g_VAR_dailychallengeid] == 18) {
        Line(105);
        global[g_VAR_ScoreObjective] = Value::Array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3000});
    }
    Line(106);
    if (global[g_VAR_dailychallengeid] == 19) {
        Line(107);
        global[g_VAR_ScoreObjective] =
            Value::Array({5, 10, 20, 40, 80, 150, 300, 500, 800, 1200, 1800, 2500, 3500});
    }
    Line(108);
    if (global[g_VAR_dailychallengeid] == 20) {
        Line(109);
        global[g_VAR_Money] = 50;
        global[g_VAR_Lives] = 50;
        Line(110);
        for (int32_t n = 0; n < 50; ++n) Call(zvl_Script_GenerateMiddle, game::EvilWheel);
    }
    Line(111);
    if (global[g_VAR_dailychallengeid] == 16) {
        Line(112);
        global[g_VAR_Circle_Common] = Call(f_array_create, 0);
        Line(113);
        Call(f_array_copy, global[g_VAR_Circle_Common], 0, global[g_VAR_Circle_Rare], 0,
             Call(f_array_length, global[g_VAR_Circle_Rare]));
    }
    Line(114);
    if (global[g_VAR_dailychallengeid] == 1) {
        Line(115);
        global[g_VAR_ObjectList] = Call(f_array_shuffle, global[g_VAR_ObjectList]);
        Line(116);
        PlacePassive(960, 880);
    }
    Line(117);
    if (global[g_VAR_dailychallengeid] == 2) {
        Line(118);
        global[g_VAR_ObjectList] = Call(f_array_shuffle, global[g_VAR_ObjectList]);
        Line(119);
        PlacePassive(700, 860);
        Line(120);
        PlacePassive(1230, 860);
    }
    Line(121);
    if (global[g_VAR_dailychallengeid] == 9) global[g_VAR_Lives] = 1;
    Line(122);  // var _list = []; for (var i = 0; i < array_length(global.Circle_Common); i++)
                // array_push(_list, i);
    Value list = Call(f_array_create, 0);
    for (Value i = 0; i < Call(f_array_length, global[g_VAR_Circle_Common]); ++i) Call(f_array_push, list, i);
    Line(123);  // _list = array_shuffle(_list);
    list = Call(f_array_shuffle, list);
    Line(124);  // var _first = global.Circle_Common[array_pop(_list)];
    const Value first = Value(global[g_VAR_Circle_Common])[Call(f_array_pop, list).Int()];
    Line(125);  // var _second = global.Circle_Common[array_pop(_list)];
    const Value second = Value(global[g_VAR_Circle_Common])[Call(f_array_pop, list).Int()];
    Line(126);  // var _rare = global.Circle_Rare[irandom(array_length(global.Circle_Rare) - 1)];
    const Value rare =
        Value(global[g_VAR_Circle_Rare])[Call(f_irandom, Call(f_array_length, global[g_VAR_Circle_Rare]) - 1)
                                             .Int()];
    Line(127);  // array_push(global.deck, _first, _first, _second, _second, _rare);
    Call(f_array_push, global[g_VAR_deck], first, first, second, second, rare);
    Line(128);
    if (global[g_VAR_dailychallengeid] == 10) {
        Line(129);
        global[g_VAR_deck] = Call(f_array_create, 0);
        for (int32_t n = 0; n < 5; ++n) Call(f_array_push, global[g_VAR_deck], game::GoldenEyeball);
    }
    Line(130);
    if (global[g_VAR_dailychallengeid] == 3)
        for (int32_t n = 0; n < 3; ++n) Call(f_array_push, global[g_VAR_deck], game::Brick);
    Line(131);
    if (global[g_VAR_dailychallengeid] == 11) {
        Line(132);
        global[g_VAR_deck] = Call(f_array_create, 0);
        for (int32_t n = 0; n < 10; ++n) Call(f_array_push, global[g_VAR_deck], game::GoldenEyeball);
    }
    Line(133);
    if (global[g_VAR_dailychallengeid] == 7) {
        Line(134);
        global[g_VAR_deck] = Call(f_array_create, 0);
        Line(135);
        Call(f_array_copy, global[g_VAR_deck], 0, global[g_VAR_Circle_Common], 0,
             Call(f_array_length, global[g_VAR_Circle_Common]));
    }
    Line(136);  // global.deck = array_shuffle(global.deck);
    global[g_VAR_deck] = Call(f_array_shuffle, global[g_VAR_deck]);
    Line(137);  // global.deckTemporary = array_create(0); array_copy(global.deckTemporary, 0, global.deck, 0,
                // ...);
    global[g_VAR_deckTemporary] = Call(f_array_create, 0);
    Call(f_array_copy, global[g_VAR_deckTemporary], 0, global[g_VAR_deck], 0,
         Call(f_array_length, global[g_VAR_deck]));
}
