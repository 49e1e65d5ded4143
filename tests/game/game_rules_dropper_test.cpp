// The dropper, the deleter tool and the gamepad cursor of the merge game, played end to end on the
// game's content built with zvpack: scripted mouse and gamepad, the run's globals set as the run
// set-up would leave them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "platform/window/window.h"
#include "runner/audio/api/kkal.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/ds_probe.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_rules_dropper {

namespace {

constexpr int kMinShip = 660;
constexpr int kMaxShip = 1260;
constexpr int kShipY = 102;
constexpr int kNoone = -4;

class DropperGame : public GameTest {
  protected:
    void Start(bool realGpu = false) {
        // The output device is mixed by no thread: a sound played stays playing until a test stops
        // it, however slowly the machine runs.
        KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice);
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame(realGpu)));
    }
    void SetUp() override { Start(); }
    void TearDown() override {
        h.reset();
        KKAL_SetOutputDeviceOpener(nullptr);
    }

    int ConsoleCount(const std::string& text) const {
        int n = 0;
        for (const std::string& line : h->ConsoleLines()) n += line.find(text) != std::string::npos;
        return n;
    }

    static Val Run(const char* name, std::vector<Val> args = {}) {
        return Call(nullptr, name, std::move(args));
    }
    static Val Json(const std::string& text) { return Run("json_parse", {Val(text.c_str())}); }
    // An array of objects by name, as the run keeps its piles and its deck.
    static Val Pile(std::initializer_list<const char*> names) {
        Val pile = Run("array_create", {Val(0)});
        for (const char* name : names) Run("array_push", {pile, Run("asset_get_index", {Val(name)})});
        return pile;
    }
    // The names of an array's objects, joined with spaces.
    static std::string Names(const Val& pile) {
        std::string text;
        const int n = static_cast<int>(Run("array_length", {pile}).Real());
        for (int i = 0; i < n; ++i)
            text += (i ? " " : "") + Run("object_get_name", {Run("array_get", {pile, Val(i)})}).Text();
        return text;
    }
    static Val Asset(const char* name) { return Run("asset_get_index", {Val(name)}); }
    static void SetGlobal(const char* name, Val value) { Run("variable_global_set", {Val(name), value}); }
    static Val Global(const char* name) { return Run("variable_global_get", {Val(name)}); }
    static double Member(const Val& target, const char* name) {
        return Run("variable_struct_get", {target, Val(name)}).Real();
    }
    static Val RefOf(CInstance* instance) {
        return Val::Kind(
            VALUE_REF, (static_cast<uint64_t>(REFTYPE_INSTANCE) << 32) | static_cast<uint32_t>(instance->id));
    }
    void Set(CInstance* instance, const char* name, Val value) {
        Run("variable_instance_set", {RefOf(instance), Val(name), value});
        ASSERT_EQ(Run("variable_instance_get", {RefOf(instance), Val(name)}).Real(), value.Real()) << name;
    }
    double Get(CInstance* instance, const char* name) const { return h->InstanceReal(instance, name); }
    Val Make(double x, double y, int object) {
        return Run("instance_create_layer", {Val(x), Val(y), Val("Instances"), Val(object)});
    }
    void DestroyAll(int object) { Run("instance_destroy", {Val(object)}); }
    bool Playing(int sound) { return Run("audio_is_playing", {Val(sound)}).Real() > 0.5; }

    // A run's state as a new run sets it, then the globals the tests rely on: an ordinary round at
    // difficulty 0.
    void NewRunGlobals() {
        // The sound groups load on a thread of their own: the feedback sounds are there to play.
        for (int frame = 0;
             frame < 600 && Run("audio_group_is_loaded", {Val(game::audiogroup_sfx)}).Real() < 0.5; ++frame)
            h->RunFrames(1);
        CInstance* manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(h->RunScript("CreateGame", manager, {Val(0).v})) << Console();
        SetGlobal("Lives", Val(3));
        SetGlobal("deckTemporary", Pile({"Cherry", "Cherry", "Cherry", "Cherry", "Cherry"}));
        SetGlobal("deckPlayed", Json("[]"));
        SetGlobal("deck", Json("[]"));
        // The arena's medal manager earns no medal behind a test's back: the tutorial medal held and
        // one medal already earned in this run.
        SetGlobal("UnlockListMedals", Json("[" + std::to_string(game::TutoMedal) + "]"));
        SetGlobal("UnlocksMedalsRecap", Json("[" + std::to_string(game::TutoMedal) + "]"));
        for (const char* zero :
             {"scoreobjectiveid", "difficulty", "id_challenge", "bossdailyid", "dailychallengeid",
              "tutorialstep", "difficultyunlocked", "arenarot", "arenax", "arenay", "timestart", "timertotal",
              "correctheightUI", "Score", "DataGoldSpentGame", "deleter", "Money"})
            SetGlobal(zero, Val(0));
        SetGlobal("ScoreObjective", Json("[10,20,30,40,50,60,70,80,90,100,110,120,130,140]"));
        SetGlobal("lastactiveroom", Val(-1));
        SetGlobal("fpsnum", Val(60));
        SetGlobal("phy_perf", Val(60));
        SetGlobal("cursorspeed", Val(1));
        for (const char* no : {"verticalship", "loadgame", "ommetaphobia"}) SetGlobal(no, Val(0));
        for (const char* yes : {"visibilily_ui", "visibility_tips"}) SetGlobal(yes, Val(1));
    }

    // Into the arena room; the dropper's limits are then those of the test.
    void EnterArena() {
        NewRunGlobals();
        GoTo(game::Arena);
        cloud = h->FirstInstance("Cloud");
        ASSERT_NE(cloud, nullptr);
        Set(cloud, "_min_ship_pos", Val(kMinShip));
        Set(cloud, "_max_ship_pos", Val(kMaxShip));
    }
    // The mouse moved far enough to be the pointer again, then to (x, y), and a step that follows
    // it: the window's messages reach the mouse's position at the end of the frame they arrive in.
    void MouseTo(int x, int y) {
        h->MouseMove(x > 100 ? x - 50 : x + 50, y);
        h->RunFrames(1);
        h->MouseMove(x, y);
        h->RunFrames(2);
    }
    // A click of the button at (x, y), and the frame whose events see it.
    void Press(int x, int y, int button = 1) {
        h->Click(x, y, button);
        h->RunFrames(1);
    }
    double Played() { return Member(Global("Datas"), "NbPlayed"); }
    double PileLength() { return Run("array_length", {Global("deckTemporary")}).Real(); }

    CInstance* cloud = nullptr;
};

// The dropper stands at the mouse between the arena's limits and at the limit beyond them, and each
// left press drops the pile's last piece from where the dropper stood, 30 pixels plus the bobbing
// below it.
TEST_F(DropperGame, DropsAcrossTheRangeFollowTheMouseWithinTheLimits) {
    EnterArena();
    struct Case {
        int mouseX;
        double shipX;
    };
    const Case cases[] = {{100, kMinShip}, {kMinShip, kMinShip},         {kMinShip + 1, kMinShip + 1},
                          {960, 960},      {kMaxShip - 1, kMaxShip - 1}, {kMaxShip, kMaxShip},
                          {1800, kMaxShip}};
    int dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mouseX);
        SetGlobal("deckTemporary", Pile({"Cherry"}));
        MouseTo(c.mouseX, 600);
        EXPECT_EQ(Get(cloud, "x"), c.shipX);
        EXPECT_EQ(Get(cloud, "y"), kShipY);
        const double bob = Get(cloud, "_variation_ui_object_secoupe");
        EXPECT_GE(bob, 0);
        EXPECT_LE(bob, 30);
        Press(c.mouseX, 600);
        ++dropped;
        ASSERT_EQ(h->InstanceCount("Cherry"), 1) << Console();
        CInstance* piece = h->FirstInstance("Cherry");
        EXPECT_EQ(Get(piece, "xstart"), c.shipX);
        EXPECT_NEAR(Get(piece, "ystart"), kShipY + bob + 30, 1.0)
            << "the bobbing of the step before the press";
        EXPECT_EQ(PileLength(), 0);
        EXPECT_EQ(Played(), dropped);
        // Two cherries dropped at one place merge: each case's piece goes before the next.
        DestroyAll(game::Cherry);
    }
    EXPECT_EQ(Run("array_length", {Global("deckPlayed")}).Real(), dropped);
}

// Presses that drop nothing: an empty pile (the dropper still moves), no lives, and a press over
// the pause, deck or codex button.
TEST_F(DropperGame, EmptyPileNoLivesAndButtonsDropNothing) {
    EnterArena();
    SetGlobal("deckTemporary", Json("[]"));
    MouseTo(800, 600);
    Press(800, 600);
    EXPECT_EQ(h->InstanceCount("Cherry"), 0);
    EXPECT_EQ(Played(), 0);
    EXPECT_FALSE(Playing(game::snd_drop));
    MouseTo(900, 600);
    EXPECT_EQ(Get(cloud, "x"), 900) << "the dropper still follows the mouse";

    SetGlobal("deckTemporary", Pile({"Cherry", "Cherry"}));
    SetGlobal("Lives", Val(0));
    Press(900, 600);
    EXPECT_EQ(h->InstanceCount("Cherry"), 0);

    SetGlobal("Lives", Val(1));
    // At 0 lives the game-over screen took the buttons away; with a life back it returns them.
    h->RunFrames(2);
    // With the interface hidden the pause button stands inert, so its press leaves the arena open.
    SetGlobal("visibilily_ui", Val(0));
    for (const char* button : {"B_PauseButton", "B_Inventory", "B_Wiki"}) {
        CInstance* b = h->FirstInstance(button);
        ASSERT_NE(b, nullptr) << button;
        const int x = static_cast<int>(Get(b, "x")), y = static_cast<int>(Get(b, "y"));
        MouseTo(x, y);
        Press(x, y);
        EXPECT_EQ(h->InstanceCount("Cherry"), 0) << button;
    }
    // The codex button opened the codex; the arena keeps its state.
    GoTo(game::Arena);
    EXPECT_EQ(PileLength(), 2);
    Press(1850, 400);
    EXPECT_EQ(h->InstanceCount("Cherry"), 1) << "beside the buttons the press drops";
}

// The world's gravity by round: read from a falling piece's speed after a few steps, whose two
// components keep the ratio of the gravity's and whose size scales with it.
TEST_F(DropperGame, GravityFollowsTheRoundAndTheSaturns) {
    EnterArena();
    struct Case {
        const char* name;
        int scoreobjectiveid, difficulty, id_challenge, bossdailyid, saturns;
        double gx, gy;
    };
    const Case cases[] = {
        {"ordinary", 1, 0, 0, 0, 0, 0, 80},          {"one Saturn", 1, 0, 0, 0, 1, 0, 300},
        {"two Saturns", 1, 0, 0, 0, 2, 0, 400},      {"boss 0", 13, 0, 0, 0, 0, 25, 80},
        {"boss 0, Saturn", 13, 0, 0, 0, 1, 70, 300}, {"daily boss 2", 13, 3, 10, 2, 1, 0, 0.5},
    };
    double ordinaryVy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobal("scoreobjectiveid", Val(c.scoreobjectiveid));
        SetGlobal("difficulty", Val(c.difficulty));
        SetGlobal("id_challenge", Val(c.id_challenge));
        SetGlobal("bossdailyid", Val(c.bossdailyid));
        DestroyAll(game::Saturn);
        DestroyAll(game::Cherry);
        // Apart by more than a Saturn's width: two touching Saturns merge.
        for (int i = 0; i < c.saturns; ++i) Make(100 + 300 * i, 900, game::Saturn);
        h->RunFrames(1);
        Make(960, 400, game::Cherry);
        h->RunFrames(5);
        CInstance* piece = h->FirstInstance("Cherry");
        ASSERT_NE(piece, nullptr);
        const double vx = Get(piece, "phy_linear_velocity_x"), vy = Get(piece, "phy_linear_velocity_y");
        ASSERT_GT(vy, 0);
        EXPECT_NEAR(vx / vy, c.gx / c.gy, 0.01 * c.gx / c.gy + 1e-6);
        if (ordinaryVy == 0) ordinaryVy = vy;
        EXPECT_NEAR(vy / ordinaryVy, c.gy / 80, 0.01 * c.gy / 80);
    }
}

// The vertical dropper stands at half the room's width and follows the pointer's y with no limit.
TEST_F(DropperGame, VerticalDropperFollowsThePointersHeight) {
    EnterArena();
    SetGlobal("verticalship", Val(1));
    MouseTo(300, 1000);
    EXPECT_EQ(Get(cloud, "x"), 960);
    EXPECT_EQ(Get(cloud, "y"), 1000);
    SetGlobal("deckTemporary", Pile({"Cherry"}));
    Press(300, 1000);
    ASSERT_EQ(h->InstanceCount("Cherry"), 1);
    EXPECT_EQ(Get(h->FirstInstance("Cherry"), "xstart"), 960);
}

// The boss round: its last piece starts the final countdown; with difficulty 4 the boss drops the
// pieces itself, the press only waking its alarm.
TEST_F(DropperGame, BossRoundCountdownAndBossDrops) {
    EnterArena();
    SetGlobal("scoreobjectiveid", Val(13));
    SetGlobal("difficulty", Val(2));
    SetGlobal("deckTemporary", Pile({"Cherry"}));
    EXPECT_EQ(Get(cloud, "finalcountdown"), -1);
    MouseTo(900, 600);
    Press(900, 600);
    EXPECT_EQ(h->InstanceCount("Cherry"), 1);
    EXPECT_NE(Get(cloud, "finalcountdown"), -1);
    EXPECT_GT(Run("sequence_instance_exists", {Val(game::Sequence3)}).Real(), 0.5);
    Press(900, 600);
    EXPECT_EQ(h->InstanceCount("Cherry"), 1) << "the empty pile of the boss round drops nothing";

    CInstance* boss = h->FirstInstance("BossManager");
    ASSERT_NE(boss, nullptr);
    SetGlobal("difficulty", Val(4));
    SetGlobal("deckTemporary", Pile({"Cherry", "Cherry"}));
    ASSERT_EQ(Call(boss, "alarm_get", {Val(1)}).Real(), -1);
    Press(900, 600);
    EXPECT_EQ(h->InstanceCount("Cherry"), 1);
    EXPECT_EQ(PileLength(), 2);
    EXPECT_EQ(Call(boss, "alarm_get", {Val(1)}).Real(), 1) << "the boss's alarm woken";
    Call(boss, "alarm_set", {Val(1), Val(50)});
    Press(900, 600);
    EXPECT_GT(Call(boss, "alarm_get", {Val(1)}).Real(), 1) << "a running alarm is left alone";
    EXPECT_EQ(PileLength(), 2);
}

// Two bosses move the dropper themselves: the first boss sweeps it across the room toward a swinging
// target, at most 10 pixels a step and whatever the mouse does; the daily boss 1 lifts it out of
// sight and back.
TEST_F(DropperGame, BossesMoveTheDropperThemselves) {
    EnterArena();
    MouseTo(700, 600);
    SetGlobal("scoreobjectiveid", Val(13));
    SetGlobal("difficulty", Val(1));
    double x = Get(cloud, "x");
    bool moved = false;
    for (int i = 0; i < 60; ++i) {
        h->RunFrames(1);
        const double now = Get(cloud, "x");
        EXPECT_LE(std::abs(now - x), 10 + 1e-9);
        moved |= now != x;
        x = now;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(Get(cloud, "y"), kShipY);

    SetGlobal("difficulty", Val(0));
    SetGlobal("id_challenge", Val(10));
    SetGlobal("bossdailyid", Val(1));
    h->RunFrames(1);
    const double y = Get(cloud, "y");
    EXPECT_GE(y, -600);
    EXPECT_LE(y, 122);
    EXPECT_NE(y, kShipY);
}

// Room start outside the tutorial shows the codex and deck buttons, and the arena's interface
// layers, with the second button layer hidden.
TEST_F(DropperGame, RoomStartShowsTheButtonsAndLayers) {
    NewRunGlobals();
    GoTo(game::Arena);
    for (const char* button : {"B_Wiki", "B_Inventory"})
        EXPECT_EQ(Get(h->FirstInstance(button), "visible"), 1) << button;
    EXPECT_GT(Run("layer_get_visible", {Val("UI_Managers")}).Real(), 0.5);
    EXPECT_GT(Run("layer_get_visible", {Val("Buttons")}).Real(), 0.5);
    EXPECT_LT(Run("layer_get_visible", {Val("Buttons_1")}).Real(), 0.5);
}

// In the tutorial before its deck step the deck button stays away after the room start shows the
// other buttons, and after the run is started again with F5: its spot takes no click. A run outside
// the tutorial has it.
TEST_F(DropperGame, TheTutorialsDeckButtonTakesNoClickBeforeItsStep) {
    constexpr int kF5 = 116;
    NewRunGlobals();
    GoTo(game::Arena);
    CInstance* inventory = h->FirstInstance("B_Inventory");
    ASSERT_NE(inventory, nullptr);
    const int x = static_cast<int>(Get(inventory, "x")), y = static_cast<int>(Get(inventory, "y"));
    GoTo(game::Home);
    SetGlobal("difficulty", Val(-1));
    SetGlobal("tutorialstep", Val(5));
    GoTo(game::Arena);
    EXPECT_EQ(h->FirstInstance("B_Inventory"), nullptr) << "the deck button is active";
    MouseTo(x, y);
    EXPECT_EQ(h->FirstInstance("B_Inventory"), nullptr) << "the deck button came back";
    Press(x, y);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    // F5 starts the tutorial again: the new run's interface comes back a frame later without it.
    h->PressKey(kF5);
    h->RunFrames(2);
    EXPECT_EQ(h->FirstInstance("B_Inventory"), nullptr) << "the deck button came back with the new run";
    Press(x, y);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
}

// A tutorial started again from the menu after a tutorial run past its codex step hides the codex
// button until that step, as the first tutorial does.
TEST_F(DropperGame, ATutorialStartedAgainHidesTheCodexButtonUntilItsStep) {
    NewRunGlobals();
    GoTo(game::Home);
    SetGlobal("difficulty", Val(-1));
    SetGlobal("tutorialstep", Val(14));
    GoTo(game::Arena);
    CInstance* first = h->FirstInstance("B_Wiki");
    ASSERT_EQ(Get(first, "visible"), 1) << "the codex button of the first tutorial";
    const int x = static_cast<int>(Get(first, "x")), y = static_cast<int>(Get(first, "y"));
    GoTo(game::Home);
    ASSERT_TRUE(h->RunScript("CreateGame", h->FirstInstance("GlobalManager"), {Val(1).v})) << Console();
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 60));
    h->RunFrames(3);
    EXPECT_EQ(h->GlobalReal("tutorialstep"), 0);
    CInstance* wiki = h->FirstInstance("B_Wiki");
    EXPECT_TRUE(wiki == nullptr || Get(wiki, "visible") == 0) << "the codex button shows at step 0";
    // Its spot takes no click: a press there stays in the arena.
    Press(x, y);
    h->RunFrames(2);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    // Back from the inventory at step 11, the dropper shows it.
    SetGlobal("tutorialstep", Val(11));
    constexpr int ev_other = 7, ev_room_start = 4;
    Call(h->FirstInstance("Cloud"), "event_perform", {Val(ev_other), Val(ev_room_start)});
    h->RunFrames(1);
    wiki = h->FirstInstance("B_Wiki");
    ASSERT_NE(wiki, nullptr);
    EXPECT_EQ(Get(wiki, "visible"), 1);
}

// The countdown of the boss round's last piece survives a room start only while lives remain, the
// pile is empty and the round is still 13.
TEST_F(DropperGame, FinalCountdownSurvivesOnlyTheBossRoundsOwnRoomStart) {
    EnterArena();
    SetGlobal("scoreobjectiveid", Val(13));
    SetGlobal("difficulty", Val(2));
    SetGlobal("deckTemporary", Pile({"Cherry"}));
    MouseTo(900, 600);
    Press(900, 600);
    auto counting = [&] { return Run("sequence_instance_exists", {Val(game::Sequence3)}).Real() > 0.5; };
    ASSERT_TRUE(counting());
    constexpr int ev_other = 7, ev_room_start = 4;
    Call(cloud, "event_perform", {Val(ev_other), Val(ev_room_start)});
    h->RunFrames(1);
    EXPECT_TRUE(counting()) << "the boss round goes on";
    SetGlobal("scoreobjectiveid", Val(14));
    Call(cloud, "event_perform", {Val(ev_other), Val(ev_room_start)});
    h->RunFrames(1);
    EXPECT_FALSE(counting()) << "a new round ends it";
}

// With Triangle24 owned, the drops that find NbPlayed at 0, 7 and 14 add one disco ball each.
TEST_F(DropperGame, Triangle24AddsADiscoBallEverySeventhDrop) {
    EnterArena();
    // Owned, and kept still beside the arena.
    Make(100, 1000, game::Triangle24);
    Set(h->FirstInstance("Triangle24"), "phy_active", Val(0));
    auto balls = [&] {
        return h->InstanceCount("WhiteDiscoball") + h->InstanceCount("BlueDiscoball") +
               h->InstanceCount("PinkDiscoball") + h->InstanceCount("GoldDiscoball");
    };
    MouseTo(900, 600);
    int expected = 0, made = 0;
    for (int played = 0; played <= 15; ++played) {
        SetGlobal("deckTemporary", Pile({"Cherry"}));
        Press(900, 600);
        if (played % 7 == 0) ++expected;
        made += balls();
        EXPECT_EQ(made, expected) << "after the drop that found " << played;
        // Pieces that meet merge: each drop's pieces go before the next.
        for (int o : {game::Cherry, game::WhiteDiscoball, game::BlueDiscoball, game::PinkDiscoball,
                      game::GoldDiscoball})
            DestroyAll(o);
    }
    EXPECT_EQ(Played(), 16);
}

// The tutorial's steps the drop moves: 0 to 1, 8 to 9 (showing the deck button), 13 to 14.
TEST_F(DropperGame, TutorialDropsAdvanceTheTutorial) {
    EnterArena();
    SetGlobal("difficulty", Val(-1));
    CInstance* inventory = h->FirstInstance("B_Inventory");
    Set(inventory, "visible", Val(0));
    MouseTo(900, 600);
    for (auto [from, to] : {std::pair{0, 1}, {8, 9}, {13, 14}, {5, 5}}) {
        SetGlobal("tutorialstep", Val(from));
        SetGlobal("deckTemporary", Pile({"Cherry"}));
        Press(900, 600);
        EXPECT_EQ(h->GlobalReal("tutorialstep"), to) << from;
    }
    EXPECT_EQ(Get(inventory, "visible"), 1);
}

// Room start: back from the shop the run is saved once at the next alarm and Triangle34 gives five
// items of the roll's band (14 bombs, 15 hearts); room end writes one record a piece.
TEST_F(DropperGame, RoomStartGiftsAndSaveAndRoomEndSnapshot) {
    EnterArena();
    // A seed whose first roll of 1 to 100 is the wanted one.
    auto seedFor = [&](int roll) {
        for (int seed = 0; seed < 100000; ++seed) {
            Run("random_set_seed", {Val(seed)});
            if (Run("irandom_range", {Val(1), Val(100)}).Real() == roll) return seed;
        }
        return -1;
    };
    Make(960, 300, game::Cherry);
    Make(700, 300, game::Cherry);
    h->RunFrames(1);
    GoTo(game::Shop);
    {
        // Let go before the next frames: a value the test holds is no root of the collector, so the
        // array may be freed once the game drops it.
        const Val snapshot = Global("arrayObjectArena");
        ASSERT_EQ(Run("array_length", {snapshot}).Real(), 2);
        for (int i = 0; i < 2; ++i) {
            const Val record = Run("array_get", {snapshot, Val(i)});
            EXPECT_EQ(Run("variable_struct_get", {record, Val("obj")}).Text(), "Cherry");
            EXPECT_GT(Member(record, "y"), 300);
            EXPECT_TRUE(Member(record, "x") == 960 || Member(record, "x") == 700);
            EXPECT_EQ(Run("variable_struct_names_count", {record}).Real(), 6);
        }
    }

    struct Gift {
        int roll;
        const char* object;
    };
    for (const Gift& gift : {Gift{14, "Bomb"}, Gift{15, "Heart"}, Gift{98, "Coins"}}) {
        SCOPED_TRACE(gift.roll);
        // An owned passive lies in the arena, which the game keeps while the shop is open.
        if (h->CurrentRoom() != game::Arena) GoTo(game::Arena);
        const Val passive = Make(100, 100, game::Triangle34);
        Run("variable_instance_set", {passive, Val("phy_active"), Val(0)});
        GoTo(game::Shop);
        SetGlobal("lastactiveroom", Asset("Shop"));
        const int seed = seedFor(gift.roll);
        ASSERT_GE(seed, 0);
        const int saves = ConsoleCount("Game saved!");
        Run("random_set_seed", {Val(seed)});
        GoTo(game::Arena);
        EXPECT_EQ(h->InstanceCount(gift.object), 5);
        h->RunFrames(3);
        EXPECT_EQ(ConsoleCount("Game saved!"), saves + 1) << "saved once";
        Run("instance_destroy", {passive});
        SetGlobal("lastactiveroom", Val(-1));
    }
    // The arena is kept between visits: every gift is still there.
    EXPECT_EQ(h->InstanceCount("Bomb"), 5);
    EXPECT_EQ(h->InstanceCount("Heart"), 5);

    // An empty arena leaves an empty snapshot.
    for (int o : {game::Bomb, game::Heart, game::Coins, game::Cherry, game::Triangle34}) DestroyAll(o);
    GoTo(game::Shop);
    EXPECT_EQ(Run("array_length", {Global("arrayObjectArena")}).Real(), 0);
}

// Room start in the tutorial from round 8 on jumps to step 13, shows the codex button and unlocks
// difficulty 0.
TEST_F(DropperGame, RoomStartInTheLateTutorial) {
    NewRunGlobals();
    SetGlobal("difficulty", Val(-1));
    SetGlobal("scoreobjectiveid", Val(8));
    SetGlobal("tutorialstep", Val(12));
    SetGlobal("difficultyunlocked", Val(-1));
    GoTo(game::Arena);
    EXPECT_EQ(h->GlobalReal("tutorialstep"), 13);
    EXPECT_EQ(h->GlobalReal("difficultyunlocked"), 0);
}

// Entering from the continue button loads the saved run before the walls are placed.
TEST_F(DropperGame, RoomStartLoadsTheSavedRun) {
    NewRunGlobals();
    GoTo(game::Arena);
    // A saved run to load: the manager reports each file it reads.
    ASSERT_TRUE(h->RunScript("SaveGameStatus", h->FirstInstance("GlobalManager"))) << Console();
    GoTo(game::Shop);
    SetGlobal("loadgame", Val(1));
    GoTo(game::Arena);
    const int loads = ConsoleCount("Game load!");
    EXPECT_GT(loads, 0);
    EXPECT_EQ(h->GlobalReal("loadgame"), 0);
    GoTo(game::Shop);
    GoTo(game::Arena);
    EXPECT_EQ(ConsoleCount("Game load!"), loads) << "once";
}

class DeleterGame : public DropperGame {
  protected:
    // Past the second after room start in which presses are ignored.
    void PastTheDelay() {
        h->AdvanceClock(1'100'000);
        h->RunFrames(1);
    }
    void RightClick(int x, int y) {
        h->MouseMove(x, y);
        h->RunFrames(1);
        Press(x, y, 2);
    }
    void LeftClick(int x, int y) {
        h->MouseMove(x, y);
        h->RunFrames(1);
        Press(x, y, 1);
    }
    double Destroyed() { return Member(Global("Datas"), "NbDestroy"); }
    // The shop's inventory spawner, which the shop places in the real game: made here, for the
    // deleter reads its counts.
    CInstance* PlaceSpawner() {
        Make(960, 800, game::InventorySpawner);
        return h->FirstInstance("InventorySpawner");
    }
};

// The deleter in the arena: one charge a piece, refused during the first second, without charges,
// on empty space and on protected pieces; Triangle39 protects bricks; Triangle40 refunds letters.
TEST_F(DeleterGame, ArenaRemovalsSpendCharges) {
    EnterArena();
    SetGlobal("deleter", Val(3));
    Make(500, 700, game::Bomb);
    RightClick(500, 700);
    EXPECT_EQ(h->InstanceCount("Bomb"), 1) << "the first second after room start";
    EXPECT_FALSE(Playing(game::snd_refuse));
    PastTheDelay();

    struct Case {
        const char* name;
        int object;
        int passive;  // an owned passive item, or -1
        int charges;
        bool removed;
        int chargesAfter;
    };
    const Case cases[] = {
        {"ordinary piece", game::Bomb, -1, 2, true, 1},
        {"no charge", game::Bomb, -1, 0, false, 0},
        {"passive item", game::Triangle8, -1, 3, false, 3},
        {"medal", game::LuckMedal, -1, 3, false, 3},
        {"malus", game::EvilWheel, -1, 3, false, 3},
        {"nail with Triangle8", game::EvilWheel, game::Triangle8, 3, false, 3},
        {"brick", game::Brick, -1, 2, true, 1},
        {"brick with Triangle39", game::Brick, game::Triangle39, 2, false, 2},
        {"letter", game::JLetter, -1, 2, true, 1},
        {"letter with Triangle40", game::JLetter, game::Triangle40, 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int o : {game::Bomb, game::Brick, game::JLetter, game::EvilWheel, game::LuckMedal,
                      game::Triangle8, game::Triangle39, game::Triangle40})
            DestroyAll(o);
        if (c.passive >= 0) Make(100, 1000, c.passive);
        const Val piece = Make(500, 700, c.object);
        SetGlobal("deleter", Val(c.charges));
        const double destroyed = Destroyed();
        const int scoreTexts = h->InstanceCount("DeleterTextDraw");
        RightClick(500, 700);
        EXPECT_EQ(Run("instance_exists", {piece}).Real() < 0.5, c.removed);
        EXPECT_EQ(h->GlobalReal("deleter"), c.chargesAfter);
        EXPECT_EQ(Destroyed(), destroyed + (c.removed ? 1 : 0));
        EXPECT_EQ(Playing(game::snd_confirm), c.removed);
        EXPECT_EQ(Playing(game::snd_refuse), !c.removed);
        EXPECT_EQ(h->InstanceCount("DeleterTextDraw"),
                  scoreTexts + (c.charges == c.chargesAfter && c.removed ? 1 : 0))
            << "the refund's popup";
        Run("audio_stop_all");  // the sounds play on the audio device's clock, not the frames'
    }

    // Empty space: refused. The pointer outside the piece's shape but inside the mask's reach: refused.
    SetGlobal("deleter", Val(2));
    RightClick(300, 300);
    EXPECT_TRUE(Playing(game::snd_refuse));
    EXPECT_EQ(h->GlobalReal("deleter"), 2);
    Run("audio_stop_all");
    // Held still, so that the distances stay those of the test.
    const Val piece = Make(500, 700, game::Bomb);
    Run("variable_instance_set", {piece, Val("phy_active"), Val(0)});
    RightClick(500 + 45, 700);
    EXPECT_GT(Run("instance_exists", {piece}).Real(), 0.5) << "the pointer is 5 pixels off the disc";
    // Two overlapping pieces: the nearest goes.
    const Val far = Make(520, 700, game::Bomb);
    Run("variable_instance_set", {far, Val("phy_active"), Val(0)});
    RightClick(505, 700);
    EXPECT_LT(Run("instance_exists", {piece}).Real(), 0.5);
    EXPECT_GT(Run("instance_exists", {far}).Real(), 0.5);
}

// The deleter in the shop: a left press on a deck piece below y 500 takes one copy out of the deck
// for 1 money (99 past objective 12 or in daily challenges 6 and 7); the kind's instance stays while
// copies remain, when the inventory shows one instance per kind.
TEST_F(DeleterGame, ShopRemovalsCostMoney) {
    NewRunGlobals();
    GoTo(game::Shop);
    PastTheDelay();
    CInstance* spawner = PlaceSpawner();
    ASSERT_NE(spawner, nullptr);
    Set(spawner, "_itemthreshold", Val(50));

    struct Case {
        const char* name;
        int arraylength;
        int objective, score, daily, money, tutorial;
        const char* deckBefore;  // object names
        bool kept;               // the piece's instance stays
        double moneyAfter;       // -1: refused
        const char* deckAfter;
        int tutorialAfter;
    };
    const Case cases[] = {
        {"one instance per entry", 3, 1, 0, 0, 10, 0, "Bomb Bomb", false, 9, "Bomb", 0},
        {"one per kind, copies left", 60, 1, 0, 0, 10, 0, "Bomb Bomb", true, 9, "Bomb", 0},
        {"one per kind, last copy", 60, 1, 0, 0, 10, 0, "Bomb", false, 9, "", 0},
        {"objective 12 reached", 3, 12, 130, 0, 100, 0, "Bomb", false, 1, "", 0},
        {"objective 12 not reached", 3, 12, 10, 0, 100, 0, "Bomb", false, 99, "", 0},
        {"daily 6", 3, 1, 0, 6, 100, 0, "Bomb", false, 1, "", 0},
        {"daily 7 without the money", 3, 1, 0, 7, 50, 0, "Bomb", true, -1, "Bomb", 0},
        {"no money", 3, 1, 0, 0, 0, 0, "Bomb", true, -1, "Bomb", 0},
        {"tutorial step 6", 3, 1, 0, 0, 10, 6, "Bomb", false, 9, "", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetGlobal("difficulty", Val(c.tutorial ? -1 : 0));
        SetGlobal("tutorialstep", Val(c.tutorial));
        Set(spawner, "_arraylength", Val(c.arraylength));
        SetGlobal("scoreobjectiveid", Val(c.objective));
        SetGlobal("Score", Val(c.score));
        SetGlobal("dailychallengeid", Val(c.daily));
        SetGlobal("Money", Val(c.money));
        SetGlobal("deck", std::string(c.deckBefore) == "Bomb" ? Pile({"Bomb"}) : Pile({"Bomb", "Bomb"}));
        DestroyAll(game::Bomb);
        const Val piece = Make(800, 700, game::Bomb);
        const double spent = h->GlobalReal("DataGoldSpentGame");
        LeftClick(800, 700);
        EXPECT_EQ(Run("instance_exists", {piece}).Real() > 0.5, c.kept);
        const bool paid = c.moneyAfter >= 0;
        EXPECT_EQ(h->GlobalReal("Money"), paid ? c.moneyAfter : c.money);
        EXPECT_EQ(Names(Global("deck")), c.deckAfter);
        EXPECT_EQ(h->GlobalReal("DataGoldSpentGame"), spent + (paid ? 1 : 0));
        EXPECT_EQ(h->GlobalReal("tutorialstep"), c.tutorialAfter);
        EXPECT_EQ(Playing(game::snd_refuse), !paid);
        Run("audio_stop_all");  // the game's sounds outlast a case
    }
    EXPECT_EQ(Member(Global("Datas"), "NbDestroy"), 0) << "shop removals are not counted as destroyed";

    // Passive items never go (a passive with a picture and a body, held still); above the inventory
    // the deleter does nothing and makes no sound: the press there is the shop's purchase.
    SetGlobal("Money", Val(10));
    SetGlobal("deck", Pile({"Triangle25"}));
    const Val passive = Make(800, 700, game::Triangle25);
    Run("variable_instance_set", {passive, Val("phy_active"), Val(0)});
    LeftClick(800, 700);
    EXPECT_GT(Run("instance_exists", {passive}).Real(), 0.5);
    EXPECT_TRUE(Playing(game::snd_refuse));
    Run("audio_stop_all");  // the game's sounds outlast a case
    SetGlobal("deck", Pile({"Bomb"}));
    const Val high = Make(800, 400, game::Bomb);
    Run("variable_instance_set", {high, Val("phy_active"), Val(0)});
    const double price = Run("variable_instance_get", {high, Val("objcost")}).Real();
    LeftClick(800, 400);
    EXPECT_FALSE(Playing(game::snd_refuse));
    EXPECT_EQ(h->GlobalReal("Money"), 10 - price) << "the purchase's price only, no deleter's fee";
}

// A piece on the inventory whose kind the deck no longer holds takes nothing else out of the deck.
TEST_F(DeleterGame, ShopRemovalOfAKindTheDeckLacksKeepsTheDeck) {
    NewRunGlobals();
    GoTo(game::Shop);
    PastTheDelay();
    CInstance* spawner = PlaceSpawner();
    ASSERT_NE(spawner, nullptr);
    Set(spawner, "_arraylength", Val(3));
    Set(spawner, "_itemthreshold", Val(50));
    SetGlobal("Money", Val(10));
    SetGlobal("deck", Pile({"Heart", "Coins"}));
    Make(800, 700, game::Bomb);
    LeftClick(800, 700);
    EXPECT_EQ(Names(Global("deck")), "Heart Coins");
}

// The gamepad: a virtual controller in slot 0 moves the cursor, switches the pointer, and drops.
class CursorGame : public DropperGame {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(index_);
        ASSERT_NE(pad_, nullptr);
        DropperGame::SetUp();
        OsInputEvent focus;
        focus.kind = OsInputEvent::FocusGained;
        OsWindow_InjectInput(g_MainWindow.window, focus);
    }
    void TearDown() override {
        DropperGame::TearDown();
        if (pad_) SDL_JoystickClose(pad_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }
    void Stick(double x, double y) {
        SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX,
                                   static_cast<Sint16>(std::lround(x * 32767)));
        SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(std::lround(y * 32767)));
    }
    void Trigger(bool held) {
        SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, held ? 32767 : 0);
    }
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(pad_, button, down);
    }
    bool PadActive() { return h->GlobalReal("controlleractive") > 0.5; }

    int index_ = -1;
    SDL_Joystick* pad_ = nullptr;
};

// The stick moves the cursor 10 pixels a step at full deflection (15 with the trigger), nothing
// inside the dead zone; the cursor stays in the room; the mouse wins after a move of more than 6
// pixels in a step.
TEST_F(CursorGame, StickTriggerDeadZoneAndTheMouseSwitch) {
    EnterArena();
    CInstance* cursor = h->FirstInstance("CursorController");
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(PadActive()) << "the gamepad cursor is the pointer from the start";
    EXPECT_EQ(Get(cursor, "_x"), 960);

    MouseTo(400, 500);
    EXPECT_FALSE(PadActive());
    Stick(0.15, 0);
    h->RunFrames(2);
    EXPECT_FALSE(PadActive()) << "inside the dead zone the stick reads 0";
    EXPECT_EQ(Get(cursor, "_x"), 960);

    Stick(1, 0);
    h->RunFrames(1);
    EXPECT_TRUE(PadActive());
    double x = Get(cursor, "_x");
    h->RunFrames(1);
    EXPECT_EQ(Get(cursor, "_x"), x + 10);
    Trigger(true);
    h->RunFrames(1);
    EXPECT_EQ(Get(cursor, "_x"), x + 25);
    Trigger(false);

    // Half a deflection beyond the zone's edge moves half as fast as a full one... at least slower.
    Stick(0.6, 0);
    x = Get(cursor, "_x");
    h->RunFrames(1);
    EXPECT_GT(Get(cursor, "_x"), x);
    EXPECT_LT(Get(cursor, "_x"), x + 10);

    Stick(-1, 0);
    Set(cursor, "_x", Val(0));
    h->RunFrames(2);
    EXPECT_EQ(Get(cursor, "_x"), 0) << "held left at the edge";
    Stick(0, 0);

    // The mouse: exactly 6 pixels keep the gamepad, a longer move hands the pointer over.
    h->MouseMove(406, 500);
    h->RunFrames(2);
    EXPECT_TRUE(PadActive());
    h->MouseMove(412, 501);
    h->RunFrames(2);
    EXPECT_FALSE(PadActive());
    CInstance* body = h->FirstInstance("MousePhysicsTest");
    ASSERT_NE(body, nullptr);
    h->RunFrames(1);
    EXPECT_EQ(Get(body, "phy_position_x"), 412) << "the pointer body follows the mouse";
    EXPECT_EQ(Get(body, "phy_position_y"), 501);
}

// The face button drops from where the gamepad cursor held the dropper in the previous step, and the
// gamepad drop and a mouse press in one step drop two.
TEST_F(CursorGame, FaceButtonDropsAtTheCursor) {
    EnterArena();
    CInstance* cursor = h->FirstInstance("CursorController");
    Set(cursor, "_x", Val(1000));
    h->RunFrames(2);
    EXPECT_TRUE(PadActive());
    EXPECT_EQ(Get(cloud, "x"), 1000);
    CInstance* body = h->FirstInstance("MousePhysicsTest");
    EXPECT_EQ(Get(body, "phy_position_x"), 1000) << "the pointer body follows the cursor";
    Button(SDL_CONTROLLER_BUTTON_A, true);
    h->RunFrames(1);
    Button(SDL_CONTROLLER_BUTTON_A, false);
    ASSERT_EQ(h->InstanceCount("Cherry"), 1) << Console();
    EXPECT_EQ(Get(h->FirstInstance("Cherry"), "xstart"), 1000);
    EXPECT_EQ(Played(), 1);

    // The mouse's press reaches the events a frame after its message, the pad's in the frame it is read.
    h->MouseButton(1, true);
    h->RunFrames(1);
    Button(SDL_CONTROLLER_BUTTON_A, true);
    h->RunFrames(1);
    Button(SDL_CONTROLLER_BUTTON_A, false);
    h->MouseButton(1, false);
    // The two pieces start at one place and merge at once: the drops are counted instead.
    EXPECT_EQ(Played(), 3) << "a mouse and a gamepad press in one step drop two";
}

// The death line stands at 1100 less the interface offset; its alarm 7 leaves no shake behind.
TEST_F(DropperGame, DeathLinePlacesItselfAndEndsTheShake) {
    NewRunGlobals();
    SetGlobal("correctheightUI", Val(40));
    GoTo(game::Arena);
    CInstance* line = h->FirstInstance("DeathLine");
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(Get(line, "phy_position_y"), 1060, 1e-3);
    // A shake on the layer, as a life lost puts it there: the line's alarm 7 takes it off.
    const Val shake = Run("fx_create", {Val("_filter_screenshake")});
    Run("layer_set_fx", {Val("ScreenShake"), shake});
    const Val on = Run("layer_get_fx", {Val("ScreenShake")});
    ASSERT_EQ(Run("fx_get_name", {on}).Text(), "_filter_screenshake");
    Call(line, "alarm_set", {Val(7), Val(2)});
    h->RunFrames(1);
    EXPECT_EQ(Run("fx_get_name", {Run("layer_get_fx", {Val("ScreenShake")})}).Text(), "_filter_screenshake")
        << "the shake stays until the alarm";
    h->RunFrames(1);
    EXPECT_TRUE(h->Running());
    EXPECT_EQ(Run("layer_get_fx", {Val("ScreenShake")}).Real(), -1) << "no shake left on the layer";
}

// A piece that leaves the arena anywhere, beside it or beyond the room's edges, meets the death line:
// a life each, and nothing is left falling below the room to be saved with the run.
TEST_F(DropperGame, APieceLeavingTheArenaAnywhereCostsALife) {
    EnterArena();
    SetGlobal("Lives", Val(10));
    const double xs[] = {-900, 60, 300, 1700, 1880, 2900};
    for (const double x : xs) Make(x, 900, game::Cherry);
    h->RunFrames(120);
    EXPECT_EQ(h->InstanceCount("Cherry"), 0);
    EXPECT_EQ(Global("Lives").Real(), 10 - static_cast<double>(std::size(xs)));
}

// A storage medium meeting the death line while Triangle2 is owned is only removed: no life goes
// with it, where any other piece still costs one; without the item the medium costs one too.
TEST_F(DropperGame, WithTriangle2AMediumAtTheDeathLineGoesWithoutALife) {
    EnterArena();
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "not owned");
        // The item is a piece too: it rests inside the arena.
        if (owned) Make(960, 700, game::Triangle2);
        SetGlobal("Lives", Val(10));
        // Beside the arena, where they fall onto the death line.
        Make(60, 900, game::FloppyDisk);
        Make(1880, 900, game::VHS);
        Make(300, 900, game::Cherry);
        h->RunFrames(120);
        for (const char* piece : {"FloppyDisk", "VHS", "Cherry"})
            EXPECT_EQ(h->InstanceCount(piece), 0) << piece;
        EXPECT_EQ(Global("Lives").Real(), owned ? 9 : 7);
        EXPECT_EQ(h->InstanceCount("Triangle2"), owned ? 1 : 0);
        Run("instance_destroy", {Val(game::Triangle2)});
        h->RunFrames(1);
    }
}

// The dropper drawn on the real device: its two layers with the next piece between them, the pile's
// count, three life icons, and the next piece's tooltip moved in from the right edge, over the corner
// buttons the dropper passes behind. With ZV_SCREENSHOT_DIR set the top of the frame is kept there
// as dropper.ppm.
class DropperPicture : public DropperGame {
  protected:
    void SetUp() override { Start(true); }
    uint32_t At(int x, int y) {
        uint32_t p = 0;
        EXPECT_TRUE(h->Pixel(x, y, &p));
        return p;
    }
    static bool Near(uint32_t rgba, int r, int g, int b, int tolerance = 24) {
        return std::abs(static_cast<int>(rgba & 0xFF) - r) <= tolerance &&
               std::abs(static_cast<int>((rgba >> 8) & 0xFF) - g) <= tolerance &&
               std::abs(static_cast<int>((rgba >> 16) & 0xFF) - b) <= tolerance;
    }
    void Keep(const char* name, int height) {
        const char* dir = std::getenv("ZV_SCREENSHOT_DIR");
        if (!dir) return;
        int32_t w = 1920, h = height;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
        ASSERT_NE(px, nullptr);
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "P6 %d %d 255\n", w, h);
        for (int i = 0; i < w * h; ++i) std::fwrite(px + 4 * i, 1, 3, f);
        std::fclose(f);
        MemoryManager_Free(px, false);
    }
};

// The pause button rests at 0.7 of its opacity and shows whole under the pointer: a pixel of its left
// bar at rest lies seven tenths of the way from the arena behind it (the button hidden) to the lit
// bar. (The pointer stands on the button's middle, the bar's pixel 10 to the left of it.)
TEST_F(DropperPicture, ThePauseButtonRestsDimmedAndBrightensUnderThePointer) {
    EnterArena();
    CInstance* pause = h->FirstInstance("B_PauseButton");
    ASSERT_NE(pause, nullptr);
    const int x = static_cast<int>(Get(pause, "x")), y = static_cast<int>(Get(pause, "y"));
    MouseTo(900, 600);
    SetGlobal("visibilily_ui", Val(0));
    h->RunFrames(2);
    const uint32_t behind = At(x - 10, y);
    SetGlobal("visibilily_ui", Val(1));
    h->RunFrames(2);
    const uint32_t rest = At(x - 10, y);
    MouseTo(x, y);
    const uint32_t lit = At(x - 10, y);
    int checked = 0;
    for (int shift : {0, 8, 16}) {
        const int b = (behind >> shift) & 0xFF, l = (lit >> shift) & 0xFF, r = (rest >> shift) & 0xFF;
        if (std::abs(l - b) < 40) continue;
        ++checked;
        EXPECT_NEAR(r, b + 0.7 * (l - b), 8)
            << std::hex << "behind " << behind << " rest " << rest << " lit " << lit;
    }
    EXPECT_GT(checked, 0) << std::hex << "the button does not stand out: " << behind << " " << lit;
}

TEST_F(DropperPicture, DropperNextPieceCounterLivesAndTooltip) {
    EnterArena();
    Set(cloud, "_max_ship_pos", Val(1800));
    Set(h->FirstInstance("UIManager"), "tooltip_id", Val(kNoone));
    SetGlobal("deckTemporary", Pile({"Cherry", "Eyeball", "Cherry"}));
    // The pointer on the next piece, the dropper near the right edge, just left of the corner buttons
    // (on one of them the pointer would be the button's, which stands in front of the piece).
    const int x = 1520;
    const int y = kShipY + 45;
    MouseTo(x, y);
    ASSERT_EQ(Get(cloud, "x"), x);
    h->RunFrames(1);
    Keep("dropper.ppm", 420);

    // Three life icons from x 89, 40 pixels apart.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(Near(At(89 + 40 * k, 60), 0xFF, 0x3C, 0x6E, 40)) << k;
    EXPECT_FALSE(Near(At(89 + 40 * 3, 60), 0xFF, 0x3C, 0x6E, 40)) << "no fourth life";
    // The tooltip: a dark box that starts left of the dropper, its family line's box ending 20 pixels
    // inside the room.
    EXPECT_TRUE(Near(At(1920 - 400, kShipY + 10), 0, 0, 0, 12));
    EXPECT_TRUE(Near(At(1898, kShipY + 300), 0x38, 0x03, 0x45, 12)) << std::hex << At(1898, kShipY + 300);
    EXPECT_TRUE(Near(At(1905, kShipY + 300), 0x1A, 0x0F, 0x1F, 16)) << "the room's colour right of it";
    // It lies over the Inventory button, which the dropper passes behind, and hides it: its box is
    // opaque where the button's fill lies under it.
    const uint32_t under = At(1850, 125);
    EXPECT_TRUE(Near(under, 0, 0, 0, 8)) << std::hex << "the button under the tooltip: " << under;
    // With the pointer on the piece where the Inventory button stands in front of it, the button is
    // pointed at and no tooltip shows.
    Set(cloud, "_max_ship_pos", Val(1750));
    MouseTo(1750, y);
    ASSERT_EQ(Get(cloud, "x"), 1750);
    EXPECT_FALSE(Near(At(1920 - 400, kShipY + 10), 0, 0, 0, 12)) << "a tooltip over the Inventory button";
    Set(cloud, "_max_ship_pos", Val(1800));
    MouseTo(x, y);

    // The pointer exactly on the piece's edge shows no tooltip.
    const int hw = 32;
    Set(cloud, "_max_ship_pos", Val(x));
    MouseTo(x + hw - 1, y);
    EXPECT_TRUE(Near(At(1920 - 400, kShipY + 10), 0, 0, 0, 12)) << "a pixel inside the piece";
    MouseTo(x + hw, y);
    ASSERT_EQ(Get(cloud, "x"), x);
    EXPECT_FALSE(Near(At(1920 - 400, kShipY + 10), 0, 0, 0, 12)) << "no tooltip on the edge";

    // The next piece (frame 1 of its sprite) below the dropper's dome, where no button lies.
    const int free = 900;
    MouseTo(free, y);
    ASSERT_EQ(Get(cloud, "x"), free);
    const double bob = Get(cloud, "_variation_ui_object_secoupe");
    const uint32_t piece = At(free - 25, static_cast<int>(kShipY + bob + 30 + 10));
    EXPECT_TRUE(Near(piece, 0xE2, 0x3A, 0x4A, 40)) << std::hex << piece;
    // An eyeball next with the eye-phobia setting: the eye-free picture, where the eye was (left of
    // the pointer's arrow).
    SetGlobal("deckTemporary", Pile({"Eyeball"}));
    const auto eyeArea = [&] {
        h->RunFrames(1);
        const int top = static_cast<int>(kShipY + Get(cloud, "_variation_ui_object_secoupe") + 30);
        std::vector<uint32_t> area;
        for (int py = top - 10; py < top + 40; py += 2)
            for (int px = free - 30; px < free; px += 2) area.push_back(At(px, py));
        return area;
    };
    const std::vector<uint32_t> open = eyeArea();
    SetGlobal("ommetaphobia", Val(1));
    const std::vector<uint32_t> closed = eyeArea();
    int changed = 0;
    for (size_t i = 0; i < open.size(); ++i)
        changed += !Near(closed[i], open[i] & 0xFF, (open[i] >> 8) & 0xFF, (open[i] >> 16) & 0xFF, 60);
    EXPECT_GT(changed, 20) << "of " << open.size() << " pixels of the eye";

    // A bomb in the arena gets its ring of radius 100.
    Make(400, 700, game::Bomb);
    h->RunFrames(1);
    Keep("dropper_bomb.ppm", 820);
    int ring = 0;
    for (int py = 596; py <= 604; ++py) ring += !Near(At(400, py), 0x1A, 0x0F, 0x1F, 8);
    EXPECT_GT(ring, 0) << "the ring's top";
    EXPECT_TRUE(Near(At(400, 650), 0x1A, 0x0F, 0x1F, 8)) << "an outline only";

    // Once the boss round's final countdown has finished, the lives are no longer drawn.
    SetGlobal("scoreobjectiveid", Val(13));
    SetGlobal("difficulty", Val(2));
    SetGlobal("deckTemporary", Pile({"Cherry"}));
    SetGlobal("ommetaphobia", Val(0));
    MouseTo(900, y);
    Press(900, y);
    EXPECT_TRUE(Near(At(89, 60), 0xFF, 0x3C, 0x6E, 40)) << "counting down: the lives still show";
    Run("layer_sequence_headpos", {Val(Get(cloud, "finalcountdown")), Val(179)});
    h->RunFrames(3);
    ASSERT_GT(Run("layer_sequence_is_finished", {Val(Get(cloud, "finalcountdown"))}).Real(), 0.5);
    EXPECT_FALSE(Near(At(89, 60), 0xFF, 0x3C, 0x6E, 40)) << "the countdown over: no lives";
    SetGlobal("scoreobjectiveid", Val(1));

    // From 9 lives on: the number in the text's markup at (64, 32), no icons.
    SetGlobal("Lives", Val(9));
    h->RunFrames(2);
    Keep("dropper_9_lives.ppm", 150);
    EXPECT_FALSE(Near(At(89 + 40 * 2, 60), 0xFF, 0x3C, 0x6E, 40));
    int lit = 0;
    for (int py = 32; py < 70; ++py)
        for (int px = 64; px < 100; ++px) lit += !Near(At(px, py), 0x1A, 0x0F, 0x1F, 8);
    EXPECT_GT(lit, 20) << "the 9 is drawn";
}
}  // namespace

}  // namespace e2e_game_rules_dropper
