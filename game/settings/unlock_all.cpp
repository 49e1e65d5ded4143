// The developer build's unlock-all button: every difficulty, piece, passive and medal in memory, each
// once; the next save of the player data writes them.
#include "game/settings/settings.h"

using namespace zv;
using namespace game;

namespace {

constexpr int32_t kHighestDifficulty = 6;

// The lists as the button appends them, in order.
#define ZV_SETTINGS_UNLOCK_PIECES                                                                           \
    DVD, USB, Vinyl, Ananas, BlackHole, Jupiter, Meteorites, Sun, BowlingBall, RugbyBall, YogaBall, Bus,    \
        Metro, Train, Tram, Melon, RainbowDiscoball, ILetter, OLetter, TLetter, Dart, BabyWheel, BikeWheel, \
        Wheel, Watermelon, Bear, Elephant, Whale, Car, Bike, BasketBall, TennisBall, BillardBall, GolfBall, \
        Eyeball, MoneyBill, BowlingPin, TNT, VHS, Cassette, FloppyDisk, GoldDiscoball, PinkDiscoball,       \
        BlueDiscoball, Donut, WhiteDiscoball, ChristmasBall, Bomb, Coins, LLetter, SLetter, ZLetter,        \
        JLetter, Dog, Saturn, Apple, Cat, Earth, Raisin, Moon, Mouse, Pluton, Cherry, Strawberry, Ladybugs, \
        Heart, Brick, GoldenEyeball, Bullet, EvilWheel
#define ZV_SETTINGS_UNLOCK_PASSIVES                                                                          \
    Triangle33, Triangle20, Triangle30, Triangle15, Triangle1, Triangle2, Triangle3, Triangle16, Triangle17, \
        Triangle12, Triangle13, Triangle31, Triangle29, Triangle23, Triangle24, Triangle27, Triangle28,      \
        Triangle9, Triangle10, Triangle11, Triangle4, Triangle32, Triangle25, Triangle14, Triangle5,         \
        Triangle6, Triangle7, Triangle8, Triangle18, Triangle19, Triangle21, Triangle22, Triangle26,         \
        Triangle34, Triangle35, Triangle36, Triangle37, Triangle38, Triangle39, Triangle40, Triangle41,      \
        Triangle42, Triangle43
#define ZV_SETTINGS_UNLOCK_MEDALS                                                                      \
    CapitalismMedal, WhaleMedal, ComputerMedal, HealthyMedal, CelebrationMedal, TutoMedal, EmptyMedal, \
        StrikeMedal, InflationMedal, ElephantMedal, RealityMedal, GamingMedal, LuckMedal,              \
        ClaustrophobiaMedal, CompletionMedal

template <class... Objects>
void Append(const CompiledNameEntry& list, Objects... objects) {
    Call(f_array_push, global[list], AssetRef(REFTYPE_OBJECT, objects)...);
}

}  // namespace

void zvl_Object_B_CheatUnlockAll_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // a literal: the library reads "[cheat]" as a tag
    self[g_VAR_desc] = "[cheat] Unlock all"_k;
}

void zvl_Object_B_CheatUnlockAll_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    global[g_VAR_difficultyunlocked] = kHighestDifficulty;
    Line(3);
    Append(g_VAR_UnlockListItems, ZV_SETTINGS_UNLOCK_PIECES);
    Line(4);
    Append(g_VAR_UnlockListPassive, ZV_SETTINGS_UNLOCK_PASSIVES);
    Line(5);
    Append(g_VAR_UnlockListItems, ZV_SETTINGS_UNLOCK_PASSIVES);
    Line(6);
    Append(g_VAR_UnlockListMedals, ZV_SETTINGS_UNLOCK_MEDALS);
    Line(7);
    Append(g_VAR_UnlockListItems, ZV_SETTINGS_UNLOCK_MEDALS);
    Line(8);  // what was unlocked before keeps its place; repeats go
    global[g_VAR_UnlockListItems] = Call(f_array_unique, global[g_VAR_UnlockListItems]);
    global[g_VAR_UnlockListMedals] = Call(f_array_unique, global[g_VAR_UnlockListMedals]);
    global[g_VAR_UnlockListPassive] = Call(f_array_unique, global[g_VAR_UnlockListPassive]);
}
