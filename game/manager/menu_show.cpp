// MenuFunThingy: half a second after the home menu starts, one random burst of the game's objects
// falls in from above the room.
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/menu_show.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"

using namespace zv;
using namespace std::literals;

namespace {

// The names of a burst's objects, constants of this unit; a burst draws from copies of them.
using Names = std::vector<ConstantText>;
using Pool = std::vector<Value>;

Pool PoolOf(const Names& names) {
    Pool pool;
    for (const ConstantText& name : names) pool.push_back(name.value());
    return pool;
}

const Names kMixed = {
    "Triangle34"_kt,    "Triangle36"_kt,    "Triangle38"_kt,    "Triangle39"_kt,    "Triangle17"_kt,
    "Triangle2"_kt,     "Triangle11"_kt,    "Triangle43"_kt,    "Triangle25"_kt,    "Pluton"_kt,
    "Cherry"_kt,        "Strawberry"_kt,    "Ladybugs"_kt,      "Raisin"_kt,        "Moon"_kt,
    "Mouse"_kt,         "Apple"_kt,         "Cat"_kt,           "Earth"_kt,         "Dog"_kt,
    "Saturn"_kt,        "JLetter"_kt,       "ZLetter"_kt,       "LLetter"_kt,       "SLetter"_kt,
    "Coins"_kt,         "ChristmasBall"_kt, "Bomb"_kt,          "Donut"_kt,         "WhiteDiscoball"_kt,
    "Meteorites"_kt,    "BlueDiscoball"_kt, "PinkDiscoball"_kt, "GoldDiscoball"_kt, "RainbowDiscoball"_kt,
    "Cassette"_kt,      "DVD"_kt,           "FloppyDisk"_kt,    "VHS"_kt,           "Vinyl"_kt,
    "USB"_kt,           "BasketBall"_kt,    "BabyWheel"_kt,     "BillardBall"_kt,   "GolfBall"_kt,
    "BowlingBall"_kt,   "RugbyBall"_kt,     "TennisBall"_kt,    "Bike"_kt,          "Car"_kt,
    "Bus"_kt,           "Tram"_kt,          "BowlingPin"_kt,    "Eyeball"_kt,       "TNT"_kt,
    "Dart"_kt,          "Bear"_kt,          "Ananas"_kt,        "Wheel"_kt,         "EvilWheel"_kt,
    "GoldenEyeball"_kt, "Bullet"_kt};
const Names kFirstQuartet = {"Bullet"_kt, "Bomb"_kt, "TNT"_kt, "EvilWheel"_kt};
const Names kMedals = {"CapitalismMedal"_kt, "CelebrationMedal"_kt, "ClaustrophobiaMedal"_kt,
                       "CompletionMedal"_kt, "ComputerMedal"_kt,    "ElephantMedal"_kt,
                       "EmptyMedal"_kt,      "GamingMedal"_kt,      "HealthyMedal"_kt,
                       "InflationMedal"_kt,  "LuckMedal"_kt,        "RealityMedal"_kt,
                       "StrikeMedal"_kt,     "TutoMedal"_kt,        "WhaleMedal"_kt};
const Names kSecondQuartet = {"Heart"_kt, "Bomb"_kt, "ChristmasBall"_kt, "Triangle36"_kt};
const Names kFixed = {"Whale"_kt, "BikeWheel"_kt, "Sun"_kt, "Watermelon"_kt};

Pool PassivePool() {
    Pool pool;
    for (int n = 1; n <= 43; ++n) pool.push_back("Triangle"_k + std::to_string(n));
    return pool;
}

// One object at a random place above the room; a name the data file lacks is reported and skipped.
void Spawn(const Value& name) {
    const Value x = Call(f_irandom_range, 800, 1700);
    const Value y = Call(f_irandom_range, -5000, -100);
    const Value object = Call(f_asset_get_index, name);
    if (!Call(f_object_exists, object)) {
        Call(f_show_debug_message, "Menu show: no object "_k + name);
        return;
    }
    Call(f_instance_create_layer, x, y, "Instances"_k, object);
}

}  // namespace

void zvl_Object_MenuFunThingy_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // alarm_set(0, game_get_speed(gamespeed_fps) * 0.5);
    Call(f_alarm_set, 0, Call(f_game_get_speed, 0) * 0.5);
}

// The burst for a roll of 0 to 100.
void Manager_MenuShowBurst(const Value& roll) {
    Line(2);  // the row of the roll: spawns and pool
    int32_t count = 0;
    Pool pool;
    if (roll < 75) {
        count = 50;
        pool = PoolOf(kMixed);
    } else if (roll < 80) {
        count = 100;
        pool = PoolOf(kFirstQuartet);
    } else if (roll < 85) {
        count = 100;
        pool = PoolOf(kMedals);
    } else if (roll < 90) {
        count = 100;
        pool = PoolOf(kSecondQuartet);
    } else if (roll < 95) {
        Line(3);  // the fixed quartet, one each in order
        for (const ConstantText& name : kFixed) Spawn(name);
        return;
    } else {
        count = 70;
        pool = PassivePool();
    }
    Line(4);  // for (var i = 0; i < count; i++) an entry drawn from the pool, at a random place
    for (int32_t i = 0; i < count; ++i) {
        const Value index = Call(f_irandom, static_cast<int32_t>(pool.size()) - 1);
        Spawn(pool[static_cast<size_t>(index.Int())]);
    }
}

void zvl_Object_MenuFunThingy_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var roll = irandom(100);
    Manager_MenuShowBurst(Call(f_irandom, 100));
}

void Manager_MenuShowClear() {
    Call(f_instance_destroy, game::MenuFunThingy, false);
    Call(f_instance_destroy, game::CirclesBehavior, false);
}
