// The piece shop and its neighbours played on the game's own content (content/game built with
// zvpack): the shelf's rolls, reroll, freeze, leaving for the next or the final round, the
// inventory, the passive shop's reroll, the deck display and the deck room, frame by frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content_ids/game.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "platform/window/window.h"
#include "runner/audio/api/kkal.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/value/value.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/builtins/instance_ops.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "textlib/support/names.h"

namespace e2e_game_shop_spots {

namespace {

using zv::Value;

class ShopSpots : public GameTest {
  protected:
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override {
        h.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    // A run as a new run sets it, the pools empty unless a test fills them, then the room.
    void Begin(int32_t room, const std::function<void()>& before = {}) {
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame()));
        for (int frame = 0; frame < 600; ++frame) {
            if (static_cast<bool>(Run("audio_group_is_loaded", nullptr, {game::audiogroup_sfx}))) break;
            h->RunFrames(1);
        }
        Run("CreateGame", h->FirstInstance("GlobalManager"), {0});
        Global("loadgame", false);
        Global("difficulty", 0);
        Global("tutorialstep", 0);
        Global("controlleractive", false);
        Global("Money", 0);
        Global("DataGoldSpentGame", 0);
        Global("correctheightUI", 0);
        Global("fpsnum", 60);
        Global("fruit1", 0);
        Global("Score", 0);
        Global("Lives", 3);
        Global("vibration", true);
        Global("visibilily_ui", true);
        Global("pdeck_common", 0);
        Global("pdeck_rare", 0);
        Global("id_challenge", 0);
        Global("costpassive", 0);
        Global("bossdailyid", 0);
        Global("scoreobjectiveid", 0);
        Global("UnlockListItems", Value::Array({}));
        Value datas = Value::Struct();
        Run("variable_struct_set", nullptr, {datas, "NbCreated", 0});
        Global("Datas", datas);
        for (const char* list :
             {"deck", "deckPlayed", "deckTemporary", "ObjectBought", "ObjectList", "UnlockListMedals",
              "Circle_Common", "Circle_Rare", "Circle_Epic", "Circle_Legendary"})
            Global(list, Value::Array({}));
        Value allTime = Value::Struct();
        Run("variable_struct_set", nullptr, {allTime, "Reroll", 0});
        Global("DataAllTime", allTime);
        if (before) before();
        GoTo(room);
    }
    void GoTo(int32_t room) {
        ASSERT_NO_FATAL_FAILURE(GameTest::GoTo(room));
        // The shop rooms keep still while a test looks at them.
        Run("physics_world_gravity", nullptr, {0, 0});
    }
    void GlobalList(const char* name, std::initializer_list<int32_t> objects) {
        Value array = Value::Array({});
        for (int32_t o : objects) Run("array_push", nullptr, {array, o});
        Global(name, array);
    }
    Value GlobalValue(const char* name) { return Run("variable_global_get", nullptr, {name}); }
    std::vector<double> List(const char* name) {
        std::vector<double> out;
        const Value list = GlobalValue(name);
        const int n = static_cast<int>(Run("array_length", nullptr, {list}).Real());
        for (int i = 0; i < n; ++i) out.push_back(Run("array_get", nullptr, {list, i}).Real());
        return out;
    }
    double AllTimeRerolls() {
        return Run("variable_struct_get", nullptr, {GlobalValue("DataAllTime"), "Reroll"}).Real();
    }
    double Real(CInstance* inst, const char* name) const { return h->InstanceReal(inst, name); }
    int Count(const char* object) const { return h->InstanceCount(object); }
    int Passives() { return static_cast<int>(Run("instance_number", nullptr, {game::PassiveParent}).Real()); }
    // Every piece in the room of the kinds these tests offer.
    std::vector<CInstance*> Pieces() {
        static const char* const kKinds[] = {
            "Cherry",         "Strawberry",    "Raisin",  "Melon",   "Pluton",     "Moon",
            "Ladybugs",       "Mouse",         "Heart",   "Coins",   "FloppyDisk", "ChristmasBall",
            "WhiteDiscoball", "BlueDiscoball", "JLetter", "ZLetter", "Eyeball",    "GolfBall",
            "BillardBall",    "Bus",           "Car",     "Bullet"};
        std::vector<CInstance*> out;
        for (const char* kind : kKinds)
            for (CInstance* inst : h->Instances(kind)) out.push_back(inst);
        EXPECT_EQ(static_cast<double>(out.size()),
                  Run("instance_number", nullptr, {game::CirclesBehavior}).Real());
        return out;
    }
    // Pieces of that kind standing on the shelf.
    int OnShelf(const char* object) const {
        int n = 0;
        for (CInstance* inst : h->Instances(object))
            if (h->InstanceReal(inst, "y") < 500) ++n;
        return n;
    }
    bool Playing(int32_t sound) { return static_cast<bool>(Run("audio_is_playing", nullptr, {sound})); }
    void Silence() { Run("audio_stop_all", nullptr); }
    // A click on the instance's place, and the frame that reads the release.
    void ClickOn(CInstance* inst) {
        h->Click(static_cast<int>(Real(inst, "x")), static_cast<int>(Real(inst, "y")));
        h->RunFrames(2);
    }
    // Whether the label a button drew last is the text library's element of that text (the library
    // keeps one element a text).
    bool Shows(CInstance* button, const std::string& prompt, const char* key, const std::string& tail,
               bool promptLast = false) {
        const std::string glyph =
            Run("ShowControllerInput", nullptr, {GlobalValue("controllertype"), prompt, true}).Text();
        const std::string text = Run("Text", nullptr, {key}).Text();
        const std::string label = promptLast ? text + tail + " " + glyph : glyph + text + tail;
        const Value expected = Run("vevizuri", nullptr, {label, Value()});
        zv::Script scope("test", button, button);
        const Value element = zv::self[g_VAR__text];
        return static_cast<bool>(element == expected);
    }
    void Press(int key) {
        h->PressKey(key);
        h->RunFrames(1);
    }
};

// ---- the shelf's spots --------------------------------------------------------------------------

struct Thresholds {
    double common, rare, epic;
};

TEST_F(ShopSpots, ASpotOffersAPieceOfTheBandItsRollFallsIn) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Shop));
    EXPECT_EQ(Count("ItemSpot"), 3);
    EXPECT_TRUE(Pieces().empty());  // every pool empty: no offer
    GlobalList("Circle_Common", {game::Cherry});
    GlobalList("Circle_Rare", {game::Strawberry});
    GlobalList("Circle_Epic", {game::Raisin});
    GlobalList("Circle_Legendary", {game::Melon});
    const char* kinds[] = {"Cherry", "Strawberry", "Raisin", "Melon"};
    CInstance* spot = h->FirstInstance("ItemSpot");
    Run("random_set_seed", nullptr, {12});
    for (const Thresholds& t : {Thresholds{70, 95, 101}, Thresholds{30, 60, 90}, Thresholds{101, 101, 101}}) {
        Global("commonluck", t.common);
        Global("rareluck", t.rare);
        Global("epicluck", t.epic);
        std::map<int, bool> seen;
        for (int roll = 0; roll < 500; ++roll) {
            int before[4];
            for (int k = 0; k < 4; ++k) before[k] = Count(kinds[k]);
            Run("event_user", spot, {0});
            const double v = Real(spot, "variable");
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 100);
            ASSERT_EQ(v, std::floor(v));
            seen[static_cast<int>(v)] = true;
            const int band = v < t.common ? 0 : v < t.rare ? 1 : v < t.epic ? 2 : 3;
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(Count(kinds[k]) - before[k], k == band ? 1 : 0) << "roll " << v << " kind " << k;
        }
        // The edges of the default bands came up.
        for (int v : {1, 69, 70, 94, 95, 100}) EXPECT_TRUE(seen[v]) << v;
    }
    // The pools are left as they were.
    for (const char* pool : {"Circle_Common", "Circle_Rare", "Circle_Epic", "Circle_Legendary"})
        EXPECT_EQ(List(pool).size(), 1u) << pool;
    // An empty pool falls to the next lower band with pieces; nothing below: no offer.
    Global("Circle_Epic", Value::Array({}));
    Global("commonluck", 1);
    Global("rareluck", 1);
    Global("epicluck", 101);
    const int strawberries = Count("Strawberry");
    Run("event_user", spot, {0});
    EXPECT_EQ(Count("Strawberry"), strawberries + 1);
    for (const char* pool : {"Circle_Common", "Circle_Rare"}) Global(pool, Value::Array({}));
    const size_t all = Pieces().size();
    Run("event_user", spot, {0});
    EXPECT_EQ(Pieces().size(), all);
    EXPECT_EQ(h->ConsoleHas("ERROR"), false) << Console();
}

// ---- reroll --------------------------------------------------------------------------------------

class ShopReroll : public ShopSpots {
  protected:
    // Three cherries on the shelf, a heart beside them and a moon below.
    void Shelf(double money) {
        ASSERT_NO_FATAL_FAILURE(Begin(game::Shop, [&] {
            GlobalList("Circle_Common", {game::Cherry});
            Global("commonluck", 101);
        }));
        ASSERT_EQ(OnShelf("Cherry"), 3);
        Make(game::Heart, 1150, 300);
        Make(game::Moon, 800, 700);
        Global("Money", money);
        GlobalList("Circle_Common", {game::Pluton});
        reroll = h->FirstInstance("B_Reroll");
        ASSERT_NE(reroll, nullptr);
        Silence();
    }
    CInstance* reroll = nullptr;
};

TEST_F(ShopReroll, ClickAndKeyChargeThePriceOrRefuse) {
    struct Case {
        const char* how;  // "click" or "key"
        double money, price;
        bool done;
    };
    for (const Case& c : {Case{"click", 1, 2, false}, Case{"key", 1, 2, false}, Case{"click", 2, 2, true},
                          Case{"key", 2, 2, true}, Case{"click", 5, 1, true}}) {
        SCOPED_TRACE(std::string(c.how) + " money " + std::to_string(c.money));
        ASSERT_NO_FATAL_FAILURE(Shelf(c.money));
        Global("costreroll", c.price);
        if (std::string(c.how) == "click")
            ClickOn(reroll);
        else
            Press('R');
        EXPECT_EQ(h->GlobalReal("Money"), c.done ? c.money - c.price : c.money);
        EXPECT_EQ(h->GlobalReal("DataGoldSpentGame"), c.done ? c.price : 0);
        EXPECT_EQ(AllTimeRerolls(), c.done ? 1 : 0);
        EXPECT_EQ(OnShelf("Cherry"), c.done ? 0 : 3);
        EXPECT_EQ(OnShelf("Pluton"), c.done ? 3 : 0);
        EXPECT_EQ(Count("Heart"), 1);
        EXPECT_EQ(Count("Moon"), 1);
        const bool click = std::string(c.how) == "click";
        EXPECT_EQ(Playing(game::snd_confirm), click && c.done);
        EXPECT_EQ(Playing(game::snd_refuse), click && !c.done);
    }
}

TEST_F(ShopReroll, TenRerollsCostTheSamePriceEachAndCountInTheAllTimeTotal) {
    ASSERT_NO_FATAL_FAILURE(Shelf(25));
    Global("costreroll", 2);
    for (int i = 0; i < 10; ++i) Press('R');
    EXPECT_EQ(h->GlobalReal("Money"), 5);
    EXPECT_EQ(h->GlobalReal("DataGoldSpentGame"), 20);
    EXPECT_EQ(AllTimeRerolls(), 10);
    EXPECT_EQ(OnShelf("Pluton"), 3);
    EXPECT_EQ(Count("Heart"), 1);
}

TEST_F(ShopReroll, TheTutorialsLeaveButtonComesBackOnceGoldRunsLow) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Shop, [&] {
        Global("difficulty", -1);
        Global("tutorialstep", 6);
        Global("Money", 3);
    }));
    Global("costreroll", 2);
    h->RunFrames(1);
    EXPECT_FALSE(static_cast<bool>(Run("instance_exists", nullptr, {game::B_QuitShop})));
    Press(' ');  // asleep: the space key does nothing
    EXPECT_EQ(h->CurrentRoom(), game::Shop);
    Press('R');
    EXPECT_EQ(h->GlobalReal("Money"), 1);
    h->RunFrames(1);
    ASSERT_TRUE(static_cast<bool>(Run("instance_exists", nullptr, {game::B_QuitShop})));
    EXPECT_EQ(Real(h->FirstInstance("B_QuitShop"), "visible"), 1);
}

TEST_F(ShopReroll, TheLabelsShowThePriceInGoldOrLightRed) {
    ASSERT_NO_FATAL_FAILURE(Shelf(2));
    Global("costreroll", 2);
    h->RunFrames(1);
    EXPECT_TRUE(Shows(reroll, "face3", "tr_b_reroll", " ([c_gold]2[c_white][coinsprite])"));
    Global("Money", 1);
    h->RunFrames(1);
    EXPECT_TRUE(Shows(reroll, "face3", "tr_b_reroll", " ([c_warningred]2[c_white][coinsprite_red])"));
    EXPECT_FALSE(Shows(reroll, "face3", "tr_b_reroll", " ([c_gold]2[c_white][coinsprite])"));
    Press('L');
    h->RunFrames(1);
    EXPECT_TRUE(Shows(h->FirstInstance("B_Freeze"), "lock", "tr_b_unfreeze", ""));
    EXPECT_TRUE(Shows(h->FirstInstance("B_QuitShop"), "lefttrig", "tr_b_leaveshop", ""));
    EXPECT_TRUE(Shows(h->FirstInstance("B_Inventory"), "rightbump", "tr_b_inventory", ""));
}

// Face button 3 rerolls and face button 2 freezes wherever the pointer is.
TEST_F(ShopReroll, TheGamepadsFaceButtonsRerollAndFreeze) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    ASSERT_NO_FATAL_FAILURE(Shelf(5));
    Global("costreroll", 2);
    OsInputEvent focus;
    focus.kind = OsInputEvent::FocusGained;
    OsWindow_InjectInput(g_MainWindow.window, focus);
    auto tap = [&](SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(pad, button, 1);
        h->RunFrames(1);
        SDL_JoystickSetVirtualButton(pad, button, 0);
        h->RunFrames(1);
    };
    tap(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(h->GlobalReal("Money"), 3);
    EXPECT_EQ(OnShelf("Pluton"), 3);
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(List("list_freeze"), std::vector<double>(3, game::Pluton));
    h.reset();
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// ---- freeze --------------------------------------------------------------------------------------

TEST_F(ShopReroll, FrozenOffersComeBackOnTheNextVisitAfterARound) {
    ASSERT_NO_FATAL_FAILURE(Shelf(0));
    CInstance* freeze = h->FirstInstance("B_Freeze");
    ASSERT_NE(freeze, nullptr);
    Press('L');
    EXPECT_EQ(List("list_freeze"), std::vector<double>(3, game::Cherry));  // the heart is not frozen
    EXPECT_EQ(h->InstanceString(freeze, "desc"), "tr_b_unfreeze");
    ClickOn(freeze);
    EXPECT_TRUE(List("list_freeze").empty());
    EXPECT_EQ(h->InstanceString(freeze, "desc"), "tr_b_freeze");
    Press('L');
    // To the inventory (the D key) and back: the kept shop is as it was, nothing restored.
    Press('D');
    h->RunFrames(1);
    ASSERT_EQ(h->CurrentRoom(), game::Inventory);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    EXPECT_EQ(OnShelf("Cherry"), 3);
    EXPECT_EQ(Count("Heart"), 1);
    EXPECT_EQ(h->InstanceString(h->FirstInstance("B_Freeze"), "desc"), "tr_b_unfreeze");
    EXPECT_EQ(List("list_freeze").size(), 3u);
    // A round later the fresh rolls (plutons now) give way to the frozen cherries.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::RoundEnd));
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    EXPECT_EQ(OnShelf("Pluton"), 0);
    EXPECT_EQ(OnShelf("Cherry"), 3);
    EXPECT_TRUE(List("list_freeze").empty());
    EXPECT_EQ(h->InstanceString(h->FirstInstance("B_Freeze"), "desc"), "tr_b_freeze");
    for (CInstance* spot : h->Instances("ItemSpot")) {
        bool found = false;
        for (CInstance* cherry : h->Instances("Cherry"))
            found |= Real(cherry, "x") == Real(spot, "x") && Real(cherry, "y") == Real(spot, "y");
        EXPECT_TRUE(found);
    }
}

TEST_F(ShopReroll, ABoughtOfferDropsOutAndARerolledOneTakesItsPlace) {
    ASSERT_NO_FATAL_FAILURE(Shelf(10));
    Global("costreroll", 2);
    Press('L');
    Press('R');  // plutons now frozen in the cherries' place
    CInstance* bought = h->FirstInstance("Pluton");
    ClickOn(bought);
    EXPECT_EQ(h->GlobalReal("Money"), 7);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::RoundEnd));
    EXPECT_EQ(List("list_freeze"), std::vector<double>(2, game::Pluton));
    GlobalList("Circle_Common", {game::Ladybugs});
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    EXPECT_EQ(OnShelf("Pluton"), 2);
    EXPECT_EQ(OnShelf("Ladybugs"), 0);  // the third spot stays empty
}

TEST_F(ShopReroll, AContinuedRunHasNothingFrozen) {
    ASSERT_NO_FATAL_FAILURE(Shelf(0));
    Press('L');
    ASSERT_EQ(List("list_freeze").size(), 3u);
    Run("CreateGame", h->FirstInstance("GlobalManager"), {1});
    EXPECT_TRUE(List("list_freeze").empty());
}

// ---- leaving the shop ---------------------------------------------------------------------------

class ShopLeave : public ShopSpots {
  protected:
    void SetUp() override {
        ShopSpots::SetUp();
        ASSERT_NO_FATAL_FAILURE(Begin(game::Shop));
        quit = h->FirstInstance("B_QuitShop");
        ASSERT_NE(quit, nullptr);
        h->RunFrames(61);
    }
    // Once a button has asked for the arena, the shop takes no more events: each case starts afresh.
    void Fresh() {
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
        quit = h->FirstInstance("B_QuitShop");
        ASSERT_NE(quit, nullptr);
    }
    CInstance* quit = nullptr;
};

TEST_F(ShopLeave, SpaceShufflesTheDeckIntoThePileAndStartsTheNextRound) {
    GlobalList("deck", {game::Cherry, game::Moon, game::Pluton, game::Cherry});
    GlobalList("deckPlayed", {game::Moon});
    GlobalList("ScoreObjective", {10, 20, 30});
    Global("scoreobjectiveid", 0);
    Global("Score", 10);
    Press(' ');
    std::vector<double> pile = List("deckTemporary"), deck = List("deck");
    // The arena's start may already have drawn from the pile: what is left is the deck's tail.
    ASSERT_EQ(deck.size(), 4u);
    std::vector<double> sorted = deck;
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> expected = {double(game::Cherry), double(game::Cherry), double(game::Moon),
                                    double(game::Pluton)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(h->GlobalReal("scoreobjectiveid"), 1);
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
}

TEST_F(ShopLeave, TheObjectiveAdvancesOnlyWhenMet) {
    struct Case {
        double score, id, expected;
    };
    GlobalList("ScoreObjective", {10, 20});
    for (const Case& c : {Case{20, 1, 2}, Case{19, 1, 1}, Case{500, 2, 2}}) {
        ASSERT_NO_FATAL_FAILURE(Fresh());
        Global("Score", c.score);
        Global("scoreobjectiveid", c.id);
        GlobalList("deck", {game::Cherry, game::Moon});
        GlobalList("deckTemporary", {});
        GlobalList("deckPlayed", {game::Moon});
        Run("event_user", quit, {0});
        EXPECT_EQ(h->GlobalReal("scoreobjectiveid"), c.expected) << c.score << " at " << c.id;
        EXPECT_EQ(List("deckTemporary").size(), 2u);
        EXPECT_TRUE(List("deckPlayed").empty());
    }
}

TEST_F(ShopLeave, AnEmptyDeckGetsFiveToSevenRedWheelsWeightedOneThirdFourNinthsTwoNinths) {
    GlobalList("ScoreObjective", {10});
    Run("random_set_seed", nullptr, {2024});
    std::map<size_t, int> counts;
    const int trials = 1800;
    for (int t = 0; t < trials; ++t) {
        ASSERT_NO_FATAL_FAILURE(Fresh());
        GlobalList("deck", {});
        GlobalList("deckTemporary", {});
        Run("event_user", quit, {0});
        const std::vector<double> deck = List("deck");
        for (double piece : deck) ASSERT_EQ(piece, game::RedWheel);
        ++counts[deck.size()];
    }
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_NEAR(counts[5] / double(trials), 1.0 / 3, 0.04);
    EXPECT_NEAR(counts[6] / double(trials), 4.0 / 9, 0.04);
    EXPECT_NEAR(counts[7] / double(trials), 2.0 / 9, 0.04);
}

TEST_F(ShopLeave, TheFinalFightAlwaysAdvancesAndClearsTheRoundCounters) {
    GlobalList("ScoreObjective", {10, 20, 30});
    // An empty deck gets no red wheels: the deck stays empty and the pile keeps what it held.
    struct Case {
        std::initializer_list<int32_t> deck;
        size_t deckSize, pileSize;
    };
    for (const Case& c : {Case{{game::Cherry, game::Moon, game::Pluton}, 3, 3}, Case{{}, 0, 1}}) {
        ASSERT_NO_FATAL_FAILURE(Fresh());
        CInstance* fight = Make(game::B_ReadyLastFight, 960, 900);
        Global("Score", 0);
        Global("scoreobjectiveid", 1);
        Global("CountObject", 6);
        Global("nbfamily", 2);
        GlobalList("deck", c.deck);
        GlobalList("deckTemporary", {game::Cherry});
        GlobalList("deckPlayed", {game::Moon});
        Run("event_user", fight, {0});
        EXPECT_EQ(h->GlobalReal("scoreobjectiveid"), 2);
        EXPECT_EQ(h->GlobalReal("CountObject"), 0);
        EXPECT_EQ(h->GlobalReal("nbfamily"), 0);
        EXPECT_EQ(List("deck").size(), c.deckSize);
        EXPECT_EQ(List("deckTemporary").size(), c.pileSize);
        for (double piece : List("deckTemporary")) EXPECT_NE(piece, game::RedWheel);
        EXPECT_TRUE(List("deckPlayed").empty());
    }
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
}

TEST_F(ShopLeave, TheTutorialStepIsRaisedToEightAndNeverLowered) {
    GlobalList("ScoreObjective", {10});
    Global("difficulty", -1);
    for (double step : {7.0, 9.0}) {
        Global("tutorialstep", step);
        ASSERT_NO_FATAL_FAILURE(Fresh());
        GlobalList("deck", {game::Cherry});
        Run("event_user", quit, {0});
        EXPECT_EQ(h->GlobalReal("tutorialstep"), std::max(step, 8.0));
    }
}

// ---- inventory -------------------------------------------------------------------------------------

TEST_F(ShopSpots, TheInventoryButtonKeepsTheShopAndIsDeadInAnArenaWithoutInterface) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Global("visibilily_ui", false);
    CInstance* button = h->FirstInstance("B_Inventory");
    ASSERT_NE(button, nullptr);
    Silence();
    Run("event_user", button, {0});
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    EXPECT_FALSE(Playing(game::snd_confirm));
    h->RunFrames(1);
    EXPECT_EQ(Real(button, "image_alpha"), 0);
    // In the tutorial's inventory step the button moves it on.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    Global("difficulty", -1);
    Global("tutorialstep", 9);
    Run("event_user", h->FirstInstance("B_Inventory"), {0});
    EXPECT_EQ(h->GlobalReal("tutorialstep"), 10);
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Inventory);
}

// ---- the passive shop's reroll --------------------------------------------------------------------

TEST_F(ShopSpots, PassiveRerollsRiseByTwoAndLayOutTheShuffledList) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::PassiveShop, [&] {
        GlobalList("UnlockListMedals", {game::LuckMedal});
        Global("Money", 20);
    }));
    GlobalList("ObjectList", {game::Triangle25, game::Triangle31});
    CInstance* button = h->FirstInstance("B_RerollPassive");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Real(button, "rerollpassivecost"), 3);
    h->RunFrames(1);
    EXPECT_TRUE(Shows(button, "face3", "tr_b_reroll", " ([c_gold]3[c_white][coinsprite])", true));
    Silence();
    ClickOn(button);
    EXPECT_EQ(h->GlobalReal("Money"), 17);
    EXPECT_EQ(Real(button, "rerollpassivecost"), 5);
    EXPECT_TRUE(Playing(game::snd_confirm));
    // Two passives for three spots: the first two spots get one each, the third none.
    EXPECT_EQ(Passives(), 2);
    std::vector<CInstance*> spots = h->Instances("ObjectSpot");
    int filled = 0;
    for (CInstance* spot : spots)
        for (const char* kind : {"Triangle25", "Triangle31"})
            for (CInstance* p : h->Instances(kind))
                filled += Real(p, "x") == Real(spot, "x") && Real(p, "y") == Real(spot, "y");
    EXPECT_EQ(filled, 2);
    Silence();
    Press('R');
    EXPECT_EQ(h->GlobalReal("Money"), 12);
    EXPECT_EQ(Real(button, "rerollpassivecost"), 7);
    EXPECT_FALSE(Playing(game::snd_confirm));
    EXPECT_EQ(Passives(), 2);
    EXPECT_EQ(List("ObjectList").size(), 2u);
    EXPECT_EQ(h->GlobalReal("DataGoldSpentGame"), 8);
    EXPECT_EQ(AllTimeRerolls(), 0);
    // Short: the refusal, even by key.
    Global("Money", 6);
    Press('R');
    EXPECT_TRUE(Playing(game::snd_refuse));
    EXPECT_EQ(h->GlobalReal("Money"), 6);
    // An empty list is no refusal: charged, the offers gone, no spot filled, the price up.
    Global("Money", 20);
    GlobalList("ObjectList", {});
    Silence();
    Press('R');
    EXPECT_FALSE(Playing(game::snd_refuse));
    EXPECT_EQ(h->GlobalReal("Money"), 13);
    EXPECT_EQ(Real(button, "rerollpassivecost"), 9);
    EXPECT_EQ(Passives(), 0);
    // The price survives a look at the inventory, not a fresh visit.
    ClickOn(h->FirstInstance("B_Inventory"));
    h->RunFrames(1);
    ASSERT_EQ(h->CurrentRoom(), game::Inventory);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::PassiveShop));
    EXPECT_EQ(Real(h->FirstInstance("B_RerollPassive"), "rerollpassivecost"), 9);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    ASSERT_NO_FATAL_FAILURE(GoTo(game::PassiveShop));
    EXPECT_EQ(Real(h->FirstInstance("B_RerollPassive"), "rerollpassivecost"), 3);
}

TEST_F(ShopSpots, WithoutTheLuckMedalThePassiveShopHasNoReroll) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::PassiveShop, [&] { Global("Money", 20); }));
    GlobalList("ObjectList", {game::Triangle25});
    EXPECT_EQ(Count("B_RerollPassive"), 0);
    Press('R');
    EXPECT_EQ(h->GlobalReal("Money"), 20);
}

// The cost label's number: 99 once the twelfth round's objective is reached and throughout daily
// challenges 6 and 7, else 1. Read from which of the two texts the label drew last.
TEST_F(ShopSpots, TheCostLabelShowsOneOrNinetyNine) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Shop));
    Value objectives = Value::Array({});
    for (int i = 0; i < 14; ++i) Run("array_push", nullptr, {objectives, 100 * (i + 1)});
    Global("ScoreObjective", objectives);
    // Both texts' elements exist before the first case, so that neither is new in it.
    for (double n : {1, 99}) Run("vevizuri", nullptr, {Run("Text", nullptr, {"tr_ui_cost", n})});
    h->RunFrames(2);
    struct Case {
        double id, score, daily, want;
    };
    for (const Case& c : {Case{12, 1300, 0, 99}, Case{12, 1299, 0, 1}, Case{11, 5000, 0, 1},
                          Case{3, 0, 6, 99}, Case{3, 0, 7, 99}, Case{3, 0, 5, 1}}) {
        Global("scoreobjectiveid", c.id);
        Global("Score", c.score);
        Global("dailychallengeid", c.daily);
        h->RunFrames(1);
        auto drawn = [&](double n) {
            const Value element = Run("vevizuri", nullptr, {Run("Text", nullptr, {"tr_ui_cost", n})});
            return Value(element[zv::textlib::v___last_drawn]).Real();
        };
        EXPECT_GT(drawn(c.want), drawn(c.want == 1 ? 99 : 1)) << c.id << " " << c.score << " " << c.daily;
        h->RunFrames(1);
    }
}

// ---- the deck display -----------------------------------------------------------------------------

TEST_F(ShopSpots, TheShopShowsEveryPieceUpToFiftyThenOneOfEachKind) {
    for (int size : {50, 51}) {
        ASSERT_NO_FATAL_FAILURE(Begin(game::Shop, [&] {
            Value deck = Value::Array({});
            for (int i = 0; i < size - 1; ++i) Run("array_push", nullptr, {deck, game::Cherry});
            Run("array_push", nullptr, {deck, game::Moon});
            Global("deck", deck);
        }));
        CInstance* spawner = h->FirstInstance("InventorySpawner");
        EXPECT_EQ(Count("Cherry"), size == 50 ? 49 : 1);
        EXPECT_EQ(Count("Moon"), 1);
        for (CInstance* piece : Pieces()) {
            EXPECT_NEAR(Real(piece, "x"), Real(spawner, "x"), 200);
            EXPECT_NEAR(Real(piece, "y"), Real(spawner, "y"), 100);
        }
        h->RunFrames(2);
        EXPECT_EQ(Run("draw_get_alpha", nullptr).Real(), 1);
    }
}

TEST_F(ShopSpots, TheInventoryDimsThePlayedPiecesAndShowsTheBoughtPassives) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Inventory, [&] {
        Value deck = Value::Array({});
        for (int i = 0; i < 60; ++i) Run("array_push", nullptr, {deck, game::Cherry});
        Global("deck", deck);
        GlobalList("deckPlayed", {game::Cherry, game::Cherry, game::Cherry});
        GlobalList("deckTemporary", {game::Cherry, game::Cherry, game::Moon});
        GlobalList("ObjectBought", {game::Triangle25, game::Triangle31});
    }));
    ASSERT_EQ(Count("Cherry"), 2);
    int dimmed = 0;
    for (CInstance* cherry : h->Instances("Cherry")) {
        if (Real(cherry, "image_alpha") != 0.5) continue;
        ++dimmed;
        // Faded, still readable on the dark room: every channel of the blend keeps over half the colour.
        const auto blend = static_cast<uint32_t>(Real(cherry, "image_blend"));
        for (int shift : {0, 8, 16}) EXPECT_GT((blend >> shift) & 0xFF, 0x80u) << std::hex << blend;
    }
    EXPECT_EQ(dimmed, 1);
    EXPECT_EQ(Real(h->FirstInstance("Moon"), "image_alpha"), 1);
    EXPECT_EQ(Passives(), 2);
    // The tutorial box, drawn later in the frame, leaves its own alpha (0.8) behind.
    for (CInstance* box : h->Instances("UI_Tuto")) Instance_DestroyWithoutEvent(box);
    h->RunFrames(2);
    EXPECT_EQ(Run("draw_get_alpha", nullptr).Real(), 1);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    EXPECT_EQ(Passives(), 0);
}

// ---- the deck room ---------------------------------------------------------------------------------

TEST_F(ShopSpots, TheDeckRoomOffersTwoOfEachCommonAndOneOfEachRare) {
    struct Case {
        std::vector<int32_t> medals;
        std::vector<const char*> common, rare;
    };
    const std::vector<int32_t> all = {game::CapitalismMedal,  game::TutoMedal,           game::ComputerMedal,
                                      game::CelebrationMedal, game::GamingMedal,         game::ElephantMedal,
                                      game::RealityMedal,     game::ClaustrophobiaMedal, game::StrikeMedal};
    const std::vector<const char*> baseCommon = {"Pluton", "Cherry", "Ladybugs"};
    const std::vector<const char*> baseRare = {"Strawberry", "Moon", "Mouse"};
    std::vector<const char*> allCommon = baseCommon, allRare = baseRare;
    for (const char* k :
         {"FloppyDisk", "ChristmasBall", "WhiteDiscoball", "JLetter", "Eyeball", "GolfBall", "Bus"})
        allCommon.push_back(k);
    for (const char* k : {"Coins", "BlueDiscoball", "ZLetter", "BillardBall", "Car", "Bullet"})
        allRare.push_back(k);
    std::vector<const char*> celebrationCommon = baseCommon, celebrationRare = baseRare;
    celebrationCommon.push_back("WhiteDiscoball");
    celebrationRare.push_back("BlueDiscoball");
    for (const Case& c : {Case{{}, baseCommon, baseRare}, Case{all, allCommon, allRare},
                          Case{{game::CelebrationMedal}, celebrationCommon, celebrationRare}}) {
        ASSERT_NO_FATAL_FAILURE(Begin(game::DeckEdit, [&] {
            Value medals = Value::Array({});
            for (int32_t m : c.medals) Run("array_push", nullptr, {medals, m});
            Global("UnlockListMedals", medals);
            Global("pdeck_common", 3);
            Global("pdeck_rare", 1);
        }));
        EXPECT_EQ(h->GlobalReal("pdeck_common"), 0);
        EXPECT_EQ(h->GlobalReal("pdeck_rare"), 0);
        EXPECT_EQ(Pieces().size(), 2 * c.common.size() + c.rare.size());
        // Laid out in the pool area (the bodies may have pushed each other a little since).
        for (const auto& [kinds, copies, y] : {std::tuple{c.common, 2, 400.0}, std::tuple{c.rare, 1, 850.0}})
            for (const char* kind : kinds) {
                EXPECT_EQ(Count(kind), copies) << kind;
                for (CInstance* piece : h->Instances(kind)) {
                    EXPECT_NEAR(Real(piece, "x"), 400, 130) << kind;
                    EXPECT_NEAR(Real(piece, "y"), y, 80) << kind;
                }
            }
        EXPECT_GE(Real(h->FirstInstance("PersonalizedDeckSpawner"), "x"), 1100);
    }
}

}  // namespace

}  // namespace e2e_game_shop_spots
