// The piece families' own rules on the game's data: the runner started in-process on a data file
// made by zvpack, the arena room entered, pieces made there and their handlers run by the runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_variables.h"
#include "game/support/script_access.h"
#include "game/support/script_toolkit.h"
#include "game/pieces/families/families_functions.h"
#include "platform/steam/steam.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/exception/exception.h"
#include "runner/core/value/collected.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/run/run.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_pieces {

namespace {

constexpr int32_t kWhole = static_cast<int32_t>(0x80000000u);

class GamePieces : public GameTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartNewRun(datas)); }
    // An instance made in the arena room; its Create runs at once.
    CInstance* Make(const char* object, double x = 960, double y = 500) {
        const int32_t index = Object_FindByName(object);
        EXPECT_GE(index, 0) << object;
        return Instance_CreateLayerByName(index, static_cast<float>(x), static_cast<float>(y), "Instances",
                                          nullptr, nullptr);
    }
    int Count(const char* object) const { return h->InstanceCount(object); }
    int DiscoBalls() const {
        int all = 0;
        for (const char* colour :
             {"WhiteDiscoball", "BlueDiscoball", "PinkDiscoball", "GoldDiscoball", "RainbowDiscoball"})
            all += Count(colour);
        return all;
    }

    // A passive owned: parked far left of the arena, its body still, clear of the pieces and of the
    // death line under the whole room.
    CInstance* Passive(const char* object) { return Parked(object, 80, -400); }
    CInstance* Parked(const char* object, double x, double y) {
        CInstance* made = Make(object, x, y);
        zv::Script scope("test", made, made);
        zv::Of(zv::Value(made->id)).phy_active() = false;
        return made;
    }
    // Steps frame by frame until the test holds, at most four seconds.
    template <typename Test>
    bool StepUntil(Test test, int frames = 240) {
        for (int n = 0; n < frames; ++n) {
            if (test()) return true;
            h->RunFrames(1);
        }
        return test();
    }
    // Every piece and passive the cases make gone, between cases.
    void Clear() {
        for (const char* object : {"GolfBall",      "TennisBall",    "RugbyBall",     "YogaBall",
                                   "BowlingBall",   "BowlingPin",    "Cherry",        "Strawberry",
                                   "Raisin",        "Saturn",        "EvilWheel",     "Brick",
                                   "Car",           "Bus",           "Tram",          "Metro",
                                   "Bike",          "Train",         "Eyeball",       "Coins",
                                   "FloppyDisk",    "Cassette",      "VHS",           "Vinyl",
                                   "DVD",           "USB",           "Triangle1",     "Triangle9",
                                   "Triangle10",    "Triangle23",    "Triangle25",    "Triangle28",
                                   "Triangle29",    "Triangle37",    "Triangle39",    "Triangle41",
                                   "Triangle4",     "Triangle5",     "Triangle18",    "Mouse",
                                   "Cat",           "Bear",          "Melon",         "Triangle6",
                                   "Watermelon",    "Whale",         "Elephant",      "Heart",
                                   "ElephantMedal", "Ladybugs",      "Triangle16",    "Triangle36",
                                   "BlackHole",     "Bomb",          "Meteorites",    "WhiteDiscoball",
                                   "BlueDiscoball", "PinkDiscoball", "GoldDiscoball", "RainbowDiscoball",
                                   "Apple"})
            for (CInstance* piece : h->Instances(object)) Instance_Destroy(piece);
        h->RunFrames(1);
    }
    static zv::Value Global(const char* name) {
        RValue value{};
        Variable_GetGlobal(Variable_FindInstanceVarId(name), kWhole, &value, false, false);
        return zv::Value::Copy(&value);
    }
    static int Length(const zv::Value& array) {
        return static_cast<int>(zv::Call(f_array_length, array).Real());
    }

    zv::Value datas;  // the run's statistics, shared with the global
};

// The same fixture under other suite names, so that each runs as a test entry of its own: the
// media and vehicles wait on their timers, the meals and wheels on their contacts.
class GamePiecesCounts : public GamePieces {};
class GamePiecesMeals : public GamePieces {};

// How many meteorites one creation of a moon brings, over many moons: every count of the range
// shows up and none outside it.
TEST_F(GamePieces, MoonShowersSpanTheirRange) {
    // Moons enough that each end of the range is all but certain to show: a count of 8 under
    // Triangle9 (two showers of 4) comes once in 16 moons.
    struct Case {
        const char* passive;
        double createstate;
        int least, most, moons;
    };
    for (const Case& c :
         {Case{nullptr, 1, 1, 4, 80}, Case{"Triangle9", 1, 2, 8, 300}, Case{nullptr, 0, 0, 0, 20}}) {
        SCOPED_TRACE(c.passive ? c.passive : "no passive");
        GameSteps_SetGlobalValue("createstate", c.createstate);
        CInstance* passive = c.passive ? Make(c.passive) : nullptr;
        int least = 1000, most = -1;
        for (int n = 0; n < c.moons; ++n) {
            const int before = Count("Meteorites");
            Make("Moon");
            const int brought = Count("Meteorites") - before;
            least = std::min(least, brought);
            most = std::max(most, brought);
        }
        EXPECT_EQ(least, c.least);
        EXPECT_EQ(most, c.most);
        if (passive) Instance_Destroy(passive);
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(GamePieces, EarthClearsTheMeteoritesAndPaysForThemUnderTriangle10) {
    for (int n = 0; n < 5; ++n) Make("Meteorites", 900 + n * 20, -100);
    Make("Triangle10");
    CInstance* earth = Make("Earth");
    EXPECT_EQ(Count("Meteorites"), 0);
    EXPECT_EQ(h->GlobalReal("Score"), 15);
    EXPECT_EQ(h->InstanceReal(earth, "nbmeteorites"), 5);
    // No meteorites: nothing to pay, and a restored earth clears nothing.
    Make("Earth");
    EXPECT_EQ(h->GlobalReal("Score"), 15);
    Make("Meteorites");
    GameSteps_SetGlobalValue("createstate", 0);
    Make("Earth");
    EXPECT_EQ(Count("Meteorites"), 1);
}

TEST_F(GamePieces, BlackHoleUnderTriangle11RainsTwoOfEveryOrdinaryDeckPiece) {
    GameSteps_SetGlobalValue(
        "deck", zv::Value::Array({zv::Value::Handle(game::Saturn), zv::Value::Handle(game::Pluton),
                                  zv::Value::Handle(game::BlackHole), zv::Value::Handle(game::Triangle9)}));
    Make("BlackHole");
    EXPECT_EQ(Count("Saturn"), 0);
    Make("Triangle11");
    Make("BlackHole");
    EXPECT_EQ(Count("Saturn"), 2);
    EXPECT_EQ(Count("Pluton"), 2);
    EXPECT_EQ(Count("BlackHole"), 2);
    EXPECT_EQ(Count("Triangle9"), 0);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(GamePieces, BlackHoleSwallowsOrdinaryPiecesForTheirPrice) {
    struct Case {
        const char* piece;
        bool triangle39;
        bool swallowed;
    };
    CInstance* hole = Make("BlackHole");
    double score = 0;
    for (const Case& c :
         {Case{"Saturn", false, true}, Case{"Meteorites", false, true}, Case{"Donut", false, true},
          Case{"BlackHole", false, false}, Case{"Triangle9", false, false}, Case{"Brick", false, true},
          Case{"Brick", true, false}}) {
        SCOPED_TRACE(c.piece);
        CInstance* guard = c.triangle39 ? Make("Triangle39") : nullptr;
        CInstance* piece = Make(c.piece);
        Self_SetReal(piece, g_VAR_objcost, 7);
        const int before = Count(c.piece);
        try {  // the contact's handler on the black hole's side, as the collision stage calls it
            if (std::string(c.piece) == "Donut")
                zvl_Object_BlackHole_Collision_Donut(hole, piece, nullptr, nullptr);
            else
                zvl_Object_BlackHole_Collision_CirclesBehavior(hole, piece, nullptr, nullptr);
        } catch (const KKZVLException& e) {  // a runtime error in the handler, with its report
            ADD_FAILURE() << zv::Value::Copy(&e.value).Text();
            return;
        }
        if (c.swallowed) score += 7;
        EXPECT_EQ(Count(c.piece), before - (c.swallowed ? 1 : 0));
        EXPECT_EQ(h->GlobalReal("Score"), score);
        if (guard) Instance_Destroy(guard);
    }
    EXPECT_EQ(datas[g_VAR_NbDestroy].Int(), 4);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Any two disco balls that touch become one of the higher colour, scoring both merge points.
TEST_F(GamePieces, DiscoBallsMergeIntoTheHigherColour) {
    struct Case {
        const char *first, *second, *made;
    };
    double score = 0;
    for (const Case& c : {Case{"BlueDiscoball", "BlueDiscoball", "BlueDiscoball"},
                          Case{"BlueDiscoball", "PinkDiscoball", "PinkDiscoball"},
                          Case{"WhiteDiscoball", "GoldDiscoball", "GoldDiscoball"},
                          Case{"WhiteDiscoball", "WhiteDiscoball", "WhiteDiscoball"},
                          Case{"PinkDiscoball", "RainbowDiscoball", "RainbowDiscoball"}}) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        CInstance* a = Make(c.first, 960, 780);
        CInstance* b = Make(c.second, 960, 450);
        Self_SetReal(a, g_VAR_combinepoints, 4);
        Self_SetReal(b, g_VAR_combinepoints, 6);
        ASSERT_TRUE(StepUntil([&] { return DiscoBalls() == 1; }));
        score += 10;
        EXPECT_EQ(h->GlobalReal("Score"), score);
        EXPECT_EQ(Count(c.made), 1);
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A meteorite touching a disco ball is absorbed into that colour only under Triangle16.
TEST_F(GamePieces, DiscoBallsAbsorbMeteoritesUnderTriangle16) {
    for (const char* colour : {"PinkDiscoball", "WhiteDiscoball", "RainbowDiscoball"}) {
        SCOPED_TRACE(colour);
        for (bool triangle16 : {false, true}) {
            if (triangle16) Passive("Triangle16");
            GameSteps_SetGlobalValue("Score", 0);
            Self_SetReal(Make(colour, 960, 780), g_VAR_combinepoints, 5);
            Self_SetReal(Make("Meteorites", 960, 450), g_VAR_combinepoints, 5);
            StepUntil([&] { return Count("Meteorites") == 0; }, 120);
            EXPECT_EQ(Count("Meteorites"), triangle16 ? 0 : 1);
            EXPECT_EQ(Count(colour), 1);
            EXPECT_EQ(h->GlobalReal("Score"), triangle16 ? 6 : 0);
            Clear();
        }
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Once white, blue, pink and gold are all out, the gold ball's step turns every disco ball into a
// rainbow; the balls are set apart so that none touches before.
TEST_F(GamePieces, AGoldDiscoBallTurnsAFullSetIntoRainbows) {
    Make("WhiteDiscoball", 360, 300);
    Make("BlueDiscoball", 660, 300);
    Make("PinkDiscoball", 960, 300);
    h->RunFrames(1);
    EXPECT_EQ(Count("RainbowDiscoball"), 0);  // no gold yet
    Make("GoldDiscoball", 1260, 300);
    Make("BlueDiscoball", 1560, 300);
    h->RunFrames(1);
    EXPECT_EQ(Count("RainbowDiscoball"), 5);
    EXPECT_EQ(DiscoBalls(), 5);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A rainbow ball already out when the gold ball turns the set is left as it is: its Create does not
// run again (the all-time "played" count grows by the four changed balls alone) and its body, not
// made anew, keeps its fall.
TEST_F(GamePieces, AGoldDiscoBallLeavesTheRainbowsAlreadyOutAlone) {
    CInstance* rainbow = Make("RainbowDiscoball", 200, 100);
    const auto played = [rainbow] {
        zv::Script scope("test", rainbow, rainbow);
        const zv::Value count =
            zv::Call(f_variable_struct_get, zv::global[g_VAR_DataAllTime], "RainbowDiscoballplayed");
        return count.IsUndefined() ? 0.0 : count.Real();
    };
    Make("WhiteDiscoball", 560, 300);
    Make("BlueDiscoball", 860, 300);
    Make("PinkDiscoball", 1160, 300);
    h->RunFrames(8);
    const double before = played();
    const double fall = h->InstanceReal(rainbow, "phy_speed_y");
    EXPECT_GT(fall, 0);
    Make("GoldDiscoball", 1460, 300);
    h->RunFrames(1);
    EXPECT_EQ(Count("RainbowDiscoball"), 5);
    EXPECT_EQ(played(), before + 4);
    EXPECT_GT(h->InstanceReal(rainbow, "phy_speed_y"), fall);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The shop prices blue, pink and gold only while a reroll costs its base 2.
TEST_F(GamePieces, DiscoBallsShopPriceFollowsTheRerollPrice) {
    Room_RequestGoto(game::Shop);
    h->RunFrames(2);
    ASSERT_EQ(h->CurrentRoom(), game::Shop);
    struct Case {
        const char* colour;
        double reroll, price;
    };
    for (const Case& c :
         {Case{"BlueDiscoball", 2, 3}, Case{"PinkDiscoball", 2, 5}, Case{"GoldDiscoball", 2, 10},
          Case{"BlueDiscoball", 1, 0}, Case{"GoldDiscoball", 1, 0}}) {
        SCOPED_TRACE(c.colour);
        GameSteps_SetGlobalValue("costreroll", c.reroll);
        EXPECT_EQ(h->InstanceReal(Make(c.colour), "objcost"), c.price);
    }
    // Disco balls in the shop never merge.
    CInstance* a = Make("BlueDiscoball");
    CInstance* b = Make("BlueDiscoball");
    Self_SetReal(a, g_VAR_combinepoints, 4);
    Self_SetReal(b, g_VAR_combinepoints, 6);
    zvl_Object_Discoballs_Collision_Discoballs(a, b, nullptr, nullptr);
    EXPECT_EQ(DiscoBalls(), 7);
}

// ---- sport balls: dropped into the arena, stepped through the real collision stage --------------

// A ball's first touch of the arena spawns its item once, however long it rests there: Cars under
// Triangle37, twice under Triangle23, gifts from the rugby and yoga balls.
TEST_F(GamePieces, SportBallsSpawnOnceAtTheirFirstArenaTouch) {
    struct Case {
        const char* ball;
        std::vector<const char*> passives;
        const char* item;
        int made;
        bool gift;
    };
    for (const Case& c :
         {Case{"GolfBall", {}, "Cherry", 1, false}, Case{"GolfBall", {"Triangle23"}, "Cherry", 2, false},
          Case{"GolfBall", {"Triangle37"}, "Car", 1, false}, Case{"RugbyBall", {}, "Eyeball", 1, true},
          Case{"RugbyBall", {"Triangle37", "Triangle23"}, "Car", 2, false},
          Case{"YogaBall", {"Triangle23"}, "Coins", 2, true},
          Case{"YogaBall", {"Triangle37"}, "Car", 1, false}}) {
        SCOPED_TRACE(std::string(c.ball) + " " + std::to_string(c.passives.size()));
        for (const char* passive : c.passives) Passive(passive);
        CInstance* ball = Make(c.ball, 960, 300);
        const double created = datas[g_VAR_NbCreated].Real();
        ASSERT_TRUE(StepUntil([&] { return h->InstanceReal(ball, "firstwallhit") == 1; }));
        EXPECT_EQ(Count(c.item), c.made);
        EXPECT_EQ(datas[g_VAR_NbCreated].Real() - created, c.made);
        for (CInstance* item : h->Instances(c.item)) EXPECT_EQ(h->InstanceReal(item, "invoked") == 1, c.gift);
        if (!c.gift && std::string(c.item) == "Cherry") {
            // Spawned 3 above the centre, on the ball's line.
            EXPECT_NEAR(h->InstanceReal(h->FirstInstance("Cherry"), "x"), h->InstanceReal(ball, "x"), 40);
        }
        if (c.gift) {          // items never merge: a ball resting on the arena spawns no more
            h->RunFrames(20);  // (an eyeball turns into a deck piece after 30)
            EXPECT_EQ(Count(c.item), c.made);
        }
        EXPECT_EQ(h->GlobalReal("Score"), 0);  // no bonus without Triangle41
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Under Triangle41 each first touch of the run scores the next number, twice under Triangle23.
TEST_F(GamePieces, FirstTouchBonusEscalatesThroughTheRun) {
    Passive("Triangle41");
    Passive("Triangle23");
    CInstance* first = Make("RugbyBall", 760, 300);
    ASSERT_TRUE(StepUntil([&] { return h->InstanceReal(first, "firstwallhit") == 1; }));
    EXPECT_EQ(h->GlobalReal("Score"), 3);
    CInstance* second = Make("YogaBall", 1160, 300);
    ASSERT_TRUE(StepUntil([&] { return h->InstanceReal(second, "firstwallhit") == 1; }));
    EXPECT_EQ(h->GlobalReal("Score"), 10);
    EXPECT_EQ(h->GlobalReal("firstwallpoints"), 4);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The strike: every piece whose mask reaches the strip under a new bowling ball goes, but for
// passives, nails and (under Triangle39) bricks; pieces beside or above the strip stay.
TEST_F(GamePieces, BowlingBallStrikesTheColumnBeneathIt) {
    for (bool triangle39 : {false, true}) {
        SCOPED_TRACE(triangle39 ? "Triangle39" : "no passive");
        if (triangle39) Passive("Triangle39");
        Make("Cherry", 960, 800);
        Make("Saturn", 1020, 600);  // its edge reaches into the strip
        Make("EvilWheel", 960, 650);
        Make("Brick", 920, 500);
        Make("Triangle9", 960, 700);
        Make("Strawberry", 1200, 800);  // beside the strip
        Make("Raisin", 960, 150);       // above the ball
        const double destroyed = datas[g_VAR_NbDestroy].Real();
        Make("BowlingBall", 960, 300);
        EXPECT_EQ(Count("Cherry"), 0);
        EXPECT_EQ(Count("Saturn"), 0);
        EXPECT_EQ(Count("EvilWheel"), 1);
        EXPECT_EQ(Count("Brick"), triangle39 ? 1 : 0);
        EXPECT_EQ(Count("Triangle9"), 1);
        EXPECT_EQ(Count("Strawberry"), 1);
        EXPECT_EQ(Count("Raisin"), 1);
        EXPECT_EQ(datas[g_VAR_NbDestroy].Real() - destroyed, triangle39 ? 2 : 3);
        Clear();
    }
    // BowlingPin joins the epic pool once.
    int pins = 0;
    const zv::Value epic = Global("Circle_Epic");
    for (int i = 0; i < Length(epic); ++i) pins += epic[i].Real() == game::BowlingPin ? 1 : 0;
    EXPECT_EQ(pins, 1);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The bowling ball's first touch gives passives from the front of ObjectList, never its item; a list
// that is no array gives nothing. The passives are owned before the ball falls (made, then a frame
// run), and a passive leaving the arena goes back onto the list, so the list is an array again
// before the case's passives are cleared.
TEST_F(GamePieces, BowlingBallGivesPassivesFromTheListAtItsFirstTouch) {
    struct Case {
        bool listed, triangle23;
        int left;  // passives left in the list
    };
    for (const Case& c : {Case{true, true, 0}, Case{true, false, 1}, Case{false, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.listed) + std::to_string(c.triangle23));
        Passive("Triangle25");  // owned: the list alone decides
        if (c.triangle23) Passive("Triangle23");
        h->RunFrames(1);
        GameSteps_SetGlobalValue("ObjectList", c.listed
                                                   ? zv::Value::Array({zv::Value::Handle(game::Triangle9),
                                                                       zv::Value::Handle(game::Triangle10)})
                                                   : zv::Value(0));
        CInstance* ball = Make("BowlingBall", 960, 300);
        ASSERT_TRUE(StepUntil([&] { return h->InstanceReal(ball, "firstwallhit") == 1; }));
        EXPECT_EQ(Count("Triangle9"), c.listed ? 1 : 0);
        EXPECT_EQ(Count("Triangle10"), c.listed && c.triangle23 ? 1 : 0);
        EXPECT_EQ(Count("Eyeball") + Count("Car"), 0);
        EXPECT_EQ(Count("Triangle25"), 1);
        if (c.listed) {
            EXPECT_EQ(Length(Global("ObjectList")), c.left);
            EXPECT_EQ(h->InstanceReal(h->FirstInstance("Triangle9"), "invoked"), 1);
        } else {
            EXPECT_EQ(Global("ObjectList").Real(), 0);  // untouched
            GameSteps_SetGlobalValue("ObjectList", zv::Value::Array({}));
        }
        Clear();
    }
    // Without Triangle25 owned, half the balls give it first; the listed passive still comes.
    int gave25 = 0;
    for (int n = 0; n < 12; ++n) {
        GameSteps_SetGlobalValue("ObjectList", zv::Value::Array({zv::Value::Handle(game::Triangle9)}));
        CInstance* ball = Make("BowlingBall", 960, 300);
        ASSERT_TRUE(StepUntil([&] { return h->InstanceReal(ball, "firstwallhit") == 1; }));
        gave25 += Count("Triangle25");
        EXPECT_EQ(Count("Triangle25") + Count("Triangle9"), 1);
        Clear();
    }
    EXPECT_GT(gave25, 0);
    EXPECT_LT(gave25, 12);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A bowling ball's gifts are made at its centre, inside it, and come out of it inside the arena: none
// goes over a wall, no life is lost, also when the ball lands on a pile of pieces.
TEST_F(GamePieces, ABowlingBallsGiftsComeOutInsideTheArena) {
    for (const int pile : {0, 24}) {
        SCOPED_TRACE(std::to_string(pile) + " pieces below");
        Passive("Triangle25");  // owned: the list alone gives
        Passive("Triangle23");  // a second gift
        for (int n = 0; n < pile; ++n) Make("Cherry", 700 + (n % 8) * 70, 560 + (n / 8) * 70);
        h->RunFrames(60);
        GameSteps_SetGlobalValue("Lives", 5);
        GameSteps_SetGlobalValue("ObjectList", zv::Value::Array({zv::Value::Handle(game::Triangle9),
                                                                 zv::Value::Handle(game::Triangle10)}));
        // Over the pile, beside a wall, so that its first touch of the arena comes while it lies on the pile.
        CInstance* ball = Make("BowlingBall", pile ? 740 : 960, 120);
        ASSERT_TRUE(StepUntil([&] { return h->InstanceReal(ball, "firstwallhit") == 1; }));
        h->RunFrames(300);
        EXPECT_EQ(h->GlobalReal("Lives"), 5);
        for (const char* gift : {"Triangle9", "Triangle10"}) {
            CInstance* made = h->FirstInstance(gift);
            ASSERT_NE(made, nullptr) << gift;
            const double x = h->InstanceReal(made, "x"), y = h->InstanceReal(made, "y");
            EXPECT_TRUE(x > 565 && x < 1355 && y > 100 && y < 1000)
                << gift << " lies at (" << x << ", " << y << ")";
        }
        Clear();
    }
}

// Triangle33 brings a bike wheel (300 pixels across at a run's start) down from above the arena onto a
// full arena: the pieces it lands on stay inside, no life is lost.
TEST_F(GamePieces, TheBikeWheelLandingOnAFullArenaThrowsNothingOut) {
    GameSteps_SetGlobalValue("combinenumber", 0);
    for (int n = 0; n < 90; ++n) Make("Cherry", 660 + (n % 10) * 64, 260 + (n / 10) * 64);
    h->RunFrames(120);
    const int before = Count("Cherry") + Count("Strawberry") + Count("Raisin");
    GameSteps_SetGlobalValue("Lives", 5);
    Passive("Triangle33");
    ASSERT_TRUE(StepUntil([&] { return Count("BikeWheel") == 1; }));
    h->RunFrames(400);
    EXPECT_EQ(h->GlobalReal("Lives"), 5);
    int inside = 0;
    for (const char* piece : {"Cherry", "Strawberry", "Raisin", "BikeWheel"})
        for (CInstance* p : h->Instances(piece)) {
            const double x = h->InstanceReal(p, "x"), y = h->InstanceReal(p, "y");
            inside += x > 565 && x < 1355 && y < 1000;
            EXPECT_TRUE(x > 565 && x < 1355 && y < 1000) << piece << " lies at (" << x << ", " << y << ")";
        }
    EXPECT_GT(inside, 1);
    EXPECT_GT(before, 0);
    Clear();
}

// Pins knocked by a falling bowling ball score 50 each and count for the medals.
TEST_F(GamePieces, BowlingPinsHitByABowlingBallScoreFifty) {
    GameSteps_SetGlobalValue("ObjectList", zv::Value::Array({}));
    Make("BowlingBall", 960, 200);  // made first, so its strike misses the pins
    Make("BowlingPin", 940, 820);
    Make("BowlingPin", 990, 820);
    ASSERT_TRUE(StepUntil([&] { return Count("BowlingPin") == 0; }));
    EXPECT_EQ(h->GlobalReal("Score"), 100);
    EXPECT_EQ(h->GlobalReal("BowlingBallDestroy"), 2);
    EXPECT_EQ(Count("BowlingBall"), 1);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- storage media: groups by count, advanced by their timers -----------------------------------

// The medium completing a group arms its timer; 1.25 seconds later the group becomes one medium of
// the next kind, scored once. Triangle1 makes floppy disks, cassettes and VHS tapes groups of one
// fewer, never DVDs.
TEST_F(GamePiecesCounts, StorageGroupsAdvanceIntoTheNextMedium) {
    struct Case {
        const char* medium;
        int made;
        bool triangle1;
        const char* product;
        int consumed;
        double points;
    };
    for (const Case& c :
         {Case{"FloppyDisk", 3, false, "Cassette", 0, 0}, Case{"FloppyDisk", 4, false, "Cassette", 4, 4},
          Case{"FloppyDisk", 3, true, "Cassette", 3, 4}, Case{"VHS", 3, false, "Vinyl", 3, 27},
          Case{"VHS", 2, true, "Vinyl", 2, 27}, Case{"Vinyl", 3, false, "DVD", 3, 59},
          Case{"DVD", 2, true, "USB", 0, 0}}) {
        SCOPED_TRACE(std::string(c.medium) + " x" + std::to_string(c.made) +
                     (c.triangle1 ? " Triangle1" : ""));
        if (c.triangle1) Passive("Triangle1");
        GameSteps_SetGlobalValue("Score", 0);
        CInstance* first = Make(c.medium, 700, 700);
        const double points = h->InstanceReal(first, "combinepoints");
        for (int n = 1; n < c.made; ++n) Make(c.medium, 700 + n * 180, 700);
        h->RunFrames(60);  // one second: not yet
        EXPECT_EQ(Count(c.medium), c.made);
        h->RunFrames(40);
        EXPECT_EQ(Count(c.medium), c.made - c.consumed);
        EXPECT_EQ(Count(c.product), c.consumed ? 1 : 0);
        EXPECT_EQ(h->GlobalReal("Score"), c.consumed ? points : 0);
        if (c.consumed) {
            EXPECT_EQ(points, c.points);
        }
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A group broken before its timer runs out advances nothing, and without Triangle1 nothing re-arms.
TEST_F(GamePiecesCounts, StorageTimerFindingTooFewDoesNothing) {
    std::vector<CInstance*> disks;
    for (int n = 0; n < 4; ++n) disks.push_back(Make("FloppyDisk", 700 + n * 150, 700));
    Instance_Destroy(disks[0]);
    h->RunFrames(200);
    EXPECT_EQ(Count("FloppyDisk"), 3);
    EXPECT_EQ(Count("Cassette"), 0);
    EXPECT_EQ(h->GlobalReal("Score"), 0);
}

// A USB turns every ordinary piece into a floppy disk dropped from above, once, 1.5 seconds after
// a live creation; passives, nails, other USBs and (under Triangle39) bricks are left.
TEST_F(GamePiecesCounts, UsbConvertsOrdinaryPiecesIntoFloppyDisks) {
    for (bool triangle39 : {false, true}) {
        SCOPED_TRACE(triangle39 ? "Triangle39" : "no passive");
        if (triangle39) Passive("Triangle39");
        Make("Cherry", 700, 700);
        Make("Saturn", 900, 700);
        Make("Brick", 1100, 700);
        Make("EvilWheel", 1250, 700);
        Make("Triangle9", 600, 600);
        CInstance* usb = Make("USB", 960, 200);
        EXPECT_EQ(h->InstanceReal(usb, "usbtrigger"), 1);
        h->RunFrames(80);
        EXPECT_EQ(Count("Cherry"), 1);  // 1.33 s: not yet
        h->RunFrames(20);
        EXPECT_EQ(Count("Cherry") + Count("Saturn"), 0);
        EXPECT_EQ(Count("Brick"), triangle39 ? 1 : 0);
        EXPECT_EQ(Count("EvilWheel"), 1);
        EXPECT_EQ(Count("Triangle9"), 1);
        EXPECT_EQ(Count("USB"), 1);
        EXPECT_EQ(Count("FloppyDisk"), triangle39 ? 2 : 3);
        EXPECT_EQ(h->InstanceReal(usb, "usbtrigger"), 0);
        h->RunFrames(100);  // once only
        EXPECT_EQ(Count("FloppyDisk"), triangle39 ? 2 : 3);
        Clear();
    }
    // Restored by a load, a USB whose conversion had run stays quiet.
    GameSteps_SetGlobalValue("createstate", 0);
    Make("Cherry", 700, 700);
    CInstance* restored = Make("USB", 960, 200);
    EXPECT_EQ(h->InstanceReal(restored, "usbtrigger"), 0);
    h->RunFrames(100);
    EXPECT_EQ(Count("Cherry"), 1);
    EXPECT_EQ(Count("FloppyDisk"), 0);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- vehicles: kinds evolving by count ----------------------------------------------------------

// A kind that reaches its count turns 1.15 seconds later, its pieces nearest the bottom centre first.
TEST_F(GamePiecesCounts, TramsEvolveIntoMetrosByCount) {
    for (int n = 0; n < 15; ++n) Make("Tram", 620 + n * 45, 700);
    h->RunFrames(90);
    EXPECT_EQ(Count("Metro"), 0);
    for (int n = 15; n < 17; ++n) Make("Tram", 620 + (n - 15) * 45, 600);
    h->RunFrames(60);
    EXPECT_EQ(Count("Tram"), 17);  // 1 s: not yet
    h->RunFrames(30);
    EXPECT_EQ(Count("Tram"), 1);
    EXPECT_EQ(Count("Metro"), 16);
    EXPECT_EQ(h->GlobalReal("Score"), 20);
    EXPECT_EQ(datas[g_VAR_NbCreated].Real(), 16);
    h->RunFrames(60);  // the 17th's alarm finds one tram
    EXPECT_EQ(Count("Metro"), 16);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// 64 bikes make one train at the arena for 100 points, widening the arena; sport balls count and
// add passes under Triangle29 but are never consumed.
TEST_F(GamePiecesCounts, BikesMakeOneTrainAtTheArena) {
    struct Case {
        int bikes, balls;
        bool triangle29;
        int left, trains;
    };
    for (const Case& c : {Case{63, 0, false, 63, 0}, Case{70, 0, false, 6, 1}, Case{61, 3, true, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.bikes) + " bikes, " + std::to_string(c.balls) + " balls");
        if (c.triangle29) Passive("Triangle29");
        GameSteps_SetGlobalValue("Score", 0);
        GameSteps_SetGlobalValue("WhaleCreate", 0);
        for (int n = 0; n < c.balls; ++n) Parked("GolfBall", 400 + n * 80, 100);
        for (int n = 0; n < c.bikes; ++n) Make("Bike", 700 + (n % 9) * 60, 500 - (n / 9) * 60);
        h->RunFrames(80);
        EXPECT_EQ(Count("Bike"), c.left);
        EXPECT_EQ(Count("Train"), c.trains);
        EXPECT_EQ(Count("GolfBall") >= c.balls, true);
        EXPECT_EQ(h->GlobalReal("Score"), c.trains ? 100 : 0);
        EXPECT_EQ(h->GlobalReal("WhaleCreate"), c.trains ? 1 : 0);
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The train arrives where the arena stands, not where the bikes were; with trains already out an
// evolution scores 100 for each of them (100 with one, 200 with two), shown once as a popup.
TEST_F(GamePiecesCounts, ATrainArrivesAtTheArenaAndScoresByTheTrainsAlreadyOut) {
    double ax = 0, ay = 0;
    {
        zv::Script scope("test", h->FirstInstance("GlobalManager"), h->FirstInstance("GlobalManager"));
        const zv::Value arena = zv::Call(f_instance_find, zv::AssetRef(REFTYPE_OBJECT, game::ArenaParent), 0);
        ASSERT_TRUE(static_cast<bool>(zv::Call(f_instance_exists, arena)));
        ax = zv::Of(arena).x().Real();
        ay = zv::Of(arena).y().Real();
    }
    for (const int out : {1, 2}) {
        SCOPED_TRACE(std::to_string(out) + " trains out");
        GameSteps_SetGlobalValue("Score", 0);
        // Trains parked out of the way, restored as from a save (no arena swap, no count of their own).
        GameSteps_SetGlobalValue("createstate", 0);
        std::vector<CInstance*> parked;
        for (int n = 0; n < out; ++n) parked.push_back(Parked("Train", 200 + n * 300, 100));
        GameSteps_SetGlobalValue("createstate", 1);
        for (int n = 0; n < 64; ++n) Make("Bike", 700 + (n % 9) * 60, 500 - (n / 9) * 60);
        ASSERT_TRUE(StepUntil([&] { return Count("Train") == out + 1; }, 120)) << Console();
        EXPECT_EQ(Count("Bike"), 0);
        EXPECT_EQ(h->GlobalReal("Score"), 100 * out);
        int shown = 0;
        for (CInstance* popup : h->Instances("ScoreTextDraw"))
            shown += h->InstanceReal(popup, "scoreval") == 100 * out;
        EXPECT_EQ(shown, 1);
        CInstance* arrived = nullptr;
        for (CInstance* train : h->Instances("Train"))
            if (std::find(parked.begin(), parked.end(), train) == parked.end()) arrived = train;
        ASSERT_NE(arrived, nullptr);
        EXPECT_EQ(h->InstanceReal(arrived, "xstart"), ax);
        EXPECT_EQ(h->InstanceReal(arrived, "ystart"), ay);
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// At difficulty 5 the arena is Arena_6: the train that 64 bikes make swaps it for Arena_6_Large in
// place, at the angle and position the old one had, and widens the dropper's range; a train restored
// from a save swaps nothing.
TEST_F(GamePiecesCounts, ATrainSwapsArena6ForItsLargeFormInPlace) {
    GameSteps_SetGlobalValue("difficulty", 5);
    GameSteps_SetGlobalValue("WhaleCreate", false);
    ASSERT_TRUE(GameSteps_RunScript("WallManagement", h->FirstInstance("GlobalManager")));
    ASSERT_EQ(Count("Arena_6"), 1);
    CInstance* arena = h->FirstInstance("Arena_6");
    GameSteps_SetInstanceReal(arena, "phy_rotation", 12);
    GameSteps_SetInstanceReal(arena, "phy_position_x", 975);
    GameSteps_SetInstanceReal(arena, "phy_position_y", 548);
    h->RunFrames(1);
    const double rotation = GameSteps_InstanceReal(arena, "phy_rotation");
    const double x = GameSteps_InstanceReal(arena, "phy_position_x");
    const double y = GameSteps_InstanceReal(arena, "phy_position_y");
    ASSERT_NEAR(rotation, 12, 1e-3);
    ASSERT_NEAR(x, 975, 1e-3);

    GameSteps_SetGlobalValue("createstate", 0);
    Make("Train", 960, 300);
    GameSteps_SetGlobalValue("createstate", 1);
    EXPECT_EQ(Count("Arena_6"), 1);
    EXPECT_EQ(Count("Arena_6_Large"), 0);
    EXPECT_EQ(h->GlobalReal("WhaleCreate"), 0);
    Clear();

    for (int n = 0; n < 64; ++n) Make("Bike", 700 + (n % 9) * 60, 500 - (n / 9) * 60);
    h->RunFrames(80);
    EXPECT_EQ(Count("Bike"), 0);
    EXPECT_EQ(Count("Train"), 1);
    EXPECT_EQ(Count("Arena_6"), 0);
    ASSERT_EQ(Count("Arena_6_Large"), 1);
    CInstance* large = h->FirstInstance("Arena_6_Large");
    EXPECT_NEAR(GameSteps_InstanceReal(large, "phy_rotation"), rotation, 1e-3);
    EXPECT_NEAR(GameSteps_InstanceReal(large, "phy_position_x"), x, 1e-3);
    EXPECT_NEAR(GameSteps_InstanceReal(large, "phy_position_y"), y, 1e-3);
    EXPECT_EQ(h->GlobalReal("WhaleCreate"), 1);
    CInstance* cloud = h->FirstInstance("Cloud");
    EXPECT_EQ(h->InstanceReal(cloud, "_min_ship_pos"), 50);
    EXPECT_EQ(h->InstanceReal(cloud, "_max_ship_pos"), 1870);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Under Triangle28 a car turns the ordinary piece it touches into a car; never a vehicle.
TEST_F(GamePiecesCounts, CarsConvertWhatTheyTouchUnderTriangle28) {
    Make("Cherry", 960, 840);
    Make("Car", 960, 600);
    ASSERT_TRUE(StepUntil([&] { return Count("Cherry") == 0; }, 90) == false);  // no passive: both stay
    EXPECT_EQ(Count("Car"), 1);
    Passive("Triangle28");
    Make("Bus", 960, 400);
    Make("Car", 960, 200);
    ASSERT_TRUE(StepUntil([&] { return Count("Cherry") == 0; }));
    EXPECT_EQ(Count("Car"), 3);
    EXPECT_EQ(Count("Bus"), 1);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- wheels -------------------------------------------------------------------------------------

// A bike wheel's size follows the run's absorptions in the arena room, 320 anywhere else.
TEST_F(GamePiecesMeals, BikeWheelGrowsWithTheRunsAbsorptions) {
    for (const double absorbed : {0.0, 2.0, 10.0, 100.0}) {
        GameSteps_SetGlobalValue("combinenumber", absorbed);
        CInstance* wheel = Make("BikeWheel", 960, 300);
        EXPECT_NEAR(h->InstanceReal(wheel, "image_xscale"), (300 + 10 * absorbed) / 520, 1e-6) << absorbed;
        EXPECT_NEAR(h->InstanceReal(wheel, "image_yscale"), (300 + 10 * absorbed) / 520, 1e-6) << absorbed;
        Instance_Destroy(wheel);
    }
    Room_RequestGoto(game::Shop);
    h->RunFrames(2);
    EXPECT_NEAR(h->InstanceReal(Make("BikeWheel", 960, 300), "image_xscale"), 320.0 / 520, 1e-6);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A wheel or baby wheel falling on a bike wheel becomes one bike wheel for 20 points, counted in
// the run; two wheels never merge.
TEST_F(GamePiecesMeals, BikeWheelAbsorbsWheelsAndBabyWheels) {
    GameSteps_SetGlobalValue("combinenumber", 0);
    Make("BikeWheel", 960, 700);
    Make("Wheel", 960, 300);
    ASSERT_TRUE(StepUntil([&] { return Count("Wheel") == 0; }));
    h->RunFrames(1);
    EXPECT_EQ(Count("BikeWheel"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 20);
    EXPECT_EQ(h->GlobalReal("combinenumber"), 1);
    Make("BabyWheel", 960, 200);
    ASSERT_TRUE(StepUntil([&] { return Count("BabyWheel") == 0; }));
    h->RunFrames(1);
    EXPECT_EQ(Count("BikeWheel"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 40);
    EXPECT_EQ(h->GlobalReal("combinenumber"), 2);
    Make("Wheel", 700, 700);
    Make("Wheel", 700, 600);
    h->RunFrames(60);
    EXPECT_EQ(Count("Wheel"), 2);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- watermelon and whale -----------------------------------------------------------------------

// A watermelon made in play brings a deleter charge and two hearts; an elephant eats it for 150,
// 300 under Triangle6, granting the elephant medal once the tutorial's is owned.
TEST_F(GamePiecesMeals, WatermelonBonusAndTheElephantsMeal) {
    GameSteps_SetGlobalValue("deleter", 0);
    GameSteps_SetGlobalValue("createstate", 0);
    Make("Watermelon", 700, 300);
    EXPECT_EQ(h->GlobalReal("deleter"), 0);
    EXPECT_EQ(Count("Heart"), 0);
    Clear();
    GameSteps_SetGlobalValue("createstate", 1);
    GameSteps_SetGlobalValue("UnlockListMedals", zv::Value::Array({zv::Value::Handle(game::TutoMedal)}));
    GameSteps_SetGlobalValue("UnlocksMedalsRecap", zv::Value::Array({}));
    for (bool triangle6 : {false, true}) {
        if (triangle6) Passive("Triangle6");
        GameSteps_SetGlobalValue("Score", 0);
        Make("Elephant", 960, 780);
        Make("Watermelon", 960, 420);
        EXPECT_EQ(Count("Heart"), 2);
        ASSERT_TRUE(StepUntil([&] { return Count("Watermelon") == 0; }));
        EXPECT_EQ(Count("Elephant"), 1);
        EXPECT_EQ(h->GlobalReal("Score"), triangle6 ? 300 : 150);
        EXPECT_EQ(Count("ElephantMedal"), triangle6 ? 0 : 1);  // granted once
        Clear();
    }
    EXPECT_EQ(h->GlobalReal("deleter"), 2);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The whale eats only this run's prey; under "whale" two touching whales eat each other: both go, the
// meal rewarded and counted twice.
TEST_F(GamePiecesMeals, WhaleEatsThisRunsPrey) {
    struct Case {
        double effect;
        const char* prey;
        bool triangle6, eaten;
        double score, money, lives;
    };
    for (const Case& c : {Case{3, "Coins", false, true, 0, 20, 3}, Case{3, "Coins", true, true, 0, 40, 3},
                          Case{6, "Heart", true, true, 0, 0, 7}, Case{6, "Heart", false, true, 0, 0, 5},
                          Case{2, "Whale", false, true, 400, 0, 3}, Case{3, "Heart", false, false, 0, 0, 3},
                          Case{0, "Coins", false, false, 0, 0, 3}}) {
        SCOPED_TRACE(std::string(c.prey) + " under " + std::to_string(c.effect));
        if (c.triangle6) Passive("Triangle6");
        GameSteps_SetGlobalValue("WhaleEffect", c.effect);
        GameSteps_SetGlobalValue("Score", 0);
        GameSteps_SetGlobalValue("Money", 0);
        GameSteps_SetGlobalValue("animalseaten", 0);
        Make("Whale", 960, 780);
        Make(c.prey, 960, 450);
        GameSteps_SetGlobalValue("Lives", 3);  // after the prey: a heart's arrival adds a life of its own
        StepUntil(
            [&] { return Count("Whale") + Count(c.prey) < 2 + (std::string(c.prey) == "Whale" ? 1 : 0); },
            120);
        h->RunFrames(5);
        const bool whales = std::string(c.prey) == "Whale";
        EXPECT_EQ(Count("Whale"), whales ? 0 : 1);
        if (whales) {
            EXPECT_EQ(h->GlobalReal("animalseaten"), 2);
        }
        if (!whales) {
            EXPECT_EQ(Count(c.prey), c.eaten ? 0 : 1);
        }
        EXPECT_EQ(h->GlobalReal("Score"), c.score);
        EXPECT_EQ(h->GlobalReal("Money"), c.money);
        EXPECT_EQ(h->GlobalReal("Lives"), c.lives);
        // A heart eaten shows the lives it gave: +2, or +4 under Triangle6.
        if (c.effect == 6 && c.eaten) {
            std::vector<double> shown;
            for (CInstance* popup : h->Instances("HeartTextDraw"))
                shown.push_back(h->InstanceReal(popup, "scoreval"));
            EXPECT_NE(std::find(shown.begin(), shown.end(), c.triangle6 ? 4 : 2), shown.end());
        }
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Under "blackhole" and "trains" the whale eats that piece for 999 or 1500, doubled under Triangle6,
// and counts a meal. The black hole swallows the whale on the same contact, so both go; the first
// black hole eaten unlocks the achievement while the platform is up, and nothing breaks without it.
TEST_F(GamePiecesMeals, WhaleEatsBlackHolesAndTrains) {
    struct Case {
        double effect;
        const char* prey;
        bool triangle6, platformUp;
        double reward;
    };
    SteamScript platform;
    Steam_SetDriver(Steam_RecordingDriver(&platform));
    for (const Case& c : {Case{1, "BlackHole", false, true, 999}, Case{1, "BlackHole", true, false, 1998},
                          Case{4, "Train", false, true, 1500}, Case{4, "Train", true, true, 3000}}) {
        SCOPED_TRACE(std::string(c.prey) + (c.triangle6 ? " Triangle6" : "") +
                     (c.platformUp ? "" : " no platform"));
        platform.up = c.platformUp;
        platform.records = SteamRecords{};
        if (c.triangle6) Passive("Triangle6");
        GameSteps_SetGlobalValue("WhaleEffect", c.effect);
        GameSteps_SetGlobalValue("Score", 0);
        GameSteps_SetGlobalValue("animalseaten", 0);
        GameSteps_SetGlobalValue("TotalObjectEaten", 10);
        datas[g_VAR_NbDestroy] = 0;
        GameSteps_SetGlobalValue("createstate", 0);  // a train that widens nothing
        CInstance* whale = Make("Whale", 960, 780);
        Make(c.prey, 960, 450);
        GameSteps_SetGlobalValue("createstate", 1);
        const double whalePrice = h->InstanceReal(whale, "objcost");
        ASSERT_TRUE(StepUntil([&] { return Count(c.prey) == 0; }, 120));
        h->RunFrames(2);
        const bool hole = c.effect == 1;
        EXPECT_EQ(Count("Whale"), hole ? 0 : 1);
        EXPECT_EQ(h->GlobalReal("Score"), c.reward + (hole ? whalePrice : 0));
        EXPECT_EQ(h->GlobalReal("animalseaten"), 1);
        EXPECT_EQ(h->GlobalReal("TotalObjectEaten"), 11);
        EXPECT_EQ(datas[g_VAR_NbDestroy].Real(), hole ? 2 : 1);
        EXPECT_EQ(platform.records.stats["nbfruiteaten"], c.platformUp ? 11 : 0);
        EXPECT_EQ(platform.records.achievements["ACHIEVEMENT_01"], hole && c.platformUp);
        Clear();
    }
    Steam_SetDriver(nullptr);
    // The contact's other order: the black hole's side swallows the whale first, and the whale's side
    // still eats the black hole.
    GameSteps_SetGlobalValue("WhaleEffect", 1);
    GameSteps_SetGlobalValue("Score", 0);
    CInstance* whale = Make("Whale", 500, 300);
    CInstance* hole = Make("BlackHole", 1400, 300);
    const double whalePrice = h->InstanceReal(whale, "objcost");
    zvl_Object_BlackHole_Collision_CirclesBehavior(hole, whale, nullptr, nullptr);
    zvl_Object_Whale_Collision_CirclesBehavior(whale, hole, nullptr, nullptr);
    EXPECT_EQ(Count("Whale") + Count("BlackHole"), 0);
    EXPECT_EQ(h->GlobalReal("Score"), 999 + whalePrice);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Under "bombs" the whale eats a bomb and blows up every piece but the passives and medals, itself
// and fresh ladybugs included, for 25 each; the bomb, each piece and the whale count as destroyed.
TEST_F(GamePiecesMeals, WhaleEatingABombBlastsTheArena) {
    SteamScript platform;
    platform.up = true;
    Steam_SetDriver(Steam_RecordingDriver(&platform));
    for (const bool triangle4 : {false, true}) {
        SCOPED_TRACE(triangle4 ? "Triangle4" : "no ladybugs");
        if (triangle4) Passive("Triangle4");
        GameSteps_SetGlobalValue("WhaleEffect", 5);
        GameSteps_SetGlobalValue("Score", 0);
        GameSteps_SetGlobalValue("animalseaten", 0);
        GameSteps_SetGlobalValue("TotalObjectEaten", 10);
        platform.records.stats["nbfruiteaten"] = 4;
        datas[g_VAR_NbDestroy] = 0;
        Make("Cherry", 700, 800);
        Make("Saturn", 1200, 750);
        Make("ElephantMedal", 1250, 450);
        Make("Whale", 960, 780);
        // The pieces the blast may take, counted before the bomb: every piece but passives and medals.
        const auto pieces = [] {
            return zv::Call(f_instance_number, game::CirclesBehavior).Real() -
                   zv::Call(f_instance_number, game::PassiveParent).Real() -
                   zv::Call(f_instance_number, game::Medals).Real();
        };
        const double before = pieces();
        Make("Bomb", 960, 450);
        ASSERT_TRUE(StepUntil([&] { return Count("Bomb") == 0; }, 120));
        h->RunFrames(1);
        const double blasted = datas[g_VAR_NbDestroy].Real() - 2;
        EXPECT_EQ(pieces(), 0);
        EXPECT_EQ(Count("Whale") + Count("Cherry") + Count("Saturn") + Count("Ladybugs"), 0);
        EXPECT_EQ(Count("ElephantMedal"), 1);
        EXPECT_EQ(Count("Triangle4"), triangle4 ? 1 : 0);
        if (triangle4) {
            EXPECT_GE(blasted, before + 2);
            EXPECT_LE(blasted, before + 10);
        } else {
            EXPECT_EQ(blasted, before);
        }
        EXPECT_EQ(h->GlobalReal("Score"), 25 * blasted);
        EXPECT_EQ(h->GlobalReal("animalseaten"), 1);
        EXPECT_EQ(h->GlobalReal("TotalObjectEaten"), 10);  // the platform's own count moves
        EXPECT_EQ(platform.records.stats["nbfruiteaten"], 5);
        Clear();
        for (CInstance* medal : h->Instances("ElephantMedal")) Instance_Destroy(medal);
    }
    Steam_SetDriver(nullptr);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Under "passives" the whale eats the passive items that fall on it, counting them down; the last of
// the count leaves a Triangle36 where the whale is and the count starts again at 9. A Triangle36 is
// never eaten.
TEST_F(GamePiecesMeals, WhaleEatsPassivesTowardsATriangle36) {
    GameSteps_SetGlobalValue("WhaleEffect", 7);
    GameSteps_SetGlobalValue("NbPassiveEaten", 1);
    GameSteps_SetGlobalValue("animalseaten", 0);
    GameSteps_SetGlobalValue("TotalObjectEaten", 10);
    CInstance* whale = Make("Whale", 960, 780);
    {
        zv::Script scope("sprite", whale, whale);
        EXPECT_EQ(zv::Index(zv::self.sprite_index()).Real(), game::spr_WhalePassive);
    }
    Make("Triangle9", 960, 450);
    ASSERT_TRUE(StepUntil([&] { return Count("Triangle9") == 0; }, 120));
    EXPECT_EQ(Count("Triangle36"), 1);
    EXPECT_EQ(h->GlobalReal("NbPassiveEaten"), 9);
    EXPECT_NEAR(h->InstanceReal(h->FirstInstance("Triangle36"), "x"), h->InstanceReal(whale, "x"), 1);
    EXPECT_EQ(h->GlobalReal("animalseaten"), 1);
    EXPECT_EQ(h->GlobalReal("TotalObjectEaten"), 10);
    EXPECT_EQ(h->GlobalReal("Score"), 0);
    h->RunFrames(60);  // the new passive rests against the whale
    EXPECT_EQ(Count("Triangle36"), 1);
    // The Triangle36 rains bombs, hearts and baubles; they are cleared so the next passive falls
    // straight onto the whale's shoulder, away from the Triangle36.
    CInstance* triangle36 = h->FirstInstance("Triangle36");
    ASSERT_TRUE(h->SetInstanceVar(triangle36, "generaterequirement", *zv::Value(0).raw()));
    for (const char* rained : {"Bomb", "Heart", "ChristmasBall"})
        for (CInstance* piece : h->Instances(rained)) Instance_Destroy(piece);
    h->RunFrames(1);
    const double whaleX = h->InstanceReal(whale, "x");
    const double side = h->InstanceReal(triangle36, "x") > whaleX ? -1 : 1;
    Make("Triangle10", whaleX + side * 100, h->InstanceReal(whale, "y") - 250);
    ASSERT_TRUE(StepUntil([&] { return Count("Triangle10") == 0; }, 120));
    EXPECT_EQ(h->GlobalReal("NbPassiveEaten"), 8);
    EXPECT_EQ(Count("Triangle36"), 1);
    EXPECT_EQ(Count("Whale"), 1);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- meals --------------------------------------------------------------------------------------

// An animal eats the fruit one step below it for its eating points, doubled under Triangle6, none
// under Triangle5; other pairs only touch.
TEST_F(GamePiecesMeals, AnimalsEatTheirFruit) {
    struct Case {
        const char *fruit, *animal, *passive;
        bool eaten;
        double points;
    };
    for (const Case& c :
         {Case{"Cherry", "Mouse", nullptr, true, 3}, Case{"Strawberry", "Cat", nullptr, true, 7},
          Case{"Melon", "Bear", nullptr, true, 70}, Case{"Cherry", "Mouse", "Triangle6", true, 6},
          Case{"Melon", "Bear", "Triangle6", true, 140}, Case{"Cherry", "Mouse", "Triangle5", false, 0},
          Case{"Cherry", "Cat", nullptr, false, 0}, Case{"Watermelon", "Elephant", "Triangle5", false, 0}}) {
        SCOPED_TRACE(std::string(c.fruit) + " on " + c.animal +
                     (c.passive ? std::string(" ") + c.passive : ""));
        if (c.passive) Passive(c.passive);
        GameSteps_SetGlobalValue("Score", 0);
        GameSteps_SetGlobalValue("animalseaten", 0);
        Make(c.animal, 960, 780);
        Make(c.fruit, 960, 500);
        StepUntil([&] { return Count(c.fruit) == 0; }, 120);
        EXPECT_EQ(Count(c.fruit), c.eaten ? 0 : 1);
        EXPECT_EQ(Count(c.animal), 1);
        EXPECT_EQ(h->GlobalReal("Score"), c.points);
        EXPECT_EQ(h->GlobalReal("animalseaten"), c.eaten ? 1 : 0);
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A ladybug that touches an apple is gone for one point, whatever passive is owned: not a meal.
TEST_F(GamePiecesMeals, ALadybugOnAnAppleIsGoneForOnePointWhateverIsOwned) {
    for (const char* passive : {static_cast<const char*>(nullptr), "Triangle5", "Triangle6"}) {
        SCOPED_TRACE(passive ? passive : "no passive");
        if (passive) Passive(passive);
        GameSteps_SetGlobalValue("Score", 0);
        GameSteps_SetGlobalValue("animalseaten", 0);
        Make("Apple", 960, 780);
        Make("Ladybugs", 960, 500);
        StepUntil([&] { return Count("Ladybugs") == 0; }, 120);
        EXPECT_EQ(Count("Ladybugs"), 0);
        EXPECT_EQ(Count("Apple"), 1);
        EXPECT_EQ(h->GlobalReal("Score"), 1);
        EXPECT_EQ(h->GlobalReal("animalseaten"), 0);
        Clear();
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// With Triangle18 and Triangle4 owned, a meal brings first one of the four small fruits, then 2 to 10
// ladybugs; over many meals every fruit and every swarm size shows up, and each meal still scores.
TEST_F(GamePiecesMeals, Triangle18AndTriangle4AddAFruitAndLadybugsToAMeal) {
    Passive("Triangle18");
    Passive("Triangle4");
    GameSteps_SetGlobalValue("animalseaten", 0);
    CInstance* bear = Make("Bear", 960, 800);
    const std::vector<const char*> small = {"Strawberry", "Raisin", "Cherry", "Apple"};
    std::set<std::string> fruits;
    std::set<int> swarms;
    constexpr int kMeals = 120;
    for (int n = 0; n < kMeals; ++n) {
        CInstance* melon = Make("Melon", 400, 700);
        zvl_Object_Melon_Collision_Bear(melon, bear, nullptr, nullptr);
        EXPECT_EQ(Count("Melon"), 0);
        std::vector<CInstance*> made;
        for (const char* fruit : small) {
            for (CInstance* piece : h->Instances(fruit)) {
                fruits.insert(fruit);
                made.push_back(piece);
            }
        }
        ASSERT_EQ(made.size(), 1u);
        const std::vector<CInstance*> ladybugs = h->Instances("Ladybugs");
        swarms.insert(static_cast<int>(ladybugs.size()));
        for (CInstance* ladybug : ladybugs) EXPECT_GT(ladybug->id, made.front()->id);  // the fruit first
        made.insert(made.end(), ladybugs.begin(), ladybugs.end());
        for (CInstance* piece : made) Instance_Destroy(piece);
        h->RunFrames(1);
    }
    EXPECT_EQ(fruits.size(), small.size());
    EXPECT_EQ(swarms, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(h->GlobalReal("animalseaten"), kMeals);
    EXPECT_EQ(h->GlobalReal("Score"), 70 * kMeals);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// A melon made in play gives one deleter charge; one rebuilt from a save gives none.
TEST_F(GamePiecesMeals, MelonMadeInPlayGivesADeleterCharge) {
    GameSteps_SetGlobalValue("deleter", 0);
    Make("Melon", 960, 300);
    EXPECT_EQ(h->GlobalReal("deleter"), 1);
    GameSteps_SetGlobalValue("createstate", 0);
    Make("Melon", 600, 300);
    EXPECT_EQ(h->GlobalReal("deleter"), 1);
}

}  // namespace

}  // namespace e2e_game_pieces
