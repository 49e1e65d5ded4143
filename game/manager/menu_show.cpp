// MenuFunThingy: half a second after the home menu starts, one random burst of the game's objects
// falls in from above the room.
#include <string>
#include <vector>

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

using Pool = std::vector<const char*>;

const Pool kMixed = {"Triangle34",    "Triangle36",    "Triangle38",    "Triangle39",    "Triangle17",
                     "Triangle2",     "Triangle11",    "Triangle43",    "Triangle25",    "Pluton",
                     "Cherry",        "Strawberry",    "Ladybugs",      "Raisin",        "Moon",
                     "Mouse",         "Apple",         "Cat",           "Earth",         "Dog",
                     "Saturn",        "JLetter",       "ZLetter",       "LLetter",       "SLetter",
                     "Coins",         "ChristmasBall", "Bomb",          "Donut",         "WhiteDiscoball",
                     "Meteorites",    "BlueDiscoball", "PinkDiscoball", "GoldDiscoball", "RainbowDiscoball",
                     "Cassette",      "DVD",           "FloppyDisk",    "VHS",           "Vinyl",
                     "USB",           "BasketBall",    "BabyWheel",     "BillardBall",   "GolfBall",
                     "BowlingBall",   "RugbyBall",     "TennisBall",    "Bike",          "Car",
                     "Bus",           "Tram",          "BowlingPin",    "Eyeball",       "TNT",
                     "Dart",          "Bear",          "Ananas",        "Wheel",         "EvilWheel",
                     "GoldenEyeball", "Bullet"};
const Pool kFirstQuartet = {"Bullet", "Bomb", "TNT", "EvilWheel"};
const Pool kMedals = {"CapitalismMedal", "CelebrationMedal", "ClaustrophobiaMedal", "CompletionMedal",
                      "ComputerMedal",   "ElephantMedal",    "EmptyMedal",          "GamingMedal",
                      "HealthyMedal",    "InflationMedal",   "LuckMedal",           "RealityMedal",
                      "StrikeMedal",     "TutoMedal",        "WhaleMedal"};
const Pool kSecondQuartet = {"Heart", "Bomb", "ChristmasBall", "Triangle36"};
const Pool kFixed = {"Whale", "BikeWheel", "Sun", "Watermelon"};

Pool PassivePool() {
    static std::vector<std::string> names;
    if (names.empty())
        for (int n = 1; n <= 43; ++n) names.push_back("Triangle"s + std::to_string(n));
    Pool pool;
    for (const std::string& n : names) pool.push_back(n.c_str());
    return pool;
}

// One object at a random place above the room; a name the data file lacks is reported and skipped.
void Spawn(const char* name) {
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
        pool = kMixed;
    } else if (roll < 80) {
        count = 100;
        pool = kFirstQuartet;
    } else if (roll < 85) {
        count = 100;
        pool = kMedals;
    } else if (roll < 90) {
        count = 100;
        pool = kSecondQuartet;
    } else if (roll < 95) {
        Line(3);  // the fixed quartet, one each in order
        for (const char* name : kFixed) Spawn(name);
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
