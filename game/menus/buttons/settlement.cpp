// The settlement of a round: what the round-end button's click and infinite mode's first click both
// run once their gates have passed. The two differ only where a missed or reached round past the last
// fight is concerned, which infinite mode's first click never settles.
#include "game/menus/buttons/buttons.h"

using namespace zv;

namespace buttons {

namespace {

// The families counted in the deck, in the order they are tested.
constexpr int32_t kFamilies[] = {game::Animals,         game::Fruits,        game::Celestials,
                                 game::Storage,         game::SportBalls,    game::Discoballs,
                                 game::Transportations, game::StrangeLetters};
constexpr int kFamilyCount = static_cast<int>(std::size(kFamilies));

// Money of a round by the families unlocked: reached, then missed.
Value BaseMoney(bool reached) {
    const Value unlocked = global[g_VAR_nbfamilyunlocked];
    if (unlocked <= 4) return Value(reached ? 3 : 5);
    if (unlocked <= 6) return Value(reached ? 4 : 6);
    return Value(reached ? 5 : 7);
}

void SetBands(int common, int rare, int epic) {
    global[g_VAR_commonluck] = common;
    global[g_VAR_rareluck] = rare;
    global[g_VAR_epicluck] = epic;
}

}  // namespace

bool PileEmpty() {
    const Value pile = global[g_VAR_deckTemporary];
    return !Call(f_is_array, pile) || Call(f_array_length, pile) == 0;
}

void Buttons_SettleRound(Settlement rules) {
    const Value round = global[g_VAR_scoreobjectiveid];
    const bool infiniteRound = rules == Settlement::RoundEnd && round > kLastFight;
    Line(2);  // script_execute(SavePlayerData); script_execute(SaveDeviceData);
    Call(zvl_Script_SavePlayerData);
    Call(zvl_Script_SaveDeviceData);
    Line(3);  // var reached = global.Score >= global.ScoreObjective[global.scoreobjectiveid];
    const Value objectives = global[g_VAR_ScoreObjective];
    // An index outside the list has no objective: the round counts as missed.
    const bool known = Call(f_is_array, objectives) && round >= 0 && round < Call(f_array_length, objectives);
    const Value objective = known ? objectives[round.Int()] : Value();
    const bool reached = !objective.IsUndefined() && global[g_VAR_Score] >= objective;
    Line(4);  // global.Money += (the band's money);
    global[g_VAR_Money] += BaseMoney(reached);
    // The endless rounds' objectives run five ahead of the round; a list that does not (no run makes
    // one) grows no further.
    if (reached && infiniteRound && round + 4 < Call(f_array_length, objectives)) {
        Line(5);  // var k = n - 9; array_push(global.ScoreObjective, global.ScoreObjective[n + 4] + 50 *
                  // power(k, 2) + 250 * k + 1200);
        const Value k = round - 9;
        Call(f_array_push, global[g_VAR_ScoreObjective],
             Value(global[g_VAR_ScoreObjective])[(round + 4).Int()] + 50 * Call(f_power, k, 2) + 250 * k +
                 1200);
    }
    if (!reached && !infiniteRound) {
        Line(6);  // Generate(Wheel); global.Datas.NbMalus += 1;
        Call(zvl_Script_Generate, game::Wheel);
        Value(global[g_VAR_Datas])[g_VAR_NbMalus] += 1;
    }
    if (!reached && infiniteRound) {
        Line(7);  // global.NbMalusInfinitemode += 1;
        global[g_VAR_NbMalusInfinitemode] += 1;
        Line(8);  // repeat (global.NbMalusInfinitemode) Generate(EvilWheel);
        for (Value i = 0; i < global[g_VAR_NbMalusInfinitemode]; i += 1)
            Call(zvl_Script_Generate, game::EvilWheel);
        Line(9);  // repeat (global.NbMalusInfinitemode) global.Datas.NbMalus += 1;
        for (Value i = 0; i < global[g_VAR_NbMalusInfinitemode]; i += 1)
            Value(global[g_VAR_Datas])[g_VAR_NbMalus] += 1;
    }
    Line(10);  // the next shop's rarity bands by the round
    if (round < 6) SetBands(70, 95, 101);
    if (round >= 6 && round < 10) SetBands(55, 85, 95);
    if (round >= 10) SetBands(40, 70, 90);
    Line(11);  // if (instance_exists(Triangle21)) the lower bands
    if (Call(f_instance_exists, game::Triangle21)) {
        if (round < 6) SetBands(55, 85, 95);
        if (round >= 6 && round < 10) SetBands(40, 70, 90);
        if (round >= 10) SetBands(25, 55, 85);
    }
    Line(12);  // the families present in the deck
    bool found[kFamilyCount] = {};
    for (Value i = 0; i < Call(f_array_length, global[g_VAR_deck]); i += 1)
        for (int f = 0; f < kFamilyCount; ++f)
            if (Call(f_object_get_parent, Value(global[g_VAR_deck])[i.Int()]) == ObjectRef(kFamilies[f]))
                found[f] = true;
    Line(13);  // global.nbfamily += (each family found); global.Money += global.nbfamily;
    for (bool f : found)
        if (f) global[g_VAR_nbfamily] += 1;
    global[g_VAR_Money] += global[g_VAR_nbfamily];
    Line(14);  // global.NbCoins = 10 * instance_number(MoneyBill) + instance_number(Coins);
    global[g_VAR_NbCoins] =
        10 * Call(f_instance_number, game::MoneyBill) + Call(f_instance_number, game::Coins);
    Line(15);  // global.Money += global.NbCoins;
    global[g_VAR_Money] += global[g_VAR_NbCoins];
    Line(16);  // with (CirclesBehavior) if (instance_number(object_index) > 1) global.CountObject += 1;
    With(ObjectRef(game::CirclesBehavior), [&] {
        if (Call(f_instance_number, self.object_index()) > 1) global[g_VAR_CountObject] += 1;
    });
    Line(17);  // if (global.CountObject == 0) global.Money += 2;
    if (global[g_VAR_CountObject] == 0) global[g_VAR_Money] += 2;
    Line(18);  // if (global.difficulty == -1 && global.tutorialstep <= 2) global.tutorialstep = 3;
    if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] <= 2) global[g_VAR_tutorialstep] = 3;
    Line(19);  // if (instance_exists(Triangle14)) array_push(global.deck, Coins);
    if (Call(f_instance_exists, game::Triangle14))
        Call(f_array_push, global[g_VAR_deck], ObjectRef(game::Coins));
    Line(20);  // if (instance_exists(Triangle19)) for (i = 0; i < min(2, array_length(global.deck)); i++) ...
    if (Call(f_instance_exists, game::Triangle19))
        for (Value i = 0; i < Call(f_min, 2, Call(f_array_length, global[g_VAR_deck])); i += 1)
            Call(
                f_array_push, global[g_VAR_deck],
                Value(
                    global[g_VAR_deck])[Call(f_irandom, Call(f_array_length, global[g_VAR_deck]) - 1).Int()]);
    Line(21);  // if (instance_exists(Triangle25)) array_push(global.deck, BowlingPin);
    if (Call(f_instance_exists, game::Triangle25))
        Call(f_array_push, global[g_VAR_deck], ObjectRef(game::BowlingPin));
    Line(22);  // if (instance_exists(Triangle27)) for (i = 0; i < irandom_range(1, 3); i++)
               // array_push(global.deck, Car);
    if (Call(f_instance_exists, game::Triangle27))
        for (Value i = 0; i < Call(f_irandom_range, 1, 3); i += 1)
            Call(f_array_push, global[g_VAR_deck], ObjectRef(game::Car));
    Line(23);  // room_goto(RoundEnd);
    Call(f_room_goto, game::RoundEnd);
}

}  // namespace buttons
