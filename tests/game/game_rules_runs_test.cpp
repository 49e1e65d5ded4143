// The merge rules' runs code played on the game's data built with zvpack: the new run, the
// challenges, the storage conversion, the arena walls, the boss rounds and the wave, each through
// the running runner with its scripts called by name and the game's globals set as a run sets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "runner/core/call/call.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/shell/support/timing.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/ds_probe.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_rules_runs {

namespace {

std::vector<double> Sorted(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values;
}

class RulesRuns : public GameTest {
  protected:
    // Starts the game with randomize fixed to seed, and the globals the game manager sets at start.
    void Begin(int64_t seed = 1, int year = 0, int month = 0, int day = 0) {
        h.reset();
        clock = std::make_unique<GameSteps_FixedClock>(static_cast<uint32_t>(seed), year, month, day);
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame()));
        GameSteps_SetGlobal("difficulty", 0);
        GameSteps_SetGlobal("diffobjective", 0);
        GameSteps_SetGlobalObjects("UnlockListMedals", {});
        GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 0}});
        GameSteps_SetGlobal("fpsnum", 60);
    }
    // A caller for the scripts, as the buttons and the game manager are.
    CInstance* Caller() {
        CInstance* caller = h->FirstInstance("GlobalManager");
        return caller ? caller : GameSteps_CreateInstance("GlobalManager", 0, 0);
    }
    std::string Run(const char* script, std::vector<double> arguments = {}, CInstance* self = nullptr) {
        std::string result;
        EXPECT_TRUE(GameSteps_RunScript(script, self ? self : Caller(), arguments, &result)) << script;
        return result;
    }
    // The arena's medal manager earns no medal behind a test's back: the tutorial medal held and one
    // medal already earned in this run.
    void NoMedalBehindTheTestsBack() {
        std::vector<double> medals = Array("UnlockListMedals");
        if (GameSteps_CountOf(medals, game::TutoMedal) == 0) medals.push_back(game::TutoMedal);
        GameSteps_SetGlobalObjects("UnlockListMedals", medals);
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::TutoMedal});
    }
    // A new run, then the arena room, with the dropper standing in it.
    void NewRunInArena(double difficulty = 0) {
        GameSteps_SetGlobal("difficulty", difficulty);
        Run("CreateGame", {1});
        NoMedalBehindTheTestsBack();
        h->RunFrames(2);
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << Console();
        if (!h->FirstInstance("Cloud")) GameSteps_CreateInstance("Cloud", 960, 100);
    }
    std::vector<double> Array(const char* global) const {
        return GameSteps_Numbers(GameSteps_GlobalText(global));
    }
    static const std::vector<std::string>& ArenaNames() {
        static const std::vector<std::string> names = {
            "Arena_1",       "Arena_2",        "Arena_3",       "Arena_4",       "Arena_5",
            "Arena_6",       "Arena_7",        "Arena_1_Large", "Arena_2_Large", "Arena_3_Large",
            "Arena_4_Large", "Arena_5_Large",  "Arena_6_Large", "Arena_7_Large", "Arena_DC_1",
            "Arena_DC_2",    "Arena_DC_3",     "Arena_DC_4",    "Arena_DC_5",    "Arena_DC_6",
            "Arena_DC_7",    "Arena_DC_8",     "Arena_DC_1_L",  "Arena_DC_2_L",  "Arena_DC_3_L",
            "Arena_DC_4_L",  "Arena_DC_5_L",   "Arena_DC_6_L",  "Arena_DC_7_L",  "Arena_DC_8_L",
            "Arena_Aux",     "Arena_Aux_Large"};
        return names;
    }
    int Arenas() const {
        int n = 0;
        for (const std::string& name : ArenaNames()) n += h->InstanceCount(name.c_str());
        return n;
    }
    bool NoErrors() const {
        return !h->ConsoleHas("ERROR") && !h->ConsoleHas("error in") && !h->ConsoleHas("not set");
    }

    std::unique_ptr<GameSteps_FixedClock> clock;
};

// ---- Wave ---------------------------------------------------------------------------------------

TEST_F(RulesRuns, WaveSwingsBetweenItsBoundsOnTheClock) {
    Begin();
    CInstance* caller = Caller();
    // current_time counts milliseconds of the runner's clock: go to a whole number of 15-second swings.
    const int64_t swing = 15'000'000;
    h->AdvanceClock(swing - Timing_GetMicroseconds() % swing);
    auto wave = [&](std::vector<double> args) { return std::stod(Run("Wave", args, caller)); };
    EXPECT_NEAR(wave({-10, 10, 15, 3}), 0, 1e-9);
    EXPECT_EQ(h->InstanceReal(caller, "a4"), 10);
    h->AdvanceClock(3'750'000);
    EXPECT_NEAR(wave({-10, 10, 15, 3}), 10, 1e-9);
    // Upside down when from is above to; the caller's a4 is the negative half range.
    EXPECT_NEAR(wave({10, -10, 15, 3}), -10, 1e-9);
    EXPECT_EQ(h->InstanceReal(caller, "a4"), -10);
    h->AdvanceClock(7'500'000);
    EXPECT_NEAR(wave({-10, 10, 15, 3}), -10, 1e-9);
    // Wave(-0.5, 0.5, 10, 0) a quarter of its 10-second swing past a whole one.
    h->AdvanceClock(10'000'000 - Timing_GetMicroseconds() % 10'000'000 + 2'500'000);
    EXPECT_NEAR(wave({-0.5, 0.5, 10, 0}), 0.5, 1e-9);
    // A duration of 0 is real arithmetic: not a number, and no error.
    const std::string nan = Run("Wave", {-10, 10, 0, 3}, caller);
    EXPECT_TRUE(nan.find("nan") != std::string::npos || nan.find("NaN") != std::string::npos) << nan;
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- Start-up ----------------------------------------------------------------------------------

TEST_F(RulesRuns, TheScriptsAreGlobalFunctionsFromTheStart) {
    Begin();
    for (const char* name : {"Wave", "CreateGame", "StartChallenge", "StorageGenerate", "WallManagement"})
        EXPECT_NE(GameSteps_GlobalText(name), "") << name;
}

// ---- CreateGame ----------------------------------------------------------------------------------

TEST_F(RulesRuns, ANewRunWithoutMedalsHasTheBasePoolsADeckOfTwoPairsAndARare) {
    for (const int64_t seed : {1, 2, 3, 4}) {
        SCOPED_TRACE(seed);
        Begin(seed);
        // The run starts from a room of its own size: arenax and arenay come from it.
        Run("CreateGame", {0});
        EXPECT_EQ(Array("Circle_Common"), (std::vector<double>{game::Pluton, game::Cherry, game::Ladybugs}));
        EXPECT_EQ(Array("Circle_Rare"), (std::vector<double>{game::Strawberry, game::Moon, game::Mouse}));
        EXPECT_EQ(Array("Circle_Epic"), (std::vector<double>{game::Raisin, game::Cat, game::Earth}));
        EXPECT_EQ(Array("Circle_Legendary"), (std::vector<double>{game::Apple, game::Dog, game::Saturn}));
        EXPECT_EQ(Array("ObjectList"),
                  (std::vector<double>{game::Triangle9, game::Triangle10, game::Triangle11, game::Triangle4,
                                       game::Triangle5, game::Triangle6, game::Triangle7, game::Triangle8,
                                       game::Triangle18, game::Triangle19, game::Triangle21, game::Triangle33,
                                       game::Triangle22, game::Triangle26, game::Triangle35}));
        EXPECT_EQ(Array("ScoreObjective"),
                  (std::vector<double>{0, 5, 15, 30, 50, 90, 150, 250, 400, 600, 1000, 1600, 2500}));
        const double whale = h->GlobalReal("WhaleEffect");
        EXPECT_TRUE(whale == 1 || whale == 2 || whale == 6 || whale == 7) << whale;
        EXPECT_EQ(h->GlobalReal("nbfamilyunlocked"), 3);
        EXPECT_EQ(h->GlobalReal("NbPassiveEaten"), 7);
        const double banned = h->GlobalReal("bannedfamily");
        EXPECT_TRUE(banned >= 1 && banned <= 4) << banned;
        // Two pairs of different commons and one rare; the draw pile is the shuffled deck.
        const std::vector<double> deck = Array("deck");
        ASSERT_EQ(deck.size(), 5u);
        EXPECT_EQ(Array("deckTemporary"), deck);
        std::map<double, int> commons;
        int rares = 0;
        for (const double piece : deck) {
            if (piece == game::Pluton || piece == game::Cherry || piece == game::Ladybugs) ++commons[piece];
            if (piece == game::Strawberry || piece == game::Moon || piece == game::Mouse) ++rares;
        }
        EXPECT_EQ(commons.size(), 2u);
        for (const auto& [piece, count] : commons) EXPECT_EQ(count, 2);
        EXPECT_EQ(rares, 1);
        // The start values a run relies on.
        EXPECT_EQ(h->GlobalReal("Lives"), 5);
        EXPECT_EQ(h->GlobalReal("Money"), 3);
        EXPECT_EQ(h->GlobalReal("Score"), 0);
        EXPECT_EQ(h->GlobalReal("commonluck"), 70);
        EXPECT_EQ(h->GlobalReal("rareluck"), 95);
        EXPECT_EQ(h->GlobalReal("epicluck"), 101);
        EXPECT_EQ(h->GlobalReal("arenax"), 960);
        EXPECT_EQ(h->GlobalReal("arenay"), 540);
        EXPECT_EQ(GameSteps_Numbers(GameSteps_GlobalText("Datas")),
                  (std::vector<double>{0, 0, 0, 0, 0, 0, 0}))
            << GameSteps_GlobalText("Datas");
        EXPECT_NE(GameSteps_GlobalText("Datas").find("MedalsList : [ 0 ]"), std::string::npos)
            << GameSteps_GlobalText("Datas");
        EXPECT_EQ(GameSteps_GlobalText("deckPlayed"), "[  ]");
        // The room change waits for the end of the frame.
        EXPECT_NE(h->CurrentRoom(), game::Arena);
        h->RunFrames(1);
        EXPECT_EQ(h->CurrentRoom(), game::Arena);
        EXPECT_TRUE(NoErrors()) << Console();
    }
}

TEST_F(RulesRuns, DifficultySixAddsTwoBricksAndTheObjectiveSettingPicksItsRow) {
    Begin();
    GameSteps_SetGlobal("difficulty", 6);
    GameSteps_SetGlobal("diffobjective", 2);
    Run("CreateGame", {1});
    const std::vector<double> deck = Array("deck");
    EXPECT_EQ(deck.size(), 7u);
    EXPECT_EQ(GameSteps_CountOf(deck, game::Brick), 2);
    EXPECT_EQ(GameSteps_CountOf(Array("Circle_Common"), game::Brick), 1);
    EXPECT_EQ(Array("ObjectList").back(), game::Triangle39);
    EXPECT_EQ(Array("ScoreObjective"),
              (std::vector<double>{0, 10, 20, 40, 80, 150, 300, 500, 800, 1300, 2000, 3500, 5000}));
    GameSteps_SetGlobal("difficulty", 1);
    GameSteps_SetGlobal("diffobjective", 1);
    Run("CreateGame", {0});
    EXPECT_EQ(Array("deck").size(), 5u);
    EXPECT_EQ(Array("ScoreObjective"),
              (std::vector<double>{0, 5, 10, 30, 60, 100, 180, 300, 500, 800, 1300, 2000, 3000}));
}

TEST_F(RulesRuns, MedalsAddTheirPiecesAndTheEyeballNeverStartsInTheDeck) {
    for (const int64_t seed : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(seed);
        Begin(seed);
        GameSteps_SetGlobalObjects("UnlockListMedals",
                                   {game::ElephantMedal, game::WhaleMedal, game::ClaustrophobiaMedal,
                                    game::CapitalismMedal, game::TutoMedal, game::RealityMedal});
        GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 151}});
        Run("CreateGame", {0});
        EXPECT_EQ(Array("Circle_Common"),
                  (std::vector<double>{game::Pluton, game::Cherry, game::Ladybugs, game::FloppyDisk,
                                       game::Eyeball, game::GolfBall, game::Bus}));
        EXPECT_EQ(Array("Circle_Rare"), (std::vector<double>{game::Strawberry, game::Moon, game::Mouse,
                                                             game::Coins, game::BillardBall, game::Car}));
        EXPECT_EQ(Array("Circle_Epic"), (std::vector<double>{game::Raisin, game::Cat, game::Earth,
                                                             game::Cassette, game::Bomb, game::TennisBall}));
        // More than 150 rerolls put the luck medal in the legendary pool while it is not held.
        EXPECT_EQ(Array("Circle_Legendary"),
                  (std::vector<double>{game::Apple, game::Dog, game::Saturn, game::VHS, game::LuckMedal,
                                       game::BasketBall}));
        const std::vector<double> offer = Array("ObjectList");
        for (const int32_t item : {game::Triangle14, game::Triangle1, game::Triangle2, game::Triangle3,
                                   game::Triangle20, game::Triangle30, game::Triangle23, game::Triangle41,
                                   game::Triangle27, game::Triangle28, game::Triangle29, game::Triangle37})
            EXPECT_EQ(GameSteps_CountOf(offer, item), 1) << item;
        EXPECT_EQ(h->GlobalReal("nbfamilyunlocked"), 6);
        EXPECT_EQ(GameSteps_CountOf(Array("deck"), game::Eyeball), 0);
        const double whale = h->GlobalReal("WhaleEffect");
        EXPECT_TRUE(whale >= 1 && whale <= 7) << whale;
        EXPECT_TRUE(NoErrors()) << Console();
    }
}

TEST_F(RulesRuns, OnlyTheClearFlagArmsTheManagersArenaClearing) {
    Begin();
    CInstance* manager = Caller();
    Run("CreateGame", {0}, manager);
    EXPECT_EQ(GameSteps_InstanceReal(manager, "alarm[3]"), -1);
    Run("CreateGame", {}, manager);
    EXPECT_EQ(GameSteps_InstanceReal(manager, "alarm[3]"), -1) << "a missing flag is false";
    Run("CreateGame", {1}, manager);
    EXPECT_EQ(GameSteps_InstanceReal(manager, "alarm[3]"), 1);
}

TEST_F(RulesRuns, FromTheDeckRoomThePiecesRightOfX800AreTheWholeDeck) {
    Begin();
    GameSteps_GotoRoom(game::DeckEdit);
    h->RunFrames(1);
    ASSERT_EQ(h->CurrentRoom(), game::DeckEdit);
    GameSteps_CreateInstance("Cherry", 800, 500);
    GameSteps_CreateInstance("Moon", 801, 500);
    GameSteps_CreateInstance("Dog", 1200, 500);
    GameSteps_CreateInstance("Apple", 200, 500);
    Run("CreateGame", {1});
    EXPECT_EQ(Sorted(Array("deck")), Sorted({game::Moon, game::Dog}));
    EXPECT_EQ(Sorted(Array("deckTemporary")), Sorted({game::Moon, game::Dog}));
}

// ---- StartChallenge ------------------------------------------------------------------------------

// A challenge as its card starts it: the difficulty, a new run, the number, then (one frame later,
// in the arena) the set-up.
class Challenges : public RulesRuns {
  protected:
    void Start(int challenge, int difficulty) {
        Begin();
        NewRunInArena(difficulty);
        GameSteps_SetGlobal("id_challenge", challenge);
        Run("WallManagement");
        Run("StartChallenge");
    }
    int Count(const char* object) const { return h->InstanceCount(object); }
};

TEST_F(Challenges, OneIsADeckOfOneEyeballWithFifteenInTheArena) {
    Start(1, 2);
    EXPECT_EQ(Array("deck"), (std::vector<double>{game::Eyeball}));
    EXPECT_EQ(Array("deckTemporary"), (std::vector<double>{game::Eyeball}));
    EXPECT_EQ(Count("Eyeball"), 15);
    EXPECT_EQ(Count("Triangle20"), 1);
    EXPECT_EQ(GameSteps_CountOf(Array("ObjectList"), game::Triangle20), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Challenges, TwoPlacesThirtyThreePassivesAndLeavesTheRestOnOffer) {
    Start(2, 0);
    int placed = 0;
    for (int n = 1; n <= 43; ++n) {
        const std::string name = "Triangle" + std::to_string(n);
        const bool wanted = (n <= 31 && n != 5 && n != 25) || n == 35 || n == 37 || n == 40 || n == 42;
        EXPECT_EQ(Count(name.c_str()), wanted ? 1 : 0) << name;
        placed += Count(name.c_str());
    }
    EXPECT_EQ(placed, 33);
    // Taken out of the offer only where the offer had them.
    EXPECT_EQ(Array("ObjectList"), (std::vector<double>{game::Triangle5, game::Triangle33}));
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Challenges, ThreeStartsInDebtWithCoins) {
    Start(3, 4);
    EXPECT_EQ(h->GlobalReal("Money"), -10);
    EXPECT_EQ(Array("deck"), (std::vector<double>{game::Coins}));
    EXPECT_EQ(Array("deckTemporary"), (std::vector<double>{game::Coins}));
    EXPECT_EQ(Count("MoneyBill"), 1);
    EXPECT_EQ(Count("Triangle14"), 1);
    EXPECT_EQ(Count("Coins"), 4);
}

TEST_F(Challenges, FourHasAFixedDrawPileAndThreeBlackHoles) {
    Start(4, 6);
    const std::vector<double> pile{game::Triangle39, game::Triangle11, game::Brick, game::BlackHole};
    EXPECT_EQ(Array("deck"), pile);
    EXPECT_EQ(Array("deckTemporary"), pile);
    EXPECT_EQ(Count("BlackHole"), 3);
    const std::vector<double> offer = Array("ObjectList");
    EXPECT_EQ(GameSteps_CountOf(offer, game::Triangle39), 0);
    EXPECT_EQ(GameSteps_CountOf(offer, game::Triangle11), 0);
    EXPECT_EQ(offer.size(), 14u);
}

TEST_F(Challenges, FiveTurnsTheDropperVerticalAndEightIsBricksInTwoArenas) {
    Start(5, 1);
    EXPECT_EQ(h->GlobalReal("verticalship"), 1);
    Start(8, 1);
    EXPECT_EQ(Array("deck"), (std::vector<double>(4, game::Brick)));
    EXPECT_EQ(Array("deckTemporary"), (std::vector<double>(4, game::Brick)));
    EXPECT_EQ(GameSteps_CountOf(Array("Circle_Common"), game::Brick), 1);
    EXPECT_EQ(Count("Arena_2"), 1);
    EXPECT_EQ(Count("Arena_Aux"), 1);
    EXPECT_EQ(Arenas(), 2);
}

TEST_F(Challenges, ANormalRunAndChallengesSixSevenNineChangeNothing) {
    for (const int challenge : {0, 6, 7, 9}) {
        SCOPED_TRACE(challenge);
        Begin();
        NewRunInArena(1);
        GameSteps_SetGlobal("id_challenge", challenge);
        Caller();
        const std::string deck = GameSteps_GlobalText("deck"), offer = GameSteps_GlobalText("ObjectList");
        const int instances = h->InstanceCount();
        Run("StartChallenge");
        EXPECT_EQ(GameSteps_GlobalText("deck"), deck);
        EXPECT_EQ(GameSteps_GlobalText("ObjectList"), offer);
        EXPECT_EQ(h->GlobalReal("Money"), 3);
        EXPECT_EQ(h->GlobalReal("verticalship"), 0);
        EXPECT_EQ(h->InstanceCount(), instances);
    }
}

// ---- StorageGenerate -------------------------------------------------------------------------------

class Storage : public RulesRuns {
  protected:
    // n pieces of kind near the bottom middle, each with its conversion count; answers the last.
    CInstance* Heap(const char* kind, int n, double requirement) {
        CInstance* last = nullptr;
        for (int i = 0; i < n; ++i) {
            last = GameSteps_CreateInstance(kind, 900 + 20 * i, 1000);
            GameSteps_SetInstanceReal(last, "generaterequirement", requirement);
        }
        return last;
    }
};

TEST_F(Storage, FourFloppyDisksBecomeACassetteAndScoreFour) {
    Begin();
    NewRunInArena();
    CInstance* caller = Heap("FloppyDisk", 4, 4);
    Run("StorageGenerate", {4, game::Cassette, 4}, caller);
    EXPECT_EQ(h->InstanceCount("FloppyDisk"), 0);
    EXPECT_EQ(h->InstanceCount("Cassette"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 4);
    EXPECT_NE(GameSteps_GlobalText("Datas").find("NbCreated : 1"), std::string::npos)
        << GameSteps_GlobalText("Datas");
    // Too few: nothing scored or removed.
    CInstance* lone = Heap("VHS", 2, 3);
    Run("StorageGenerate", {27, game::Vinyl, 3}, lone);
    EXPECT_EQ(h->InstanceCount("VHS"), 2);
    EXPECT_EQ(h->InstanceCount("Vinyl"), 0);
    EXPECT_EQ(h->GlobalReal("Score"), 4);
    EXPECT_EQ(GameSteps_InstanceReal(lone, "alarm[1]"), -1);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Storage, TheLowestPiecesGoAndAHeapThatStillHoldsEnoughReArms) {
    Begin();
    NewRunInArena();
    CInstance* high = GameSteps_CreateInstance("Cassette", 960, 100);
    GameSteps_SetInstanceReal(high, "generaterequirement", 3);
    Heap("Cassette", 6, 3);
    Run("StorageGenerate", {11, game::VHS, 3}, high);
    EXPECT_EQ(h->InstanceCount("Cassette"), 4);
    EXPECT_EQ(h->InstanceReal(high, "y"), 100) << "the calling piece, far from the bottom, stays";
    // Four left of a count of three: the next conversion in one and a half seconds.
    EXPECT_EQ(GameSteps_InstanceReal(high, "alarm[1]"), 90);
}

TEST_F(Storage, Triangle1LowersTheCountForTheFirstThreeKindsAndTriangle3AddsAFloppyDisk) {
    Begin();
    NewRunInArena();
    GameSteps_CreateInstance("Triangle1", 100, 100);
    CInstance* disk = Heap("FloppyDisk", 3, 4);
    Run("StorageGenerate", {4, game::Cassette, 4}, disk);
    EXPECT_EQ(h->InstanceCount("FloppyDisk"), 0);
    EXPECT_EQ(h->InstanceCount("Cassette"), 1);
    CInstance* vinyl = Heap("Vinyl", 2, 3);
    Run("StorageGenerate", {59, game::DVD, 3}, vinyl);
    EXPECT_EQ(h->InstanceCount("Vinyl"), 2) << "no reduction for vinyls";
    // Two vinyls hold the reduced count of Triangle1: re-armed though nothing converted.
    EXPECT_EQ(GameSteps_InstanceReal(vinyl, "alarm[1]"), 90);
    GameSteps_CreateInstance("Triangle3", 100, 100);
    CInstance* dvd = Heap("DVD", 3, 3);
    Run("StorageGenerate", {111, game::USB, 3}, dvd);
    EXPECT_EQ(h->InstanceCount("USB"), 1);
    EXPECT_EQ(h->InstanceCount("FloppyDisk"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 115);
}

// ---- WallManagement --------------------------------------------------------------------------------

struct WallCase {
    double difficulty;
    double whale;       // 1 true, 0 false, 2 neither
    const char* arena;  // null: none
    double low, high;
};

class Walls : public RulesRuns {
  protected:
    // Answers the one arena standing (or "" for none, "many") and checks the dropper's range.
    std::string Apply(double whale) {
        GameSteps_SetGlobal("WhaleCreate", whale);
        Run("WallManagement");
        std::string standing;
        for (const std::string& name : ArenaNames())
            for (CInstance* arena : h->Instances(name.c_str())) {
                standing = standing.empty() ? name : "many";
                EXPECT_EQ(h->InstanceReal(arena, "x"), 960);
                EXPECT_EQ(h->InstanceReal(arena, "y"), 540);
            }
        return standing;
    }
    void ExpectRange(double low, double high) {
        CInstance* cloud = h->FirstInstance("Cloud");
        EXPECT_EQ(h->InstanceReal(cloud, "_min_ship_pos"), low);
        EXPECT_EQ(h->InstanceReal(cloud, "_max_ship_pos"), high);
    }
};

TEST_F(Walls, NormalRunsByDifficultyAndLargeArena) {
    Begin();
    NewRunInArena();
    const WallCase cases[] = {
        {-1, 1, "Arena_1_Large", 495, 1420},
        {-1, 0, "Arena_1", 605, 1310},
        {0, 1, "Arena_1_Large", 495, 1420},
        {0, 0, "Arena_1", 605, 1310},
        {1, 1, "Arena_2_Large", 490, 1410},
        {1, 0, "Arena_2", 590, 1310},
        {2, 1, "Arena_3_Large", 500, 1410},
        {2, 0, "Arena_3", 590, 1320},
        {3, 1, "Arena_4_Large", 490, 1415},
        {3, 0, "Arena_4", 590, 1315},
        {4, 1, "Arena_5_Large", 490, 1415},
        {4, 0, "Arena_5", 590, 1310},
        {5, 1, "Arena_6_Large", 50, 1870},
        {5, 0, "Arena_6", 50, 1870},
        // The game's own ranges for the seventh arena, which stands on the third's walls: measured with
        // the game's pieces (ArenaEnds), a drop any wider lands on a wall's top.
        {6, 1, "Arena_7_Large", 470, 1450},
        {6, 0, "Arena_7", 575, 1345},
        // A WhaleCreate neither true nor false: no arena, the room's default range, except difficulty 5.
        {0, 2, nullptr, 590, 1310},
        {5, 2, nullptr, 50, 1870},
        // Above 6: every arena goes and none comes.
        {7, 0, nullptr, 590, 1310},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.difficulty) + " whale " + std::to_string(c.whale));
        GameSteps_SetGlobal("difficulty", c.difficulty);
        EXPECT_EQ(Apply(c.whale), c.arena ? c.arena : "");
        ExpectRange(c.low, c.high);
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Walls, TheDailyChallengeByRuleAndMap) {
    Begin();
    NewRunInArena();
    GameSteps_SetGlobal("id_challenge", 10);
    GameSteps_SetGlobal("difficulty", 10);
    struct DailyCase {
        double rule, map, whale;
        const char* arena;
        double low, high;
    } const cases[] = {
        {1, 0, 0, "Arena_DC_8", 590, 1315},
        {1, 0, 1, "Arena_DC_8_L", 520, 1390},
        {2, 0, 0, "Arena_DC_7", 590, 1315},
        {2, 0, 1, "Arena_DC_7_L", 500, 1410},
        // The game's own ranges for the auxiliary arena (the third's walls again), measured as above.
        {3, 0, 0, "Arena_Aux", 575, 1345},
        {3, 0, 1, "Arena_Aux_Large", 470, 1450},
        {4, 1, 0, "Arena_DC_1", 590, 1315},
        {5, 1, 1, "Arena_DC_1_L", 500, 1410},
        {6, 2, 0, "Arena_DC_2", 590, 1315},
        {7, 2, 1, "Arena_DC_2_L", 530, 1380},
        {8, 3, 0, "Arena_DC_3", 600, 1280},
        // The game's own range, measured as above: a cherry goes over a wall from 530 and from 1310.
        {9, 3, 1, "Arena_DC_3_L", 535, 1305},
        {10, 4, 0, "Arena_DC_4", 640, 1280},
        {11, 4, 1, "Arena_DC_4_L", 575, 1335},
        {12, 5, 0, "Arena_DC_5", 540, 1370},
        {13, 5, 1, "Arena_DC_5_L", 500, 1410},
        {20, 6, 0, "Arena_DC_6", 590, 1320},
        {20, 6, 1, "Arena_DC_6_L", 580, 1330},
        // The map decides only above rule 3; rule 0 and a map outside 1 to 6 leave no arena.
        {2, 6, 0, "Arena_DC_7", 590, 1315},
        {0, 1, 0, nullptr, 590, 1310},
        {4, 7, 0, nullptr, 590, 1310},
    };
    for (const DailyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rule) + " map " + std::to_string(c.map) + " whale " +
                     std::to_string(c.whale));
        GameSteps_SetGlobal("dailychallengeid", c.rule);
        GameSteps_SetGlobal("mapdaily", c.map);
        EXPECT_EQ(Apply(c.whale), c.arena ? c.arena : "");
        ExpectRange(c.low, c.high);
    }
}

// ---- BossManager ----------------------------------------------------------------------------------

// The dropper's countdown before any was started.
constexpr double kNoCountdown = -1;

class Boss : public RulesRuns {
  protected:
    // A run of the difficulty entering the arena room in the round given, with its arena.
    void EnterArena(double difficulty, double round, double challenge = 0) {
        Begin();
        GameSteps_SetGlobal("difficulty", difficulty);
        Run("CreateGame", {1});
        GameSteps_SetGlobal("scoreobjectiveid", round);
        GameSteps_SetGlobal("id_challenge", challenge);
        NoMedalBehindTheTestsBack();
        // The room change, then the new run's clearing of the pieces (the manager's alarm of the
        // frame after), so that it takes none of the pieces a test drops.
        h->RunFrames(2);
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << Console();
        boss = h->FirstInstance("BossManager");
        ASSERT_NE(boss, nullptr);
        ASSERT_NE(h->FirstInstance("Cloud"), nullptr) << "the arena room holds the dropper";
        Run("WallManagement");
    }
    // Frames until alarm n of the manager has fired (it counts down to 0, then stands at -1 or re-arms).
    int FramesUntilFired(int alarm, int limit) {
        const std::string name = "alarm[" + std::to_string(alarm) + "]";
        for (int frames = 1; frames <= limit; ++frames) {
            const double before = GameSteps_InstanceReal(boss, name.c_str());
            h->RunFrames(1);
            if (before == 1) return frames;
        }
        return -1;
    }
    CInstance* boss = nullptr;
};

TEST_F(Boss, ForcedDropsEmptyThePileEvery25StepsAndTheLastPieceStartsTheCountdown) {
    EnterArena(4, 13);
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Moon, game::Dog});
    // The dropper's press starts the stream on the next step.
    GameSteps_SetInstanceReal(boss, "alarm[1]", 1);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceCount("Dog"), 1);
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("Dog"), "ystart"),
              h->InstanceReal(h->FirstInstance("Cloud"), "y") + 15);
    EXPECT_EQ(GameSteps_InstanceReal(boss, "alarm[1]"), 25);
    EXPECT_EQ(Array("deckPlayed"), (std::vector<double>{game::Dog}));
    EXPECT_NE(GameSteps_GlobalText("Datas").find("NbPlayed : 1"), std::string::npos)
        << GameSteps_GlobalText("Datas");
    EXPECT_EQ(FramesUntilFired(1, 30), 25);
    // The second drop leaves one piece: the countdown starts and that piece is taken away.
    EXPECT_EQ(h->InstanceCount("Moon"), 1);
    EXPECT_EQ(Array("deckTemporary"), std::vector<double>{});
    EXPECT_EQ(Array("deckPlayed"), (std::vector<double>{game::Dog, game::Moon}));
    EXPECT_GE(h->InstanceReal(h->FirstInstance("Cloud"), "finalcountdown"), 0);
    h->RunFrames(60);
    EXPECT_EQ(h->InstanceCount("Cherry"), 0);
    EXPECT_EQ(GameSteps_InstanceReal(boss, "alarm[1]"), -1) << "the stream stops with the pile";
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Boss, APileOfOneDropsWithoutACountdownAndTriangle24AddsADiscoBallEverySeventhDrop) {
    EnterArena(4, 13);
    GameSteps_CreateInstance("Triangle24", 100, 100);
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry});
    GameSteps_SetInstanceReal(boss, "alarm[1]", 1);
    const int before = h->InstanceCount();
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceCount("Cherry"), 1);
    // NbPlayed was 0, a multiple of 7: one disco ball of the four came with the drop.
    int balls = 0;
    for (const char* ball : {"WhiteDiscoball", "BlueDiscoball", "PinkDiscoball", "GoldDiscoball"})
        balls += h->InstanceCount(ball);
    EXPECT_EQ(balls, 1);
    EXPECT_EQ(h->InstanceCount(), before + 2);
    EXPECT_EQ(Array("deckTemporary"), std::vector<double>{});
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("Cloud"), "finalcountdown"), kNoCountdown);
    // The next drop is the second: no ball. (A piece of no family rule: a moon brings meteorites.)
    GameSteps_SetGlobalArray("deckTemporary", {game::Strawberry, game::Strawberry, game::Strawberry});
    h->RunFrames(25);
    EXPECT_EQ(h->InstanceCount("Strawberry"), 1);
    EXPECT_EQ(h->InstanceCount(), before + 3);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Boss, DailyRuleTwelveDropsTheWholePileInAnyRoundWithoutACountdown) {
    EnterArena(1, 2, 10);
    // The day's arena holds the pieces above the death line.
    GameSteps_SetGlobal("dailychallengeid", 12);
    GameSteps_SetGlobal("mapdaily", 2);
    Run("WallManagement");
    // Three kinds, so that no two of the dropped pieces merge where they land.
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Mouse, game::Moon});
    GameSteps_SetInstanceReal(boss, "alarm[1]", 1);
    h->RunFrames(1 + 25 + 25 + 30);
    EXPECT_EQ(h->InstanceCount("Cherry"), 1);
    EXPECT_EQ(h->InstanceCount("Mouse"), 1);
    EXPECT_EQ(h->InstanceCount("Moon"), 1);
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("Cloud"), "finalcountdown"), kNoCountdown);
    // No lives, no drops.
    GameSteps_SetGlobalArray("deckTemporary", {game::Dog});
    GameSteps_SetGlobal("Lives", 0);
    GameSteps_SetInstanceReal(boss, "alarm[1]", 1);
    h->RunFrames(3);
    EXPECT_EQ(h->InstanceCount("Dog"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Boss, TheDifficultyThreeBossSpawnsAPieceOfTheShopPoolsEveryThreeSeconds) {
    EnterArena(3, 13);
    EXPECT_EQ(GameSteps_InstanceReal(boss, "alarm[2]"), 180 - 1) << "set at room start, a step ago";
    const int before = h->InstanceCount();
    EXPECT_EQ(FramesUntilFired(2, 200), 180 - 1);
    EXPECT_EQ(h->InstanceCount(), before + 1);
    const double roll = h->InstanceReal(boss, "variable");
    EXPECT_TRUE(roll >= 1 && roll <= 100) << roll;
    EXPECT_EQ(GameSteps_InstanceReal(boss, "alarm[2]"), 180);
    // Empty pools: nothing spawns and the timer goes on.
    for (const char* pool : {"Circle_Common", "Circle_Rare", "Circle_Epic", "Circle_Legendary"})
        GameSteps_SetGlobalArray(pool, {});
    EXPECT_EQ(FramesUntilFired(2, 200), 180);
    EXPECT_EQ(h->InstanceCount(), before + 1);
    EXPECT_EQ(GameSteps_InstanceReal(boss, "alarm[2]"), 180);
    // Only the common pool holds pieces: a legendary roll falls down to it.
    GameSteps_SetGlobalArray("Circle_Common", {game::Ladybugs});
    for (const char* threshold : {"commonluck", "rareluck", "epicluck"}) GameSteps_SetGlobal(threshold, 0);
    const int ladybugs = h->InstanceCount("Ladybugs");
    EXPECT_EQ(FramesUntilFired(2, 200), 180);
    EXPECT_EQ(h->InstanceCount("Ladybugs"), ladybugs + 1);
    EXPECT_EQ(h->InstanceReal(boss, "commonvar"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Boss, OutsideTheBossRoundTheTimersStopAndEverythingIsOpaque) {
    EnterArena(3, 4);
    EXPECT_EQ(GameSteps_InstanceReal(boss, "alarm[2]"), -1);
    CInstance* piece = GameSteps_CreateInstance("Cherry", 960, 500);
    GameSteps_SetInstanceReal(piece, "image_alpha", 0.2);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceReal(piece, "image_alpha"), 1);
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("Arena_4"), "image_alpha"), 1);
}

TEST_F(Boss, TheArenaSwaysOnTheStepCounter) {
    EnterArena(-1, 13);
    CInstance* arena = h->FirstInstance("Arena_1");
    ASSERT_NE(arena, nullptr);
    const double start = h->GlobalReal("_vartime");
    h->RunFrames(10);
    EXPECT_EQ(h->GlobalReal("_vartime"), start + 10);
    EXPECT_EQ(h->InstanceReal(arena, "_argument0"), -5);
    EXPECT_EQ(h->InstanceReal(arena, "_argument1"), 5);
    EXPECT_NEAR(h->InstanceReal(arena, "_argument2"), 0.3, 1e-12);
    EXPECT_EQ(h->InstanceReal(arena, "a4"), 5);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(Boss, DailyRuleThirteenSwaysEveryRoundAndWrapsItsCounterAt1000) {
    EnterArena(1, 0, 10);
    GameSteps_SetGlobal("dailychallengeid", 13);
    GameSteps_SetGlobal("mapdaily", 2);
    GameSteps_SetGlobal("WhaleCreate", 0);
    Run("WallManagement");
    GameSteps_SetGlobal("fpsnum", 120);
    GameSteps_SetGlobal("_vartime", 999);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("_vartime"), 1000);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("_vartime"), 0);
    CInstance* arena = h->FirstInstance("Arena_DC_2");
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(h->InstanceReal(arena, "_argument2"), 2);
    EXPECT_EQ(h->InstanceReal(arena, "a4"), 20);
}

TEST_F(Boss, TheFourthDailyBossFadesThePieces) {
    EnterArena(1, 13, 10);
    GameSteps_SetGlobal("dailychallengeid", 4);
    GameSteps_SetGlobal("mapdaily", 2);
    Run("WallManagement");
    GameSteps_SetGlobal("bossdailyid", 4);
    CInstance* piece = GameSteps_CreateInstance("Cherry", 960, 500);
    // A quarter of the 10-second swing: the top, 0.5; in its second half: held at 0.
    h->AdvanceClock(10'000'000 - Timing_GetMicroseconds() % 10'000'000 + 2'500'000);
    h->RunFrames(1);
    EXPECT_NEAR(h->InstanceReal(piece, "image_alpha"), 0.5, 1e-3);
    h->AdvanceClock(5'000'000);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceReal(piece, "image_alpha"), 0);
    // The arena stays as it is; the third daily boss fades the arena instead.
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("Arena_DC_2"), "image_alpha"), 1);
    GameSteps_SetGlobal("bossdailyid", 3);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("Arena_DC_2"), "image_alpha"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

// The third daily boss fades the arena on the 10-second swing, 0.5 at its top and held at 0 in its
// second half, and leaves the pieces as they are.
TEST_F(Boss, TheThirdDailyBossFadesTheArena) {
    EnterArena(1, 13, 10);
    GameSteps_SetGlobal("dailychallengeid", 4);
    GameSteps_SetGlobal("mapdaily", 2);
    Run("WallManagement");
    GameSteps_SetGlobal("bossdailyid", 3);
    CInstance* piece = GameSteps_CreateInstance("Cherry", 960, 500);
    h->AdvanceClock(10'000'000 - Timing_GetMicroseconds() % 10'000'000 + 2'500'000);
    h->RunFrames(1);
    CInstance* arena = h->FirstInstance("Arena_DC_2");
    ASSERT_NE(arena, nullptr);
    EXPECT_NEAR(h->InstanceReal(arena, "image_alpha"), 0.5, 1e-3);
    EXPECT_EQ(h->InstanceReal(piece, "image_alpha"), 1);
    h->AdvanceClock(1'250'000);  // an eighth on: sin(3 pi / 4) x 0.5
    h->RunFrames(1);
    EXPECT_NEAR(h->InstanceReal(arena, "image_alpha"), 0.5 * std::sqrt(0.5), 1e-3);
    h->AdvanceClock(3'750'000);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceReal(arena, "image_alpha"), 0);
    EXPECT_EQ(h->InstanceReal(piece, "image_alpha"), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

// A rarity roll equal to the common threshold is no common roll: the rare test takes it.
TEST_F(Boss, ARollOfExactlyTheCommonThresholdSpawnsARarePiece) {
    EnterArena(3, 13);
    GameSteps_SetGlobalArray("Circle_Common", {game::Ladybugs});
    GameSteps_SetGlobalArray("Circle_Rare", {game::Mouse});
    GameSteps_SetGlobalArray("Circle_Epic", {game::Cat});
    GameSteps_SetGlobalArray("Circle_Legendary", {game::Dog});
    // The roll a seed gives, found with every roll common; the same seed again with the common
    // threshold at that roll.
    const auto spawn = [&] {
        Call(nullptr, "random_set_seed", {Val(4242)});
        Call(boss, "event_perform", {Val(2), Val(2)});  // the alarm 2 event
        return h->InstanceReal(boss, "variable");
    };
    GameSteps_SetGlobal("commonluck", 101);
    const double roll = spawn();
    ASSERT_TRUE(roll >= 1 && roll <= 100) << roll;
    EXPECT_EQ(h->InstanceCount("Ladybugs"), 1);
    GameSteps_SetGlobal("commonluck", roll);
    GameSteps_SetGlobal("rareluck", roll + 1);
    EXPECT_EQ(spawn(), roll);
    EXPECT_EQ(h->InstanceCount("Ladybugs"), 1);
    EXPECT_EQ(h->InstanceCount("Mouse"), 1);
    EXPECT_EQ(h->InstanceReal(boss, "rarevar"), 0);
    // One under the threshold is common.
    GameSteps_SetGlobal("commonluck", roll + 1);
    GameSteps_SetGlobal("rareluck", roll + 2);
    spawn();
    EXPECT_EQ(h->InstanceCount("Ladybugs"), 2);
    EXPECT_EQ(h->InstanceCount("Mouse"), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

// The windy boss rounds (difficulties 0, 5 and 6) and challenge 6 in any round put the windblown
// particles on the wind layer, and they blow there; the difficulty-0 boss keeps its fixed crosswind,
// the others swing theirs. Other rounds leave the layer bare.
TEST_F(Boss, WindyBossesAndChallengeSixBlowTheWindOverTheArena) {
    struct WindCase {
        double difficulty, round, challenge;
        bool wind, fixedCrosswind;
    };
    const WindCase cases[] = {{0, 13, 0, true, true}, {5, 13, 0, true, false},  {6, 13, 0, true, false},
                              {1, 4, 6, true, false}, {4, 13, 0, false, false}, {0, 4, 0, false, false}};
    for (const WindCase& c : cases) {
        SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + " round " + std::to_string(c.round) +
                     " challenge " + std::to_string(c.challenge));
        EnterArena(c.difficulty, c.round, c.challenge);
        h->RunFrames(3);
        Val fx = Call(nullptr, "layer_get_fx", {Val("WindEffect")});
        KKObjectBase* wind = Effect_GetHost(&fx.v);
        if (!c.wind) {
            EXPECT_EQ(wind, nullptr);
            continue;
        }
        ASSERT_NE(wind, nullptr);
        auto member = [&](const char* name) {
            const RValue* v = wind->FindMember(name);
            return v ? RValue_ToReal(v) : NAN;
        };
        EXPECT_EQ(member("param_num_particles"), 150);
        EXPECT_EQ(member("param_num_blowers"), 0);
        EXPECT_EQ(member("param_wind_vector_y"), 8);
        EXPECT_NEAR(member("param_trail_thickness_max"), 0.1, 1e-6);
        const double crosswind = member("param_wind_vector_x");
        if (c.fixedCrosswind)
            EXPECT_EQ(crosswind, 10);
        else
            EXPECT_TRUE(crosswind >= -10 && crosswind <= 10) << crosswind;
        EXPECT_GE(member("frame"), 1) << "the particles step on the arena's frames";
        EXPECT_TRUE(NoErrors()) << Console();
    }
}

// ---- The daily challenge ---------------------------------------------------------------------------

// The run of a date as tests/game/daily_model.py works it out from the seeded generator and the draw
// built-ins: the card's two draws (rule and map), then the set-up's money, boss, pools, offer, deck
// and spawned pieces.
struct DailyCase {
    int year, month, day;
    double medal;  // a medal held, or -1
    double rule, map, money, boss, lives, score, round;
    std::vector<double> common, rare, epic, legendary, offer, deck, spawned;
};

const DailyCase kDailyCases[] = {
    {.year = 2026,
     .month = 12,
     .day = 15,
     .medal = -1,
     .rule = 9,
     .map = 5,
     .money = 5,
     .boss = 1,
     .lives = 1,
     .score = 0,
     .round = 0,
     .common = {game::Ladybugs, game::Cherry, game::WhiteDiscoball, game::JLetter, game::Bus},
     .rare = {game::Mouse, game::Strawberry, game::BlueDiscoball, game::ZLetter, game::Car},
     .epic = {game::Cat, game::Raisin, game::PinkDiscoball, game::SLetter},
     .legendary = {game::Dog, game::Apple, game::GoldDiscoball, game::LLetter},
     .offer = {game::Triangle7, game::Triangle8, game::Triangle4, game::Triangle5, game::Triangle6,
               game::Triangle18, game::Triangle17, game::Triangle24, game::Triangle31, game::Triangle32,
               game::Triangle40, game::Triangle27, game::Triangle28, game::Triangle19, game::Triangle22,
               game::Triangle26},
     .deck = {game::Bus, game::JLetter, game::Bus, game::JLetter, game::ZLetter},
     .spawned = {}},  // families animals, disco, fruits, letter, transports
    {.year = 2027,
     .month = 1,
     .day = 2,
     .medal = -1,
     .rule = 10,
     .map = 5,
     .money = 10,
     .boss = 3,
     .lives = 5,
     .score = 0,
     .round = 0,
     .common = {game::Ladybugs, game::Cherry, game::Pluton, game::FloppyDisk, game::WhiteDiscoball,
                game::GolfBall, game::Bus},
     .rare = {game::Mouse, game::Strawberry, game::Moon, game::BlueDiscoball, game::BillardBall, game::Car},
     .epic = {game::Cat, game::Raisin, game::Earth, game::Cassette, game::PinkDiscoball, game::TennisBall},
     .legendary = {game::Dog, game::Apple, game::Saturn, game::VHS, game::GoldDiscoball, game::BasketBall},
     .offer = {game::Triangle7,  game::Triangle8,  game::Triangle4,  game::Triangle5,  game::Triangle6,
               game::Triangle18, game::Triangle9,  game::Triangle10, game::Triangle11, game::Triangle1,
               game::Triangle2,  game::Triangle3,  game::Triangle2,  game::Triangle16, game::Triangle17,
               game::Triangle24, game::Triangle23, game::Triangle41, game::Triangle27, game::Triangle28,
               game::Triangle29, game::Triangle37, game::Triangle19, game::Triangle22, game::Triangle26,
               game::Triangle21, game::Triangle33, game::Triangle35},
     .deck = {game::GoldenEyeball, game::GoldenEyeball, game::GoldenEyeball, game::GoldenEyeball,
              game::GoldenEyeball},
     .spawned = {}},  // families animals, celestials, disco, fruits, sports, storage, transports
    {.year = 2027,
     .month = 2,
     .day = 1,
     .medal = -1,
     .rule = 10,
     .map = 5,
     .money = 10,
     .boss = 3,
     .lives = 5,
     .score = 0,
     .round = 0,
     .common = {game::Ladybugs, game::Cherry, game::Pluton, game::FloppyDisk, game::WhiteDiscoball,
                game::GolfBall, game::Bus},
     .rare = {game::Mouse, game::Strawberry, game::Moon, game::BlueDiscoball, game::BillardBall, game::Car},
     .epic = {game::Cat, game::Raisin, game::Earth, game::Cassette, game::PinkDiscoball, game::TennisBall},
     .legendary = {game::Dog, game::Apple, game::Saturn, game::VHS, game::GoldDiscoball, game::BasketBall},
     .offer = {game::Triangle7,  game::Triangle8,  game::Triangle4,  game::Triangle5,  game::Triangle6,
               game::Triangle18, game::Triangle9,  game::Triangle10, game::Triangle11, game::Triangle1,
               game::Triangle2,  game::Triangle3,  game::Triangle2,  game::Triangle16, game::Triangle17,
               game::Triangle24, game::Triangle23, game::Triangle41, game::Triangle27, game::Triangle28,
               game::Triangle29, game::Triangle37, game::Triangle19, game::Triangle22, game::Triangle26,
               game::Triangle21, game::Triangle33, game::Triangle35},
     .deck = {game::GoldenEyeball, game::GoldenEyeball, game::GoldenEyeball, game::GoldenEyeball,
              game::GoldenEyeball},
     .spawned = {}},  // families animals, celestials, disco, fruits, sports, storage, transports
    {.year = 2026,
     .month = 3,
     .day = 8,
     .medal = game::ElephantMedal,
     .rule = 1,
     .map = 4,
     .money = 8,
     .boss = 4,
     .lives = 5,
     .score = 0,
     .round = 0,
     .common = {game::Cherry, game::Pluton, game::FloppyDisk, game::Bus},
     .rare = {game::Strawberry, game::Moon, game::Car},
     .epic = {game::Raisin, game::Earth, game::Cassette},
     .legendary = {game::Apple, game::Saturn, game::VHS},
     .offer = {game::Triangle7, game::Triangle11, game::Triangle27, game::Triangle19, game::Triangle2,
               game::Triangle8, game::Triangle10, game::Triangle26, game::Triangle28, game::Triangle9,
               game::Triangle1, game::Triangle2, game::Triangle3},
     .deck = {game::FloppyDisk, game::Car, game::FloppyDisk, game::Cherry, game::Cherry},
     .spawned = {game::Triangle22}},  // families celestials, fruits, storage, transports
    {.year = 2026,
     .month = 8,
     .day = 30,
     .medal = -1,
     .rule = 15,
     .map = 4,
     .money = 2,
     .boss = 4,
     .lives = 5,
     .score = 0,
     .round = 0,
     .common = {game::Ladybugs, game::FloppyDisk, game::WhiteDiscoball, game::GolfBall, game::Bus},
     .rare = {game::Mouse, game::BlueDiscoball, game::BillardBall, game::Car},
     .epic = {game::Cat, game::Cassette, game::PinkDiscoball, game::TennisBall},
     .legendary = {game::Dog, game::VHS, game::GoldDiscoball, game::BasketBall},
     .offer = {game::Triangle1, game::Triangle2, game::Triangle3, game::Triangle2, game::Triangle17,
               game::Triangle24, game::Triangle23, game::Triangle41, game::Triangle27, game::Triangle28,
               game::Triangle29, game::Triangle37, game::Triangle19, game::Triangle22, game::Triangle26,
               game::Triangle21, game::Triangle33, game::Triangle35},
     .deck = {game::Car, game::Bus, game::WhiteDiscoball, game::Bus, game::WhiteDiscoball},
     .spawned = {game::VHS, game::VHS}},  // families animals, disco, sports, storage, transports
    {.year = 2026,
     .month = 5,
     .day = 5,
     .medal = -1,
     .rule = 8,
     .map = 3,
     .money = 7,
     .boss = 1,
     .lives = 5,
     .score = 0,
     .round = 0,
     .common = {game::Ladybugs, game::Cherry, game::Pluton, game::WhiteDiscoball, game::JLetter,
                game::GolfBall, game::Bus},
     .rare = {game::Mouse, game::Strawberry, game::Moon, game::BlueDiscoball, game::ZLetter,
              game::BillardBall, game::Car},
     .epic = {game::Cat, game::Raisin, game::Earth, game::PinkDiscoball, game::SLetter, game::TennisBall},
     .legendary = {game::Dog, game::Bear, game::Apple, game::Ananas, game::Saturn, game::Jupiter,
                   game::GoldDiscoball, game::RainbowDiscoball, game::LLetter, game::OLetter,
                   game::BasketBall, game::RugbyBall},
     .offer = {game::Triangle7,  game::Triangle8,  game::Triangle4,  game::Triangle5,  game::Triangle6,
               game::Triangle18, game::Triangle9,  game::Triangle10, game::Triangle11, game::Triangle2,
               game::Triangle16, game::Triangle17, game::Triangle24, game::Triangle31, game::Triangle32,
               game::Triangle40, game::Triangle23, game::Triangle41, game::Triangle27, game::Triangle28,
               game::Triangle29, game::Triangle37, game::Triangle19, game::Triangle22, game::Triangle26,
               game::Triangle21, game::Triangle33, game::Triangle35},
     .deck = {game::Pluton, game::Pluton, game::Moon, game::Cherry, game::Cherry},
     .spawned = {}},  // families animals, celestials, disco, fruits, letter, sports, transports
};

void PrintTo(const DailyCase& c, std::ostream* os) {
    *os << c.year << "-" << c.month << "-" << c.day << (c.medal >= 0 ? " with a medal" : "");
}

std::string DailyArena(const DailyCase& c) {
    if (c.rule == 1) return "Arena_DC_8";
    if (c.rule == 2) return "Arena_DC_7";
    if (c.rule == 3) return "Arena_Aux";
    return "Arena_DC_" + std::to_string(static_cast<int>(c.map));
}

class DailyRuns : public RulesRuns, public ::testing::WithParamInterface<DailyCase> {};

TEST_P(DailyRuns, TheDateGivesTheRunTheModelDraws) {
    const DailyCase& c = GetParam();
    Begin(1, c.year, c.month, c.day);
    if (c.medal >= 0) GameSteps_SetGlobalObjects("UnlockListMedals", {c.medal});
    // The daily card: difficulty 1, a new run, its two draws, challenge 10; the set-up a frame later.
    GameSteps_SetGlobal("difficulty", 1);
    Run("CreateGame", {1});
    GameSteps_SetGlobal("dailychallengeid", c.rule);
    GameSteps_SetGlobal("mapdaily", c.map);
    GameSteps_SetGlobal("id_challenge", 10);
    h->RunFrames(1);
    ASSERT_EQ(h->CurrentRoom(), game::Arena);
    ASSERT_NE(h->FirstInstance("Cloud"), nullptr) << "the arena room holds the dropper";
    CInstance* manager = Caller();
    // The room's start already walled the day's arena: the set-up replaces it.
    const int before = h->InstanceCount() - Arenas();
    Run("StartChallenge", {}, manager);
    EXPECT_EQ(h->GlobalReal("difficulty"), 10);
    EXPECT_EQ(h->GlobalReal("Money"), c.money);
    EXPECT_EQ(h->GlobalReal("bossdailyid"), c.boss);
    EXPECT_EQ(h->GlobalReal("Lives"), c.lives);
    EXPECT_EQ(h->GlobalReal("Score"), c.score);
    EXPECT_EQ(h->GlobalReal("scoreobjectiveid"), c.round);
    EXPECT_EQ(Array("Circle_Common"), c.common);
    EXPECT_EQ(Array("Circle_Rare"), c.rare);
    EXPECT_EQ(Array("Circle_Epic"), c.epic);
    EXPECT_EQ(Array("Circle_Legendary"), c.legendary);
    EXPECT_EQ(Array("ObjectList"), c.offer);
    EXPECT_EQ(Array("deck"), c.deck);
    EXPECT_EQ(Array("deckTemporary"), c.deck);
    // The day's arena, and the pieces and passive items placed at the start.
    EXPECT_EQ(h->InstanceCount(DailyArena(c).c_str()), 1);
    EXPECT_EQ(Arenas(), 1);
    EXPECT_EQ(h->InstanceCount(), before + 1 + static_cast<int>(c.spawned.size()));
    for (const double piece : c.spawned) {
        int made = 0;
        for (CInstance* instance : h->Instances())
            if (GameSteps_Numbers(GameSteps_InstanceText(instance, "object_index")) ==
                std::vector<double>{piece})
                ++made;
        EXPECT_EQ(made, GameSteps_CountOf(c.spawned, piece)) << piece;
    }
    if (c.rule == 1) {
        CInstance* placed = h->Instances().back();
        EXPECT_EQ(h->InstanceReal(placed, "x"), 960);
        EXPECT_EQ(h->InstanceReal(placed, "y"), 880);
        EXPECT_EQ(h->InstanceReal(placed, "invoked"), 1);
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

INSTANTIATE_TEST_SUITE_P(ThreeDatesAndTheirTwins, DailyRuns, ::testing::ValuesIn(kDailyCases));

}  // namespace

}  // namespace e2e_game_rules_runs
