// The merge rules' base played on the game's own content (content/game built with zvpack): pieces
// with their catalogue values, merging, the death line, the spawning scripts, popups, deck editing,
// shop purchases, codex marks, price labels and shadows, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "content_ids/game.h"
#include "platform/window/window.h"
#include "runner/shell/window/main_window.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/value/value.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "runner/audio/api/kkal.h"
#include "runner/shell/gamepad/gamepad.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/harness.h"

namespace e2e_game_rules_base {

namespace {

using zv::Value;

class RulesBase : public GameTest {
  protected:
    // The output device is mixed by no thread: a sound played stays playing until a test stops it,
    // however slowly the machine runs.
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override {
        h.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    void Begin(int32_t room, bool realGpu = false) {
        // The sound groups the game asks for are found loaded at once, however slow their loader
        // thread: otherwise the frames run while waiting for them, which a busy machine moves, set
        // where the arena's animated background stands when a test compares two of its frames.
        E2EOptions options = ContentGame_RealGame(realGpu);
        options.waitedSoundGroupLoads = true;
        ASSERT_NO_FATAL_FAILURE(StartGame(options));
        // The popups' sounds are there to play.
        for (int frame = 0; frame < 600; ++frame) {
            if (static_cast<bool>(Run("audio_group_is_loaded", nullptr, {game::audiogroup_sfx}))) break;
            h->RunFrames(1);
        }
        ASSERT_TRUE(static_cast<bool>(Run("audio_group_is_loaded", nullptr, {game::audiogroup_sfx})));
        // A run's state as a new run sets it, then what each test relies on.
        Run("CreateGame", h->FirstInstance("GlobalManager"), {0});
        Global("loadgame", false);
        Global("DataAllTime", Value::Struct());
        Global("UnlockListItems", Value::Array({}));
        Global("fpsnum", 60);
        Global("fruit1", 0);
        Global("Score", 0);
        Value datas = Value::Struct();
        Run("variable_struct_set", nullptr, {datas, "NbCreated", 0});
        Global("Datas", datas);
        Global("difficulty", 0);
        Global("tutorialstep", 0);
        Global("Lives", 3);
        Global("controlleractive", false);
        Global("vibration", true);
        Global("pdeck_common", 0);
        Global("pdeck_rare", 0);
        Global("Money", 0);
        Global("DataGoldSpentGame", 0);
        Global("deck", Value::Array({}));
        Global("ObjectBought", Value::Array({}));
        Global("ObjectList", Value::Array({}));
        // The arena's medal manager earns no medal behind a test's back: the tutorial medal held and
        // one medal already earned in this run (none to show in the recap room).
        Global("UnlockListMedals", Value::Array({game::TutoMedal}));
        Global("UnlocksMedalsRecap",
               room == game::Recap ? Value::Array({}) : Value::Array({game::TutoMedal}));
        Global("id_challenge", 0);
        for (const char* pool : {"Circle_Common", "Circle_Rare", "Circle_Epic", "Circle_Legendary"})
            Global(pool, Value::Array({}));
        Global("costpassive", 0);
        Global("correctheightUI", 0);
        Global("bossdailyid", 0);
        Global("scoreobjectiveid", 0);
        GoTo(room);
    }
    double Real(CInstance* inst, const char* name) const { return h->InstanceReal(inst, name); }
    std::string Text(CInstance* inst, const char* name) const { return h->InstanceString(inst, name); }
    double AllTime(const char* key) {
        Value v = Run("variable_struct_get", nullptr, {GlobalValue("DataAllTime"), key});
        return v.raw()->kind == VALUE_UNDEFINED ? std::nan("") : v.Real();
    }
    Value GlobalValue(const char* name) { return Run("variable_global_get", nullptr, {name}); }
    bool Contains(const char* arrayGlobal, double value) {
        return static_cast<bool>(Run("array_contains", nullptr, {GlobalValue(arrayGlobal), value}));
    }
    int Count(const char* object) const { return h->InstanceCount(object); }
    // The room's own layout taken away, so that a test's instances are the only ones.
    void ClearLayout(std::initializer_list<const char*> objects) {
        for (const char* object : objects)
            for (CInstance* inst : h->Instances(object)) Run("instance_destroy", inst);
        h->RunFrames(1);
    }
};

// ---- the piece base -------------------------------------------------------------------------------

struct CatalogueRow {
    const char* object;
    const char* desc;
    double objcost, combinepoints, eatingpoints, generaterequirement;
    const char* futureobject;
};

// Every piece of the catalogue with its values; unset ones read the family's or the base default.
const CatalogueRow kCatalogue[] = {
    {"Cherry", "tr_cherry", 1, 2, 3, 0, "Strawberry"},
    {"Strawberry", "tr_strawberry", 3, 5, 7, 0, "Raisin"},
    {"Raisin", "tr_raisin", 5, 10, 0, 0, "Apple"},
    {"Melon", "tr_melon", 150, 100, 70, 0, "Watermelon"},
    {"Ladybugs", "tr_ladybugs", 1, 1, 1, 0, "Mouse"},
    {"Mouse", "tr_mouse", 3, 3, 3, 0, "Cat"},
    {"Cat", "tr_cat", 5, 7, 7, 0, "Dog"},
    {"Dog", "tr_dog", 10, 15, 25, 0, "Bear"},
    {"Bear", "tr_bear", 50, 35, 70, 0, "Elephant"},
    {"Elephant", "tr_elephant", 150, 70, 150, 0, "Whale"},
    {"Pluton", "tr_pluton", 1, 3, 0, 0, "Moon"},
    {"Moon", "tr_moon", 3, 7, 0, 0, "Earth"},
    {"Earth", "tr_earth", 5, 15, 0, 0, "Saturn"},
    {"Saturn", "tr_saturn", 10, 30, 0, 0, "Jupiter"},
    {"Jupiter", "tr_jupiter", 50, 70, 0, 0, "Sun"},
    {"Sun", "tr_sun", 150, 150, 0, 0, "BlackHole"},
    {"BlackHole", "tr_blackhole", 500, 0, 0, 0, "None"},
    {"Meteorites", "tr_asteroids", 1, 0, 0, 0, "None"},
    {"FloppyDisk", "tr_floppydisk", 1, 4, 0, 4, "None"},
    {"Cassette", "tr_tape", 5, 11, 0, 3, "None"},
    {"DVD", "tr_dvd", 150, 111, 0, 3, "None"},
    {"GolfBall", "tr_golfball", 1, 3, 0, 0, "BillardBall"},
    {"BillardBall", "tr_billardball", 3, 7, 0, 0, "TennisBall"},
    {"TennisBall", "tr_tennisball", 5, 15, 0, 0, "BasketBall"},
    {"BasketBall", "tr_basketball", 10, 30, 0, 0, "RugbyBall"},
    {"RugbyBall", "tr_rugbyball", 50, 70, 0, 0, "YogaBall"},
    {"BowlingBall", "tr_bowlingball", 500, 0, 0, 0, "None"},
    {"Car", "tr_car", 3, 5, 0, 4, "None"},
    {"Bus", "tr_bus", 1, 10, 0, 8, "None"},
    {"Metro", "tr_metro", 50, 40, 0, 32, "None"},
    {"Bike", "tr_bike", 150, 100, 0, 64, "None"},
    {"BlueDiscoball", "tr_bluediscoball", 3, 2, 0, 0, "BlueDiscoball"},
    {"PinkDiscoball", "tr_pinkdisco", 5, 3, 0, 0, "PinkDiscoball"},
    {"GoldDiscoball", "tr_golddisco", 10, 5, 0, 0, "GoldDiscoball"},
    {"RainbowDiscoball", "tr_rainbowdisco", 50, 10, 0, 0, "RainbowDiscoball"},
    {"JLetter", "tr_letterJ", 1, 2, 0, 0, "ZLetter"},
    {"SLetter", "tr_letterS", 5, 10, 0, 0, "LLetter"},
    {"LLetter", "tr_letterL", 10, 20, 0, 0, "OLetter"},
    {"OLetter", "tr_letterO", 50, 40, 0, 0, "TLetter"},
    {"ILetter", "tr_letterI", 500, 0, 0, 0, "None"},
    {"Bomb", "tr_bomb", 5, 0, 0, 0, "None"},
    {"BowlingPin", "tr_bowlingpin", 5, 0, 0, 0, "None"},
    {"Brick", "tr_brick", 1, 0, 0, 0, "None"},
    {"ChristmasBall", "tr_chrismasball", 1, 0, 0, 0, "None"},
    {"Coins", "tr_coin", 3, 0, 0, 0, "None"},
    {"Donut", "tr_donut", 10, 0, 0, 0, "None"},
    {"Eyeball", "tr_eyeball", 1, 0, 0, 0, "None"},
    {"Heart", "tr_heart", 10, 0, 0, 0, "None"},
    {"MoneyBill", "tr_bill", 10, 0, 0, 0, "None"},
    {"RedWheel", "tr_redwheel", 0, 0, 0, 0, "None"},
    {"Bullet", "tr_xobject", 3, 0, 0, 0, "None"},
    {"GoldenEyeball", "tr_goldeneyeball", 3, 0, 0, 0, "None"},
    {"EvilWheel", "tr_nail", 0, 20, 0, 0, "None"},
    {"BabyWheel", "tr_babywheel", 0, 20, 0, 0, "None"},
    {"BikeWheel", "tr_bikewheel", 0, 20, 0, 0, "BikeWheel"},
    {"Dart", "tr_dart", 1, 0, 0, 0, "None"},
};

TEST_F(RulesBase, EveryPieceCarriesItsCatalogueValuesOverTheDefaults) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Loading));
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(row.object);
        const int32_t object = static_cast<int32_t>(Run("asset_get_index", nullptr, {row.object}).Real());
        ASSERT_GE(object, 0);
        CInstance* piece = Make(object, 100, 100);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(Text(piece, "desc"), row.desc);
        EXPECT_EQ(Real(piece, "objcost"), row.objcost);
        EXPECT_EQ(Real(piece, "combinepoints"), row.combinepoints);
        EXPECT_EQ(Real(piece, "eatingpoints"), row.eatingpoints);
        EXPECT_EQ(Real(piece, "generaterequirement"), row.generaterequirement);
        EXPECT_EQ(Text(piece, "futureobject"), row.futureobject);
        EXPECT_EQ(Real(piece, "speedx"), 0);
        EXPECT_EQ(Real(piece, "speedy"), 0);
    }
    // The family and single-piece variables.
    CInstance* golf = Make(game::GolfBall, 100, 100);
    EXPECT_EQ(Text(golf, "firstwallitem"), "Cherry");
    EXPECT_EQ(Real(golf, "firstwallhit"), 0);
    EXPECT_EQ(Text(Make(game::BowlingBall, 100, 100), "firstwallitem"), "");
    EXPECT_EQ(Text(Make(game::Metro, 100, 100), "evolveobject"), "Bike");
    EXPECT_EQ(Real(Make(game::Bomb, 100, 100), "invoked"), 0);
    EXPECT_EQ(Real(Make(game::Coins, 100, 100), "invoked"), 0);
    CInstance* dart = Make(game::Dart, 100, 100);
    EXPECT_EQ(Real(dart, "hascollide"), 0);
    EXPECT_EQ(Real(dart, "attachedobject"), -4);
    EXPECT_EQ(Real(Make(game::ILetter, 100, 100), "bounce"), 0);
    EXPECT_EQ(Text(Make(game::Apple, 100, 100), "desc"), "tr_apple");
    // Sizes by tier: the sprite's width is the body's diameter.
    EXPECT_EQ(Real(Make(game::Cherry, 100, 100), "sprite_width"), 64);
    EXPECT_EQ(Real(Make(game::Melon, 100, 100), "sprite_width"), 250);
    EXPECT_EQ(Real(Make(game::BlackHole, 100, 100), "sprite_width"), 300);
    EXPECT_EQ(Real(Make(game::Donut, 100, 100), "sprite_width"), 80);
    EXPECT_EQ(Real(Make(game::Bike, 100, 100), "sprite_width"), 56);
}

TEST_F(RulesBase, APieceIsCountedAsPlayedAndDiscoveredInTheArenaOnce) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Make(game::Cherry, 300, 200);
    EXPECT_EQ(AllTime("Cherryplayed"), 1);
    EXPECT_EQ(AllTime("Cherry"), 1);
    EXPECT_TRUE(Contains("UnlockListItems", game::Cherry));
    Make(game::Cherry, 500, 200);
    EXPECT_EQ(AllTime("Cherryplayed"), 2);
    EXPECT_EQ(Run("array_length", nullptr, {GlobalValue("UnlockListItems")}).Real(), 1);
    // A restored run does not count its pieces as played, but still discovers them.
    Global("loadgame", true);
    Make(game::Strawberry, 700, 200);
    EXPECT_TRUE(std::isnan(AllTime("Strawberryplayed")));
    EXPECT_EQ(AllTime("Strawberry"), 1);
}

TEST_F(RulesBase, AnUndiscoveredPieceIsDarkOnTheCodexPagesAndADiscoveredOneIsNot) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Unlocks_Child_2));
    Global("UnlockListItems", Value::Array({game::Strawberry}));
    CInstance* cherry = Make(game::Cherry, 300, 300);
    EXPECT_EQ(Text(cherry, "desc"), "tr_undiscover");
    EXPECT_EQ(Real(cherry, "image_blend"), 0);
    EXPECT_NEAR(Real(cherry, "image_alpha"), 0.8, 1e-6);
    CInstance* strawberry = Make(game::Strawberry, 600, 300);
    EXPECT_EQ(Text(strawberry, "desc"), "tr_strawberry");
    EXPECT_EQ(Real(strawberry, "image_alpha"), 1);
    // Outside the arena nothing is counted.
    EXPECT_TRUE(std::isnan(AllTime("Cherryplayed")));
}

TEST_F(RulesBase, TheSpinPassiveTurnsPiecesAtTheSameSpeedAtAnyFrameRate) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Global("fpsnum", 30);
    CInstance* cherry = Make(game::Cherry, 960, 300);
    Make(game::Triangle32, 0, 0);
    Make(game::Triangle31, 0, 0);
    h->RunFrames(1);
    const double before = Real(cherry, "phy_rotation");
    h->RunFrames(1);
    EXPECT_NEAR(Real(cherry, "phy_rotation") - before, 1.5, 1e-3);
    EXPECT_EQ(Real(cherry, "phy_fixed_rotation"), 1);
}

TEST_F(RulesBase, AVelocitySavedAtRoomEndIsRestoredAtRoomStart) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* cherry = Make(game::Cherry, 960, 300);
    h->RunFrames(10);
    Run("event_perform", cherry, {7, 5});
    EXPECT_NEAR(Real(cherry, "speedy"), Real(cherry, "phy_speed_y"), 1e-6);
    EXPECT_GT(Real(cherry, "speedy"), 0);
    ASSERT_TRUE(h->SetInstanceVar(cherry, "speedx", *Value(3).raw()));
    ASSERT_TRUE(h->SetInstanceVar(cherry, "speedy", *Value(-2).raw()));
    Run("event_perform", cherry, {7, 4});
    EXPECT_NEAR(Real(cherry, "phy_speed_x"), 3, 1e-4);
    EXPECT_NEAR(Real(cherry, "phy_speed_y"), -2, 1e-4);
}

// ---- merging --------------------------------------------------------------------------------------

TEST_F(RulesBase, TwoCherriesMergeIntoAStrawberryWhereTheyTouch) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    // Side by side, a pixel into each other: they touch in the first step.
    Make(game::Cherry, 900, 400);
    Make(game::Cherry, 963, 400);
    ASSERT_TRUE(h->RunUntil([&] { return Count("Strawberry") > 0; }, 5)) << Console();
    EXPECT_EQ(Count("Cherry"), 0);
    EXPECT_EQ(Count("Strawberry"), 1);
    CInstance* strawberry = h->FirstInstance("Strawberry");
    EXPECT_NEAR(Real(strawberry, "x"), 931.5, 2);
    EXPECT_NEAR(Real(strawberry, "y"), 400, 4);
    EXPECT_EQ(h->GlobalReal("Score"), 2);
    EXPECT_EQ(h->GlobalReal("fruit1"), 0);
    EXPECT_EQ(Run("variable_struct_get", nullptr, {GlobalValue("Datas"), "NbCreated"}).Real(), 1);
    // The merge's popup shows its points.
    ASSERT_EQ(Count("ScoreTextDraw"), 1);
    EXPECT_EQ(Real(h->FirstInstance("ScoreTextDraw"), "scoreval"), 2);
}

TEST_F(RulesBase, PiecesThatDoNotMergeStayAsTheyAre) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Make(game::BlackHole, 700, 400);  // "None"
    Make(game::BlackHole, 999, 400);
    Make(game::Cherry, 1300, 400);  // unlike objects
    Make(game::Strawberry, 1379, 400);
    h->RunFrames(5);
    EXPECT_EQ(Count("BlackHole"), 2);
    EXPECT_EQ(Count("Cherry"), 1);
    EXPECT_EQ(Count("Strawberry"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 0);
}

TEST_F(RulesBase, APieceTouchingADonutBecomesItsNextTier) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Make(game::Strawberry, 900, 400);
    Make(game::Donut, 987, 400);
    ASSERT_TRUE(h->RunUntil([&] { return Count("Raisin") > 0; }, 5)) << Console();
    EXPECT_EQ(Count("Strawberry"), 0);
    EXPECT_EQ(Count("Raisin"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 5);
}

TEST_F(RulesBase, APieceTouchingTwoEqualPiecesMergesOnce) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Make(game::Cherry, 900, 400);
    Make(game::Cherry, 963, 400);
    Make(game::Cherry, 1026, 400);
    h->RunFrames(2);
    EXPECT_EQ(Count("Strawberry"), 1);
    EXPECT_EQ(Count("Cherry"), 1);
    EXPECT_EQ(h->GlobalReal("Score"), 2);
}

TEST_F(RulesBase, TheTutorialsFirstMergeMovesItOn) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Global("difficulty", -1);
    Global("tutorialstep", 1);
    Make(game::Cherry, 900, 400);
    Make(game::Cherry, 963, 400);
    ASSERT_TRUE(h->RunUntil([&] { return Count("Strawberry") > 0; }, 5));
    EXPECT_EQ(h->GlobalReal("tutorialstep"), 2);
}

TEST_F(RulesBase, OutsideTheArenaObjectCombineChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Home));
    CInstance* cherry = Make(game::Cherry, 900, 400);
    Run("ObjectCombine", cherry, {game::Strawberry, 2});
    EXPECT_EQ(Count("Cherry"), 1);
    EXPECT_EQ(Count("Strawberry"), 0);
    EXPECT_EQ(h->GlobalReal("Score"), 0);
}

// ---- the death line -------------------------------------------------------------------------------

TEST_F(RulesBase, APieceOnTheDeathLineCostsALifeWithBurstPopupShakeAndVibration) {
    GameSteps_Pad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    GameSteps_Pad::FocusWindow();
    h->RunFrames(2);
    ASSERT_NE(Gamepad_Device(0), nullptr);
    CInstance* line = Make(game::DeathLine, 960, 700);
    CInstance* cursor = Make(game::CursorController, 0, 0);
    const auto motors = [] {
        return std::make_pair(Gamepad_Device(0)->leftMotor, Gamepad_Device(0)->rightMotor);
    };
    // The shake on the layer "ScreenShake": a screen-shake filter at speed 1 and magnitude 3.
    const auto shaking = [&] {
        const Value fx = Run("layer_get_fx", nullptr, {"ScreenShake"});
        if (fx.raw()->kind == VALUE_REAL && fx.Real() == -1) return false;
        EXPECT_EQ(Run("fx_get_name", nullptr, {fx}).Text(), "_filter_screenshake");
        EXPECT_EQ(Run("fx_get_parameter", nullptr, {fx, "g_ShakeSpeed"}).Real(), 1);
        EXPECT_EQ(Run("fx_get_parameter", nullptr, {fx, "g_Magnitude"}).Real(), 3);
        return true;
    };
    ASSERT_FALSE(shaking());
    // Played with the pad, vibration allowed: the pad vibrates on both motors.
    Global("controlleractive", true);
    Global("vibration", true);
    Make(game::Cherry, 960, 600);
    ASSERT_TRUE(h->RunUntil([&] { return Count("Cherry") == 0; }, 60)) << Console();
    EXPECT_EQ(h->GlobalReal("Lives"), 2);
    EXPECT_EQ(AllTime("Cherrylava"), 1);
    ASSERT_EQ(Count("HeartTextDraw"), 1);
    EXPECT_EQ(Real(h->FirstInstance("HeartTextDraw"), "scoreval"), -1);
    EXPECT_TRUE(shaking());
    EXPECT_EQ(motors(), std::make_pair(1.0f, 1.0f));
    // The shake lasts 0.15 s and the vibration 0.5 s at 60 frames a second.
    EXPECT_EQ(Run("alarm_get", line, {7}).Real(), 9);
    EXPECT_EQ(Run("alarm_get", cursor, {8}).Real(), 30);
    h->RunFrames(9);
    EXPECT_FALSE(shaking());
    EXPECT_EQ(motors(), std::make_pair(1.0f, 1.0f));
    h->RunFrames(21);
    EXPECT_EQ(motors(), std::make_pair(0.0f, 0.0f));
    // A second one raises the lava count. Without the pad, or with vibration off, the screen shakes,
    // the pad stays still and its stop is still set.
    const std::pair<bool, bool> quiet[] = {{false, true}, {true, false}};
    double lives = 1;
    for (const auto& [active, allowed] : quiet) {
        Global("controlleractive", active);
        Global("vibration", allowed);
        Make(game::Cherry, 960, 600);
        ASSERT_TRUE(h->RunUntil([&] { return Count("Cherry") == 0; }, 60));
        EXPECT_EQ(h->GlobalReal("Lives"), lives);
        EXPECT_EQ(AllTime("Cherrylava"), 3 - lives);
        EXPECT_TRUE(shaking());
        EXPECT_EQ(motors(), std::make_pair(0.0f, 0.0f)) << active << allowed;
        EXPECT_EQ(Run("alarm_get", cursor, {8}).Real(), 30);
        h->RunFrames(30);
        --lives;
    }
}

// Outside the arena room a piece touching a death line is left alone and costs nothing.
TEST_F(RulesBase, APieceOnADeathLineOutsideTheArenaCostsNothing) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Shop));
    CInstance* line = Make(game::DeathLine, 960, 700);
    const int cherries = Count("Cherry");
    CInstance* cherry = Make(game::Cherry, 960, 600);
    h->RunFrames(90);
    EXPECT_EQ(h->GlobalReal("Lives"), 3);
    EXPECT_EQ(Count("HeartTextDraw"), 0);
    EXPECT_EQ(Count("Cherry"), cherries + 1);
    EXPECT_TRUE(std::isnan(AllTime("Cherrylava")));
    EXPECT_EQ(Run("alarm_get", line, {7}).Real(), -1);
    // It fell onto the line and rests there.
    EXPECT_GT(Real(cherry, "y"), 620);
}

TEST_F(RulesBase, TwoPiecesOnTheLineInOneStepCostTwoLives) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Make(game::DeathLine, 960, 700);
    Make(game::Cherry, 700, 600);
    Make(game::Cherry, 1200, 600);
    ASSERT_TRUE(h->RunUntil([&] { return Count("Cherry") == 0; }, 60));
    EXPECT_EQ(h->GlobalReal("Lives"), 1);
    EXPECT_EQ(Count("HeartTextDraw"), 2);
}

// ---- deck editing and the shop --------------------------------------------------------------------

TEST_F(RulesBase, TheDeckTakesFourCommonsAndOneRareByClicks) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::DeckEdit));
    ClearLayout({"PersonalizedDeckSpawner"});
    Make(game::PersonalizedDeckSpawner, 1300, 500);
    ClearLayout({"Pluton", "Cherry", "Ladybugs", "Strawberry", "Moon", "Mouse"});
    Global("pdeck_common", 3);
    Make(game::Cherry, 300, 300);
    h->Click(300, 300);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("pdeck_common"), 4);
    CInstance* added = h->FirstInstance("Cherry");
    ASSERT_NE(added, nullptr);
    // Placed within 300 and 50 of the deck's spawner at (1300, 500), then moved by the one frame of
    // physics run since (a fraction of a pixel, down).
    EXPECT_GE(Real(added, "x"), 1000 - 2);
    EXPECT_LE(Real(added, "x"), 1600 + 2);
    EXPECT_GE(Real(added, "y"), 450 - 2);
    EXPECT_LE(Real(added, "y"), 550 + 2);
    // The quota is full: the next common piece stays in the pool, greyed. It lies clear of where a
    // piece sent back to the pool appears (400 +- 100, 400 +- 50), which would push it.
    CInstance* ladybug = Make(game::Ladybugs, 150, 250);
    h->Click(150, 250);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("pdeck_common"), 4);
    EXPECT_EQ(Real(ladybug, "x"), 150);
    EXPECT_EQ(Real(ladybug, "image_blend"), 0x2D2D2D);
    EXPECT_EQ(Real(ladybug, "image_alpha"), 0.5);
    // One rare piece, then no more.
    Make(game::Strawberry, 300, 700);
    h->Click(300, 700);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("pdeck_rare"), 1);
    CInstance* mouse = Make(game::Mouse, 300, 700);
    h->Click(300, 700);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("pdeck_rare"), 1);
    EXPECT_EQ(Real(mouse, "x"), 300);
    // A common piece clicked in the deck area goes back to the upper pool; the others are white again.
    const int cx = static_cast<int>(Real(added, "x")), cy = static_cast<int>(Real(added, "y"));
    h->Click(cx, cy);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("pdeck_common"), 3);
    CInstance* back = h->FirstInstance("Cherry");
    ASSERT_NE(back, nullptr);
    // It appears at 400 +- 100, 400 +- 50; one overlapping a piece of the pool is pushed off it by
    // up to its radius (32) in its first step.
    EXPECT_NEAR(Real(back, "x"), 400, 100 + 32);
    EXPECT_NEAR(Real(back, "y"), 400, 50 + 32);
    EXPECT_EQ(Real(ladybug, "image_blend"), 0xFFFFFF);
    EXPECT_EQ(Real(ladybug, "image_alpha"), 1);
}

TEST_F(RulesBase, TheGamepadsFirstButtonClicksThePieceUnderTheCursor) {
    GameSteps_Pad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    ASSERT_NO_FATAL_FAILURE(Begin(game::DeckEdit));
    // Standard controllers are read while the game window has the focus.
    GameSteps_Pad::FocusWindow();
    ClearLayout({"PersonalizedDeckSpawner"});
    Make(game::PersonalizedDeckSpawner, 1300, 500);
    ClearLayout({"Pluton", "Cherry", "Ladybugs", "Strawberry", "Moon", "Mouse"});
    // The deck room's own cursor goes there by the stick.
    ASSERT_TRUE(pad.SteerCursor(*h, 300, 300));
    Make(game::Cherry, 300, 300);
    Make(game::Ladybugs, 600, 300);  // not under the cursor
    h->RunFrames(1);
    pad.Set(SDL_CONTROLLER_BUTTON_A, true);
    h->RunFrames(1);
    pad.Set(SDL_CONTROLLER_BUTTON_A, false);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("pdeck_common"), 1);
    EXPECT_GE(Real(h->FirstInstance("Cherry"), "x"), 1000);
    EXPECT_EQ(Real(h->FirstInstance("Ladybugs"), "x"), 600);
    h.reset();
}

TEST_F(RulesBase, TheShopSellsWhatTheMoneyPaysForOnTheShelfOnly) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Shop));
    Global("Money", 1);
    ClearLayout({"InventorySpawner"});
    CInstance* spawner = Make(game::InventorySpawner, 960, 800);
    ASSERT_TRUE(h->SetInstanceVar(spawner, "_arraylength", *Value(0).raw()));
    ASSERT_TRUE(h->SetInstanceVar(spawner, "_itemthreshold", *Value(5).raw()));
    CInstance* quit = Make(game::B_QuitShop, 0, 0);
    Run("variable_instance_set", quit, {-1, "visible", false});
    ASSERT_EQ(Real(quit, "visible"), 0);
    Make(game::Cherry, 500, 300);
    h->Click(500, 300);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("Money"), 0);
    EXPECT_EQ(h->GlobalReal("DataGoldSpentGame"), 1);
    EXPECT_EQ(Real(quit, "visible"), 1);
    EXPECT_TRUE(Contains("deck", game::Cherry));
    ASSERT_EQ(Count("Cherry"), 1);  // the copy in the inventory view
    EXPECT_NEAR(Real(h->FirstInstance("Cherry"), "x"), 960, 300);
    EXPECT_NEAR(Real(h->FirstInstance("Cherry"), "y"), 800, 150);
    // One unit short: refused.
    CInstance* strawberry = Make(game::Strawberry, 700, 300);
    Global("Money", 2);
    h->Click(700, 300);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("Money"), 2);
    EXPECT_EQ(Real(strawberry, "x"), 700);
    // Below the shelf nothing is sold.
    Global("Money", 10);
    CInstance* low = Make(game::Ladybugs, 1200, 600);
    h->Click(1200, 600);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("Money"), 10);
    EXPECT_EQ(Real(low, "x"), 1200);
    // Past the inventory threshold a piece already in the deck is added without a copy.
    ASSERT_TRUE(h->SetInstanceVar(spawner, "_arraylength", *Value(6).raw()));
    Make(game::Cherry, 300, 200);
    h->Click(300, 200);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("Money"), 9);
    EXPECT_EQ(Count("Cherry"), 1);
    EXPECT_EQ(Run("array_length", nullptr, {GlobalValue("deck")}).Real(), 2);
}

TEST_F(RulesBase, ATutorialPurchaseMovesItOn) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Shop));
    Global("Money", 5);
    Global("difficulty", -1);
    Global("tutorialstep", 5);
    CInstance* spawner = Make(game::InventorySpawner, 960, 800);
    ASSERT_TRUE(h->SetInstanceVar(spawner, "_arraylength", *Value(0).raw()));
    ASSERT_TRUE(h->SetInstanceVar(spawner, "_itemthreshold", *Value(5).raw()));
    Make(game::Cherry, 500, 300);
    h->Click(500, 300);
    h->RunFrames(1);
    EXPECT_EQ(h->GlobalReal("tutorialstep"), 6);
}

// ---- codex marks ----------------------------------------------------------------------------------

TEST_F(RulesBase, TheDailyCodexCrossesOutWhatTheRunCannotOffer) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Unlocks));
    const int32_t shown[] = {game::Cherry,     game::Strawberry, game::Heart, game::Bomb,
                             game::Triangle31, game::Triangle36, game::DVD,   game::FloppyDisk};
    Value unlocked = Value::Array({});
    for (int32_t o : shown) Run("array_push", nullptr, {unlocked, o});
    Global("UnlockListItems", unlocked);
    Global("id_challenge", 10);
    Global("Circle_Common", Value::Array({game::Cherry}));
    Global("Circle_Rare", Value::Array({game::Cassette}));
    struct Case {
        int32_t object;
        double alpha;
    } cases[] = {{game::Cherry, 1},       {game::Strawberry, 0.2}, {game::Heart, 1}, {game::Bomb, 0.2},
                 {game::Triangle31, 0.2}, {game::Triangle36, 1},   {game::DVD, 0.2}, {game::FloppyDisk, 0.2}};
    std::vector<CInstance*> made;
    double x = 100;
    for (const Case& c : cases) made.push_back(Make(c.object, x += 200, 400));
    h->RunFrames(2);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_NEAR(Real(made[i], "image_alpha"), cases[i].alpha, 1e-6) << "object " << cases[i].object;
    // Not the daily challenge: nothing is marked.
    unlocked = Value();
    ASSERT_NO_FATAL_FAILURE(Begin(game::Unlocks_Child_3));
    Global("UnlockListItems", Value::Array({game::Strawberry}));
    CInstance* strawberry = Make(game::Strawberry, 400, 400);
    h->RunFrames(2);
    EXPECT_EQ(Real(strawberry, "image_alpha"), 1);
}

// ---- price labels and shadows, drawn ---------------------------------------------------------------

// Pixels of the box around (x, y) in gold and in light red.
struct LabelColours {
    int gold = 0, red = 0;
};
LabelColours ColoursAround(const E2EHarness& h, int x, int y, int halfWidth = 60, int halfHeight = 22) {
    LabelColours c;
    for (int py = y - halfHeight; py <= y + halfHeight; ++py)
        for (int px = x - halfWidth; px <= x + halfWidth; px += 2) {
            uint32_t p = 0;
            if (!h.Pixel(px, py, &p)) continue;
            const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            if (r > 180 && g > 140 && b < 110) ++c.gold;
            if (r > 180 && g < 150 && b > 60) ++c.red;
        }
    return c;
}

TEST_F(RulesBase, ShopLabelsShowThePriceInGoldWhenAffordableAndInRedWhenNot) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Shop, true));
    Global("Money", 3);
    Make(game::Strawberry, 500, 300);  // 3: exactly the money
    Make(game::Raisin, 900, 300);      // 5: too dear
    Make(game::Ladybugs, 1300, 600);   // below the shelf: no label
    h->RunFrames(2);
    const LabelColours affordable = ColoursAround(*h, 500, 135);
    const LabelColours dear = ColoursAround(*h, 900, 135);
    const LabelColours none = ColoursAround(*h, 1300, 135);
    EXPECT_GT(affordable.gold, 20);
    EXPECT_EQ(affordable.red, 0);
    EXPECT_GT(dear.red, 20);
    EXPECT_EQ(dear.gold, 0);
    EXPECT_EQ(none.gold + none.red, 0);
}

TEST_F(RulesBase, PassiveShopLabelsShowThePassivePrice) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::PassiveShop, true));
    Global("Money", 10);
    Global("costpassive", 7);
    Make(game::Triangle31, 800, 600);
    h->RunFrames(2);
    EXPECT_GT(ColoursAround(*h, 800, 530).gold, 20);
}

TEST_F(RulesBase, EveryPieceCastsAHalfDarkShadowShiftedTenPixels) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Recap, true));
    h->RunFrames(1);
    // The room's own picture at both probes first: the background is a gradient.
    uint32_t ground = 0, groundBeside = 0, shadow = 0, beside = 0;
    ASSERT_TRUE(h->Pixel(960 + 36, 550, &ground));
    ASSERT_TRUE(h->Pixel(960 - 36, 530, &groundBeside));
    // A planet: a full disc, so the probes fall on its shadow whatever its markings.
    CInstance* cherry = Make(game::Pluton, 960, 540);
    ASSERT_TRUE(h->SetInstanceVar(cherry, "image_alpha", *Value(0.2).raw()));
    ASSERT_TRUE(h->SetInstanceVar(cherry, "phy_active", *Value(false).raw()));
    h->RunFrames(2);
    // Outside the piece (32 px across its centre) but inside its shadow; and as far out on the other side.
    ASSERT_TRUE(h->Pixel(960 + 36, 550, &shadow));
    ASSERT_TRUE(h->Pixel(960 - 36, 530, &beside));
    for (int shift = 0; shift < 24; shift += 8) {
        const int g = (ground >> shift) & 0xFF, s = (shadow >> shift) & 0xFF;
        EXPECT_NEAR(s, g / 2, 2) << "channel " << shift / 8;
    }
    EXPECT_EQ(beside & 0xFFFFFF, groundBeside & 0xFFFFFF);
}

// The home menu's loose logo piece is a prop, not a piece: the room's shadow manager shades it too.
TEST_F(RulesBase, TheHomeMenusPropCastsAShadow) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Home, true));
    ClearLayout({"MenuFunThingy", "CirclesBehavior"});
    CInstance* prop = h->FirstInstance("Logo_Storvik_SecondE");
    ASSERT_NE(prop, nullptr);
    ASSERT_TRUE(h->SetInstanceVar(prop, "phy_active", *Value(false).raw()));
    const int px = 300, py = 700, radius = 44;
    // The ground with the prop out of sight, then with it in place: pixels beyond the prop's circle but
    // within the circle shifted by (10, 10) turn half dark where the silhouette falls.
    auto place = [&](double x, double y) {
        ASSERT_TRUE(h->SetInstanceVar(prop, "phy_position_x", *Value(x).raw()));
        ASSERT_TRUE(h->SetInstanceVar(prop, "phy_position_y", *Value(y).raw()));
        h->RunFrames(2);
    };
    auto ring = [&](std::vector<uint32_t>* out) {
        out->clear();
        for (int y = py - radius; y <= py + radius + 20; y += 2)
            for (int x = px - radius; x <= px + radius + 20; x += 2) {
                const double fromProp = std::hypot(x - px, y - py),
                             fromShadow = std::hypot(x - px - 10, y - py - 10);
                if (fromProp <= radius + 2 || fromShadow >= radius - 2) continue;
                uint32_t c = 0;
                ASSERT_TRUE(h->Pixel(x, y, &c));
                out->push_back(c);
            }
    };
    std::vector<uint32_t> ground, shaded;
    ASSERT_NO_FATAL_FAILURE(place(-500, -500));
    ASSERT_NO_FATAL_FAILURE(ring(&ground));
    ASSERT_NO_FATAL_FAILURE(place(px, py));
    ASSERT_NO_FATAL_FAILURE(ring(&shaded));
    ASSERT_EQ(ground.size(), shaded.size());
    size_t halved = 0;
    for (size_t i = 0; i < ground.size(); ++i) {
        const int g = ground[i] & 0xFF, s = shaded[i] & 0xFF;
        if (g > 8 && std::abs(s - g / 2) <= 2) ++halved;
    }
    // The piece is a letter, not a disc: only part of the ring lies under its silhouette's shadow.
    EXPECT_GE(halved, 10u) << halved << " of " << ground.size();
}

TEST_F(RulesBase, TheLifeLostBurstsSystemGoesWithItsLastParticle) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* at = Make(game::CursorController, 400, 400);
    Run("BurstLooseLife", at, {400, 400});
    const Value system = Run("variable_instance_get", at, {-1, "system"});
    EXPECT_TRUE(Run("part_system_exists", nullptr, {system}));
    h->RunFrames(79);
    EXPECT_TRUE(Run("part_system_exists", nullptr, {system}));
    h->RunFrames(2);
    EXPECT_FALSE(Run("part_system_exists", nullptr, {system}));
}

TEST_F(RulesBase, AShadowKeepsThePiecesScaleAndTheFadedBossFadesIt) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Recap, true));
    h->RunFrames(1);
    uint32_t ground = 0, shadow = 0;
    ASSERT_TRUE(h->Pixel(960 + 68, 550, &ground));
    CInstance* cherry = Make(game::Pluton, 960, 540);
    ASSERT_TRUE(h->SetInstanceVar(cherry, "phy_active", *Value(false).raw()));
    ASSERT_TRUE(h->SetInstanceVar(cherry, "image_xscale", *Value(2).raw()));
    ASSERT_TRUE(h->SetInstanceVar(cherry, "image_yscale", *Value(2).raw()));
    ASSERT_TRUE(h->SetInstanceVar(cherry, "image_angle", *Value(45).raw()));
    h->RunFrames(2);
    // 62 px across at scale 2: beyond the piece, within its shadow.
    ASSERT_TRUE(h->Pixel(960 + 68, 550, &shadow));
    EXPECT_NEAR(shadow & 0xFF, (ground & 0xFF) / 2, 2);
    // The faded boss of the daily run: a piece at alpha 0 casts nothing.
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena, true));
    Global("id_challenge", 10);
    Global("bossdailyid", 4);
    Global("scoreobjectiveid", 13);
    h->RunFrames(1);
    ASSERT_TRUE(h->Pixel(960 + 36, 300 + 10, &ground));
    CInstance* faded = Make(game::Pluton, 960, 300);
    ASSERT_TRUE(h->SetInstanceVar(faded, "phy_active", *Value(false).raw()));
    ASSERT_TRUE(h->SetInstanceVar(faded, "image_alpha", *Value(0).raw()));
    h->RunFrames(1);
    ASSERT_TRUE(h->Pixel(960 + 36, 300 + 10, &shadow));
    EXPECT_EQ(shadow & 0xFFFFFF, ground & 0xFFFFFF);
    // The same fight with only the objective set: the usual half-dark shadow.
    Global("bossdailyid", 0);
    h->RunFrames(1);
    ASSERT_TRUE(h->Pixel(960 + 36, 300 + 10, &shadow));
    // The arena's noise layer moves each frame: a looser bound than on a still room.
    EXPECT_NEAR(shadow & 0xFF, (ground & 0xFF) / 2, 8);
}

// ---- approach and spawning ------------------------------------------------------------------------

TEST_F(RulesBase, ApproachMovesTowardTheTargetWithoutPassingIt) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Loading));
    const struct {
        double value, target, step, expected;
    } cases[] = {{0, 10, 3, 3}, {9, 10, 3, 10}, {10, 10, 3, 10}, {10, 0, 4, 6},
                 {2, 0, 4, 0},  {5, 8, 0, 5},   {5, 8, -2, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(Run("Approach", nullptr, {c.value, c.target, c.step}).Real(), c.expected)
            << c.value << " " << c.target << " " << c.step;
}

TEST_F(RulesBase, GenerateDropsAPieceAboveTheArenaAndMarksItemsAsMadeByTheGame) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Make(game::ArenaParent, 960, 540);
    Run("Generate", nullptr, {game::Cherry});
    CInstance* cherry = h->FirstInstance("Cherry");
    ASSERT_NE(cherry, nullptr);
    EXPECT_GE(Real(cherry, "x"), 760);
    EXPECT_LE(Real(cherry, "x"), 1160);
    EXPECT_GE(Real(cherry, "y"), -300);
    EXPECT_LE(Real(cherry, "y"), -50);
    EXPECT_TRUE(std::isnan(Real(cherry, "invoked")));
    Run("Generate", nullptr, {game::Bomb});
    EXPECT_EQ(Real(h->FirstInstance("Bomb"), "invoked"), 1);
    EXPECT_EQ(Run("variable_struct_get", nullptr, {GlobalValue("Datas"), "NbCreated"}).Real(), 2);
    EXPECT_EQ(Run("array_length", nullptr, {GlobalValue("ObjectBought")}).Real(), 0);
}

TEST_F(RulesBase, GenerateMiddlePlacesNearTheMiddleAndRecordsPassiveItems) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Make(game::ArenaParent, 960, 540);
    Run("GenerateMiddle", nullptr, {game::Cherry});
    CInstance* cherry = h->FirstInstance("Cherry");
    ASSERT_NE(cherry, nullptr);
    EXPECT_GE(Real(cherry, "x"), 910);
    EXPECT_LE(Real(cherry, "x"), 1010);
    EXPECT_EQ(Real(cherry, "x"), std::floor(Real(cherry, "x")));
    EXPECT_GE(Real(cherry, "y"), 550);
    EXPECT_LE(Real(cherry, "y"), 650);
    EXPECT_EQ(Run("array_length", nullptr, {GlobalValue("ObjectBought")}).Real(), 0);
    Run("GenerateMiddle", nullptr, {game::Triangle31});
    EXPECT_EQ(Real(h->FirstInstance("Triangle31"), "invoked"), 1);
    EXPECT_TRUE(Contains("ObjectBought", game::Triangle31));
}

// ---- popups ---------------------------------------------------------------------------------------

TEST_F(RulesBase, PopupsShowTheNumberNoHigherThanHeight90) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* at = Make(game::CursorController, 400, 40);
    auto playing = [&](int32_t sound) {
        return static_cast<bool>(Run("audio_is_playing", nullptr, {sound}));
    };
    Run("ScoreText", at, {10});
    EXPECT_TRUE(playing(game::snd_popup_mid));
    EXPECT_FALSE(playing(game::snd_popup_low) || playing(game::snd_popup_high));
    Run("ScoreText", at, {0});
    EXPECT_TRUE(playing(game::snd_popup_low));
    EXPECT_FALSE(playing(game::snd_popup_high));
    Run("ScoreText", at, {50});
    EXPECT_TRUE(playing(game::snd_popup_high));
    EXPECT_EQ(Count("ScoreTextDraw"), 2);
    Run("audio_stop_all", nullptr);
    Run("ScoreTextHeart", at, {-1});
    EXPECT_TRUE(playing(game::snd_popup_low));
    EXPECT_FALSE(playing(game::snd_popup_mid));
    Run("ScoreText", at, {-1});
    EXPECT_EQ(Count("ScoreTextDraw"), 3);
    for (CInstance* popup : h->Instances("ScoreTextDraw")) {
        EXPECT_EQ(Real(popup, "x"), 400);
        EXPECT_EQ(Real(popup, "y"), 90);
    }
    Run("ScoreTextGold", at, {0});
    Run("ScoreTextDeleter", at, {0});
    EXPECT_EQ(Count("GoldTextDraw"), 1);
    EXPECT_EQ(Count("HeartTextDraw"), 1);
    EXPECT_EQ(Count("DeleterTextDraw"), 1);
    EXPECT_EQ(Real(h->FirstInstance("HeartTextDraw"), "scoreval"), -1);
    EXPECT_EQ(Real(h->FirstInstance("DeleterTextDraw"), "scoreval"), 0);
    // The scripts are also global functions.
    EXPECT_TRUE(Run("is_method", nullptr, {GlobalValue("ScoreText")}));
}

}  // namespace

}  // namespace e2e_game_rules_base
