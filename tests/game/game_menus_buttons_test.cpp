// The menus' room buttons on the game's data built with zvpack: the round's settlement by the
// round-end and infinite-mode buttons, the shop doors, the back and pause buttons, continue and the
// end of a run, the credits' buttons and texts, each in the running runner with its globals set as a
// run sets them and its clicks made by the handlers' own user event or by scripted input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "platform/window/codes.h"
#include "platform/window/window.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/voice/voice.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "tests/shell/spawn_catcher.h"

namespace e2e_game_menus_buttons {

namespace {

using zv::Value;

class MenuButtons : public GameTest {
  protected:
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override {
        h.reset();
        clock.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    void Begin(uint32_t seed = 7, bool realGpu = false) {
        h.reset();
        clock = std::make_unique<GameSteps_FixedClock>(seed, 2026, 3, 14);
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame(realGpu)));
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr) << Console();
        GameSteps_SetGlobal("difficulty", 0);
        GameSteps_SetGlobal("diffobjective", 0);
        GameSteps_SetGlobalObjects("UnlockListMedals", {});
        GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 0}});
        GameSteps_SetGlobal("fpsnum", 60);
    }
    // A new run as the menus start it, standing in the arena with its dropper.
    void NewRunInArena() {
        {
            zv::Script scope("test", manager, manager);
            zv::Call(zvl_Script_CreateGame, true);
        }
        h->RunFrames(2);
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << Console();
    }
    // Rooms are looked at one frame after they were entered.
    void GoTo(int32_t room) { ASSERT_NO_FATAL_FAILURE(GameTest::GoTo(room, 2)); }
    static Value Array(const std::vector<double>& values) {
        Value array = Value::Array({});
        for (size_t i = 0; i < values.size(); ++i) array[static_cast<int32_t>(i)] = values[i];
        return array;
    }
    std::vector<double> Numbers(const char* global) {
        return GameSteps_Numbers(GameSteps_GlobalText(global));
    }
    // The button's click, as its Step raises it.
    void Click(CInstance* button) {
        zv::Script scope("test", button, button);
        zv::Call(f_event_user, 0);
    }
    CInstance* Make(const char* object, double x = 960, double y = 540, const char* layer = "Instances") {
        CInstance* made = GameSteps_CreateInstance(object, x, y, layer);
        EXPECT_NE(made, nullptr) << object;
        return made;
    }
    // The mouse brought onto the button's middle and clicked.
    void ClickOn(CInstance* button) {
        ASSERT_NE(button, nullptr);
        const int x = static_cast<int>(h->InstanceReal(button, "x")),
                  y = static_cast<int>(h->InstanceReal(button, "y"));
        h->MouseMove(x - 30, y);
        h->RunFrames(1);
        h->MouseMove(x, y);
        h->RunFrames(2);
        h->Click(x, y);
        h->RunFrames(3);
    }
    // The round's pile dropped across the arena's middle by mouse clicks, each once the dropper is
    // ready again.
    void DropThePileByMouse() {
        for (int drop = 0; drop < 40 && !Numbers("deckTemporary").empty(); ++drop) {
            const int x = 700 + (drop % 5) * 120;
            h->MouseMove(x - 40, 500);
            h->RunFrames(1);
            h->MouseMove(x, 500);
            h->RunFrames(2);
            h->Click(x, 500);
            h->RunFrames(40);
        }
    }
    // Every piece (and passive) of the room destroyed at once.
    void ClearPieces() {
        zv::Script scope("test", manager, manager);
        zv::With(zv::AssetRef(REFTYPE_OBJECT, game::CirclesBehavior), [] { zv::Call(f_instance_destroy); });
    }
    bool LayerVisible(const char* layer) {
        Value name(layer);
        Value out;
        EXPECT_TRUE(h->RunScript("layer_get_visible", manager, {*name.raw()}, out.raw()));
        return static_cast<bool>(out);
    }
    bool NoErrors() const { return !h->ConsoleHas("ERROR") && !h->ConsoleHas("error in"); }
    // The alpha a button's Step gives it, which its sprite is drawn with (the pause button's Draw GUI
    // puts it back to 1 after drawing).
    double StepAlpha(CInstance* button) {
        Value step(3.0), normal(0.0);
        EXPECT_TRUE(h->RunScript("event_perform", button, {*step.raw(), *normal.raw()}));
        return h->InstanceReal(button, "image_alpha");
    }
    // Frames run until the recap has typed its text and shows its door.
    bool RecapsDoorShown() {
        return h->RunUntil(
            [&] {
                CInstance* door = h->FirstInstance("B_AccessShop");
                return door && h->InstanceReal(door, "visible") == 1;
            },
            900);
    }

    std::unique_ptr<GameSteps_FixedClock> clock;
};

// ---- the round's settlement ---------------------------------------------------------------------

// One round end: the run's globals, the arena's pieces and passives, and what the click must leave.
struct SettleCase {
    const char* what;
    const char* button;  // "B_EndRound" or "B_InfiniteMode"
    double round, score;
    std::vector<double> objectives;
    double unlocked;
    std::vector<int32_t> deck;
    std::vector<const char*> arena;  // pieces and passives standing in the arena
    double money;                    // added to Money
    double nbfamily, coins, twins;
    double wheels, evilWheels, malus;  // made, and added to Datas.NbMalus
    std::vector<double> bands;         // commonluck, rareluck, epicluck
    std::vector<double> appended;      // objectives added at the list's end
    double infiniteMissed = 1;         // NbMalusInfinitemode before the click
};

std::vector<double> Objectives(int count, double value = 100) {
    return std::vector<double>(static_cast<size_t>(count), value);
}

TEST_F(MenuButtons, RoundEndAndInfiniteModeSettleTheRoundAlike) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    std::vector<double> nineteen = Objectives(19);
    nineteen[18] = 12500;
    const std::vector<SettleCase> cases = {
        {"reached, three families, a bill and a coin, no twins",
         "B_EndRound",
         2,
         100,
         Objectives(13),
         5,
         {game::Cherry, game::Raisin, game::Cat, game::Moon, game::Coins},
         {"MoneyBill", "Coins", "Cherry"},
         4 + 3 + 11 + 2,
         3,
         11,
         0,
         0,
         0,
         0,
         {70, 95, 101},
         {}},
        {"two coins are twins: no bonus",
         "B_EndRound",
         2,
         150,
         Objectives(13),
         5,
         {},
         {"MoneyBill", "Coins", "Coins"},
         4 + 0 + 12,
         0,
         12,
         2,
         0,
         0,
         0,
         {70, 95, 101},
         {}},
        {"4 unlocked, reached: 3",
         "B_EndRound",
         1,
         100,
         Objectives(13),
         4,
         {},
         {},
         3 + 2,
         0,
         0,
         0,
         0,
         0,
         0,
         {70, 95, 101},
         {}},
        {"6 unlocked, missed round 5: 6 and one Wheel",
         "B_EndRound",
         5,
         99,
         Objectives(13),
         6,
         {},
         {},
         6 + 2,
         0,
         0,
         0,
         1,
         0,
         1,
         {70, 95, 101},
         {}},
        {"7 unlocked, missed: 7",
         "B_EndRound",
         6,
         0,
         Objectives(13),
         7,
         {},
         {},
         7 + 2,
         0,
         0,
         0,
         1,
         0,
         1,
         {55, 85, 95},
         {}},
        {"round 10's bands",
         "B_EndRound",
         10,
         100,
         Objectives(13),
         7,
         {},
         {},
         5 + 2,
         0,
         0,
         0,
         0,
         0,
         0,
         {40, 70, 90},
         {}},
        {"round 12 with Triangle21",
         "B_EndRound",
         12,
         100,
         Objectives(13),
         7,
         {},
         {"Triangle21"},
         5 + 2,
         0,
         0,
         0,
         0,
         0,
         0,
         {25, 55, 85},
         {}},
        // The penalty's EvilWheels are twins of each other: no bonus.
        {"first missed infinite round: two EvilWheel",
         "B_EndRound",
         14,
         0,
         Objectives(19),
         4,
         {},
         {},
         5,
         0,
         0,
         2,
         0,
         2,
         2,
         {40, 70, 90},
         {}},
        {"second missed infinite round: three",
         "B_EndRound",
         15,
         0,
         Objectives(19),
         4,
         {},
         {},
         5,
         0,
         0,
         3,
         0,
         3,
         3,
         {40, 70, 90},
         {},
         2},
        {"reached round 14 after 12500",
         "B_EndRound",
         14,
         100,
         nineteen,
         4,
         {},
         {},
         3 + 2,
         0,
         0,
         0,
         0,
         0,
         0,
         {40, 70, 90},
         {16200}},
        // The last fight's objective is the first of the six appended.
        {"infinite mode at the last fight: 6 added, the bands of 13",
         "B_InfiniteMode",
         13,
         2500,
         Objectives(13),
         5,
         {game::Cherry},
         {},
         4 + 1 + 2,
         1,
         0,
         0,
         0,
         0,
         0,
         {40, 70, 90},
         {2500, 3700, 5200, 7100, 9500, 12500}},
        {"infinite mode missed: a Wheel, never an EvilWheel",
         "B_InfiniteMode",
         13,
         2499,
         Objectives(13),
         5,
         {},
         {"Triangle21"},
         6 + 2,
         0,
         0,
         0,
         1,
         0,
         1,
         {25, 55, 85},
         {2500, 3700, 5200, 7100, 9500, 12500}},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPieces();
        ASSERT_EQ(h->InstanceCount("CirclesBehavior"), 0);
        SetGlobal(g_VAR_visibilily_ui, true);
        SetGlobal(g_VAR_deckTemporary, Array({}));
        SetGlobal(g_VAR_Lives, 1);
        SetGlobal(g_VAR_scoreobjectiveid, c.round);
        SetGlobal(g_VAR_Score, c.score);
        SetGlobal(g_VAR_ScoreObjective, Array(c.objectives));
        SetGlobal(g_VAR_nbfamilyunlocked, c.unlocked);
        SetGlobal(g_VAR_deck, Array(std::vector<double>(c.deck.begin(), c.deck.end())));
        SetGlobal(g_VAR_Money, 10);
        SetGlobal(g_VAR_nbfamily, 0);
        SetGlobal(g_VAR_CountObject, 0);
        SetGlobal(g_VAR_NbMalusInfinitemode, c.infiniteMissed);
        GameSteps_SetGlobalStruct("Datas", {{"NbMalus", 0}, {"NbCreated", 0}});
        double x = 300;
        for (const char* piece : c.arena) Make(piece, x += 150, 300);
        CInstance* cloud = h->FirstInstance("Cloud");
        ASSERT_NE(cloud, nullptr);
        GameSteps_SetInstanceReal(cloud, "livenb", 1);
        CInstance* button = Make(c.button, 1500, 900, "Buttons");
        ASSERT_NE(button, nullptr);
        Click(button);
        EXPECT_EQ(Global(g_VAR_Money).Real(), 10 + c.money);
        EXPECT_EQ(Global(g_VAR_nbfamily).Real(), c.nbfamily);
        EXPECT_EQ(Global(g_VAR_NbCoins).Real(), c.coins);
        EXPECT_EQ(Global(g_VAR_CountObject).Real(), c.twins);
        EXPECT_EQ(h->InstanceCount("Wheel"), c.wheels);
        EXPECT_EQ(h->InstanceCount("EvilWheel"), c.evilWheels);
        EXPECT_EQ(GameSteps_GlobalText("Datas").find(
                      "NbMalus : " + std::to_string(static_cast<int>(c.malus))) != std::string::npos,
                  true)
            << GameSteps_GlobalText("Datas");
        EXPECT_EQ((std::vector<double>{Global(g_VAR_commonluck).Real(), Global(g_VAR_rareluck).Real(),
                                       Global(g_VAR_epicluck).Real()}),
                  c.bands);
        std::vector<double> objectives = c.objectives;
        objectives.insert(objectives.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(Numbers("ScoreObjective"), objectives);
        {
            zv::Script scope("test", button, button);
            zv::Call(f_instance_destroy);
        }
    }
    EXPECT_TRUE(NoErrors()) << Console();
    // The last click asked for the round-end room.
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::RoundEnd);
}

TEST_F(MenuButtons, TheRoundEndButtonWaitsForItsGatesAndRunsThePassives) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    CInstance* button = h->FirstInstance("B_EndRound");
    ASSERT_NE(button, nullptr) << "the arena room holds the round-end button";
    auto open = [&] {
        ClearPieces();
        SetGlobal(g_VAR_visibilily_ui, true);
        SetGlobal(g_VAR_deckTemporary, Array({}));
        SetGlobal(g_VAR_Lives, 2);
        SetGlobal(g_VAR_scoreobjectiveid, 3);
        SetGlobal(g_VAR_Score, 0);
        SetGlobal(g_VAR_ScoreObjective, Array(Objectives(13)));
        SetGlobal(g_VAR_Money, 0);
        SetGlobal(g_VAR_CountObject, 0);
        SetGlobal(g_VAR_nbfamily, 0);
    };
    // Each gate alone keeps the click from doing anything, by mouse and by Space alike; the button
    // shows only when the pile is used up, the interface shown and the round not the last fight.
    // (A mouse click in the arena drops the pile's next piece, so the pile's gate takes no mouse.)
    struct Gate {
        const char* what;
        std::function<void()> close;
        double alpha;
        bool mouse;
    };
    const Gate gates[] = {
        {"no life left", [&] { SetGlobal(g_VAR_Lives, 0); }, 1, true},
        {"a piece left to drop",
         [&] {
             SetGlobal(g_VAR_deckTemporary, Array({game::Cherry, game::Cat}));
         },
         0, false},
        {"interface hidden", [&] { SetGlobal(g_VAR_visibilily_ui, false); }, 0, true},
        {"the last fight", [&] { SetGlobal(g_VAR_scoreobjectiveid, 13); }, 0, true},
    };
    const double bx = h->InstanceReal(button, "x"), by = h->InstanceReal(button, "y");
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.what);
        open();
        g.close();
        // A frame for the game-over screen of the gate before to give the buttons back.
        h->RunFrames(2);
        EXPECT_EQ(h->InstanceReal(button, "image_alpha"), g.alpha);
        if (g.mouse) h->Click(static_cast<int>(bx), static_cast<int>(by));
        h->PressKey(VK_SPACE);
        Click(button);
        h->RunFrames(2);
        EXPECT_EQ(Global(g_VAR_Money).Real(), 0);
        EXPECT_EQ(h->InstanceCount("Wheel"), 0);
        EXPECT_EQ(h->CurrentRoom(), game::Arena);
    }
    // The tutorial's step moves to 3 from 1 or 2 only.
    for (const auto& [from, to] : std::vector<std::pair<double, double>>{{1, 3}, {2, 3}, {3, 3}, {5, 5}}) {
        open();
        SetGlobal(g_VAR_difficulty, -1);
        SetGlobal(g_VAR_tutorialstep, from);
        Click(button);
        EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), to) << from;
    }
    SetGlobal(g_VAR_difficulty, 0);
    // The passives' round-end effects on the deck.
    struct Passive {
        const char* passive;
        std::vector<double> deck;
        size_t added;
    };
    const Passive passives[] = {
        {"Triangle14", {game::Cat}, 1},
        {"Triangle25", {}, 1},
        {"Triangle19", {}, 0},
        {"Triangle19", {game::Cat}, 2},
        {"Triangle19", {game::Cat, game::Moon, game::Cherry}, 2},
    };
    for (const Passive& p : passives) {
        open();
        SetGlobal(g_VAR_deck, Array(p.deck));
        Make(p.passive, 400, 300);
        Click(button);
        const std::vector<double> deck = Numbers("deck");
        ASSERT_EQ(deck.size(), p.deck.size() + p.added) << p.passive;
        for (size_t i = p.deck.size(); i < deck.size(); ++i) {
            if (std::string(p.passive) == "Triangle14") {
                EXPECT_EQ(deck[i], game::Coins);
            }
            if (std::string(p.passive) == "Triangle25") {
                EXPECT_EQ(deck[i], game::BowlingPin);
            }
            if (std::string(p.passive) == "Triangle19") {
                EXPECT_NE(std::find(p.deck.begin(), p.deck.end(), deck[i]), p.deck.end());
            }
        }
    }
    // Triangle27's cars: one, two or three, drawn anew before each pass (1/3, 4/9, 2/9).
    std::map<size_t, int> cars;
    const int trials = 450;
    for (int i = 0; i < trials; ++i) {
        open();
        SetGlobal(g_VAR_deck, Array({}));
        Make("Triangle27", 400, 300);
        Click(button);
        ++cars[Numbers("deck").size()];
    }
    EXPECT_EQ(cars.size(), 3u);
    EXPECT_NEAR(cars[1] / double(trials), 1.0 / 3, 0.07);
    EXPECT_NEAR(cars[2] / double(trials), 4.0 / 9, 0.07);
    EXPECT_NEAR(cars[3] / double(trials), 2.0 / 9, 0.07);
    // Open, the Space key ends the round.
    ClearPieces();
    h->RunFrames(2);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
    button = h->FirstInstance("B_EndRound");
    ASSERT_NE(button, nullptr);
    open();
    SetGlobal(g_VAR_nbfamilyunlocked, 4);
    SetGlobal(g_VAR_deck, Array({}));
    h->PressKey(VK_SPACE);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::RoundEnd);
    EXPECT_EQ(Global(g_VAR_Money).Real(), 5 + 2);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenuButtons, InfiniteModeWaitsForLivesAndAddsItsObjectivesOnce) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    // The arena's own end screens; the button among the end-of-run buttons they bring in.
    CInstance* victory = h->FirstInstance("UI_Victory");
    CInstance* over = h->FirstInstance("UI_GameOver");
    ASSERT_NE(victory, nullptr);
    ASSERT_NE(over, nullptr);
    GameSteps_SetInstanceReal(victory, "opa", 1);
    GameSteps_SetInstanceReal(over, "opa", 1);
    CInstance* button = Make("B_InfiniteMode", 760, 860, "Buttons_1");
    CInstance* cloud = h->FirstInstance("Cloud");
    ASSERT_NE(cloud, nullptr);
    SetGlobal(g_VAR_ScoreObjective, Array(Objectives(13)));
    SetGlobal(g_VAR_scoreobjectiveid, 13);
    SetGlobal(g_VAR_Money, 0);
    // A lost run: transparent, and a click is silent and changes nothing. The dropper's livenb
    // follows the lives every frame.
    SetGlobal(g_VAR_Lives, 0);
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceReal(cloud, "livenb"), 0);
    EXPECT_EQ(h->InstanceReal(button, "image_alpha"), 0);
    h->RunFrames(20);
    int before = GameSteps_ClicksPlaying();
    Click(button);
    EXPECT_EQ(GameSteps_ClicksPlaying(), before);
    EXPECT_EQ(Numbers("ScoreObjective").size(), 13u);
    EXPECT_EQ(h->InstanceReal(victory, "opa"), 1);
    // A won run with the interface hidden: sound, overlays gone, six objectives, nothing settled;
    // a second refused click adds no more.
    SetGlobal(g_VAR_victory, true);
    SetGlobal(g_VAR_visibilily_ui, false);
    SetGlobal(g_VAR_deckTemporary, Array({}));
    SetGlobal(g_VAR_Lives, 2);
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceReal(button, "image_alpha"), 1);
    before = GameSteps_ClicksPlaying();
    Click(button);
    EXPECT_EQ(GameSteps_ClicksPlaying(), before + 1);
    EXPECT_EQ(h->InstanceReal(victory, "opa"), 0);
    EXPECT_EQ(h->InstanceReal(over, "opa"), 0);
    const std::vector<double> nineteen = {100, 100, 100, 100,  100,  100,  100,  100,  100,  100,
                                          100, 100, 100, 2500, 3700, 5200, 7100, 9500, 12500};
    EXPECT_EQ(Numbers("ScoreObjective"), nineteen);
    Click(button);
    EXPECT_EQ(Numbers("ScoreObjective"), nineteen);
    EXPECT_EQ(Global(g_VAR_Money).Real(), 0);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    // Shown again: the round is settled and the round-end room follows.
    SetGlobal(g_VAR_visibilily_ui, true);
    Click(button);
    EXPECT_EQ(Numbers("ScoreObjective"), nineteen);
    EXPECT_GT(Global(g_VAR_Money).Real(), 0);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::RoundEnd);
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- the shop doors -----------------------------------------------------------------------------

TEST_F(MenuButtons, ShopAccessChoosesTheShopAndWaitsInThePassiveShop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    SetGlobal(g_VAR_ScoreObjective, Array({0, 5, 15, 30, 50, 90, 150, 250, 400, 600, 1000, 1600, 2500}));
    struct Case {
        double round, score;
        int32_t room;
    };
    const Case cases[] = {{0, 9999, game::Shop}, {2, 14, game::Shop},   {2, 15, game::PassiveShop},
                          {3, 9999, game::Shop}, {4, 9999, game::Shop}, {5, 90, game::PassiveShop},
                          {6, 9999, game::Shop}, {7, 9999, game::Shop}, {8, 400, game::PassiveShop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        ASSERT_NO_FATAL_FAILURE(GoTo(game::RoundEnd));
        // Hidden and inactive until the gold recap lets it go: Space does nothing.
        EXPECT_EQ(h->InstanceCount("B_AccessShop"), 0);
        SetGlobal(g_VAR_scoreobjectiveid, c.round);
        SetGlobal(g_VAR_Score, c.score);
        SetGlobal(g_VAR_costpassive, 1);
        SetGlobal(g_VAR_CountObject, 3);
        SetGlobal(g_VAR_nbfamily, 2);
        h->PressKey(VK_SPACE);
        h->RunFrames(2);
        ASSERT_EQ(h->CurrentRoom(), game::RoundEnd);
        {
            zv::Script scope("test", manager, manager);
            zv::Call(f_instance_activate_object, game::B_AccessShop);
        }
        // Awake, it takes a use a second later.
        h->RunFrames(61);
        CInstance* button = h->FirstInstance("B_AccessShop");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(h->InstanceString(button, "desc"), "tr_b_goshop");
        h->PressKey(VK_SPACE);
        h->RunFrames(2);
        EXPECT_EQ(h->CurrentRoom(), c.room);
        EXPECT_EQ(Global(g_VAR_costpassive).Real(), c.room == game::PassiveShop ? 4 : 1);
        EXPECT_EQ(Global(g_VAR_CountObject).Real(), 0);
        EXPECT_EQ(Global(g_VAR_nbfamily).Real(), 0);
    }
    // The passive shop's door leads on to the piece shop once the room has been open half a second;
    // a click before only sounds and clears the round's bonuses.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::PassiveShop));
    CInstance* door = h->FirstInstance("B_AccessShop");
    ASSERT_NE(door, nullptr);
    const int before = GameSteps_ClicksPlaying();
    SetGlobal(g_VAR_CountObject, 3);
    Click(door);
    h->RunFrames(2);
    EXPECT_EQ(GameSteps_ClicksPlaying(), before + 1);
    EXPECT_EQ(Global(g_VAR_CountObject).Real(), 0);
    EXPECT_EQ(h->CurrentRoom(), game::PassiveShop) << "a click in the room's first half second";
    h->RunFrames(30);
    Click(door);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Shop);
    // In the tutorial, step 3 becomes 4 at the round-end room's door only.
    SetGlobal(g_VAR_difficulty, -1);
    SetGlobal(g_VAR_tutorialstep, 3);
    SetGlobal(g_VAR_scoreobjectiveid, 0);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::RoundEnd));
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_instance_activate_object, game::B_AccessShop);
    }
    h->RunFrames(61);
    ASSERT_NE(h->FirstInstance("B_AccessShop"), nullptr);
    Click(h->FirstInstance("B_AccessShop"));
    EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), 4);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenuButtons, ArenaViewKeepsTheShopForTheWayBack) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    CInstance* marker = Make("B_Credits", 100, 100);
    CInstance* arena = h->FirstInstance("B_Arena");
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(h->InstanceString(arena, "desc"), "tr_b_arena");
    Click(arena);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::ArenaView);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    // The same shop, the instance made before the trip included.
    EXPECT_EQ(h->FirstInstance("B_Credits"), marker);
    // From a room that is no shop, the trip keeps nothing.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::RoundEnd));
    Make("B_Credits", 100, 100);
    Click(Make("B_Arena", 500, 500));
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::ArenaView);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::RoundEnd));
    EXPECT_EQ(h->InstanceCount("B_Credits"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- back, pause and continue -------------------------------------------------------------------

TEST_F(MenuButtons, BackButtonsReturnSaveAndSwitchTheMenuPages) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // From the settings room back to the room recorded, device data and player data saved.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    CInstance* back = h->FirstInstance("B_Back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(h->InstanceString(back, "desc"), "");
    const std::vector<std::string> files = {"0playerdata.save", "0devicedata.save"};
    std::string bytes;
    SetGlobal(g_VAR_tutorialstep, 10);
    SetGlobal(g_VAR_difficulty, -1);
    // At rest dimmed, under the mouse full and larger; the release over it clicks.
    const int bx = static_cast<int>(h->InstanceReal(back, "x")),
              by = static_cast<int>(h->InstanceReal(back, "y"));
    h->MouseMove(bx + 300, by - 300);
    h->RunFrames(2);
    EXPECT_NEAR(h->InstanceReal(back, "image_alpha"), 0.7, 1e-6);
    EXPECT_EQ(h->InstanceReal(back, "image_xscale"), 1);
    h->MouseMove(bx, by);
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceReal(back, "image_alpha"), 1);
    EXPECT_NEAR(h->InstanceReal(back, "image_yscale"), 1.1, 1e-6);
    h->Click(bx, by);
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Home);
    EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), 10);
    bool saved = false;
    for (const std::string& line : h->ConsoleLines())
        saved |= line.find("Player Data saved") != std::string::npos;
    EXPECT_TRUE(saved);
    // From the inventory in the tutorial at step 10: step 11, nothing saved.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Inventory));
    const size_t lines = h->ConsoleLines().size();
    Click(h->FirstInstance("B_Back"));
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Home);
    EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), 11);
    for (size_t i = lines; i < h->ConsoleLines().size(); ++i)
        EXPECT_EQ(h->ConsoleLines()[i].find("Player Data saved"), std::string::npos);
    // The home menu's back button: a pending deletion removed, then the base page shown.
    CInstance* homeBack = Make("B_BackHomeMenu", 100, 980, "LaunchMenu");
    Make("B_ConfirmDeleteData", 500, 500);
    Make("B_CancelDeleteData", 600, 500);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_layer_set_visible, "LaunchMenu"_k, true);
        zv::Call(f_layer_set_visible, "BaseMenu"_k, false);
    }
    Click(homeBack);
    EXPECT_EQ(h->InstanceCount("B_ConfirmDeleteData"), 0);
    EXPECT_EQ(h->InstanceCount("B_CancelDeleteData"), 0);
    EXPECT_FALSE(LayerVisible("LaunchMenu"));
    EXPECT_FALSE(LayerVisible("ChallengeMenu"));
    EXPECT_TRUE(LayerVisible("BaseMenu"));
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenuButtons, PauseFromAShopAndContinueToTheSameShop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    // A saved run, so that the pause room's continue button stays.
    {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_SaveGameStatus);
    }
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    CInstance* marker = Make("B_Credits", 100, 100);
    CInstance* pause = h->FirstInstance("B_PauseButton");
    ASSERT_NE(pause, nullptr);
    SetGlobal(g_VAR_difficulty, 4);
    const int px = static_cast<int>(h->InstanceReal(pause, "x")),
              py = static_cast<int>(h->InstanceReal(pause, "y"));
    h->RunFrames(20);
    int before = GameSteps_ClicksPlaying();
    h->Click(px, py);
    h->RunFrames(3);
    EXPECT_EQ(GameSteps_ClicksPlaying(), before + 1);
    ASSERT_EQ(h->CurrentRoom(), game::Pause);
    EXPECT_EQ(Global(g_VAR_PauseDifficulty).Real(), 4);
    SetGlobal(g_VAR_difficulty, 0);
    CInstance* resume = h->FirstInstance("B_ContinueGame");
    ASSERT_NE(resume, nullptr) << "the saved run keeps the pause room's continue button";
    Click(resume);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Shop);
    EXPECT_EQ(Global(g_VAR_difficulty).Real(), 4);
    EXPECT_EQ(h->FirstInstance("B_Credits"), marker);
    // In the menus' rooms and the pause room the click only sounds.
    for (int32_t room : {game::Home, game::Recap}) {
        ASSERT_NO_FATAL_FAILURE(GoTo(room));
        SetGlobal(g_VAR_PauseDifficulty, -7);
        CInstance* b = Make("B_PauseButton", 300, 300);
        h->RunFrames(20);
        before = GameSteps_ClicksPlaying();
        Click(b);
        h->RunFrames(2);
        EXPECT_EQ(GameSteps_ClicksPlaying(), before + 1);
        EXPECT_EQ(h->CurrentRoom(), room);
        EXPECT_EQ(Global(g_VAR_PauseDifficulty).Real(), -7);
    }
    // The arena with the interface hidden: transparent, silent, no pause.
    GameSteps_GotoRoom(game::Arena);
    h->RunFrames(3);
    ASSERT_EQ(h->CurrentRoom(), game::Arena);
    CInstance* arenaPause = h->FirstInstance("B_PauseButton");
    ASSERT_NE(arenaPause, nullptr);
    SetGlobal(g_VAR_visibilily_ui, false);
    h->RunFrames(20);
    EXPECT_EQ(h->InstanceReal(arenaPause, "image_alpha"), 0);
    before = GameSteps_ClicksPlaying();
    Click(arenaPause);
    h->RunFrames(2);
    EXPECT_EQ(GameSteps_ClicksPlaying(), before);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    // With the victory screen up: the sound and the stored difficulty, but no pause.
    SetGlobal(g_VAR_visibilily_ui, true);
    CInstance* victory = h->FirstInstance("UI_Victory");  // the arena's own
    ASSERT_NE(victory, nullptr);
    GameSteps_SetInstanceReal(victory, "opa", 1);
    SetGlobal(g_VAR_difficulty, 3);
    h->RunFrames(20);
    before = GameSteps_ClicksPlaying();
    Click(arenaPause);
    h->RunFrames(2);
    EXPECT_EQ(GameSteps_ClicksPlaying(), before + 1);
    EXPECT_EQ(Global(g_VAR_PauseDifficulty).Real(), 3);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenuButtons, ContinueShowsForTheSlotsRunAndLoadsIt) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    SetGlobal(g_VAR_active_save, 1);
    // Slot 0's run alone: no continue in slot 1's home menu.
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame.save", std::string("{}") + '\0'));
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
    EXPECT_EQ(h->InstanceCount("B_ContinueGame"), 0);
    // Slot 1's run, saved twice: the continue button shows and loads it.
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    SetGlobal(g_VAR_Money, 55);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_SaveGameStatus);
    }
    SetGlobal(g_VAR_Money, 77);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_SaveGameStatus);
    }
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
    CInstance* resume = h->FirstInstance("B_ContinueGame");
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(h->InstanceString(resume, "desc"), "tr_b_continuegame");
    Click(resume);
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    EXPECT_EQ(Global(g_VAR_Money).Real(), 77);
    // A damaged run file: the safeguard copy is loaded in its place.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
    ASSERT_TRUE(h->WriteSavedFile("0saveddatagame_1.save", "{\"Money\": 1"));
    resume = h->FirstInstance("B_ContinueGame");
    ASSERT_NE(resume, nullptr);
    Click(resume);
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    EXPECT_EQ(Global(g_VAR_Money).Real(), 55);
}

// ---- the end of a run and the credits -----------------------------------------------------------

TEST_F(MenuButtons, EndOfRunDeletesTheSlotsRunAndLeaves) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    const std::vector<std::string> names = {"savedgame", "saveddatagame"};
    const std::vector<std::string> slots = {"", "_1", "_2"};
    struct Case {
        double difficulty;
        bool victory;
        int32_t room;
    };
    const Case cases[] = {{6, true, game::Credits}, {6, false, game::Recap}, {3, true, game::Recap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty + (c.victory ? 0.5 : 0));
        GameSteps_GotoRoom(game::Arena);
        h->RunFrames(3);
        ASSERT_EQ(h->CurrentRoom(), game::Arena);
        for (const std::string& n : names)
            for (const std::string& s : slots) {
                ASSERT_TRUE(h->WriteSavedFile("0" + n + s + ".save", "x"));
                ASSERT_TRUE(h->WriteSavedFile("0" + n + s + "_safeguard.save", "x"));
            }
        SetGlobal(g_VAR_active_save, 2);
        SetGlobal(g_VAR_difficulty, c.difficulty);
        SetGlobal(g_VAR_victory, c.victory);
        CInstance* screen = Make("UI_GameOver");
        GameSteps_SetInstanceReal(screen, "opa", 1);
        Make("Cherry", 500, 300);
        CInstance* end = Make("B_EndGame", 1160, 860, "Buttons");
        EXPECT_EQ(h->InstanceString(end, "desc"), "tr_b_continuebig");
        Click(end);
        EXPECT_EQ(h->InstanceReal(screen, "opa"), 0);
        EXPECT_EQ(h->InstanceCount("CirclesBehavior"), 0);
        for (const std::string& n : names)
            for (const std::string& s : slots) {
                std::string bytes;
                EXPECT_EQ(h->ReadSavedFile("0" + n + s + ".save", &bytes), s != "_2") << n + s;
                EXPECT_TRUE(h->ReadSavedFile("0" + n + s + "_safeguard.save", &bytes)) << n + s;
            }
        h->RunFrames(2);
        EXPECT_EQ(h->CurrentRoom(), c.room);
    }
    // No continue for slot 2 any more.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
    EXPECT_EQ(h->InstanceCount("B_ContinueGame"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenuButtons, CreditsContinueOnlyAfterAWonRun) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // Before any run: no "victory" global, the continue button goes, the cross stays.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Credits));
    EXPECT_EQ(h->InstanceCount("B_CreditsEndGame"), 0);
    Make("B_CreditsEndGame", 960, 1180);
    EXPECT_EQ(h->InstanceCount("B_CreditsEndGame"), 0);
    EXPECT_EQ(h->InstanceCount("Cross"), 1);
    // A lost run: the same.
    SetGlobal(g_VAR_victory, false);
    Make("B_CreditsEndGame", 960, 1180);
    EXPECT_EQ(h->InstanceCount("B_CreditsEndGame"), 0);
    // A won run: the cross goes; ten seconds later the button rises to its place, whatever the speed.
    SetGlobal(g_VAR_victory, true);
    SetGlobal(g_VAR_alllevelscleared, false);
    CInstance* go = Make("B_CreditsEndGame", 960, 1180);
    EXPECT_EQ(h->InstanceCount("Cross"), 0);
    EXPECT_EQ(h->InstanceString(go, "desc"), "tr_b_continue");
    EXPECT_EQ(GameSteps_InstanceReal(go, "alarm[0]"), 600);
    h->RunFrames(598);
    EXPECT_EQ(h->InstanceReal(go, "y"), 1180);
    h->RunFrames(3);
    EXPECT_EQ(h->InstanceReal(go, "y"), 992);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_game_set_speed, 120, 0);
    }
    CInstance* fast = Make("B_CreditsEndGame", 960, 1180);
    EXPECT_EQ(GameSteps_InstanceReal(fast, "alarm[0]"), 1200);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_game_set_speed, 60, 0);
    }
    // Every level cleared: the credits are marked as seen (the platform keeps the mark also while
    // off), and a later visit has no continue button.
    SetGlobal(g_VAR_alllevelscleared, true);
    EXPECT_NE(Make("B_CreditsEndGame", 960, 1180), nullptr);
    EXPECT_EQ(h->InstanceCount("B_CreditsEndGame"), 3);
    Make("B_CreditsEndGame", 960, 1180);
    EXPECT_EQ(h->InstanceCount("B_CreditsEndGame"), 3);
    Click(go);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Recap);
    // From the menus' credits button.
    Click(Make("B_Credits", 300, 300));
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Credits);
    EXPECT_EQ(h->InstanceCount("UI_Credits"), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenuButtons, TheCommunityButtonHandsItsAddressToTheOpener) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    SpawnCatcher opener;
    const auto& started = opener.started;
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
    CInstance* community = h->FirstInstance("B_Discord");
    ASSERT_NE(community, nullptr);
    const int x = static_cast<int>(h->InstanceReal(community, "x")),
              y = static_cast<int>(h->InstanceReal(community, "y"));
    h->MouseMove(x - 400, y - 400);
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceReal(community, "image_alpha"), 1);
    h->MouseMove(x, y);
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceReal(community, "image_alpha"), 0.5);
    const int before = GameSteps_ClicksPlaying();
    h->Click(x, y);
    h->RunFrames(2);
    opener.Restore();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0],
              (std::vector<std::string>{"xdg-open", "https://community.example.org/invite/merge-circles"}));
    EXPECT_EQ(GameSteps_ClicksPlaying(), before);  // no click sound
    EXPECT_EQ(h->CurrentRoom(), game::Home);
    // The title draws through the text library in the home menu.
    EXPECT_EQ(h->InstanceCount("UI_Title"), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}
}  // namespace

namespace {

// The gamepad's side: face2 clicks every back button from anywhere; face1 clicks the pause button
// only with the cursor on it.
TEST_F(MenuButtons, BackAndPauseFollowTheGamepad) {
    GameSteps_Pad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    auto press = [&](SDL_GameControllerButton button) { pad.Press(*h, button); };
    // The room's own cursor, steered by the stick, hands the pointer to the pad.
    auto padMode = [&](double x, double y) {
        ASSERT_TRUE(pad.SteerCursor(*h, x, y)) << x << ", " << y;
        EXPECT_TRUE(Global(g_VAR_controlleractive).Real() == 1);
    };
    {
        ASSERT_NO_FATAL_FAILURE(Begin());
        GameSteps_Pad::FocusWindow();
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
        h->MouseMove(1000, 500);
        padMode(1500, 200);
        h->RunFrames(5);
        press(SDL_CONTROLLER_BUTTON_B);
        EXPECT_EQ(h->CurrentRoom(), game::Home);
        // The pause button in a shop: face1 away from it does nothing, on it pauses.
        ASSERT_NO_FATAL_FAILURE(NewRunInArena());
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
        CInstance* pause = h->FirstInstance("B_PauseButton");
        ASSERT_NE(pause, nullptr);
        const double px = h->InstanceReal(pause, "x"), py = h->InstanceReal(pause, "y");
        padMode(px - 500, py + 500);
        h->RunFrames(5);
        // (Its Draw GUI leaves the alpha at 1 between frames; the scale shows the hover.)
        EXPECT_EQ(h->InstanceReal(pause, "image_xscale"), 1);
        press(SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(h->CurrentRoom(), game::Shop);
        padMode(px, py);
        h->RunFrames(5);
        EXPECT_NEAR(h->InstanceReal(pause, "image_xscale"), 1.1, 1e-6);
        press(SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(h->CurrentRoom(), game::Pause);
        EXPECT_TRUE(NoErrors()) << Console();
        h.reset();
    }
}

}  // namespace

namespace {

// A round played by the mouse from a new run: the pile dropped, the round ended by its button, the
// shop's door, the arena view and back by the A key, a pause and its continue, each by input alone.
TEST_F(MenuButtons, ARoundPlayedByMouseThroughTheDoors) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    auto click = [&](CInstance* button) { ASSERT_NO_FATAL_FAILURE(ClickOn(button)); };
    auto pile = [&] { return Numbers("deckTemporary").size(); };
    CInstance* endRound = h->FirstInstance("B_EndRound");
    ASSERT_NE(endRound, nullptr);
    ASSERT_GT(pile(), 0u);
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceReal(endRound, "image_alpha"), 0);
    DropThePileByMouse();
    ASSERT_EQ(pile(), 0u) << Console();
    h->RunFrames(2);
    EXPECT_EQ(h->InstanceReal(endRound, "image_alpha"), 1);
    const double money = Global(g_VAR_Money).Real();
    click(endRound);
    ASSERT_EQ(h->CurrentRoom(), game::RoundEnd) << Console();
    EXPECT_GT(Global(g_VAR_Money).Real(), money);
    std::string bytes;
    EXPECT_TRUE(h->ReadSavedFile("0playerdata.save", &bytes));
    // The gold recap lets the door go once its text is typed.
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_instance_activate_object, game::B_AccessShop);
        zv::With(zv::AssetRef(REFTYPE_OBJECT, game::B_AccessShop), [] { zv::self.visible() = true; });
    }
    h->RunFrames(61);
    click(h->FirstInstance("B_AccessShop"));
    ASSERT_EQ(h->CurrentRoom(), game::Shop) << Console();
    click(h->FirstInstance("B_Arena"));
    ASSERT_EQ(h->CurrentRoom(), game::ArenaView) << Console();
    h->PressKey('A');
    h->RunFrames(3);
    ASSERT_EQ(h->CurrentRoom(), game::Shop) << Console();
    // The run has no saved file before its first way back from the shop: the pause still continues.
    EXPECT_FALSE(h->ReadSavedFile("0saveddatagame.save", &bytes));
    click(h->FirstInstance("B_PauseButton"));
    ASSERT_EQ(h->CurrentRoom(), game::Pause) << Console();
    click(h->FirstInstance("B_ContinueGame"));
    EXPECT_EQ(h->CurrentRoom(), game::Shop) << Console();
    EXPECT_TRUE(NoErrors()) << Console();
}

// A tap (the press and the release between two frames, as a touchpad or a synthetic click gives
// them) drops the dropper's piece and presses the button under it, as a slow click does.
TEST_F(MenuButtons, ATapWithinOneFrameDropsAPieceAndPressesAButton) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    auto pile = [&] { return Numbers("deckTemporary").size(); };
    const size_t before = pile();
    ASSERT_GT(before, 0u);
    h->MouseMove(900, 500);
    h->RunFrames(30);
    h->MouseButton(1, true);
    h->MouseButton(1, false);
    h->RunFrames(3);
    EXPECT_EQ(pile(), before - 1) << "the tap dropped no piece";
    CInstance* pause = h->FirstInstance("B_PauseButton");
    ASSERT_NE(pause, nullptr);
    const int x = static_cast<int>(h->InstanceReal(pause, "x")),
              y = static_cast<int>(h->InstanceReal(pause, "y"));
    h->MouseMove(x - 20, y);
    h->RunFrames(1);
    h->MouseMove(x, y);
    h->RunFrames(40);
    h->MouseButton(1, true);
    h->MouseButton(1, false);
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Pause) << "the tap pressed no button";
    EXPECT_TRUE(NoErrors()) << Console();
}

// Clicks on one spot, a third of a second apart for nearly two seconds from the moment the recap's
// door shows, the pointer resting where the round's end button was: the recap's door and the shop's
// leave button stand on that spot, and neither takes a click of a run that came from the room before,
// so the clicks never carry the run past the shop with its gold unspent.
TEST_F(MenuButtons, QuickClicksOnOneSpotDoNotSkipTheRecapAndTheShop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    auto pile = [&] { return Numbers("deckTemporary").size(); };
    DropThePileByMouse();
    ASSERT_EQ(pile(), 0u) << Console();
    h->RunFrames(2);
    CInstance* endRound = h->FirstInstance("B_EndRound");
    ASSERT_NE(endRound, nullptr);
    const int x = static_cast<int>(h->InstanceReal(endRound, "x")),
              y = static_cast<int>(h->InstanceReal(endRound, "y"));
    ASSERT_NO_FATAL_FAILURE(ClickOn(endRound));
    ASSERT_EQ(h->CurrentRoom(), game::RoundEnd) << Console();
    const double money = Global(g_VAR_Money).Real();
    ASSERT_TRUE(RecapsDoorShown()) << Console();
    for (int click = 0; click < 6; ++click) {
        if (click) h->RunFrames(17);
        h->Click(x, y);
        h->RunFrames(2);
        EXPECT_NE(h->CurrentRoom(), game::Arena) << "click " << click + 2;
    }
    EXPECT_EQ(Global(g_VAR_Money).Real(), money);
    // After a second's rest, the doors lead on as before: the recap's to the shop, the shop's to the
    // next round.
    h->RunFrames(60);
    if (h->CurrentRoom() == game::RoundEnd) {
        h->Click(x, y);
        h->RunFrames(3);
    }
    ASSERT_EQ(h->CurrentRoom(), game::Shop) << Console();
    h->RunFrames(60);
    ASSERT_NO_FATAL_FAILURE(ClickOn(h->FirstInstance("B_QuitShop")));
    EXPECT_EQ(h->CurrentRoom(), game::Arena) << Console();
    EXPECT_TRUE(NoErrors()) << Console();
}

// A run of clicks on the round's end button's spot, for each pace of clicking under a second apart:
// the recap's door and the shop's leave button on that spot hold every click of it back, and show it
// dimmed; once the clicks rest a second the door looks ready and takes the next click, and so does
// the leave button in the shop.
TEST_F(MenuButtons, ARunOfClicksOnOneSpotStaysInTheRecapAtEveryPace) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (const int gapFrames : {12, 37, 57}) {  // 0.2 s, 0.62 s and 0.95 s apart
        SCOPED_TRACE("clicks " + std::to_string(gapFrames) + " frames apart");
        ASSERT_NO_FATAL_FAILURE(NewRunInArena());
        GameSteps_SetGlobalArray("deckTemporary", {});
        h->RunFrames(70);
        CInstance* endRound = h->FirstInstance("B_EndRound");
        ASSERT_NE(endRound, nullptr);
        const int x = static_cast<int>(h->InstanceReal(endRound, "x")),
                  y = static_cast<int>(h->InstanceReal(endRound, "y"));
        h->MouseMove(x, y);
        h->RunFrames(2);
        for (int click = 0; click < 10; ++click) {
            h->Click(x, y);
            h->RunFrames(gapFrames - 1);
            ASSERT_EQ(h->CurrentRoom(), game::RoundEnd) << "click " << click + 1 << "\n" << Console();
            CInstance* door = h->FirstInstance("B_AccessShop");
            if (click >= 1 && door && h->InstanceReal(door, "visible") == 1) {
                EXPECT_NEAR(h->InstanceReal(door, "image_alpha"), 0.4, 1e-6) << "click " << click + 1;
            }
        }
        // A second's rest: the door looks ready and takes the click.
        ASSERT_TRUE(RecapsDoorShown()) << Console();
        h->RunFrames(61);
        CInstance* door = h->FirstInstance("B_AccessShop");
        EXPECT_DOUBLE_EQ(h->InstanceReal(door, "image_alpha"), 1);
        h->Click(x, y);
        h->RunFrames(3);
        ASSERT_EQ(h->CurrentRoom(), game::Shop) << Console();
        // The click that opened the shop lay on the leave button: dimmed, it holds a second click back.
        CInstance* leave = h->FirstInstance("B_QuitShop");
        ASSERT_NE(leave, nullptr);
        EXPECT_NEAR(h->InstanceReal(leave, "image_alpha"), 0.4, 1e-6);
        h->Click(x, y);
        h->RunFrames(3);
        ASSERT_EQ(h->CurrentRoom(), game::Shop);
        h->RunFrames(61);
        EXPECT_DOUBLE_EQ(h->InstanceReal(leave, "image_alpha"), 1);
        h->Click(x, y);
        h->RunFrames(3);
        EXPECT_EQ(h->CurrentRoom(), game::Arena) << Console();
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

// Space pressed on and on from the arena's round end: the recap's door takes none of the presses
// until they rest a second.
TEST_F(MenuButtons, SpaceHeldDownOnAndOnStaysInTheRecap) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    GameSteps_SetGlobalArray("deckTemporary", {});
    h->RunFrames(70);
    for (int press = 0; press < 12; ++press) {
        h->PressKey(VK_SPACE);
        h->RunFrames(20);
        if (press > 0) {
            ASSERT_EQ(h->CurrentRoom(), game::RoundEnd) << "press " << press + 1;
        }
    }
    ASSERT_TRUE(RecapsDoorShown()) << Console();
    h->RunFrames(61);
    h->PressKey(VK_SPACE);
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Shop) << Console();
    EXPECT_TRUE(NoErrors()) << Console();
}

// On a machine that draws 20 frames a second, a click a little over a second after the recap's door
// shows is taken, and so is one a little over a second into the shop: the doors wait for seconds of
// the clock, not for steps.
class SlowMenuButtons : public MenuButtons {};
TEST_F(SlowMenuButtons, AtTwentyFramesASecondADeliberateClickIsTaken) {
    h.reset();
    clock = std::make_unique<GameSteps_FixedClock>(7, 2026, 3, 14);
    E2EOptions options = ContentGame_RealGame();
    options.frameMicroseconds = 50'000;
    ASSERT_NO_FATAL_FAILURE(StartGame(std::move(options)));
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    GameSteps_SetGlobal("difficulty", 0);
    GameSteps_SetGlobalObjects("UnlockListMedals", {});
    GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 0}});
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    GameSteps_SetGlobalArray("deckTemporary", {});
    h->RunFrames(30);
    ASSERT_NO_FATAL_FAILURE(ClickOn(h->FirstInstance("B_EndRound")));
    ASSERT_EQ(h->CurrentRoom(), game::RoundEnd) << Console();
    ASSERT_TRUE(RecapsDoorShown()) << Console();
    h->RunFrames(24);  // 1.2 seconds
    ASSERT_NO_FATAL_FAILURE(ClickOn(h->FirstInstance("B_AccessShop")));
    ASSERT_EQ(h->CurrentRoom(), game::Shop) << Console();
    h->RunFrames(24);
    ASSERT_NO_FATAL_FAILURE(ClickOn(h->FirstInstance("B_QuitShop")));
    EXPECT_EQ(h->CurrentRoom(), game::Arena) << Console();
    EXPECT_TRUE(NoErrors()) << Console();
}

// The close crosses of the inventory and of the arena's view stand on the shop's pause button: a
// double click on the cross, or a second click soon after it, stays in the shop with the pause
// button dimmed; a click on it after a second's rest pauses.
// A hand's double click is not still: the second press lands a few pixels beside the first and the
// release a few more. From the cross's corner beside the shop's pause button, that drift brings the
// second release onto the pause button; at no pace of the clicks does it pause the shop.
TEST_F(MenuButtons, ADoubleClickDriftingOffTheCrossDoesNotPauseTheShop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    for (int pace = 0; pace < 8; ++pace) {
        const int hold1 = pace & 1, gap = (pace & 2) ? 3 : 0, hold2 = (pace & 4) ? 1 : 0;
        SCOPED_TRACE("held " + std::to_string(hold1) + ", apart " + std::to_string(gap) + ", held " +
                     std::to_string(hold2) + " frames");
        h->RunFrames(70);
        ASSERT_NO_FATAL_FAILURE(ClickOn(h->FirstInstance("B_Inventory")));
        ASSERT_EQ(h->CurrentRoom(), game::Inventory) << Console();
        h->RunFrames(70);
        CInstance* cross = h->FirstInstance("Cross");
        ASSERT_NE(cross, nullptr);
        // The cross's top left corner, just left of and under the pause button's edge.
        const int x = static_cast<int>(h->InstanceReal(cross, "bbox_left")) + 6,
                  y = static_cast<int>(h->InstanceReal(cross, "bbox_top")) + 6;
        h->MouseMove(x, y);
        h->RunFrames(2);
        h->MouseButton(1, true);
        h->RunFrames(hold1);
        h->MouseButton(1, false);
        h->RunFrames(gap);
        h->MouseMove(x + 4, y + 4);
        h->MouseButton(1, true);
        h->RunFrames(hold2);
        h->MouseMove(x + 8, y + 8);
        h->MouseButton(1, false);
        h->RunFrames(5);
        ASSERT_EQ(h->CurrentRoom(), game::Shop) << Console();
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenuButtons, ASecondClickOnACloseCrossDoesNotPauseTheShop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    for (const char* trip : {"B_Inventory", "B_Arena"}) {
        SCOPED_TRACE(trip);
        h->RunFrames(70);
        ASSERT_NO_FATAL_FAILURE(ClickOn(h->FirstInstance(trip)));
        ASSERT_NE(h->CurrentRoom(), game::Shop) << Console();
        h->RunFrames(70);
        CInstance* cross = h->FirstInstance("Cross");
        ASSERT_NE(cross, nullptr);
        const int x = static_cast<int>(h->InstanceReal(cross, "x")),
                  y = static_cast<int>(h->InstanceReal(cross, "y"));
        h->MouseMove(x, y);
        h->RunFrames(2);
        h->Click(x, y);
        h->RunFrames(11);  // a double click
        h->Click(x, y);
        h->RunFrames(3);
        ASSERT_EQ(h->CurrentRoom(), game::Shop) << Console();
        CInstance* pause = h->FirstInstance("B_PauseButton");
        ASSERT_NE(pause, nullptr);
        EXPECT_NEAR(StepAlpha(pause), 0.4, 1e-6);
        h->Click(x, y);
        h->RunFrames(20);
        ASSERT_EQ(h->CurrentRoom(), game::Shop);
    }
    h->RunFrames(61);
    CInstance* pause = h->FirstInstance("B_PauseButton");
    EXPECT_DOUBLE_EQ(StepAlpha(pause), 1);  // under the pointer, ready
    h->Click(static_cast<int>(h->InstanceReal(pause, "x")),
             static_cast<int>(h->InstanceReal(pause, "y")) + 30);
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Pause) << Console();
    EXPECT_TRUE(NoErrors()) << Console();
}

// The gamepad was used last, so its cursor is the pointer until the mouse moves more than a few
// pixels in one step. The mouse's first press on the inventory's cross comes while the pad still
// has the pointer, and the hand's drift while it is held hands the pointer back to the mouse, so its
// release closes the inventory. That press is in the run of presses all the same: the second press
// of the double click, on the pause button's part of the cross, does not pause the shop.
TEST_F(MenuButtons, ADoubleClickBegunWhileThePadHadThePointerDoesNotPauseTheShop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(NewRunInArena());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    h->RunFrames(70);
    ASSERT_NO_FATAL_FAILURE(ClickOn(h->FirstInstance("B_Inventory")));
    ASSERT_EQ(h->CurrentRoom(), game::Inventory) << Console();
    CInstance* cross = h->FirstInstance("Cross");
    ASSERT_NE(cross, nullptr);
    // The pause button's circle covers the cross's top right corner.
    const int x = static_cast<int>(h->InstanceReal(cross, "bbox_right")) - 8,
              y = static_cast<int>(h->InstanceReal(cross, "bbox_top")) + 8;
    h->MouseMove(x, y);
    h->RunFrames(70);
    ASSERT_TRUE(h->SetGlobal("controlleractive", 1.0));  // the pad touched last
    h->RunFrames(2);
    h->MouseButton(1, true);
    h->RunFrames(2);
    h->MouseMove(x - 8, y + 4);  // the hand's drift: the mouse has the pointer again
    h->RunFrames(2);
    h->MouseButton(1, false);
    h->RunFrames(5);
    ASSERT_EQ(h->CurrentRoom(), game::Shop) << "the cross closes the inventory\n" << Console();
    EXPECT_EQ(h->GlobalReal("controlleractive"), 0);
    CInstance* pause = h->FirstInstance("B_PauseButton");
    ASSERT_NE(pause, nullptr);
    ASSERT_GE(x, h->InstanceReal(pause, "bbox_left"));
    ASSERT_LE(y, h->InstanceReal(pause, "bbox_bottom"));
    h->MouseMove(x, y);
    h->MouseButton(1, true);
    h->RunFrames(4);
    h->MouseButton(1, false);
    h->RunFrames(5);
    EXPECT_EQ(h->CurrentRoom(), game::Shop) << Console();
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- Title and credits ---------------------------------------------------------------------------

// The white letters' box within a GUI rectangle, read from the window's pixels and given in GUI
// pixels: the picture of 1920 x rows is scaled into the 1920 x 1080 window and centred across it.
struct InkBox {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    double Middle() const { return (left + right) / 2; }
    double Centre() const { return (top + bottom) / 2; }
};

InkBox WhiteInk(E2EHarness& h, double rows, double x0, double y0, double x1, double y1) {
    const double scale = std::min(1.0, 1080 / rows), offset = (1920 - 1920 * scale) / 2;
    InkBox box;
    for (int wy = static_cast<int>(y0 * scale); wy < static_cast<int>(y1 * scale); ++wy)
        for (int wx = static_cast<int>(offset + x0 * scale); wx < static_cast<int>(offset + x1 * scale);
             ++wx) {
            uint32_t p = 0;
            if (!h.Pixel(wx, wy, &p)) continue;
            if ((p & 0xFF) < 220 || ((p >> 8) & 0xFF) < 220 || ((p >> 16) & 0xFF) < 220) continue;
            const double gx = (wx - offset) / scale, gy = wy / scale;
            box.left = std::min(box.left, gx);
            box.right = std::max(box.right, gx);
            box.top = std::min(box.top, gy);
            box.bottom = std::max(box.bottom, gy);
        }
    return box;
}

// The title stands centred both ways on its anchor (400, 140), within its wrap of 575 pixels; the
// credits hang from their anchor (960, 120), centred across it. At 16:10 the GUI layer's y of both
// is their room y plus 40.
TEST_F(MenuButtons, TheTitleAndTheCreditsStandOnTheirAnchors) {
    ASSERT_NO_FATAL_FAILURE(Begin(7, true));
    struct Shape {
        double ratio, rows, lower;
    } const shapes[] = {{0, 1080, 0}, {1, 1200, 40}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE("ratio " + std::to_string(shape.ratio));
        GameSteps_SetGlobal("ratio", shape.ratio);
        // The pointer away from both texts.
        h->MouseMove(1900, 1000);
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Home));
        h->RunFrames(3);
        ASSERT_EQ(h->GlobalReal("correctheightUI"), -shape.lower);
        const InkBox title = WhiteInk(*h, shape.rows, 0, 0, 900, 320);
        ASSERT_LT(title.left, title.right) << "no title drawn";
        EXPECT_NEAR(title.Middle(), 400, 4);
        // The letters' ink, a descender below and no ascender above the capitals, lies within a few
        // pixels of the line's middle.
        EXPECT_NEAR(title.Centre(), 140 + shape.lower, 8);
        EXPECT_LE(title.right - title.left, 575);
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Credits));
        h->RunFrames(3);
        const InkBox credits = WhiteInk(*h, shape.rows, 200, 0, 1720, 1080);
        ASSERT_LT(credits.left, credits.right) << "no credits drawn";
        EXPECT_NEAR(credits.Middle(), 960, 4);
        // The first line's capitals begin a little under the line's top.
        EXPECT_GE(credits.top, 120 + shape.lower);
        EXPECT_LE(credits.top, 120 + shape.lower + 30);
        EXPECT_GT(credits.bottom, credits.top + 300) << "the credits grow downwards";
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

}  // namespace

}  // namespace e2e_game_menus_buttons
