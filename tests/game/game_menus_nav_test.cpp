// The menus' navigation on the game's data built with zvpack: the main menu's pages and rooms, the
// run set-up's selectors, the challenge page and its cards, the daily challenge, and the buttons that
// leave a run's end with its records folded in, each clicked with the mouse or raised as the
// template's click raises it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "platform/window/window.h"
#include "runner/shell/window/main_window.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace e2e_game_menus_nav {

namespace {

class MenusNav : public GameTest {
  protected:
    void Begin(int year = 2027, int month = 1, int day = 2) {
        h.reset();
        clock = std::make_unique<GameSteps_FixedClock>(7u, year, month, day);
        ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame()));
        // The loading screen's texture pages matter to no menu: straight to the main menu.
        h->RunFrames(1);
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
        h->RunFrames(1);
    }
    void TearDown() override {
        h.reset();
        clock.reset();
    }
    bool NoErrors() const {
        return !h->ConsoleHas("ERROR") && !h->ConsoleHas("error in") && !h->ConsoleHas("not set");
    }
    // A key's text in the game's table.
    std::string T(const char* key) {
        zv::Script scope("test", manager, manager);
        return zv::Call(zvl_Script_Text, key).Text();
    }
    std::string T(const char* key, double a) {
        zv::Script scope("test", manager, manager);
        return zv::Call(zvl_Script_Text, key, a).Text();
    }
    // Whether the text library holds an element of exactly this text: drawn in some frame so far.
    bool Drawn(const std::string& text) {
        zv::Script scope("test", manager, manager);
        const zv::Value cache =
            zv::Call(zvl_Script___vevizuri_get_cache_state)[zv::textlib::v___ecache_array];
        for (int32_t i = 0; i < zv::Call(f_array_length, cache).Int(); ++i)
            if (zv::Call(f_variable_struct_get, cache[i], "__text").Text() == text) return true;
        return false;
    }
    // The drawn texts holding part, to show in a failure.
    std::string DrawnWith(const std::string& part) {
        zv::Script scope("test", manager, manager);
        std::string all;
        const zv::Value cache =
            zv::Call(zvl_Script___vevizuri_get_cache_state)[zv::textlib::v___ecache_array];
        for (int32_t i = 0; i < zv::Call(f_array_length, cache).Int(); ++i) {
            const std::string t = zv::Call(f_variable_struct_get, cache[i], "__text").Text();
            if (t.find(part) != std::string::npos) all += "\n  " + t;
        }
        return all;
    }
    // Where the first instance of the object stands: the menus' layout is the room data's.
    std::pair<int, int> Where(const char* object) {
        CInstance* instance = h->FirstInstance(object);
        EXPECT_NE(instance, nullptr) << object;
        if (!instance) return {0, 0};
        return {static_cast<int>(h->InstanceReal(instance, "x")),
                static_cast<int>(h->InstanceReal(instance, "y"))};
    }
    void ClickOn(const char* object) {
        const auto [x, y] = Where(object);
        h->Click(x, y);
    }
    // The click as the template raises it: the object's user event 0.
    void Raise(CInstance* instance) {
        ASSERT_NE(instance, nullptr);
        zv::Value zero(0.0);
        ASSERT_TRUE(h->RunScript("event_user", instance, {*zero.raw()}));
    }
    void Goto(int32_t room) {
        ASSERT_NO_FATAL_FAILURE(GoTo(room));
        // The mouse has the pointer again, whatever a test did with the pad.
        Set("controlleractive", 0);
        h->RunFrames(1);
    }
    bool LayerVisible(const char* layer) {
        zv::Value name(layer);
        RValue result{};
        h->RunScript("layer_get_visible", manager, {*name.raw()}, &result);
        const double shown = RValue_ToReal(&result);
        FreeValue(&result);
        return shown != 0;
    }
    double Sprite(const char* object) {
        CInstance* instance = h->FirstInstance(object);
        if (!instance) return std::nan("");
        zv::Script scope("test", instance, instance);
        return zv::Value(zv::self.sprite_index()).Int();
    }
    // The alpha a card's or entry's step leaves for the sprite's drawing (the label's drawing sets
    // it back to 1 afterwards).
    double StepAlpha(CInstance* instance) {
        zv::Value step(3.0), normal(0.0);
        h->RunScript("event_perform", instance, {*step.raw(), *normal.raw()});
        return h->InstanceReal(instance, "image_alpha");
    }
    double G(const char* name) const { return h->GlobalReal(name); }
    void Set(const char* name, double value) { h->SetGlobal(name, value); }
    std::vector<std::string> SavedFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(h->SaveFolder()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        return names;
    }
    void ClearSaves() const {
        std::vector<std::filesystem::path> saves;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(h->SaveFolder()))
            if (entry.path().extension() == ".save" || entry.path().extension() == ".device")
                saves.push_back(entry.path());
        for (const auto& path : saves) std::filesystem::remove(path);
    }
    bool Saved(const char* part) const {
        for (const std::string& name : SavedFiles())
            if (name.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<GameSteps_FixedClock> clock;
};

// ---- Main menu pages and rooms ------------------------------------------------------------------

TEST_F(MenusNav, NewGameOpensTheRunSetUpAndTheMenuStartsOnItsBasePage) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // At room start only the base page is shown and active.
    EXPECT_TRUE(LayerVisible("BaseMenu"));
    EXPECT_FALSE(LayerVisible("LaunchMenu"));
    EXPECT_FALSE(LayerVisible("ChallengeMenu"));
    EXPECT_EQ(h->InstanceCount("B_Start"), 0);
    EXPECT_EQ(h->InstanceCount("B_Challenge_1"), 0);
    ASSERT_EQ(h->InstanceCount("B_NewGame"), 1);
    // A level left above 6 by a daily challenge falls back to the highest unlocked one.
    Set("difficultyunlocked", 3);
    Set("difficulty", 10);
    ClickOn("B_NewGame");
    h->RunFrames(2);
    EXPECT_EQ(G("difficulty"), 3);
    EXPECT_FALSE(LayerVisible("BaseMenu"));
    EXPECT_TRUE(LayerVisible("LaunchMenu"));
    EXPECT_EQ(h->InstanceCount("B_NewGame"), 0);
    EXPECT_EQ(h->InstanceCount("B_Start"), 1);
    // Coming back starts on the base page again.
    Goto(game::Home);
    EXPECT_TRUE(LayerVisible("BaseMenu"));
    EXPECT_FALSE(LayerVisible("LaunchMenu"));
    // Levels up to 6, the tutorial's -1 among them, stay.
    for (double level : {6.0, -1.0, 0.0}) {
        Set("difficulty", level);
        Raise(h->FirstInstance("B_NewGame"));
        EXPECT_EQ(G("difficulty"), level);
        Goto(game::Home);
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenusNav, TheMenuButtonsGoToTheirRoomsAndStartARun) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    struct Case {
        const char* button;
        int32_t room;
        const char* label;
    };
    // The title-card button reads as the credits button does.
    const Case cases[] = {{"B_Settings", game::Settings, "tr_b_settings"},
                          {"B_TRAILER", game::TitleCard, "tr_b_credits"}};
    for (const Case& c : cases) {
        Goto(game::Home);
        EXPECT_EQ(h->InstanceString(h->FirstInstance(c.button), "desc"), c.label) << c.button;
        ClickOn(c.button);
        EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == c.room; }, 5)) << c.button;
    }
    // The store page goes to the platform, whose answer is not used.
    Goto(game::Home);
    ClickOn("B_Wishlist");
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Home);
    // The start button of the run set-up starts a run in the play room.
    Set("difficulty", 0);
    Set("diffobjective", 0);
    Raise(h->FirstInstance("B_NewGame"));
    h->RunFrames(1);
    ClickOn("B_Start");
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5)) << Console();
    EXPECT_EQ(G("id_challenge"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
    // Quit ends the game.
    Goto(game::Home);
    ClickOn("B_Quit");
    h->RunFrames(3);
    EXPECT_FALSE(h->Running());
}

TEST_F(MenusNav, TheCrossClosesAMenuRoomWhereItsRoomSays) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The settings, opened from the main menu: both files written, then back to the menu.
    ClearSaves();
    Goto(game::Settings);
    h->Click(1820, 100);
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 5)) << Console();
    EXPECT_TRUE(Saved("devicedata.device"));
    EXPECT_TRUE(Saved("playerdata"));
    // A press over the cross does nothing until the release.
    Goto(game::Settings);
    h->MouseMove(1820, 100);
    h->MouseButton(1, true);
    h->RunFrames(3);
    EXPECT_EQ(h->CurrentRoom(), game::Settings);
    CInstance* cross = h->FirstInstance("Cross");
    ASSERT_NE(cross, nullptr);
    EXPECT_NEAR(h->InstanceReal(cross, "image_xscale"), 1.1, 1e-6);
    EXPECT_EQ(h->InstanceReal(cross, "image_alpha"), 1);
    h->MouseButton(1, false);
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 5));
    // The deck room always leads to the pause menu.
    Goto(game::DeckEdit);
    Raise(h->FirstInstance("Cross"));
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Pause; }, 5));
    // The inventory moves the tutorial on from step 10 only, at the tutorial's level.
    struct Case {
        double difficulty, step, after;
    };
    for (const Case& c : {Case{-1, 10, 11}, Case{-1, 9, 9}, Case{0, 10, 10}}) {
        Goto(game::Inventory);
        Set("difficulty", c.difficulty);
        Set("tutorialstep", c.step);
        Raise(h->FirstInstance("Cross"));
        EXPECT_EQ(G("tutorialstep"), c.after) << c.difficulty << " " << c.step;
    }
    // Away from the pointer the cross is faint and at scale 1.
    Goto(game::Settings);
    h->MouseMove(100, 900);
    h->RunFrames(2);
    cross = h->FirstInstance("Cross");
    EXPECT_NEAR(h->InstanceReal(cross, "image_alpha"), 0.7, 1e-6);
    EXPECT_EQ(h->InstanceReal(cross, "image_xscale"), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- The run set-up's selectors -----------------------------------------------------------------

TEST_F(MenusNav, TheArrowsMoveTheSettingsWithinTheirRangeAndHideAtTheEnds) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    Raise(h->FirstInstance("B_NewGame"));
    h->RunFrames(2);
    // A fresh player: the tutorial level alone, and only the raising objective arrow.
    Set("difficultyunlocked", -1);
    Set("difficulty", -1);
    Set("diffobjective", 0);
    h->RunFrames(2);
    EXPECT_EQ(Sprite("B_IncreaseDifficulty"), -1);
    EXPECT_EQ(Sprite("B_DecreaseDifficulty"), -1);
    EXPECT_EQ(Sprite("B_IncreaseDiffObj"), game::spr_arrow_right);
    EXPECT_EQ(Sprite("B_DecreaseDiffObj"), -1);
    // Level 3 unlocked and chosen: only the lowering arrow; a click (on release) gives 2.
    Set("difficultyunlocked", 3);
    Set("difficulty", 3);
    h->RunFrames(2);
    EXPECT_EQ(Sprite("B_IncreaseDifficulty"), -1);
    EXPECT_EQ(Sprite("B_DecreaseDifficulty"), game::spr_arrow_left);
    {
        const auto [x, y] = Where("B_DecreaseDifficulty");
        h->MouseMove(x, y);
    }
    h->MouseButton(1, true);
    h->RunFrames(3);
    EXPECT_EQ(G("difficulty"), 3);  // held: nothing yet
    h->MouseButton(1, false);
    h->RunFrames(2);
    EXPECT_EQ(G("difficulty"), 2);
    h->RunFrames(1);
    EXPECT_EQ(Sprite("B_IncreaseDifficulty"), game::spr_arrow_right);
    // Raised back to the highest unlocked level, no further.
    for (int i = 0; i < 3; ++i) {
        ClickOn("B_IncreaseDifficulty");
        h->RunFrames(2);
    }
    EXPECT_EQ(G("difficulty"), 3);
    // Level 6 unlocked and chosen: the top end hides the raising arrow.
    Set("difficultyunlocked", 6);
    Set("difficulty", 6);
    h->RunFrames(2);
    EXPECT_EQ(Sprite("B_IncreaseDifficulty"), -1);
    Raise(h->FirstInstance("B_IncreaseDifficulty"));
    EXPECT_EQ(G("difficulty"), 6);
    // A level above the unlocked one (a challenge leaves it so): no raising, lowering as usual.
    Set("difficultyunlocked", 1);
    Set("difficulty", 4);
    Raise(h->FirstInstance("B_IncreaseDifficulty"));
    EXPECT_EQ(G("difficulty"), 4);
    Raise(h->FirstInstance("B_DecreaseDifficulty"));
    EXPECT_EQ(G("difficulty"), 3);
    // From 0 the lowering arrow gives -1 and stops there.
    Set("difficulty", 0);
    Raise(h->FirstInstance("B_DecreaseDifficulty"));
    Raise(h->FirstInstance("B_DecreaseDifficulty"));
    EXPECT_EQ(G("difficulty"), -1);
    // The objective: 0 to 2 and back, never past.
    for (int i = 0; i < 3; ++i) {
        ClickOn("B_IncreaseDiffObj");
        h->RunFrames(2);
    }
    EXPECT_EQ(G("diffobjective"), 2);
    h->RunFrames(1);
    EXPECT_EQ(Sprite("B_IncreaseDiffObj"), -1);
    EXPECT_EQ(Sprite("B_DecreaseDiffObj"), game::spr_arrow_left);
    for (int i = 0; i < 3; ++i) Raise(h->FirstInstance("B_DecreaseDiffObj"));
    EXPECT_EQ(G("diffobjective"), 0);
    h->RunFrames(2);
    EXPECT_EQ(Sprite("B_DecreaseDiffObj"), -1);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenusNav, AfterAChallengeTheRecapOffersNoSettingsButKeepsTheDescription) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const char* removed[] = {"B_IncreaseDifficulty", "B_DecreaseDifficulty", "B_IncreaseDiffObj",
                             "B_DecreaseDiffObj",    "UI_Difficulty",        "UI_DifficultyObjective"};
    Set("difficultyunlocked", 2);
    for (double challenge : {0.0, 3.0}) {
        Set("id_challenge", challenge);
        Goto(game::Recap);
        for (const char* object : removed)
            EXPECT_EQ(h->InstanceCount(object), challenge > 0 ? 0 : 1) << object;
        EXPECT_EQ(h->InstanceCount("UI_DifficultyDesc"), 1);
        EXPECT_EQ(h->InstanceCount("B_EditDeck"), challenge > 0 ? 0 : 1);
        EXPECT_EQ(h->InstanceCount("B_Replay"), 1);
    }
    // The edit-deck button waits for the tutorial's end, in every room.
    Set("id_challenge", 0);
    Set("difficultyunlocked", -1);
    Goto(game::Recap);
    EXPECT_EQ(h->InstanceCount("B_EditDeck"), 0);
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- Records folded at a run's end ---------------------------------------------------------------

// The first four cases end with Timerfinal in Datas; the last has none.
struct FoldCase {
    double maxScore, score, record, timerfinal, recordAfter, maxScoreAfter;
};

TEST_F(MenusNav, TheRunEndButtonsFoldTheRunIntoTheRecordsAndSave) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const FoldCase cases[] = {
        {500, 800, 0, 300, 300, 800},    // first won time becomes the record
        {500, 300, 300, 250, 250, 500},  // shorter wins; a lower score leaves MaxScore
        {800, 800, 250, 400, 250, 800},  // longer keeps
        {800, 100, 250, 0, 250, 800},    // a lost run's set-up time 0 keeps the record
        {800, 100, 250, 0, 250, 800},    // no Timerfinal at all
    };
    struct Button {
        const char* object;
        int32_t from, to;
    };
    const Button buttons[] = {{"B_GoHomeMenu", game::Recap, game::Home},
                              {"B_EditDeck", game::Recap, game::DeckEdit},
                              {"B_Replay", game::Recap, game::Arena}};
    Set("difficultyunlocked", 2);
    Set("difficulty", 1);
    for (const Button& b : buttons) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const FoldCase& c = cases[i];
            Set("id_challenge", 0);
            Goto(b.from);
            GameSteps_SetGlobalStruct("DatasRecord", {{"GoldSpent", 10},
                                                      {"MaxScore", c.maxScore},
                                                      {"MaxRound", 4},
                                                      {"MaxNbObjects", 30},
                                                      {"NbPlayed", 5},
                                                      {"NbCreated", 50},
                                                      {"NbDestroy", 2},
                                                      {"NbMalus", 1}});
            std::map<std::string, double> datas = {
                {"MaxNbObjects", 20}, {"NbPlayed", 9}, {"NbCreated", 40}, {"NbDestroy", 3}, {"NbMalus", 0}};
            if (i < 4) datas["Timerfinal"] = c.timerfinal;
            GameSteps_SetGlobalStruct("Datas", datas);
            Set("DataGoldSpentGame", 25);
            Set("Score", c.score);
            Set("scoreobjectiveid", 6);
            Set("TimeUltimateRecord", c.record);
            ClearSaves();
            Raise(h->FirstInstance(b.object));
            EXPECT_EQ(
                GameSteps_GlobalText("DatasRecord")
                        .find("MaxScore : " + std::to_string(int(c.maxScoreAfter))) != std::string::npos,
                true)
                << b.object << " " << i << " " << GameSteps_GlobalText("DatasRecord");
            EXPECT_EQ(G("TimeUltimateRecord"), c.recordAfter) << b.object << " " << i;
            EXPECT_TRUE(Saved("devicedata.device")) << b.object;
            EXPECT_TRUE(Saved("playerdata")) << b.object;
            EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == b.to; }, 5)) << b.object;
        }
        // Each field is the best of one run: raised or kept, never summed.
        const std::string record = GameSteps_GlobalText("DatasRecord");
        for (const char* field : {"GoldSpent : 25", "MaxRound : 6", "MaxNbObjects : 30", "NbPlayed : 9",
                                  "NbCreated : 50", "NbDestroy : 3", "NbMalus : 1"})
            EXPECT_NE(record.find(field), std::string::npos) << b.object << " " << field << " " << record;
    }
    // Elsewhere than the recap the edit-deck button only changes room.
    Goto(game::Pause);
    CInstance* button = GameSteps_CreateInstance("B_EditDeck", 400, 400);
    ASSERT_NE(button, nullptr);
    Set("Score", 99999);
    ClearSaves();
    Raise(button);
    EXPECT_EQ(GameSteps_GlobalText("DatasRecord").find("99999"), std::string::npos);
    EXPECT_FALSE(Saved("playerdata"));
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::DeckEdit; }, 5));
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- Challenges ------------------------------------------------------------------------------------

TEST_F(MenusNav, TheChallengePageOpensWithTheCompletionMedal) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    CInstance* entry = h->FirstInstance("B_Challenges");
    ASSERT_NE(entry, nullptr);
    GameSteps_SetGlobalObjects("UnlockListMedals", {});
    h->RunFrames(1);
    EXPECT_NEAR(StepAlpha(entry), 0.2, 1e-6);
    ClickOn("B_Challenges");
    h->RunFrames(2);  // hovered while locked: the hint is drawn
    EXPECT_TRUE(LayerVisible("BaseMenu"));
    EXPECT_FALSE(LayerVisible("ChallengeMenu"));
    GameSteps_SetGlobalObjects("UnlockListMedals", {double(game::CompletionMedal)});
    h->RunFrames(1);
    EXPECT_EQ(StepAlpha(entry), 1);
    ClickOn("B_Challenges");
    h->RunFrames(2);
    EXPECT_FALSE(LayerVisible("BaseMenu"));
    EXPECT_TRUE(LayerVisible("ChallengeMenu"));
    EXPECT_EQ(h->InstanceCount("B_Challenge_4"), 1);
    EXPECT_EQ(h->InstanceCount("B_DailyChallenge"), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenusNav, ACardOpensAtItsLevelAndStartsItsChallengeAtThatLevel) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const double levels[] = {2, -1, 4, 6, 1, 5, 3, 1, 1};  // -1: always open, played at 0
    GameSteps_SetGlobalObjects("UnlockListMedals", {double(game::CompletionMedal)});
    for (int n = 1; n <= 9; ++n) {
        const double g = levels[n - 1];
        const std::string object = "B_Challenge_" + std::to_string(n);
        Goto(game::Home);
        Raise(h->FirstInstance("B_Challenges"));
        h->RunFrames(1);
        CInstance* card = h->FirstInstance(object.c_str());
        ASSERT_NE(card, nullptr) << object;
        // One level short: faint, and a click starts nothing (the always-open card: unlocked -1).
        Set("difficultyunlocked", g >= 0 ? g - 1 : -1);
        Set("id_challenge", 0);
        Set("difficulty", 0);
        h->RunFrames(1);
        if (g >= 0) {
            EXPECT_NEAR(StepAlpha(card), 0.2, 1e-6) << object;
            Raise(card);
            EXPECT_EQ(G("id_challenge"), 0) << object;
            h->RunFrames(2);
            EXPECT_EQ(h->CurrentRoom(), game::Home) << object;
            Set("difficultyunlocked", g);
            h->RunFrames(1);
        }
        EXPECT_EQ(StepAlpha(card), 1) << object;
        Raise(card);
        // Set after the run's set-up cleared it; the set-up armed one step later.
        EXPECT_EQ(G("id_challenge"), n) << object;
        EXPECT_EQ(G("difficulty"), g >= 0 ? g : 0) << object;
        EXPECT_EQ(GameSteps_InstanceReal(manager, "alarm[4]"), 1) << object;
        EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5)) << object;
        h->RunFrames(2);
        EXPECT_EQ(G("id_challenge"), n) << object;
    }
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- The daily challenge ---------------------------------------------------------------------------

struct Daily {
    double number, map;
};

TEST_F(MenusNav, TheDailyChallengeComesFromTheDateSumAndTheReplayFollowsTheDate) {
    ASSERT_NO_FATAL_FAILURE(Begin(2027, 1, 2));
    auto cardOn = [&](int year, int month, int day) {
        clock = std::make_unique<GameSteps_FixedClock>(7u, year, month, day);
        CInstance* card = GameSteps_CreateInstance("B_DailyChallenge", 760, 760);
        EXPECT_NE(card, nullptr);
        const Daily d{h->InstanceReal(card, "_daily"), h->InstanceReal(card, "_mapdaily")};
        EXPECT_GE(d.number, 1);
        EXPECT_LE(d.number, 20);
        EXPECT_GE(d.map, 1);
        EXPECT_LE(d.map, 6);
        return std::make_pair(card, d);
    };
    const Daily jan2 = cardOn(2027, 1, 2).second;
    const Daily feb1 = cardOn(2027, 2, 1).second;
    const Daily mar1 = cardOn(2027, 3, 1).second;
    const Daily jan3 = cardOn(2027, 1, 3).second;
    EXPECT_EQ(jan2.number, feb1.number);
    EXPECT_EQ(jan2.map, feb1.map);
    EXPECT_EQ(mar1.number, jan3.number);
    EXPECT_EQ(mar1.map, jan3.map);
    // A card made before midnight and clicked after it starts its own date's challenge.
    auto [card, made] = cardOn(2027, 1, 2);
    clock = std::make_unique<GameSteps_FixedClock>(7u, 2027, 5, 20);
    Set("difficulty", 4);
    Raise(card);
    EXPECT_EQ(G("difficulty"), 1);
    EXPECT_EQ(G("id_challenge"), 10);
    EXPECT_EQ(G("dailychallengeid"), made.number);
    EXPECT_EQ(G("mapdaily"), made.map);
    EXPECT_EQ(GameSteps_InstanceReal(manager, "alarm[4]"), 1);
    // The daily set-up itself belongs to the run's rules (it needs the arena's dropper).
    GameSteps_SetInstanceReal(manager, "alarm[4]", -1);
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5));
    // The replay of a daily challenge takes the date of its click; of a card, the card's number.
    const Daily may20 = cardOn(2027, 5, 20).second;
    Goto(game::Recap);
    Set("id_challenge", 10);
    Raise(h->FirstInstance("B_Replay"));
    EXPECT_EQ(G("id_challenge"), 10);
    EXPECT_EQ(G("dailychallengeid"), may20.number);
    EXPECT_EQ(G("mapdaily"), may20.map);
    GameSteps_SetInstanceReal(manager, "alarm[4]", -1);
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5));
    Goto(game::Recap);
    Set("id_challenge", 7);
    Set("difficulty", 3);
    Raise(h->FirstInstance("B_Replay"));
    EXPECT_EQ(G("id_challenge"), 7);
    EXPECT_EQ(G("dailychallengeid"), 0);
    EXPECT_EQ(G("difficulty"), 3);
    EXPECT_EQ(GameSteps_InstanceReal(manager, "alarm[4]"), 1);
    EXPECT_TRUE(NoErrors()) << Console();
}

TEST_F(MenusNav, HoveredCardsDrawTheirHintsAndMedalsWithTheRecords) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_SetGlobalObjects("UnlockListMedals", {double(game::CompletionMedal)});
    {
        // Record members named by number, as the game writes them.
        zv::Script scope("test", manager, manager);
        for (auto [member, value] :
             {std::pair{"highscore_chal1", 500}, std::pair{"victory_chal1", 1},
              std::pair{"highscore_chal10", 0}, std::pair{"victory_chal10", 2}, std::pair{"highscore2", 900}})
            zv::Call(f_variable_struct_set, zv::global[g_VAR_DatasRecord], member, value);
    }
    Set("difficultyunlocked", 2);
    Raise(h->FirstInstance("B_Challenges"));
    h->RunFrames(1);
    CInstance* daily = h->FirstInstance("B_DailyChallenge");
    ASSERT_NE(daily, nullptr);
    // Daily numbers 1 to 3 name maps of their own, the others the daily map number.
    for (double number : {2.0, 3.0, 4.0, 20.0}) {
        GameSteps_SetInstanceReal(daily, "_daily", number);
        const auto [x, y] = Where("B_DailyChallenge");
        h->MouseMove(x, y);
        h->RunFrames(2);
    }
    EXPECT_NE(GameSteps_InstanceText(daily, "_medal"), "");  // two wins: the count beside the label
    // Each daily number's hint: the daily texts, then the map's: maps of their own for 2 and 3, the
    // daily map's number for the others.
    const std::string daily2 = "[NB]" + T("tr_hintchaldaily") + T("tr_hintdaily2") + T("tr_hintchaldaily2");
    bool sawMap8 = false;
    {
        zv::Script scope("test", manager, manager);
        const zv::Value cache =
            zv::Call(zvl_Script___vevizuri_get_cache_state)[zv::textlib::v___ecache_array];
        for (int32_t i = 0; i < zv::Call(f_array_length, cache).Int(); ++i)
            sawMap8 = sawMap8 || zv::Call(f_variable_struct_get, cache[i], "__text")
                                         .Text()
                                         .rfind(daily2 + T("tr_hint_dailymap8"), 0) == 0;
    }
    EXPECT_TRUE(sawMap8) << DrawnWith("[NB]" + T("tr_hintchaldaily"));
    // An open card with records, an open one without, and a locked one whose hint stands higher.
    const std::string open1 = "[NB]" + T("tr_hintchal1") + "[NB][slant][c_gray]" + "\n" +
                              T("tr_highscorelvl") + "500" + "\n" + T("tr_beatenlvl") + "1";
    const std::string open5 = "[NB]" + T("tr_hintchal5") + "[NB][slant][c_gray]";
    // The locked text names the level that opens the card (its text has the level's place).
    const std::string locked = T("tr_hintchallengearena", 5);
    const std::pair<const char*, const std::string*> cards[] = {
        {"B_Challenge_1", &open1}, {"B_Challenge_5", &open5}, {"B_Challenge_6", &locked}};
    for (const auto& [card, hint] : cards) {
        EXPECT_FALSE(Drawn(*hint)) << card << " before it is hovered";
        const auto [x, y] = Where(card);
        h->MouseMove(x, y);
        h->RunFrames(2);
        EXPECT_TRUE(Drawn(*hint)) << card << DrawnWith("[NB]");
    }
    EXPECT_NE(GameSteps_InstanceText(h->FirstInstance("B_Challenge_1"), "_medal"), "");
    EXPECT_EQ(GameSteps_InstanceText(h->FirstInstance("B_Challenge_3"), "_medal"), "");
    // The description of level 2 with its best score, in the run set-up.
    Goto(game::Home);
    Set("difficulty", 2);
    Raise(h->FirstInstance("B_NewGame"));
    h->RunFrames(2);
    EXPECT_TRUE(NoErrors()) << Console();
}

// ---- The gamepad ---------------------------------------------------------------------------------

TEST_F(MenusNav, WithTheGamepadFace1ClicksUnderTheCursorAndFace2ClosesFromAnywhere) {
    GameSteps_Pad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    auto press = [&](SDL_GameControllerButton button) {
        pad.Set(button, true);
        h->RunFrames(3);
        pad.Set(button, false);
        h->RunFrames(1);
    };
    {
        ASSERT_NO_FATAL_FAILURE(Begin());
        GameSteps_Pad::FocusWindow();
        // The mouse rests where nothing is; the home menu's own cursor, steered by the stick, goes to
        // the objective's raising arrow of the run set-up.
        h->MouseMove(20, 1060);
        ClickOn("B_NewGame");
        h->RunFrames(2);
        Set("diffobjective", 0);
        const auto [arrowX, arrowY] = Where("B_IncreaseDiffObj");
        ASSERT_TRUE(pad.SteerCursor(*h, arrowX, arrowY));
        h->RunFrames(2);
        CInstance* arrow = h->FirstInstance("B_IncreaseDiffObj");
        EXPECT_NEAR(h->InstanceReal(arrow, "image_xscale"), 1.1, 1e-6);
        press(SDL_CONTROLLER_BUTTON_A);  // held three frames: one step
        EXPECT_EQ(G("diffobjective"), 1);
        // Face2 closes a menu room wherever the cursor is, by pad as by mouse.
        for (bool gamepad : {true, false}) {
            Goto(game::Settings);
            if (gamepad) {
                ASSERT_TRUE(pad.SteerCursor(*h, 200, 900));
                EXPECT_EQ(G("controlleractive"), 1);
            }
            h->RunFrames(2);
            press(SDL_CONTROLLER_BUTTON_B);
            EXPECT_EQ(h->CurrentRoom(), game::Home) << gamepad;
        }
        // The cursor gone while the pad has the pointer (in the title card, where nothing else reads it;
        // it is the game's one cursor, kept from room to room, so this comes last): nothing is hovered,
        // nothing fails.
        Goto(game::TitleCard);
        const auto [crossX, crossY] = Where("Cross");
        ASSERT_TRUE(pad.SteerCursor(*h, crossX, crossY));
        {
            zv::Script scope("test", manager, manager);
            zv::With(zv::AssetRef(REFTYPE_OBJECT, game::CursorController),
                     [] { zv::Call(f_instance_destroy); });
        }
        h->RunFrames(2);
        EXPECT_EQ(G("controlleractive"), 1);
        EXPECT_EQ(h->InstanceReal(h->FirstInstance("Cross"), "image_xscale"), 1);
        press(SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(h->CurrentRoom(), game::TitleCard);
        EXPECT_TRUE(NoErrors()) << Console();
        h.reset();
    }
}

// The pointer is whichever of the mouse and the pad the player touched last, from room to room: a
// mouse player who ends a round and clicks again where the round's button was (the shop's door
// stands there) opens the shop, with no need to stir the mouse first.
TEST_F(MenusNav, TheMouseKeepsThePointerFromRoomToRoom) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    EXPECT_EQ(h->InstanceCount("CursorController"), 1);
    h->MouseMove(20, 1060);
    h->RunFrames(2);
    ASSERT_EQ(G("controlleractive"), 0);
    Set("difficulty", 0);
    Set("diffobjective", 0);
    ClickOn("B_NewGame");
    h->RunFrames(2);
    ClickOn("B_Start");
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5)) << Console();
    h->RunFrames(3);
    EXPECT_EQ(G("controlleractive"), 0);
    EXPECT_EQ(h->InstanceCount("CursorController"), 1);
    // The whole pile dropped from the middle of the arena, by mouse.
    CInstance* endRound = h->FirstInstance("B_EndRound");
    ASSERT_NE(endRound, nullptr);
    // The round's button shows once the pile is spent.
    auto spent = [&] { return h->InstanceReal(endRound, "image_alpha") == 1; };
    for (int drop = 0; drop < 40 && !spent(); ++drop) {
        h->MouseMove(900 + (drop % 2) * 40, 300);
        h->RunFrames(1);
        h->MouseButton(1, true);
        h->RunFrames(2);
        h->MouseButton(1, false);
        h->RunFrames(40);
    }
    ASSERT_TRUE(spent()) << "the pile was never spent";
    const auto [endX, endY] = Where("B_EndRound");
    h->MouseMove(endX, endY);
    h->RunFrames(2);
    h->MouseButton(1, true);
    h->RunFrames(2);
    h->MouseButton(1, false);
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::RoundEnd; }, 10)) << Console();
    ASSERT_TRUE(h->RunUntil([&] { return h->InstanceCount("B_AccessShop") == 1; }, 900));
    const auto [doorX, doorY] = Where("B_AccessShop");
    ASSERT_EQ(std::make_pair(doorX, doorY), std::make_pair(endX, endY));
    // A second after the click that opened the recap, the door takes one on the same spot.
    h->RunFrames(61);
    EXPECT_EQ(G("controlleractive"), 0);
    h->MouseButton(1, true);  // where the mouse already is
    h->RunFrames(2);
    h->MouseButton(1, false);
    EXPECT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Shop; }, 10)) << h->CurrentRoom();
    EXPECT_TRUE(NoErrors()) << Console();
}

}  // namespace

}  // namespace e2e_game_menus_nav
