// A whole seeded run of the piece families on the game's data: a run made by CreateGame at
// difficulty 5, its draw pile holding each family in turn, every piece dropped by the dropper on a
// mouse press and the arena stepped frame by frame between drops. The run's randomness comes from
// the seed alone, so two runs of one seed end with the same score.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_variables.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/objects/object/object_table.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_pieces_more {

namespace {

constexpr int32_t kWhole = static_cast<int32_t>(0x80000000u);
// Where the presses go: below the dropper, clear of the buttons on the right.
constexpr int kPressY = 500;

// One drop: the piece the pile gives next, where the dropper stands, the frames run after it.
struct Drop {
    const char* piece;
    int x;
    int frames;
};

// What one run showed: the score after every drop, and the pieces each family left behind.
struct RunRecord {
    std::vector<double> scores;
    std::vector<std::string> sights;
    std::string console;
};

class GamePiecesRun : public ::testing::Test {
  protected:
    int Count(const char* object) const { return harness->InstanceCount(object); }
    double Played() const {
        RValue held{};
        Variable_GetGlobal(Variable_FindInstanceVarId("Datas"), kWhole, &held, false, false);
        const zv::Value datas = zv::Value::Copy(&held);
        return datas[g_VAR_NbPlayed].Real();
    }
    // Sees that the condition holds after a stage, and keeps what was seen for the comparison.
    void See(RunRecord* record, const std::string& what, bool holds) {
        EXPECT_TRUE(holds) << what;
        record->sights.push_back(what + (holds ? " yes" : " no"));
    }

    // The prey of this run's whale, dropped onto it; none for the passive-eating whale.
    static const char* PreyOf(double effect) {
        if (effect == 1) return "BlackHole";
        if (effect == 2) return "Whale";
        if (effect == 3) return "Coins";
        if (effect == 4) return "Train";
        if (effect == 5) return "Bomb";
        if (effect == 6) return "Heart";
        return nullptr;
    }

    void Play(uint32_t seed, RunRecord* record) {
        GameSteps_FixedClock clock(seed);
        harness = std::make_unique<E2EHarness>(ContentGame_RealGame());
        ASSERT_TRUE(harness->Start());
        // The generator's state outlives a harness: each run starts it from the seed, as a fresh
        // process's randomize would.
        ASSERT_TRUE(harness->RunScript("randomize", nullptr));
        ASSERT_EQ(harness->RunFrames(1), 1);
        CInstance* manager = harness->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        GameSteps_SetGlobal("difficulty", 5);
        ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
        harness->RunFrames(2);
        ASSERT_EQ(harness->CurrentRoom(), game::Arena);
        ASSERT_EQ(Count("Arena_6"), 1);
        GameSteps_SetGlobal("Lives", 99);  // a crowded arena may cost lives; the run goes on

        std::vector<Drop> plan = {
            // A meal: the cherry falls on the mouse.
            {"Mouse", 300, 20},
            {"Cherry", 300, 150},
            // A meteor shower, cleared by an earth.
            {"Moon", 700, 150},
            {"Earth", 700, 60},
            // The four colours of disco balls, apart: the gold one turns them all into rainbows.
            {"WhiteDiscoball", 1100, 2},
            {"BlueDiscoball", 1300, 2},
            {"PinkDiscoball", 1500, 2},
            {"GoldDiscoball", 1700, 60},
            // A bowling strike over a strawberry.
            {"Strawberry", 420, 60},
            {"BowlingBall", 420, 150},
            // A USB: every ordinary piece comes back as a floppy disk, and the disks advance.
            {"USB", 960, 300},
        };
        // 64 bikes make a train, which swaps the arena for its large form.
        for (int n = 0; n < 64; ++n) plan.push_back({"Bike", 200 + (n % 16) * 100, n == 63 ? 150 : 0});
        const std::vector<Drop> late = {
            // Letters turning on their own, and an I letter taking a marker's place.
            {"JLetter", 500, 30},
            {"LLetter", 1400, 30},
            {"OLetter", 800, 30},
            {"ILetter", 960, 90},
            // The bomb, and the TNT clearing the arena a moment after it.
            {"Bomb", 700, 0},
            {"TNT", 1200, 190},
        };
        plan.insert(plan.end(), late.begin(), late.end());
        // The whale and this run's prey.
        plan.push_back({"Whale", 960, 90});
        const double effect = harness->GlobalReal("WhaleEffect");
        const char* prey = PreyOf(effect);
        if (prey) plan.push_back({prey, 960, 150});

        // The pile gives its last entry first; a cherry under the plan keeps it from running out.
        // The test lets go of its own reference before the frames run: a value held here is no root
        // of the collector, and the runner frees everything when the harness ends.
        {
            zv::Value pile = zv::Value::Array({zv::Value::Handle(game::Cherry)});
            for (size_t n = plan.size(); n-- > 0;) {
                const int32_t object = Object_FindByName(plan[n].piece);
                ASSERT_GE(object, 0) << plan[n].piece;
                pile[static_cast<int32_t>(plan.size() - n)] = zv::Value::Handle(object);
            }
            GameSteps_SetGlobalValue("deckTemporary", pile);
        }

        for (const Drop& drop : plan) {
            SCOPED_TRACE(drop.piece);
            const double played = Played();
            // The mouse moved far enough to be the pointer again, then to its place; the dropper
            // follows it at the next step.
            harness->MouseMove(drop.x > 960 ? drop.x - 200 : drop.x + 200, kPressY);
            harness->RunFrames(1);
            harness->MouseMove(drop.x, kPressY);
            harness->RunFrames(1);
            harness->Click(drop.x, kPressY);
            harness->RunFrames(1 + drop.frames);
            ASSERT_EQ(Played(), played + 1) << "no drop";
            record->scores.push_back(harness->GlobalReal("Score"));
            const std::string piece = drop.piece;
            if (piece == "Cherry") {
                See(record, "the mouse ate the cherry", harness->GlobalReal("animalseaten") == 1);
            }
            if (piece == "Earth") See(record, "the earth cleared the meteorites", Count("Meteorites") == 0);
            if (piece == "GoldDiscoball") See(record, "rainbows", Count("RainbowDiscoball") > 0);
            if (piece == "USB") {
                See(record, "the USB's disks advanced",
                    Count("Cassette") + Count("VHS") + Count("Vinyl") + Count("DVD") > 0);
            }
            if (piece == "Bike" && Count("Train") > 0) {
                See(record, "the large arena 6", Count("Arena_6_Large") == 1 && Count("Arena_6") == 0);
                See(record, "no bike left", Count("Bike") == 0);
            }
            if (piece == "ILetter") {
                See(record, "a marker taken", Count("ILetterSpot") == 3);
                CInstance* j = harness->FirstInstance("JLetter");
                See(record, "the J letter turning", j && GameSteps_InstanceReal(j, "phy_rotation") > 10);
            }
            if (piece == "BowlingBall")
                See(record, "the strike took the strawberry", Count("Strawberry") == 0);
            if (&drop == &plan.back() && prey) {
                See(record, "the whale ate its prey",
                    piece == "Whale" ? Count("Whale") == 0
                                     : Count(prey) == 0 && harness->GlobalReal("animalseaten") == 2);
            }
            if (piece == "TNT") See(record, "the TNT went off", Count("TNT") == 0);
        }
        See(record, "a train", harness->GlobalReal("WhaleCreate") == 1);
        record->sights.push_back("whale effect " + std::to_string(effect));
        for (const std::string& line : harness->ConsoleLines()) record->console += line + "\n";
        EXPECT_EQ(record->console.find("ERROR"), std::string::npos) << record->console;
        harness.reset();
    }

    std::unique_ptr<E2EHarness> harness;
};

TEST_F(GamePiecesRun, ASeededRunOfEveryFamilyRepeatsItsScore) {
    RunRecord first, second;
    Play(20261215, &first);
    ASSERT_FALSE(HasFatalFailure());
    Play(20261215, &second);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(first.scores.back(), 0);
    EXPECT_EQ(first.scores, second.scores);
    EXPECT_EQ(first.sights, second.sights);
}

}  // namespace

}  // namespace e2e_game_pieces_more
