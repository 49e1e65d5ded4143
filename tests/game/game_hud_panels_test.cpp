// The in-run HUD on the game's own content (content/game built with zvpack): the view fitted to the
// screen shape, the counters, the round track and boss banner, the floating values, the hover
// tooltip and the help panels, read as the marked-up texts each frame asks the text library for.
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "runner/core/compiled/script_value.h"
#include "runner/objects/instance/instance.h"
#include "game/support/script_toolkit.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace e2e_game_hud_panels {

namespace {

using zv::Value;

class HudPanels : public GameTest {
  protected:
    void TearDown() override { h.reset(); }
    void Begin(int32_t room, bool realGpu = false) {
        ASSERT_NO_FATAL_FAILURE(StartCreatedGame(realGpu));
        Global("fpsnum", 60);
        Global("Score", 0);
        Global("Money", 0);
        Global("deleter", 0);
        Global("difficulty", 0);
        Global("tutorialstep", 0);
        Global("id_challenge", 0);
        Global("bossdailyid", 0);
        Global("Lives", 3);
        Global("controlleractive", false);
        Global("scoreobjectiveid", 0);
        Global("visibilily_ui", true);
        Global("visibility_tips", true);
        Global("arrayObjectArena", Value::Array({}));
        Objectives(19);
        GoTo(room);
    }
    // n rounds' objectives, 100 for round 0, 200 for round 1 and so on.
    void Objectives(int n) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i) values.push_back(100.0 * (i + 1));
        GameSteps_SetGlobalArray("ScoreObjective", values);
    }
    std::string Text(const char* key, std::vector<Value> args = {}) {
        args.insert(args.begin(), Value(key));
        return Run("Text", manager, args).Text();
    }
    void Set(CInstance* inst, const char* name, const Value& v) {
        ASSERT_TRUE(h->SetInstanceVar(inst, name, *v.raw()));
    }
    double Real(CInstance* inst, const char* name) const { return h->InstanceReal(inst, name); }

    // The texts of the elements the last frame drew (or made).
    std::vector<std::string> Drawn() {
        Value state, frames;
        {
            zv::Script scope("test", manager, manager);
            state = zv::Call(zvl_Script___vevizuri_get_cache_state);
            frames = zv::Call(zvl_Script___vevizuri_get_state);
        }
        const double last = Run("variable_struct_get", nullptr, {frames, "__frames"}).Real();
        const Value dict = Run("variable_struct_get", nullptr, {state, "__ecache_dict"});
        const Value names = Run("variable_struct_get_names", nullptr, {dict});
        const int n = static_cast<int>(Run("array_length", nullptr, {names}).Real());
        std::vector<std::pair<double, std::string>> all;
        for (int i = 0; i < n; ++i) {
            const Value name = names[i];
            const Value weak = Run("variable_struct_get", nullptr, {dict, name});
            if (!static_cast<bool>(Run("weak_ref_alive", nullptr, {weak}))) continue;
            const Value element = Run("variable_struct_get", nullptr, {weak, "ref"});
            const double frame = Run("variable_struct_get", nullptr, {element, "__last_drawn"}).Real();
            std::string text = name.Text();
            const std::string suffix = ":default";
            if (text.size() >= suffix.size() &&
                text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
                text.resize(text.size() - suffix.size());
            all.emplace_back(frame, text);
        }
        std::vector<std::string> drawn;
        for (auto& [frame, text] : all)
            if (frame == last) drawn.push_back(text);
        return drawn;
    }
    bool WasDrawn(const std::string& text) {
        const std::vector<std::string> d = Drawn();
        return std::find(d.begin(), d.end(), text) != d.end();
    }
    // The one text of the last frame that begins with prefix ("" when none, "several" when more).
    std::string DrawnStarting(const std::string& prefix) {
        std::string found;
        for (const std::string& t : Drawn())
            if (t.rfind(prefix, 0) == 0) {
                if (!found.empty()) return "several";
                found = t;
            }
        return found;
    }
    std::string AllDrawn() {
        std::string s;
        for (const std::string& t : Drawn()) s += "  [" + t + "]\n";
        return s;
    }
};

// ---- the view and the screen shapes ----------------------------------------------------------------

TEST_F(HudPanels, EveryRoomFitsItsViewToTheScreenShape) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Home));
    static zv::BuiltinVarName camera{"view_camera"}, surface{"application_surface"}, wport{"view_wport"},
        hport{"view_hport"}, visible{"view_visible"};
    struct Shape {
        double ratio, height, top;
    };
    // A shape outside the three counts as the first.
    const Shape shapes[] = {{0, 1080, 0}, {1, 1200, -40}, {2, 1440, -120}, {7, 1080, 0}, {2, 1440, -120}};
    int32_t room = game::Settings;
    for (const Shape& s : shapes) {
        Global("ratio", s.ratio);
        room = room == game::Settings ? game::Credits : game::Settings;
        ASSERT_NO_FATAL_FAILURE(GoTo(room));
        h->RunFrames(1);  // the application surface takes its size before the frame's drawing
        EXPECT_EQ(h->GlobalReal("res_width"), 1920) << s.ratio;
        EXPECT_EQ(h->GlobalReal("res_height"), s.height) << s.ratio;
        EXPECT_EQ(h->GlobalReal("correctheightUI"), s.top) << s.ratio;
        zv::Script scope("test", manager, manager);
        const Value cam = zv::BuiltinValue(camera, 0);
        EXPECT_EQ(zv::BuiltinValue(wport, 0).Real(), 1920);
        EXPECT_EQ(zv::BuiltinValue(hport, 0).Real(), s.height);
        EXPECT_EQ(zv::Call(f_camera_get_view_width, cam).Real(), 1920);
        EXPECT_EQ(zv::Call(f_camera_get_view_height, cam).Real(), s.height);
        EXPECT_EQ(zv::Call(f_camera_get_view_x, cam).Real(), 0);
        EXPECT_EQ(zv::Call(f_camera_get_view_y, cam).Real(), s.top) << s.ratio;
        EXPECT_EQ(zv::Call(f_surface_get_height, zv::BuiltinValue(surface)).Real(), s.height);
        EXPECT_TRUE(static_cast<bool>(zv::BuiltinValue(visible, 0)));
    }
    EXPECT_EQ(h->InstanceCount("_CameraManager"), 1);
}

// ---- counters -------------------------------------------------------------------------------------

TEST_F(HudPanels, CountersComposeTheirLinesFromTheRun) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    const std::string label = Text("tr_ui_score");
    struct ScoreCase {
        double score, round;
        const char* markup;
        const char* shown;
    };
    // Round 0's objective is 100, round 12's 1300; 13 is the boss round; 19 runs past the objectives.
    const ScoreCase cases[] = {
        {99, 0, "[Font2][c_warningred][shake]", "99"},      {100, 0, "[Font2][rainbow]", "100"},
        {99.999995, 0, "[Font2][rainbow]", "100.00"},       {5, 13, "[Font2][rainbow]", "5"},
        {1299, 12, "[Font2][c_warningred][shake]", "1299"}, {5, 19, "[Font2][rainbow]", "5"},
    };
    for (const ScoreCase& c : cases) {
        Global("Score", c.score);
        Global("scoreobjectiveid", c.round);
        h->RunFrames(1);
        EXPECT_TRUE(WasDrawn(label + c.markup + c.shown)) << c.score << " round " << c.round << "\n"
                                                          << AllDrawn();
    }
    Global("Money", 12.5);
    Global("deleter", 0);
    Global("scoreobjectiveid", 0);
    h->RunFrames(1);
    EXPECT_TRUE(WasDrawn("[MidFont][c_gold]12.50 [c_white][coinsprite]")) << AllDrawn();
    EXPECT_TRUE(WasDrawn("[MidFont]0 [deletersprite]")) << AllDrawn();
    EXPECT_TRUE(WasDrawn("[MidFont]" + Text("tr_ui_objectivetitle", {"0", "100"}))) << AllDrawn();
    // The daily challenge's round that asks for nothing says so, as its recap will: the line names the
    // round being played, never a later one.
    Global("id_challenge", 10);
    GameSteps_SetGlobalArray("ScoreObjective", {0, 0, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    h->RunFrames(1);
    EXPECT_TRUE(WasDrawn("[MidFont]" + Text("tr_ui_objectivetitle", {"0", "0"}))) << AllDrawn();
    EXPECT_EQ(DrawnStarting("[MidFont]" + Text("tr_ui_objectivetitle", {"2", "5"})), "") << AllDrawn();
    Global("id_challenge", 0);
    Objectives(19);
    // The boss round, and a round the objectives do not reach, have the survival line.
    for (double round : {13.0, 19.0}) {
        Global("scoreobjectiveid", round);
        h->RunFrames(1);
        EXPECT_TRUE(WasDrawn("[MidFont]" + Text("tr_ui_survive"))) << round << "\n" << AllDrawn();
    }
    // The HUD hidden: none of the four asks for a text.
    Global("visibilily_ui", false);
    Global("Money", 77);
    h->RunFrames(1);
    EXPECT_EQ(DrawnStarting("[MidFont][c_gold]"), "") << AllDrawn();
    EXPECT_EQ(DrawnStarting(label), "");
}

// ---- round track and boss banner ------------------------------------------------------------------

TEST_F(HudPanels, TheRoundTrackShowsTheNextRoundsAndTheBoss) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    const std::string dots = " [arrowround] [dotround]";
    const std::string boss = " [NB][arrowround][c_white] [boss] ";
    struct TrackCase {
        double k;
        std::string track;
    };
    const TrackCase cases[] = {
        {0, "[c_white][B]0 [NB][arrowround] 1 [NB][arrowround][c_gold] 2[passround][c_white]" + dots},
        {1, "[c_white][B]1 [NB][arrowround][c_gold] 2[passround][c_white] [NB][arrowround] 3" + dots},
        {2, "[c_gold][B]2[passround][c_white] [NB][arrowround] 3 [NB][arrowround] 4" + dots},
        {10, "[c_white][B]10 [NB][arrowround][c_gold] 11[passround][c_white] [NB][arrowround] 12" + dots},
        {11, "[c_gold][B]11[passround][c_white] [NB][arrowround] 12" + boss},
        {12, "[c_white][B]12" + boss + " "},
        {13, "   "},
        {14, "[c_gold][B]14[passround][c_white] [NB][arrowround] 15 [NB][arrowround] 16" + dots},
    };
    for (const TrackCase& c : cases) {
        Global("scoreobjectiveid", c.k);
        h->RunFrames(1);
        EXPECT_TRUE(WasDrawn(c.track)) << c.k << "\n" << AllDrawn();
    }
    // The banner only in the boss round: the difficulty's boss, or the daily challenge's.
    Global("scoreobjectiveid", 12);
    h->RunFrames(1);
    EXPECT_EQ(DrawnStarting("[MidFont][c_warningred]"), "");
    Global("scoreobjectiveid", 13);
    Global("difficulty", -1);
    Global("visibilily_ui", false);
    h->RunFrames(1);
    EXPECT_TRUE(WasDrawn("[MidFont][c_warningred]" + Text("tr_ui_boss-1") + "\n[B][c_white]" +
                         Text("tr_ui_bossdesc-1")))
        << AllDrawn();
    // The game's warning red (RGB 0xFF6B81) is a colour of its own name; the library's c_lightred
    // stays RGB 0xA10036. Colours are kept blue-green-red.
    const zv::Value colours = Run("__vevizuri_config_colours", nullptr);
    EXPECT_EQ(Run("variable_struct_get", nullptr, {colours, zv::Value("c_warningred")}).Real(), 0x816BFF);
    EXPECT_EQ(Run("variable_struct_get", nullptr, {colours, zv::Value("c_lightred")}).Real(), 0x3600A1);
    Global("id_challenge", 10);
    Global("bossdailyid", 3);
    h->RunFrames(1);
    EXPECT_TRUE(WasDrawn("[MidFont][c_warningred]" + Text("tr_ui_bossdaily3") + "\n[B][c_white]" +
                         Text("tr_ui_bossdailydesc3")))
        << AllDrawn();
}

// ---- floating values -------------------------------------------------------------------------------

TEST_F(HudPanels, PopupsShowTheirValueByKindAndSize) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* at = Make(game::CursorController, 400, 400);
    struct PopupCase {
        const char* script;
        double value;
        const char* text;
    };
    const PopupCase cases[] = {
        {"ScoreText", -20, "[BigFont][c_red][wobble][shake]-20"},
        {"ScoreText", 10, "[MidFont]+[wobble][wave]10"},
        {"ScoreText", 10.5, "[BigFont]+[wobble][wave]10.50"},
        {"ScoreText", 50, "[BigFont]+[wobble][wave]50"},
        {"ScoreText", 51, "[Font2][rainbow]+[wobble][wave]51"},
        {"ScoreTextGold", 0, "[MidFont][c_gold]+[wobble][wave]0[c_white][coinsprite]"},
        {"ScoreTextDeleter", 2, "[MidFont][#f9b4f6]+[wobble][wave]2[deletersprite]"},
        {"ScoreTextHeart", 1, "[MidFont][#f9b4f6]+[wobble][wave]1[HeartIcon]"},
        {"ScoreTextHeart", -1, "[MidFont][c_red][wobble][shake]-1[HeartIcon]"},
    };
    for (const PopupCase& c : cases) {
        Run(c.script, at, {c.value});
        h->RunFrames(1);
        EXPECT_TRUE(WasDrawn(c.text)) << c.script << " " << c.value << "\n" << AllDrawn();
    }
    // No popup for a score of 0.
    const int before = h->InstanceCount("ScoreTextDraw");
    Run("ScoreText", at, {0});
    EXPECT_EQ(h->InstanceCount("ScoreTextDraw"), before);
}

TEST_F(HudPanels, APopupFadesInTheSameTimeAtEitherFrameRate) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    struct RateCase {
        double fps;
        int draws;
        double lastOpa, lastY;
    };
    for (const RateCase& c : {RateCase{60, 67, 0.01, -99}, RateCase{120, 134, 0.0025, -99.75}}) {
        Global("fpsnum", c.fps);
        CInstance* popup = Make(game::GoldTextDraw, 300, 500);
        Set(popup, "scoreval", 3);
        EXPECT_EQ(Real(popup, "opa"), 1);
        EXPECT_EQ(Real(popup, "ypos"), 0);
        int draws = 0;
        double opa = 1, ypos = 0;
        while (h->InstanceCount("GoldTextDraw") > 0 && draws < 400) {
            opa = Real(popup, "opa");
            ypos = Real(popup, "ypos");
            h->RunFrames(1);
            ++draws;
        }
        EXPECT_EQ(draws, c.draws) << c.fps;
        EXPECT_NEAR(opa, c.lastOpa, 1e-9) << c.fps;
        EXPECT_NEAR(ypos, c.lastY, 1e-9) << c.fps;
    }
}

TEST_F(HudPanels, TheArenaCopyCountsLivesInHearts) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::ArenaView));
    ASSERT_EQ(h->InstanceCount("HeartDrawArenaCopy"), 1);  // the room's own
    const std::pair<double, std::string> cases[] = {
        {0, "[MidFont][c_white]"},
        {8,
         "[MidFont][c_white][BigHeart][BigHeart][BigHeart][BigHeart][BigHeart][BigHeart][BigHeart]["
         "BigHeart]"},
        {9, "[MidFont][c_pink]9 [c_white][BigHeart]"},
    };
    for (const auto& [lives, text] : cases) {
        Global("Lives", lives);
        h->RunFrames(1);
        EXPECT_TRUE(WasDrawn(text)) << lives << "\n" << AllDrawn();
    }
    // The count's pink is a colour the game names at start (the library's table has no pink).
    EXPECT_FALSE(h->ConsoleHas("Unrecognised command tag [c_pink")) << Console();
}

// ---- help panels -----------------------------------------------------------------------------------

class HudHelp : public HudPanels {
  protected:
    // The pad's cursor on the icon (the pointer of the moment), and a frame drawn.
    void PointAt(CInstance* icon) {
        Global("controlleractive", true);
        CInstance* cursor = h->FirstInstance("CursorController");
        ASSERT_NE(cursor, nullptr);
        Set(cursor, "_x", Real(icon, "x"));
        Set(cursor, "_y", Real(icon, "y"));
        h->RunFrames(1);
    }
    void PointAway() {
        CInstance* cursor = h->FirstInstance("CursorController");
        Set(cursor, "_x", 1000);
        Set(cursor, "_y", 900);
        h->RunFrames(1);
    }
};

TEST_F(HudHelp, TheMoneyHintNamesTheGoldOfTheFamiliesUnlocked) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* icon = h->FirstInstance("UI_MoneyQuestion");
    ASSERT_NE(icon, nullptr);
    const std::pair<double, int> cases[] = {{4, 3}, {4.000001, 3}, {5, 4}, {6, 4}, {7, 5}};
    for (const auto& [families, n] : cases) {
        Global("nbfamilyunlocked", families);
        ASSERT_NO_FATAL_FAILURE(PointAt(icon));
        const std::string text = Text("tr_hintmoney1") + "\n[c_gold]" + Text("tr_hintmoney2", {n}) +
                                 "\n[c_gold]" + Text("tr_hintmoney3", {n + 2}) + " \n" +
                                 Text("tr_hintmoney4") + " \n" + Text("tr_hintmoney5");
        EXPECT_TRUE(WasDrawn(text)) << families << "\n" << AllDrawn();
    }
    // Not hovered: no panel; the HUD hidden: the icon vanishes and shows nothing under the pointer.
    ASSERT_NO_FATAL_FAILURE(PointAway());
    EXPECT_EQ(DrawnStarting(Text("tr_hintmoney1")), "");
    EXPECT_EQ(Real(icon, "image_alpha"), 0.5);
    Global("visibilily_ui", false);
    Global("nbfamilyunlocked", 9);
    ASSERT_NO_FATAL_FAILURE(PointAt(icon));
    EXPECT_EQ(DrawnStarting(Text("tr_hintmoney1")), "");
    EXPECT_EQ(Real(icon, "image_alpha"), 0);
}

// A help panel's colour and alpha stay set for whatever draws after it in the frame: the HUD draws
// above the interface manager and the dropper, so the panel's state is the frame's last, whether or
// not those two draw.
TEST_F(HudHelp, APanelLeavesItsColourAndAlphaForWhatDrawsAfterIt) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* icon = h->FirstInstance("UI_ScoreQuestion");
    ASSERT_NE(icon, nullptr);
    auto drawState = [&] {
        return std::make_pair(Run("draw_get_colour", nullptr).Real(), Run("draw_get_alpha", nullptr).Real());
    };
    constexpr double kAlphaStep = 1.0 / 255;
    Run("instance_deactivate_object", nullptr, {game::UIManager});
    Run("instance_deactivate_object", nullptr, {game::Cloud});
    ASSERT_NO_FATAL_FAILURE(PointAt(icon));
    for (int active : {0, game::UIManager, game::Cloud}) {
        SCOPED_TRACE(active);
        if (active) Run("instance_activate_object", nullptr, {active});
        h->RunFrames(2);
        ASSERT_TRUE(WasDrawn(Text("tr_hintscore"))) << AllDrawn();
        EXPECT_EQ(drawState().first, 5046335);
        EXPECT_NEAR(drawState().second, 0.9, kAlphaStep);
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(HudHelp, TheCursorHintIgnoresTheHudSwitch) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Global("visibilily_ui", false);
    CInstance* icon = h->FirstInstance("UI_CursorQuestion");
    ASSERT_NE(icon, nullptr);
    ASSERT_NO_FATAL_FAILURE(PointAt(icon));
    const std::string glyph =
        Run("ShowControllerInput", manager, {Value(h->GlobalReal("controllertype")), "righttrig", true})
            .Text();
    EXPECT_TRUE(WasDrawn(Text("tr_hintcursor") + glyph)) << AllDrawn();
    Global("visibilily_ui", true);
    CInstance* health = h->FirstInstance("UI_HealthQuestion");
    ASSERT_NO_FATAL_FAILURE(PointAt(health));
    EXPECT_TRUE(WasDrawn(Text("tr_hinthealth"))) << AllDrawn();
}

TEST_F(HudHelp, TheCursorIconBrightensUnderTheMouse) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* icon = h->FirstInstance("UI_CursorQuestion");
    ASSERT_NE(icon, nullptr);
    const int x = static_cast<int>(Real(icon, "x")), y = static_cast<int>(Real(icon, "y"));
    EXPECT_EQ(Real(icon, "image_alpha"), 0.5);
    h->MouseMove(x + 300, y - 300);
    h->RunFrames(2);
    h->MouseMove(x, y);
    h->RunFrames(3);
    EXPECT_NEAR(Real(icon, "image_alpha"), 0.9, 1e-6);
    EXPECT_FALSE(static_cast<bool>(Run("variable_global_get", nullptr, {"controlleractive"})));
    EXPECT_NE(DrawnStarting(Text("tr_hintcursor")), "") << AllDrawn();
    h->MouseMove(x + 300, y - 300);
    h->RunFrames(4);  // the window's message, then the step that sees the mouse gone
    EXPECT_EQ(Real(icon, "image_alpha"), 0.5);
    EXPECT_EQ(DrawnStarting(Text("tr_hintcursor")), "");
}

TEST_F(HudHelp, TheObjectiveListFollowsTheRound) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* icon = h->FirstInstance("UI_ObjectiveQuestion");
    ASSERT_NE(icon, nullptr);
    const std::string label = Text("tr_ui_objective"), note = " " + Text("tr_ui_special_shop");
    const std::string bossText = Text("tr_ui_tooltipboss");
    // The row of round i with round k current; objectives are 100 * (i + 1).
    auto row = [&](int i, int k) {
        const bool current = i == k, special = i % 3 == 2;
        const std::string body =
            label + std::to_string(i) + ": [B]" + std::to_string(100 * (i + 1)) + (special ? note : "");
        if (current && special) return "[B][rainbow]" + body + "[/rainbow][NB]\n";
        if (current) return "[rainbow]" + body + "[/rainbow][NB] \n";
        if (special) return "[c_gold][B]" + body + "[NB][c_white]\n";
        return body + "[NB] \n";
    };
    auto regular = [&](int k) {
        std::string t = "[NB]";
        for (int i = 0; i < 13; ++i) t += row(i, k);
        return t + (k == 13 ? "[pin_center][rainbow][B]" : "[pin_center][c_warningred][B]") + bossText;
    };
    // 19 objectives: round 14 lists 14 to 18; 17 ends the list at the last one; 20 has none left.
    auto endless = [&](int k) {
        std::string t = "[NB]";
        for (int i = k; i < k + 5 && i < 19; ++i) t += row(i, k);
        return t + "[pin_center][B]...";
    };
    for (int k : {0, 2, 12, 13}) {
        Global("scoreobjectiveid", k);
        ASSERT_NO_FATAL_FAILURE(PointAt(icon));
        EXPECT_TRUE(WasDrawn(regular(k))) << k << "\n" << AllDrawn();
    }
    for (int k : {14, 17, 20}) {
        Global("scoreobjectiveid", k);
        ASSERT_NO_FATAL_FAILURE(PointAt(icon));
        EXPECT_TRUE(WasDrawn(endless(k))) << k << "\n" << AllDrawn();
    }
    // Twenty-five objectives: round 20 lists 20 to 24.
    Objectives(25);
    std::string t = "[NB]";
    for (int i = 20; i < 25; ++i) t += row(i, 20);
    ASSERT_NO_FATAL_FAILURE(PointAt(icon));
    EXPECT_TRUE(WasDrawn(t + "[pin_center][B]...")) << AllDrawn();
    // Each row's colon is its language's: spaced before in French, full-width in Chinese and Japanese.
    const struct {
        int locale;
        const char* row;
    } colons[] = {{1, "Objectif 20\u00A0: [B]2100"}, {2, "20\uFF1A[B]2100"}, {7, "20\uFF1A[B]2100"}};
    for (const auto& c : colons) {
        Global("locale", c.locale);
        ASSERT_NO_FATAL_FAILURE(PointAt(icon));
        EXPECT_NE(AllDrawn().find(c.row), std::string::npos) << c.locale << "\n" << AllDrawn();
    }
    Global("locale", 0);
}

TEST_F(HudHelp, HoveringTheObjectivesMovesTheTutorialFromStepElevenOnly) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    CInstance* icon = h->FirstInstance("UI_ObjectiveQuestion");
    struct StepCase {
        double difficulty, step;
        bool hud;
        double after;
    };
    const StepCase cases[] = {{-1, 11, true, 12}, {-1, 11, false, 11}, {0, 11, true, 11}, {-1, 10, true, 10}};
    for (const StepCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(PointAway());
        Global("difficulty", c.difficulty);
        Global("tutorialstep", c.step);
        Global("visibilily_ui", c.hud);
        ASSERT_NO_FATAL_FAILURE(PointAt(icon));
        EXPECT_EQ(h->GlobalReal("tutorialstep"), c.after) << c.difficulty << " " << c.step << " " << c.hud;
    }
}

// ---- hover tooltips --------------------------------------------------------------------------------

class HudTooltip : public HudHelp {
  protected:
    CInstance* Piece(int32_t object, double x, double y) {
        CInstance* p = Make(object, x, y);
        Set(p, "phy_active", false);
        return p;
    }
    void Cursor(double x, double y) {
        CInstance* cursor = h->FirstInstance("CursorController");
        Set(cursor, "_x", x);
        Set(cursor, "_y", y);
    }
    std::string Description(CInstance* p) {
        return Text(h->InstanceString(p, "desc").c_str(),
                    {Real(p, "combinepoints"), Real(p, "eatingpoints"), Real(p, "generaterequirement")});
    }
    double TooltipId() { return Real(h->FirstInstance("UIManager"), "tooltip_id"); }
    bool Confirmed(CInstance* piece) {
        return h->InstanceString(h->FirstInstance("UIManager"), "tooltip_id") ==
               h->InstanceString(piece, "id");
    }
};

TEST_F(HudTooltip, TheTooltipComesOnTheThirteenthStillStepAndAJitterHidesIt) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Global("controlleractive", true);
    CInstance* cherry = Piece(game::Cherry, 600, 600);
    const std::string text = Description(cherry);
    Cursor(600, 600);
    h->RunFrames(1);
    // A move of 4 pixels is a jitter: the count starts again from this step.
    Cursor(604, 600);
    h->RunFrames(12);
    EXPECT_EQ(TooltipId(), -4);
    EXPECT_FALSE(WasDrawn(text));
    h->RunFrames(1);
    EXPECT_TRUE(Confirmed(cherry));
    EXPECT_TRUE(WasDrawn(text)) << AllDrawn();
    // The family line below it.
    EXPECT_TRUE(WasDrawn("[B]" + Text("tr_fruits2") + Text("tr_doubledot") + "[NB]" + Text("tr_fruits")))
        << AllDrawn();
    // 3 pixels keep it, 4 more hide it.
    Cursor(601, 603);
    h->RunFrames(1);
    EXPECT_TRUE(WasDrawn(text));
    Cursor(605, 603);
    h->RunFrames(1);
    EXPECT_EQ(TooltipId(), -4);
    EXPECT_FALSE(WasDrawn(text));
}

// In the codex a medal's tooltip keeps its title in the title face and its condition in the body face
// above the count of times it was played, as it reads without the count.
TEST_F(HudTooltip, ACodexMedalsCountComesUnderItsTitleAndCondition) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Unlocks));
    Global("controlleractive", true);
    // The first codex page that shows a medal.
    CInstance* medal = nullptr;
    for (int32_t page : {game::Unlocks, game::Unlocks_Child_0, game::Unlocks_Child_1, game::Unlocks_Child_2,
                         game::Unlocks_Child_3, game::Unlocks_Child_4, game::Unlocks_Child_5}) {
        GoTo(page);
        for (CInstance* inst : h->Instances())
            if (!medal && GameSteps_Descends(inst, game::Medals)) medal = inst;
        if (medal) break;
    }
    ASSERT_NE(medal, nullptr) << "no medal in the codex";
    const std::string name =
        Run("object_get_name", nullptr, {Value(static_cast<double>(medal->objectIndex))}).Text();
    Global("DataAllTime", Run("json_parse", nullptr, {Value("{\"" + name + "played\":4}")}));
    Cursor(Real(medal, "x"), Real(medal, "y"));
    h->RunFrames(14);
    ASSERT_TRUE(Confirmed(medal)) << name;
    const std::string expected = "[B]" + Text(h->InstanceString(medal, "desc").c_str()) + "[NB]\n" +
                                 Text(h->InstanceString(medal, "descLocked").c_str()) + "\n[slant][c_gray]" +
                                 Text("tr_nbobjcreated", {Value("4")});
    EXPECT_TRUE(WasDrawn(expected)) << expected << "\n" << AllDrawn();
    // Kana and kanji are not set oblique: in Chinese and Japanese the count stands upright.
    for (int locale : {2, 7}) {
        Global("locale", locale);
        h->RunFrames(2);
        const std::string upright = "[B]" + Text(h->InstanceString(medal, "desc").c_str()) + "[NB]\n" +
                                    Text(h->InstanceString(medal, "descLocked").c_str()) + "\n[c_gray]" +
                                    Text("tr_nbobjcreated", {Value("4")});
        EXPECT_TRUE(WasDrawn(upright)) << locale << ": " << upright << "\n" << AllDrawn();
    }
    Global("locale", 0);
}

TEST_F(HudTooltip, TheCountGoesOnAcrossEmptySpaceAndTheNearestPieceIsShown) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena));
    Global("controlleractive", true);
    CInstance* ui = h->FirstInstance("UIManager");
    CInstance* cherry = Piece(game::Cherry, 600, 600);
    CInstance* far = Piece(game::Strawberry, 700, 700);
    Cursor(590, 600);
    h->RunFrames(1);
    Cursor(594, 600);  // a jitter, then ten steps over the cherry in all
    h->RunFrames(10);
    Run("instance_destroy", cherry);
    // A slow walk of 3 pixels a step over empty space onto the strawberry: the count resumes there and
    // confirms on the third step over it.
    double x = 594, y = 600;
    int over = 0;
    for (int step = 0; step < 60 && TooltipId() == -4; ++step) {
        x += 2;
        y += 3;
        if (Run("instance_place", ui, {x, y, game::CirclesBehavior}).Real() != -4) ++over;
        Cursor(x, y);
        h->RunFrames(1);
    }
    EXPECT_EQ(over, 3);
    EXPECT_TRUE(Confirmed(far));
    // The pointer touches the strawberry with the mask only: no tooltip until it lies on the piece.
    EXPECT_FALSE(WasDrawn(Description(far)));
    while (x < 700 || y < 700) {
        x = std::min(x + 3, 700.0);
        y = std::min(y + 3, 700.0);
        Cursor(x, y);
        h->RunFrames(1);
    }
    EXPECT_TRUE(WasDrawn(Description(far))) << AllDrawn();

    // Two overlapping pieces under the pointer: the one whose position is nearer shows.
    CInstance* left = Piece(game::Cherry, 1200, 400);
    CInstance* right = Piece(game::Ladybugs, 1240, 400);
    const std::string leftText = Description(left), rightText = Description(right);
    ASSERT_NE(leftText, rightText);
    Cursor(1222, 400);
    h->RunFrames(14);
    EXPECT_TRUE(WasDrawn(rightText)) << AllDrawn();
    EXPECT_FALSE(WasDrawn(leftText));
    Cursor(1220, 400);
    h->RunFrames(1);
    Cursor(1218, 400);
    h->RunFrames(1);
    EXPECT_TRUE(WasDrawn(leftText)) << "a slide keeps the confirmation and shows the piece now nearest";
    // An end screen at 0.4 hides it, at 0.39 not.
    // (The arena's own victory screen, which the tooltip reads.)
    CInstance* victory = h->FirstInstance("UI_Victory");
    if (!victory) victory = Make(game::UI_Victory, 0, 0);
    Set(victory, "opa", 0.39);
    h->RunFrames(1);
    EXPECT_TRUE(WasDrawn(leftText));
    Set(victory, "opa", 0.4);
    h->RunFrames(1);
    EXPECT_FALSE(WasDrawn(leftText));
    // Tooltips switched off.
    Set(victory, "opa", 0);
    Global("visibility_tips", false);
    h->RunFrames(1);
    EXPECT_FALSE(WasDrawn(leftText));
}

}  // namespace

namespace {

TEST_F(HudTooltip, ThePassiveShopDescribesEveryOfferedPassive) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::PassiveShop));
    CInstance* left = Make(game::Triangle31, 600, 500);
    CInstance* right = Make(game::Triangle32, 1200, 500);
    // Each passive's own description key, as the passives set theirs.
    Set(left, "desc", "tr_hintscore");
    Set(right, "desc", "tr_hinthealth");
    const std::string leftText = Text("tr_hintscore"), rightText = Text("tr_hinthealth");
    for (bool tips : {true, false}) {
        Global("visibility_tips", tips);
        h->RunFrames(1);
        EXPECT_TRUE(WasDrawn(leftText)) << tips << "\n" << AllDrawn();
        EXPECT_TRUE(WasDrawn(rightText)) << tips;
    }
}

TEST_F(HudTooltip, ATooltipInThePieceShopMovesTheTutorialFromStepFour) {
    struct StepCase {
        int32_t room;
        double difficulty, step, after;
    };
    const StepCase cases[] = {
        {game::Shop, -1, 4, 5}, {game::Shop, 0, 4, 4}, {game::Shop, -1, 3, 3}, {game::Arena, -1, 4, 4}};
    for (const StepCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Begin(c.room));
        Global("controlleractive", true);
        Global("difficulty", c.difficulty);
        Global("tutorialstep", c.step);
        CInstance* piece = Piece(game::Cherry, 600, 600);
        Cursor(596, 600);
        h->RunFrames(1);
        Cursor(600, 600);
        h->RunFrames(12);
        EXPECT_EQ(h->GlobalReal("tutorialstep"), c.step) << "no tooltip yet";
        h->RunFrames(1);
        EXPECT_TRUE(WasDrawn(Description(piece)));
        EXPECT_EQ(h->GlobalReal("tutorialstep"), c.after) << c.room << " " << c.difficulty << " " << c.step;
    }
}

// The tooltip's box on the real device: kept inside the room at the right and bottom edges, every
// measured height 10 pixels taller in French.
class HudTooltipDrawn : public HudTooltip {
  protected:
    // Black at 0.8 over the room's dark background.
    bool Dark(int x, int y) {
        uint32_t p = 0;
        if (!h->Pixel(x, y, &p)) return false;
        return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 20;
    }
    // The first dark pixel going right along row y from x, or -1.
    int LeftEdge(int x, int y) {
        for (; x < 1920; ++x)
            if (Dark(x, y) && Dark(x + 1, y) && Dark(x + 2, y)) return x;
        return -1;
    }
    int TopEdge(int x, int y) {
        for (; y < 1080; ++y)
            if (Dark(x, y) && Dark(x, y + 1) && Dark(x, y + 2)) return y;
        return -1;
    }
    // The last dark pixel going left along row y from x, or -1.
    int RightEdge(int x, int y) {
        for (; x > 0; --x)
            if (Dark(x, y) && Dark(x - 1, y) && Dark(x - 2, y)) return x;
        return -1;
    }
    // The family line's box: red 63, green 0, blue 77 at 0.8 over the dark background.
    bool Panel(int x, int y) {
        uint32_t p = 0;
        if (!h->Pixel(x, y, &p)) return false;
        const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        return r >= 40 && r <= 70 && g <= 10 && b >= 50 && b <= 85;
    }
    // The lowest row of the family line's box going up column x from the bottom, or -1.
    int PanelBottom(int x) {
        for (int y = 1079; y > 0; --y)
            if (Panel(x, y) && Panel(x, y - 1)) return y;
        return -1;
    }
};

// The box opens at the piece, 20 pixels right of its position and level with it, wherever on the
// piece the pointer rests; at the right and bottom edges it is pulled in to end 20 pixels inside.
TEST_F(HudTooltipDrawn, TheBoxOpensAtThePieceAndStaysInsideTheRoomAtTheEdges) {
    ASSERT_NO_FATAL_FAILURE(Begin(game::Arena, true));
    Global("controlleractive", true);
    // Away from the edges, the pointer resting on the piece's left part.
    CInstance* middle = Piece(game::Cherry, 600, 600);
    Cursor(586, 592);
    h->RunFrames(1);
    Cursor(590, 594);
    h->RunFrames(14);
    ASSERT_TRUE(WasDrawn(Description(middle))) << AllDrawn();
    EXPECT_NEAR(TopEdge(640, 560), 600, 1);
    EXPECT_NEAR(LeftEdge(560, 640), 620, 1);
    Run("instance_destroy", middle);
    h->RunFrames(1);
    for (double locale : {0.0, 1.0}) {
        Global("locale", locale);
        CInstance* piece = Piece(game::Cherry, 1850, 1040);
        Cursor(1836, 1036);
        h->RunFrames(1);
        Cursor(1840, 1036);
        h->RunFrames(14);
        const std::string text = Description(piece);
        ASSERT_TRUE(WasDrawn(text)) << AllDrawn();
        // Right edge: pulled left so that a 400-pixel box would end 20 pixels inside the room.
        const int top = TopEdge(1600, 450);
        ASSERT_GT(top, 0);
        EXPECT_NEAR(LeftEdge(1000, top + 3), 1920 - 20 - 400, 1) << locale;
        // Bottom edge: the boxes as drawn, the family's box and its padding included, end 20 pixels
        // above the screen's bottom, in French as in English.
        const int familyBottom = PanelBottom(1600);
        EXPECT_GT(familyBottom, top) << locale;
        EXPECT_NEAR(familyBottom, 1080 - 20, 2) << locale;
        Run("instance_destroy", piece);
        h->RunFrames(1);
    }
}

}  // namespace

}  // namespace e2e_game_hud_panels
