// CreateGame: puts every run variable back to its start, fills the shop's pools, the round
// objectives and the starting deck, and sends the game to the arena room.
#include <cstring>

#include "game/rules/runs/runs.h"

using namespace zv;
using namespace std::literals;
using namespace runs;

namespace {

// The Whale variant's number of a draw-list entry.
int32_t WhaleNumber(const Value& entry) {
    static constexpr std::string_view kEntries[] = {"blackhole"sv, "whale"sv, "coins"sv,   "trains"sv,
                                                    "bombs"sv,     "heart"sv, "passives"sv};
    const std::string text = entry.Text();
    for (int32_t n = 0; n < 7; ++n)
        if (text == kEntries[n]) return n + 1;
    return 0;
}

// The thirteen round objectives of each objective setting.
constexpr double kObjectives[3][13] = {
    {0, 5, 15, 30, 50, 90, 150, 250, 400, 600, 1000, 1600, 2500},
    {0, 5, 10, 30, 60, 100, 180, 300, 500, 800, 1300, 2000, 3000},
    {0, 10, 20, 40, 80, 150, 300, 500, 800, 1300, 2000, 3500, 5000},
};

// Every run variable back to its start; the Whale variant drawn.
void ResetRunVariables() {
    Line(3);  // global.NbMalusInfinitemode = 1; global.fruit1 = 0; global.victory = false;
    global[g_VAR_NbMalusInfinitemode] = 1;
    Line(4);
    global[g_VAR_fruit1] = 0;
    Line(5);
    global[g_VAR_victory] = false;
    Line(6);  // global.timertotal = 0; global.timestart = get_timer();
    global[g_VAR_timertotal] = 0;
    Line(7);
    global[g_VAR_timestart] = Call(f_get_timer);
    Line(8);  // global.id_challenge = 0; global.verticalship = false; global.createstate = true;
    global[g_VAR_id_challenge] = 0;
    Line(9);
    global[g_VAR_verticalship] = false;
    Line(10);
    global[g_VAR_createstate] = true;
    // A run is in memory from its set-up until it is closed or left for the menu: the pause room
    // offers to continue only then.
    global[g_VAR_runinmemory] = true;
    Line(11);  // global.arenarot = 0; global.arenax = room_width / 2; global.arenay = room_height / 2;
    global[g_VAR_arenarot] = 0;
    Line(12);
    global[g_VAR_arenax] = BuiltinVariable("room_width") / 2;
    Line(13);
    global[g_VAR_arenay] = BuiltinVariable("room_height") / 2;
    Line(14);  // global.Lives = 5; global.Score = 0; global.Money = 3; global.deleter = 0;
    global[g_VAR_Lives] = 5;
    Line(15);
    global[g_VAR_Score] = 0;
    Line(16);
    global[g_VAR_Money] = 3;
    Line(17);
    global[g_VAR_deleter] = 0;
    Line(18);  // global.scoreobjectiveid = 0; global.tutorialstep = 0; global.list_freeze = array_create(0);
    global[g_VAR_scoreobjectiveid] = 0;
    Line(19);
    global[g_VAR_tutorialstep] = 0;
    Line(20);
    global[g_VAR_list_freeze] = Call(f_array_create, 0);
    Line(21);  // global.animalseaten = 0; global.UnlocksMedalsRecap = array_create(0);
    global[g_VAR_animalseaten] = 0;
    Line(22);
    global[g_VAR_UnlocksMedalsRecap] = Call(f_array_create, 0);
    Line(23);  // global.DataGoldSpentGame = 0; global.BowlingBallDestroy = 0; global.combinenumber = 0;
    global[g_VAR_DataGoldSpentGame] = 0;
    Line(24);
    global[g_VAR_BowlingBallDestroy] = 0;
    Line(25);
    global[g_VAR_combinenumber] = 0;
    Line(26);  // global.heartpassivecost = false;
    global[g_VAR_heartpassivecost] = false;
    Line(27);  // var _whale = ["blackhole", "whale", "heart"];
    Value whale = Value::Array({"blackhole"_k, "whale"_k, "heart"_k});
    Line(28);  // if (array_contains(global.UnlockListMedals, WhaleMedal)) array_push(_whale, "bombs");
    if (Holds(game::WhaleMedal)) Call(f_array_push, whale, "bombs"_k);
    Line(29);  // if (array_contains(global.UnlockListMedals, ClaustrophobiaMedal)) array_push(_whale,
               // "trains");
    Line(30);
    if (Holds(game::ClaustrophobiaMedal)) Call(f_array_push, whale, "trains"_k);
    Line(31);  // if (array_contains(global.UnlockListMedals, CapitalismMedal)) array_push(_whale, "coins");
    if (Holds(game::CapitalismMedal)) Call(f_array_push, whale, "coins"_k);
    Line(32);  // array_push(_whale, "passives");
    Call(f_array_push, whale, "passives"_k);
    Line(33);  // _whale = array_shuffle(_whale);
    whale = Call(f_array_shuffle, whale);
    Line(34);  // global.WhaleEffect = 0; global.NbPassiveEaten = 7;
    global[g_VAR_WhaleEffect] = 0;
    Line(35);
    global[g_VAR_NbPassiveEaten] = 7;
    Line(36);  // switch (array_pop(_whale)) { case "blackhole": global.WhaleEffect = 1; ... }
    global[g_VAR_WhaleEffect] = WhaleNumber(Call(f_array_pop, whale));
    Line(37);  // global.Datas = {MaxNbObjects: 0, NbPlayed: 0, ...};
    Value datas = Value::Struct();
    Line(38);
    datas[g_VAR_MaxNbObjects] = 0;
    Line(39);
    datas[g_VAR_NbPlayed] = 0;
    Line(40);
    datas[g_VAR_NbCreated] = 0;
    Line(41);
    datas[g_VAR_NbDestroy] = 0;
    Line(42);
    datas[g_VAR_NbMalus] = 0;
    Line(43);
    datas[g_VAR_MedalsList] = Value::Array({0});
    Line(44);
    datas[g_VAR_Timerfinal] = 0;
    Line(45);
    global[g_VAR_Datas] = datas;
    Line(46);  // global.CountObject = 0; global.nbfamily = 0; global.costreroll = 2; global.costpassive = 4;
    global[g_VAR_CountObject] = 0;
    Line(47);
    global[g_VAR_nbfamily] = 0;
    Line(48);
    global[g_VAR_costreroll] = 2;
    Line(49);
    global[g_VAR_costpassive] = 4;
    Line(50);  // global.commonluck = 70; global.rareluck = 95; global.epicluck = 101;
    global[g_VAR_commonluck] = 70;
    Line(51);
    global[g_VAR_rareluck] = 95;
    Line(52);
    global[g_VAR_epicluck] = 101;
    Line(53);  // global.WhaleCreate = false; global.dailychallengeid = 0;
    global[g_VAR_WhaleCreate] = false;
    Line(54);
    global[g_VAR_dailychallengeid] = 0;
    Line(55);  // global.deleterpoints = 0; global.firstwallpoints = 0;
    global[g_VAR_deleterpoints] = 0;
    Line(56);
    global[g_VAR_firstwallpoints] = 0;
    Line(57);  // global.Circle_Common = array_create(0); ... global.deckPlayed = array_create(0);
    global[g_VAR_Circle_Common] = Call(f_array_create, 0);
    Line(58);
    global[g_VAR_Circle_Rare] = Call(f_array_create, 0);
    Line(59);
    global[g_VAR_Circle_Epic] = Call(f_array_create, 0);
    Line(60);
    global[g_VAR_Circle_Legendary] = Call(f_array_create, 0);
    Line(61);
    global[g_VAR_ScoreObjective] = Call(f_array_create, 0);
    Line(62);
    global[g_VAR_ObjectList] = Call(f_array_create, 0);
    Line(63);
    global[g_VAR_ObjectBought] = Call(f_array_create, 0);
    Line(64);
    global[g_VAR_deck] = Call(f_array_create, 0);
    Line(65);
    global[g_VAR_deckTemporary] = Call(f_array_create, 0);
    Line(66);
    global[g_VAR_deckPlayed] = Call(f_array_create, 0);
    Line(67);  // global.nbfamilyunlocked = 3;
    global[g_VAR_nbfamilyunlocked] = 3;
    Line(68);  // if (array_contains(global.UnlockListMedals, TutoMedal)) global.nbfamilyunlocked += 1;
    if (Holds(game::TutoMedal)) global[g_VAR_nbfamilyunlocked] += 1;
    Line(69);
    if (Holds(game::ClaustrophobiaMedal)) global[g_VAR_nbfamilyunlocked] += 1;
    Line(70);
    if (Holds(game::RealityMedal)) global[g_VAR_nbfamilyunlocked] += 1;
    Line(71);
    if (Holds(game::CelebrationMedal)) global[g_VAR_nbfamilyunlocked] += 1;
    Line(72);
    if (Holds(game::GamingMedal)) global[g_VAR_nbfamilyunlocked] += 1;
}

// The offer list, the round objectives and the pools, with what each medal held brings.
void FillPools() {
    Line(73);  // array_push(global.ObjectList, Triangle9, Triangle10, ...);
    Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle9), ObjectRef(game::Triangle10),
         ObjectRef(game::Triangle11), ObjectRef(game::Triangle4), ObjectRef(game::Triangle5),
         ObjectRef(game::Triangle6), ObjectRef(game::Triangle7), ObjectRef(game::Triangle8),
         ObjectRef(game::Triangle18), ObjectRef(game::Triangle19), ObjectRef(game::Triangle21),
         ObjectRef(game::Triangle33));
    Line(74);  // switch (global.diffobjective) { case 0: array_push(global.ScoreObjective, 0, 5, ...); ... }
    for (int32_t setting = 0; setting < 3; ++setting) {
        Line(75);
        if (global[g_VAR_diffobjective] != setting) continue;
        for (const double objective : kObjectives[setting])
            Call(f_array_push, global[g_VAR_ScoreObjective], objective);
    }
    Line(76);  // array_push(global.Circle_Common, Pluton, Cherry, Ladybugs);
    Call(f_array_push, global[g_VAR_Circle_Common], ObjectRef(game::Pluton), ObjectRef(game::Cherry),
         ObjectRef(game::Ladybugs));
    Line(77);
    Call(f_array_push, global[g_VAR_Circle_Rare], ObjectRef(game::Strawberry), ObjectRef(game::Moon),
         ObjectRef(game::Mouse));
    Line(78);
    Call(f_array_push, global[g_VAR_Circle_Epic], ObjectRef(game::Raisin), ObjectRef(game::Cat),
         ObjectRef(game::Earth));
    Line(79);
    Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::Apple), ObjectRef(game::Dog),
         ObjectRef(game::Saturn));
    Line(80);  // if (array_contains(global.UnlockListMedals, CapitalismMedal)) { ... }
    if (Holds(game::CapitalismMedal)) PushFamily(kCoinsPiece, 81);
    Line(83);
    if (Holds(game::TutoMedal)) PushFamily(kStorageFamily, 84);
    Line(88);  // array_push(global.ObjectList, Triangle22, Triangle26, Triangle35);
    Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle22), ObjectRef(game::Triangle26),
         ObjectRef(game::Triangle35));
    Line(89);  // if (global.DataAllTime.Reroll > 150 && !array_contains(global.UnlockListMedals, LuckMedal))
    if (Value(global[g_VAR_DataAllTime])[g_VAR_Reroll] > 150 && !Holds(game::LuckMedal)) {
        Line(90);
        Call(f_array_push, global[g_VAR_Circle_Legendary], ObjectRef(game::LuckMedal));
    }
    Line(91);
    if (Holds(game::WhaleMedal)) PushFamily(kBombPiece, 92);
    Line(93);
    if (Holds(game::ComputerMedal)) PushFamily(kChristmasBallPiece, 94);
    Line(96);
    if (Holds(game::CelebrationMedal))
        PushFamily(Offering(kDiscoFamily, {game::Triangle16, game::Triangle17, game::Triangle24}), 97);
    Line(102);
    if (Holds(game::HealthyMedal)) PushFamily(kDonutPiece, 103);
    Line(105);
    if (Holds(game::GamingMedal))
        PushFamily(
            Offering(kLetterFamily, {game::Triangle31, game::Triangle32, game::Triangle40, game::Triangle38}),
            106);
    Line(111);
    if (Holds(game::EmptyMedal)) PushFamily(kTntPiece, 112);
    Line(114);
    if (Holds(game::StrikeMedal)) PushFamily(kBulletPiece, 115);
    Line(117);
    if (Holds(game::InflationMedal)) PushFamily(kMoneyBillPiece, 118);
    Line(119);
    if (Holds(game::ElephantMedal)) PushFamily(kEyeballPiece, 120);
    Line(122);
    if (Holds(game::RealityMedal)) PushFamily(kSportsFamily, 123);
    Line(128);
    if (Holds(game::ClaustrophobiaMedal)) PushFamily(kTransportsFamily, 129);
    Line(132);
    if (Holds(game::ClaustrophobiaMedal) && Holds(game::RealityMedal)) {
        Line(133);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle29),
             ObjectRef(game::Triangle37));
    }
    Line(134);
    if (global[g_VAR_difficulty] == 6) {
        Line(135);
        Call(f_array_push, global[g_VAR_ObjectList], ObjectRef(game::Triangle39));
    }
}

// The family banned this run, then the starting deck: two commons twice and a rare (the deck
// editor's own, or with two bricks at difficulty 6).
void DealStartingDeck() {
    Line(136);  // randomize();
    Call(f_randomize);
    Line(137);  // global.bannedfamily = irandom_range(1, 4);
    global[g_VAR_bannedfamily] = Call(f_irandom_range, 1, 4);
    // What the family ban takes out of the pools and the offer list, for its lifting to put back.
    global[g_VAR_BanRemoved] = Call(f_array_create, 0);
    Line(138);  // number_list = array_create(0);
    self[g_VAR_number_list] = Call(f_array_create, 0);
    Line(139);  // for (var i = 0; i < array_length(global.Circle_Common); i++) array_push(number_list, i);
    for (Value i = 0; i < Call(f_array_length, global[g_VAR_Circle_Common]); ++i)
        Call(f_array_push, self[g_VAR_number_list], i);
    Line(140);  // if (array_contains(global.UnlockListMedals, ElephantMedal))
    if (Holds(game::ElephantMedal)) {
        Line(141);  // array_delete(number_list, array_get_index(global.Circle_Common, Eyeball), 1);
        Call(f_array_delete, self[g_VAR_number_list],
             Call(f_array_get_index, global[g_VAR_Circle_Common], game::Eyeball), 1);
    }
    Line(142);  // number_list = array_shuffle(number_list);
    self[g_VAR_number_list] = Call(f_array_shuffle, self[g_VAR_number_list]);
    Line(143);  // var _first = global.Circle_Common[array_pop(number_list)];
    const Value first = Value(global[g_VAR_Circle_Common])[Call(f_array_pop, self[g_VAR_number_list]).Int()];
    Line(144);  // var _second = global.Circle_Common[array_pop(number_list)];
    const Value second = Value(global[g_VAR_Circle_Common])[Call(f_array_pop, self[g_VAR_number_list]).Int()];
    Line(145);  // var _rare = global.Circle_Rare[irandom(array_length(global.Circle_Rare) - 1)];
    const Value rare =
        Value(global[g_VAR_Circle_Rare])[Call(f_irandom, Call(f_array_length, global[g_VAR_Circle_Rare]) - 1)
                                             .Int()];
    Line(146);  // array_push(global.deck, _first, _first, _second, _second, _rare);
    Call(f_array_push, global[g_VAR_deck], first, first, second, second, rare);
    Line(147);  // if (room == DeckEdit)
    if (BuiltinVariable("room") == RoomRef(game::DeckEdit)) {
        Line(148);  // global.deck = array_create(0);
        global[g_VAR_deck] = Call(f_array_create, 0);
        Line(149);  // with (CirclesBehavior) if (x > 800) array_push(global.deck, object_index);
        With(game::CirclesBehavior, [&] {
            Line(150);
            if (self.x() > 800) Call(f_array_push, global[g_VAR_deck], self.object_index());
        });
    }
    Line(151);  // if (global.difficulty == 6)
    if (global[g_VAR_difficulty] == 6) {
        Line(152);  // array_push(global.deck, Brick, Brick); array_push(global.Circle_Common, Brick);
        Call(f_array_push, global[g_VAR_deck], ObjectRef(game::Brick), ObjectRef(game::Brick));
        Line(153);
        Call(f_array_push, global[g_VAR_Circle_Common], ObjectRef(game::Brick));
    }
    Line(154);  // global.deck = array_shuffle(global.deck);
    global[g_VAR_deck] = Call(f_array_shuffle, global[g_VAR_deck]);
    Line(155);  // array_copy(global.deckTemporary, 0, global.deck, 0, array_length(global.deck));
    Call(f_array_copy, global[g_VAR_deckTemporary], 0, global[g_VAR_deck], 0,
         Call(f_array_length, global[g_VAR_deck]));
}

}  // namespace

// CreateGame(clear)
RValue* zvl_Script_CreateGame(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                              RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value clear = Value::Copy(arguments[0]);
    Line(1);  // if (argument0 == true) with (GlobalManager) alarm_set(3, 1);
    if (clear == true) With(game::GlobalManager, [&] { Call(f_alarm_set, 3, 1); });
    Line(2);  // room_goto(Arena);
    Call(f_room_goto, game::Arena);
    ResetRunVariables();
    FillPools();
    DealStartingDeck();
    return Return(result, Value());
}

RValue* zvl_GlobalScript_CreateGame(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    BindGlobals({{"CreateGame", zvl_Script_CreateGame}});
    return Return(result, Value());
}
