// Fruits and animals: animals eat the fruit one step below them, ladybugs nibble apples, a melon or
// watermelon made in play brings a deleter charge (the watermelon two hearts too), and the whale
// eats the one kind of piece this run names.
#include "game/manager/platform_calls.h"
#include "game/pieces/families/families.h"

using namespace families;
using namespace zv;

namespace {
// The bursts of the whale's meals: red in the low byte.
constexpr int32_t kMealBurst = 601087;

bool InArena() {
    return BuiltinVariable("room") == RoomRef(game::Arena);
}

// One more meal in the platform's statistic, counted from the all-time total.
void CountMeal() {
    global[g_VAR_animalseaten] += 1;
    Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
    global[g_VAR_TotalObjectEaten] += 1;
    manager::PlatformCall("steam_set_stat_int", Value(), "nbfruiteaten", global[g_VAR_TotalObjectEaten]);
}

// One more meal in the platform's statistic, counted from the platform's own figure.
void CountMealOnThePlatform() {
    Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
    global[g_VAR_animalseaten] += 1;
    manager::PlatformCall("steam_set_stat_int", Value(), "nbfruiteaten",
                          manager::PlatformCall("steam_get_stat_int", Value(0), "nbfruiteaten") + 1);
}

// Under Triangle18 a meal adds one small fruit at random.
void RandomFruit() {
    if (!Owned(game::Triangle18)) return;
    Value fruits = Value::Array({ObjectRef(game::Strawberry), ObjectRef(game::Raisin),
                                 ObjectRef(game::Cherry), ObjectRef(game::Apple)});
    fruits = Call(f_array_shuffle, fruits);
    Call(zvl_Script_Generate, Call(f_array_pop, fruits));
}

// Under Triangle4 a fruit's meal adds 2 to 10 ladybugs, each count as likely.
void FruitLadybugs() {
    if (!Owned(game::Triangle4)) return;
    self[g_VAR_variable] = Call(f_floor, Call(f_random_range, 2, 11));
    for (self[g_VAR_i] = 0; self[g_VAR_i] < self[g_VAR_variable]; self[g_VAR_i] += 1)
        Call(zvl_Script_Generate, game::Ladybugs);
}

// The eaten fruit goes; the animal's eating points are scored, doubled under Triangle6.
void FruitEaten(int32_t animal) {
    Call(f_instance_destroy);
    Value points = Of(Value(animal))[g_VAR_eatingpoints];
    if (Owned(game::Triangle6)) points = points * 2;
    global[g_VAR_Score] += points;
    Call(zvl_Script_ScoreText, points);
}

// A fruit eaten by the animal touching it, unless Triangle5 forbids meals.
void Meal(int32_t animal) {
    Line(1);  // if (room != Arena || instance_exists(Triangle5)) exit;
    if (!InArena() || Owned(game::Triangle5)) return;
    Line(2);  // global.animalseaten += 1; global.Datas.NbDestroy += 1; global.TotalObjectEaten += 1;
              // steam_set_stat_int("nbfruiteaten", global.TotalObjectEaten);
    CountMeal();
    Line(3);  // if (instance_exists(Triangle18)) Generate(array_pop(array_shuffle([Strawberry, Raisin,
              // Cherry, Apple])));
    RandomFruit();
    Line(4);  // if (instance_exists(Triangle4)) { variable = floor(random_range(2, 11)); for (...)
              // Generate(Ladybugs); }
    FruitLadybugs();
    Line(5);  // instance_destroy(); var p = animal.eatingpoints; if (instance_exists(Triangle6)) p *= 2;
              // global.Score += p; ScoreText(p);
    FruitEaten(animal);
}

// Under Triangle4, 2 to 10 ladybugs with falling chances past the second.
void Ladybugs() {
    if (!Owned(game::Triangle4)) return;
    for (double n = 0; Value(n) < Call(f_irandom_range, 2, 10); n += 1)
        Call(zvl_Script_Generate, game::Ladybugs);
}

// The whale's reward to Score: amount, doubled under Triangle6, shown as added.
void ScoreReward(double amount) {
    const double points = Owned(game::Triangle6) ? amount * 2 : amount;
    global[g_VAR_Score] += points;
    Call(zvl_Script_ScoreText, points);
}
}  // namespace

void zvl_Object_Watermelon_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_watermelon";
    self[g_VAR_desc] = "tr_watermelon"_k;
    Line(3);  // objcost = 500;
    self[g_VAR_objcost] = 500;
    Line(4);  // eatingpoints = 150;
    self[g_VAR_eatingpoints] = 150;
}

void zvl_Object_Watermelon_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && global.createstate == true) {
    if (LiveCreation()) {
        Line(3);  // global.deleter += 1;
        global[g_VAR_deleter] += 1;
        Line(4);  // ScoreTextDeleter(1);
        Call(zvl_Script_ScoreTextDeleter, 1);
        Line(5);  // Generate(Heart); Generate(Heart);
        Call(zvl_Script_Generate, game::Heart);
        Call(zvl_Script_Generate, game::Heart);
    }
}

void zvl_Object_Watermelon_Collision_Elephant(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena || instance_exists(Triangle5)) exit; Triangle5 forbids every meal, this
              // one too
    if (!InArena() || Owned(game::Triangle5)) return;
    Line(2);  // if (instance_exists(Triangle18)) Generate(array_pop(array_shuffle([Strawberry, Raisin,
              // Cherry, Apple])));
    RandomFruit();
    Line(3);  // if (array_contains(global.UnlockListMedals, TutoMedal) &&
              // !array_contains(global.UnlockListMedals, ElephantMedal) &&
              // array_length(global.UnlocksMedalsRecap) == 0) {
    const Value recap = global[g_VAR_UnlocksMedalsRecap];
    if (static_cast<bool>(
            Call(f_array_contains, global[g_VAR_UnlockListMedals], ObjectRef(game::TutoMedal))) &&
        !static_cast<bool>(
            Call(f_array_contains, global[g_VAR_UnlockListMedals], ObjectRef(game::ElephantMedal))) &&
        (!static_cast<bool>(Call(f_is_array, recap)) || Call(f_array_length, recap) == 0)) {
        Line(4);  // Generate(ElephantMedal); array_push(UnlockListMedals, ...);
                  // array_push(UnlocksMedalsRecap, ...);
        Call(zvl_Script_Generate, game::ElephantMedal);
        Call(f_array_push, global[g_VAR_UnlockListMedals], ObjectRef(game::ElephantMedal));
        if (!static_cast<bool>(Call(f_is_array, recap))) global[g_VAR_UnlocksMedalsRecap] = Value::Array({});
        Call(f_array_push, global[g_VAR_UnlocksMedalsRecap], ObjectRef(game::ElephantMedal));
    }
    Line(5);  // NbDestroy, animalseaten, TotalObjectEaten += 1; steam_set_stat_int("nbfruiteaten", ...);
    CountMeal();
    Line(6);  // if (instance_exists(Triangle4)) { variable = floor(random_range(2, 11)); for (...)
              // Generate(Ladybugs); }
    FruitLadybugs();
    Line(7);  // instance_destroy(); var p = Elephant.eatingpoints; if (instance_exists(Triangle6)) p *= 2;
              // global.Score += p; ScoreText(p);
    FruitEaten(game::Elephant);
}

void zvl_Object_Whale_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_whale";
    self[g_VAR_desc] = "tr_whale"_k;
    Line(3);  // objcost = 500;
    self[g_VAR_objcost] = 500;
}

void zvl_Object_Whale_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    const bool drawn = static_cast<bool>(Call(f_variable_global_exists, "WhaleEffect"_k));
    Line(2);  // if (array_contains(global.UnlockListItems, object_index) &&
              // variable_global_exists("WhaleEffect")) desc = "tr_whale" + string(global.WhaleEffect);
    if (static_cast<bool>(
            Call(f_array_contains, global[g_VAR_UnlockListItems], Index(self.object_index()))) &&
        drawn)
        self[g_VAR_desc] = Value("tr_whale"_k) + Call(f_string, global[g_VAR_WhaleEffect]);
    Line(3);  // if (variable_global_exists("WhaleEffect") && global.WhaleEffect == 7) sprite_index =
              // spr_WhalePassive;
    if (drawn && global[g_VAR_WhaleEffect] == 7) self.sprite_index() = game::spr_WhalePassive;
}

void zvl_Object_Whale_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena) exit;
    if (!InArena()) return;
    const Value effect = global[g_VAR_WhaleEffect];
    // Two whales meeting under "whale" each eat the other on the same contact (the second's event
    // runs though the first has destroyed it): both go, and the meal is rewarded twice.
    const Value prey = other.object_index();
    // Effects 1 to 4: a kind eaten for a reward.
    const auto eat = [&](int32_t kind) { return prey == ObjectRef(kind); };
    Line(2);  // switch (global.WhaleEffect) {
    if ((effect == 1 && eat(game::BlackHole)) || (effect == 2 && eat(game::Whale)) ||
        (effect == 3 && eat(game::Coins)) || (effect == 4 && eat(game::Train))) {
        Line(3);  // if (WhaleEffect == 1 && !steam_get_achievement("ACHIEVEMENT_01"))
                  // steam_set_achievement(...);
        if (effect == 1 && !static_cast<bool>(manager::PlatformCall("steam_get_achievement", Value(false),
                                                                    "ACHIEVEMENT_01")))
            manager::PlatformCall("steam_set_achievement", Value(), "ACHIEVEMENT_01");
        Line(4);  // the meal's counters; the ladybugs; instance_destroy(other);
        CountMeal();
        Ladybugs();
        Call(f_instance_destroy, other.id());
        Line(5);  // the reward
        if (effect == 1) {
            ScoreReward(999);
        } else if (effect == 2) {
            ScoreReward(200);
        } else if (effect == 3) {
            const double gold = Owned(game::Triangle6) ? 40 : 20;
            global[g_VAR_Money] += gold;
            Call(zvl_Script_ScoreTextGold, gold);
        } else {
            ScoreReward(1500);
        }
    } else if (effect == 5 && eat(game::Bomb)) {
        Line(10);  // the bomb blast
        CountMealOnThePlatform();
        Ladybugs();
        Call(f_instance_destroy, other.id());
        double points = 0;
        With(game::CirclesBehavior, [&] {
            if (!static_cast<bool>(Call(f_object_is_ancestor, self.object_index(), game::PassiveParent)) &&
                !static_cast<bool>(Call(f_object_is_ancestor, self.object_index(), game::Medals))) {
                points += 25;
                Call(f_instance_destroy);
                Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
            }
        });
        Call(zvl_Script_ScoreText, points);
        global[g_VAR_Score] = global[g_VAR_Score] + points;
        Call(f_instance_destroy);
        Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
        Call(f_effect_create_above, 0, self.x(), self.y(), 2, kMealBurst);
    } else if (effect == 6 && eat(game::Heart)) {
        Line(20);  // a heart
        CountMeal();
        Ladybugs();
        Call(f_effect_create_above, 0, other.x(), other.y(), 2, kMealBurst);
        Call(f_instance_destroy, other.id());
        // The popup shows the lives the heart gave: four under Triangle6.
        const double lives = Owned(game::Triangle6) ? 4 : 2;
        global[g_VAR_Lives] += lives;
        Call(zvl_Script_ScoreTextHeart, lives);
    } else if (effect == 7 && Call(f_object_get_parent, prey) == ObjectRef(game::PassiveParent) &&
               prey != ObjectRef(game::Triangle36)) {
        Line(30);  // a passive item
        CountMealOnThePlatform();
        Ladybugs();
        Call(f_effect_create_above, 0, other.x(), other.y(), 2, kMealBurst);
        Call(f_instance_destroy, other.id());
        global[g_VAR_NbPassiveEaten] -= 1;
        if (global[g_VAR_NbPassiveEaten] == 0) {
            Call(f_instance_create_layer, self.x(), self.y(), "Instances"_k, game::Triangle36);
            global[g_VAR_NbPassiveEaten] = 9;
        }
    }
}

void zvl_Object_Cherry_Collision_Mouse(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Meal(game::Mouse);
}

void zvl_Object_Strawberry_Collision_Cat(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Meal(game::Cat);
}

void zvl_Object_Melon_Collision_Bear(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Meal(game::Bear);
}

void zvl_Object_Ladybugs_Collision_Apple(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena) exit;
    if (!InArena()) return;
    Line(2);  // global.Datas.NbDestroy += 1;
    Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
    Line(3);  // instance_destroy();
    Call(f_instance_destroy);
    Line(4);  // global.Score += 1; ScoreText(1);
    global[g_VAR_Score] += 1;
    Call(zvl_Script_ScoreText, 1);
}

void zvl_Object_Melon_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(
        2);  // if (room == Arena && global.createstate == true) { global.deleter += 1; ScoreTextDeleter(1); }
    if (LiveCreation()) {
        global[g_VAR_deleter] += 1;
        Call(zvl_Script_ScoreTextDeleter, 1);
    }
}
