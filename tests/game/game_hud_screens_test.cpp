// The end screens, the recaps, the tutorial's box and arrow and the music, played on the game's data
// built with zvpack: the composed markup (read back from the text library's element cache), the draw
// state the screens leave, the layers they swap, the records they write and the tracks the mixer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/hud/screens/screens_functions.h"
#include "game/support/script_toolkit.h"
#include "platform/window/codes.h"
#include "runner/audio/api/kkal.h"
#include "runner/audio/base/clock.h"
#include "runner/audio/voice/voice.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "tests/e2e/audio_game.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace e2e_game_hud_screens {

using zv::Value;

namespace {

// The music's streams step with the frames: the tests follow tracks starting and stopping frame by frame.
E2EOptions GameData(bool realGpu = false) {
    E2EOptions options = ContentGame_RealGame(realGpu);
    options.handPacedStreams = true;
    return options;
}

// A built-in by name, in the current scope.
template <zv::Operand... A>
Value B(const char* name, const A&... args) {
    const ScriptBuiltin builtin(name);
    return zv::Call(builtin, args...);
}

// The draw alpha is kept as a byte: 1/255 apart.
constexpr double kAlphaStep = 1.0 / 255;

Value Obj(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}

class HudScreens : public GameTest {
  protected:
    // A device no thread mixes: a track started stays playing while the test looks at it.
    void SetUp() override { KKAL_SetOutputDeviceOpener(AudioTest_OpenHandMixedDevice); }
    void TearDown() override {
        scope.reset();
        h.reset();
        Clock_SetSource(nullptr, nullptr);
        KKAL_SetOutputDeviceOpener(nullptr);
    }
    // The game started, its sound groups loaded, the fades on the harness's clock, and a new run in
    // the arena room with the dropper standing in it.
    void Begin(bool realGpu = false) {
        ASSERT_NO_FATAL_FAILURE(StartGame(GameData(realGpu)));
        Clock_SetSource(
            [](void* harness) { return static_cast<E2EHarness*>(harness)->NowMicroseconds() * 1000; },
            h.get());
        for (int frame = 0; frame < 600 && !(Loaded(game::audiogroup_sfx) && Loaded(game::audiogroup_music));
             ++frame)
            h->RunFrames(1);
        ASSERT_TRUE(Loaded(game::audiogroup_music));
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
        GameSteps_SetGlobal("difficulty", 0);
        // The tutorial medal held and one medal earned this run: the medal manager drops nothing
        // into the tests' arena.
        GameSteps_SetGlobalObjects("UnlockListMedals", {game::TutoMedal});
        GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 0}});
        GameSteps_SetGlobal("fpsnum", 60);
        ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1})) << Console();
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::TutoMedal});
        h->RunFrames(2);
        ASSERT_EQ(h->CurrentRoom(), game::Arena) << Console();
        // Pieces falling on their own would end the round under the tests.
        GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Cherry, game::Cherry});
        GameSteps_SetGlobal("Lives", 3);
        h->RunFrames(1);
    }
    bool Loaded(int32_t group) {
        Scope();
        return static_cast<bool>(B("audio_group_is_loaded", group));
    }
    // A script scope on the game manager for reads and writes between frames; frames end it.
    void Scope() {
        scope.reset();
        scope = std::make_unique<zv::Script>("test", manager, manager);
    }
    void Frames(int n) {
        scope.reset();
        h->RunFrames(n);
    }
    void Goto(int32_t room) {
        scope.reset();
        ASSERT_NO_FATAL_FAILURE(GoTo(room, 2));
    }
    Value T(const char* key) {
        Scope();
        return zv::Call(zvl_Script_Text, key);
    }
    // The texts of the elements the text library holds in its cache.
    std::vector<std::string> Texts() {
        Scope();
        std::vector<std::string> out;
        const Value cache = zv::Call(zvl_Script___vevizuri_get_cache_state)[zv::textlib::v___ecache_array];
        for (int32_t i = 0; i < zv::Call(f_array_length, cache).Int(); ++i)
            out.push_back(zv::Call(f_variable_struct_get, cache[i], "__text").Text());
        return out;
    }
    bool Shown(const std::string& text) {
        for (const std::string& t : Texts())
            if (t == text) return true;
        return false;
    }
    std::string Near(const std::string& part) {
        std::string all;
        for (const std::string& t : Texts())
            if (t.find(part) != std::string::npos) all += "\n  " + t;
        return all;
    }
    double Real(CInstance* instance, const char* variable) { return h->InstanceReal(instance, variable); }
    bool Visible(const char* layer) {
        Scope();
        return static_cast<bool>(B("layer_get_visible", layer));
    }

    std::unique_ptr<zv::Script> scope;
};

// ---- Before any run ------------------------------------------------------------------------------

class ScreensBeforeRun : public HudScreens {};

TEST_F(ScreensBeforeRun, RoomsEnteredBeforeAnyRunShowNothingAndRaiseNoError) {
    ASSERT_NO_FATAL_FAILURE(StartGame(GameData()));
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    // (The shop and the inventory are reached from a run only: their offers are the run's.)
    for (int32_t room : {game::RoundEnd, game::Recap, game::Home}) {
        SCOPED_TRACE(room);
        ASSERT_NO_FATAL_FAILURE(Goto(room));
        Frames(3);
    }
    EXPECT_EQ(h->InstanceCount("ArrowTuto"), 0);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- Music ---------------------------------------------------------------------------------------

class ScreensMusic : public HudScreens {
  protected:
    bool Playing(int32_t track) {
        Scope();
        return static_cast<bool>(zv::Call(f_audio_is_playing, track));
    }
    double Gain(int32_t track) {
        Scope();
        return zv::Call(f_audio_sound_get_gain, track).Real();
    }
    void SetGain(int32_t track, double gain, int32_t ms) {
        Scope();
        zv::Call(f_audio_sound_gain, track, gain, ms);
    }
    int Instances(int32_t track) {
        int n = 0;
        for (const AudioNoise* noise : g_Voices.noises)
            if (noise && noise->IsLive() && noise->asset == track) ++n;
        return n;
    }
};

TEST_F(ScreensMusic, TracksFollowTheRoomsAndTheFinalRoundWithTwoSecondFades) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The arena's round music at once, at full gain, looping back to 2.4 s.
    EXPECT_TRUE(Playing(game::mus_round));
    EXPECT_DOUBLE_EQ(Gain(game::mus_round), 1);
    Scope();
    EXPECT_NEAR(B("audio_sound_get_loop_start", game::mus_round).Real(), 2.4, 1e-6);
    EXPECT_FALSE(Playing(game::mus_final));
    // The playing instance's own loop runs from 2.4 s to its end.
    uint32_t handle = 0;
    for (const AudioNoise* noise : g_Voices.noises)
        if (noise && noise->IsLive() && noise->asset == game::mus_round) handle = noise->handle;
    ASSERT_NE(handle, 0u);
    Scope();
    EXPECT_NEAR(B("audio_sound_get_loop_start", static_cast<double>(handle)).Real(), 2.4, 1e-6);

    // The main menu: the menu music at gain 1, even over a fade-out left from before.
    ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
    EXPECT_TRUE(Playing(game::mus_menu));
    EXPECT_DOUBLE_EQ(Gain(game::mus_menu), 1);
    SetGain(game::mus_menu, 0, 2000);
    Frames(30);
    ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
    Frames(200);
    EXPECT_TRUE(Playing(game::mus_menu));
    EXPECT_DOUBLE_EQ(Gain(game::mus_menu), 1);
    EXPECT_EQ(Instances(game::mus_menu), 1);

    // Into the arena in round 3: the menu fades out over 2 s and stops, the round music goes on.
    GameSteps_SetGlobal("scoreobjectiveid", 3);
    ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
    Frames(60);
    EXPECT_TRUE(Playing(game::mus_menu));
    EXPECT_NEAR(Gain(game::mus_menu), 0.5, 0.05);
    Frames(70);
    EXPECT_FALSE(Playing(game::mus_menu));
    EXPECT_TRUE(Playing(game::mus_round));
    EXPECT_DOUBLE_EQ(Gain(game::mus_round), 1);
    EXPECT_EQ(Instances(game::mus_round), 1);

    // The final round: its music rises from 0.01 over 2 s while the round music fades and stops.
    GameSteps_SetGlobal("scoreobjectiveid", 13);
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
    EXPECT_TRUE(Playing(game::mus_final));
    EXPECT_LT(Gain(game::mus_final), 0.1);
    Frames(130);
    EXPECT_DOUBLE_EQ(Gain(game::mus_final), 1);
    EXPECT_FALSE(Playing(game::mus_round)) << "the round music comes back only while the final one is silent";
    // Entering again while it plays changes nothing.
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
    EXPECT_EQ(Instances(game::mus_final), 1);
    EXPECT_DOUBLE_EQ(Gain(game::mus_final), 1);

    // A round after the final one: the round music at full gain, the final music faded out.
    GameSteps_SetGlobal("scoreobjectiveid", 14);
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
    EXPECT_DOUBLE_EQ(Gain(game::mus_round), 1);
    Frames(130);
    EXPECT_FALSE(Playing(game::mus_final));

    // In the arena a silenced round music is back at gain 1 on the next steps.
    SetGain(game::mus_round, 0, 0);
    Frames(2);
    EXPECT_TRUE(Playing(game::mus_round));
    EXPECT_DOUBLE_EQ(Gain(game::mus_round), 1);

    // The post-game room: one menu music from 0.01 to 1, the round music faded out and stopped; a
    // second entry starts no second instance.
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    EXPECT_TRUE(Playing(game::mus_menu));
    EXPECT_LT(Gain(game::mus_menu), 0.1);
    Frames(130);
    EXPECT_DOUBLE_EQ(Gain(game::mus_menu), 1);
    EXPECT_FALSE(Playing(game::mus_round));
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    Frames(130);
    EXPECT_EQ(Instances(game::mus_menu), 1);
    EXPECT_DOUBLE_EQ(Gain(game::mus_menu), 1);

    // Outside the arena a track set to gain 0 stops on the next step and nothing restarts it.
    SetGain(game::mus_menu, 0, 0);
    Frames(2);
    EXPECT_FALSE(Playing(game::mus_menu));
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- End screens ---------------------------------------------------------------------------------

class ScreensEnd : public HudScreens {
  protected:
    CInstance* Screen(const char* name) {
        CInstance* screen = h->FirstInstance(name);
        EXPECT_NE(screen, nullptr) << name;
        return screen;
    }
    // The screen's room-space Draw run on its own: the colour and alpha it leaves.
    void Overlay(CInstance* screen, void (*draw)(CInstance*, CInstance*, CCode*, RValue*), double* colour,
                 double* alpha) {
        Scope();
        draw(screen, screen, nullptr, nullptr);
        Scope();
        *colour = B("draw_get_colour").Real();
        *alpha = B("draw_get_alpha").Real();
    }
    void RunLayers(bool expectRun) {
        EXPECT_EQ(Visible("Buttons"), expectRun);
        EXPECT_EQ(Visible("Buttons_1"), !expectRun);
        EXPECT_EQ(Visible("UI_Managers"), expectRun);
        // The in-run buttons' instances are active only in the run's state.
        EXPECT_EQ(h->InstanceCount("B_PauseButton") > 0, expectRun);
    }
};

TEST_F(ScreensEnd, GameOverFadesInOverOneHundredAndSixtyFramesAndGivesTheButtonsBackWithTheLives) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    CInstance* screen = Screen("UI_GameOver");
    ASSERT_NE(screen, nullptr);
    Frames(5);
    EXPECT_EQ(Real(screen, "opa"), 0);
    RunLayers(true);

    // A won run in its regular rounds shows nothing at 0 lives.
    GameSteps_SetGlobal("victory", 1);
    GameSteps_SetGlobal("scoreobjectiveid", 13);
    GameSteps_SetGlobal("Lives", 0);
    Frames(5);
    EXPECT_EQ(Real(screen, "opa"), 0);
    RunLayers(true);

    // Past the final round it does; so does a run not won. The end-of-run buttons come in at once.
    GameSteps_SetGlobal("scoreobjectiveid", 14);
    Frames(3);
    EXPECT_GT(Real(screen, "opa"), 0);
    GameSteps_SetGlobal("victory", 0);
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry});
    Frames(1);
    RunLayers(false);
    EXPECT_TRUE(Shown("[FontMax]" + T("tr_ui_gameover").Text())) << Near("FontMax");
    // 0.005 a Draw GUI frame, up to 0.8 in 160 frames, then steady.
    const double before = Real(screen, "opa");
    Frames(10);
    EXPECT_NEAR(Real(screen, "opa") - before, 0.05, 1e-9);
    Frames(160);
    EXPECT_NEAR(Real(screen, "opa"), 0.8, 1e-9);
    double colour = -1, alpha = -1;
    Overlay(screen, zvl_Object_UI_GameOver_Draw_0, &colour, &alpha);
    EXPECT_EQ(colour, 0);
    EXPECT_NEAR(alpha, 0.8 / 1.5, kAlphaStep);  // two thirds of the fade
    RunLayers(false);

    // Lives given back: the layers swap back once and opa is 0 again; no overlay is drawn.
    GameSteps_SetGlobal("Lives", 2);
    Frames(3);
    EXPECT_EQ(Real(screen, "opa"), 0);
    RunLayers(true);
    Scope();
    B("draw_set_alpha", 0.25);
    zvl_Object_UI_GameOver_Draw_0(screen, screen, nullptr, nullptr);
    EXPECT_NEAR(B("draw_get_alpha").Real(), 0.25, kAlphaStep);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

class ScreensVictory : public ScreensEnd {
  protected:
    CInstance* cloud = nullptr;
    CInstance* screen = nullptr;
    // The final round, its pile spent and its countdown run out with lives left.
    void Won(double difficulty, double unlocked, double challenge, const char* layer = "Assets") {
        cloud = h->FirstInstance("Cloud");
        ASSERT_NE(cloud, nullptr);
        Scope();
        zv::global[g_VAR_victory] = false;
        zv::global[g_VAR_difficulty] = difficulty;
        zv::global[g_VAR_difficultyunlocked] = unlocked;
        zv::global[g_VAR_id_challenge] = challenge;
        zv::global[g_VAR_alllevelscleared] = false;
        zv::global[g_VAR_scoreobjectiveid] = 13;
        zv::global[g_VAR_deckTemporary] = Value::Array({});
        const Value sequence = B("layer_sequence_create", layer, 960, 540, game::Sequence3);
        B("layer_sequence_headpos", sequence, 179);
        zv::Of(zv::Value(game::Cloud))[g_VAR_finalcountdown] = sequence;
        zv::Of(zv::Value(game::Cloud))[g_VAR_livenb] = 3;
    }
    Value Record(const char* global, const char* member) {
        Scope();
        return zv::Call(f_variable_struct_get, zv::global[GlobalEntry(global)], member);
    }
    static const CompiledNameEntry& GlobalEntry(const std::string& name) {
        return name == "DatasRecord"   ? g_VAR_DatasRecord
               : name == "TimerRecord" ? g_VAR_TimerRecord
                                       : g_VAR_Datas;
    }
};

TEST_F(ScreensVictory, IsRecordedOnceWithItsUnlocksCountersAndBestTimes) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    screen = Screen("UI_Victory");
    ASSERT_NE(screen, nullptr);
    Frames(3);
    EXPECT_EQ(Real(screen, "opa"), 0);

    // Unlocks by (difficulty won, difficulty unlocked).
    struct Unlock {
        double won, unlocked;
        double after;
        bool cleared;
    } const unlocks[] = {{2, 2, 3, false}, {5, 5, 6, false}, {6, 6, 6, true}, {1, 4, 4, false}};
    for (const Unlock& u : unlocks) {
        SCOPED_TRACE(u.won);
        ASSERT_NO_FATAL_FAILURE(Won(u.won, u.unlocked, 0));
        Frames(3);
        EXPECT_EQ(h->GlobalReal("difficultyunlocked"), u.after);
        EXPECT_EQ(h->GlobalReal("alllevelscleared") != 0, u.cleared);
        EXPECT_EQ(h->GlobalReal("victory"), 1);
    }
    // One win a frame at most: later frames only draw, even with no lives left.
    ASSERT_NO_FATAL_FAILURE(Won(3, 0, 0));
    Frames(3);
    EXPECT_EQ(Record("DatasRecord", "victory3").Real(), 1);
    GameSteps_SetGlobal("Lives", 0);
    Frames(20);
    EXPECT_EQ(Record("DatasRecord", "victory3").Real(), 1);
    EXPECT_TRUE(Shown("[FontMax]" + T("tr_ui_victory").Text())) << Near("FontMax");
    EXPECT_GT(Real(screen, "opa"), 0.1);
    EXPECT_LE(Real(screen, "opa"), 0.8);
    RunLayers(false);
    double colour = -1, alpha = -1;
    Overlay(screen, zvl_Object_UI_Victory_Draw_0, &colour, &alpha);
    EXPECT_EQ(colour, 0);
    EXPECT_NEAR(alpha, Real(screen, "opa") / 1.5, kAlphaStep);
    GameSteps_SetGlobal("Lives", 3);
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(Won(3, 0, 0));
    Frames(3);
    EXPECT_EQ(Record("DatasRecord", "victory3").Real(), 2);
    ASSERT_NO_FATAL_FAILURE(Won(0, 0, 4));
    Frames(3);
    EXPECT_EQ(Record("DatasRecord", "victory_chal4").Real(), 1);

    // The run time is the stretch since timestart plus the time before it; the best time per
    // difficulty keeps the lowest, a stored 0 being none.
    GameSteps_SetGlobalStruct("TimerRecord", {{"arena3", 0}});
    struct Time {
        double seconds, best;
    } const times[] = {{512, 512}, {600, 512}, {400, 400}};
    for (const Time& t : times) {
        SCOPED_TRACE(t.seconds);
        ASSERT_NO_FATAL_FAILURE(Won(3, 0, 0));
        Scope();
        const double now = B("get_timer").Real();
        GameSteps_SetGlobal("timertotal", 30000000);
        GameSteps_SetGlobal("timestart", now + 30000000 - t.seconds * 1e6);
        Frames(3);
        const double recorded = Record("Datas", "Timerfinal").Real();
        EXPECT_NEAR(recorded, t.seconds * 1e6, 100000) << "a frame's time at most";
        EXPECT_NEAR(Record("TimerRecord", "arena3").Real(), t.best * 1e6, 100000);
    }
    // A difficulty with no member yet gets one.
    ASSERT_NO_FATAL_FAILURE(Won(9, 0, 0));
    Frames(3);
    EXPECT_GT(Record("TimerRecord", "arena9").Real(), 0);

    // The post-game room then shows the won run with its recorded time.
    const int64_t time = static_cast<int64_t>(Record("Datas", "Timerfinal").Real());
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    const std::string clock = std::to_string(time / 60000000) + ":" +
                              std::string(time / 1000000 % 60 < 10 ? "0" : "") +
                              std::to_string(time / 1000000 % 60);
    bool found = false;
    for (const std::string& text : Texts())
        found |= text.rfind("[Font2]" + T("tr_ui_victory").Text(), 0) == 0 &&
                 text.find(clock + ".") != std::string::npos;
    EXPECT_TRUE(found) << clock << Near("[Font2]");
    ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
    manager = h->FirstInstance("GlobalManager");

    // Outside the arena room: times recorded, no counter.
    const double wins = Record("DatasRecord", "victory3").Real();
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(GameSteps_CreateInstance("Cloud", 960, 100), nullptr);
    ASSERT_NE(GameSteps_CreateInstance("UI_Victory", 960, 400), nullptr);
    Frames(1);
    ASSERT_NO_FATAL_FAILURE(Won(3, 0, 0, "Instances"));
    GameSteps_SetGlobalStruct("Datas", {});
    Frames(2);
    EXPECT_EQ(Record("DatasRecord", "victory3").Real(), wins);
    EXPECT_GT(Record("Datas", "Timerfinal").Real(), 0);
    EXPECT_EQ(h->GlobalReal("victory"), 1);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The post-game room holds what the run's medals bring: the medals and the pieces and passive items
// they unlock fall from above the room into a tray of their own, which stands whole on the screen,
// clear of every text and button of the room, and they come to rest in it.
TEST_F(HudScreens, TheRecapsMedalsAndUnlocksComeToRestInView) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The reality medal earned while the claustrophobia medal is held: eight objects fall with it.
    GameSteps_SetGlobalObjects("UnlockListMedals",
                               {game::TutoMedal, game::ClaustrophobiaMedal, game::RealityMedal});
    GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::TutoMedal, game::RealityMedal});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    Frames(600);
    // The tray: its floor the widest shelf, its posts the two upright ones standing on it. Upright
    // shelves on a hidden layer above the room only guide the falling objects down between the posts.
    CInstance* floor = nullptr;
    for (CInstance* shelf : h->Instances("ItemShelf"))
        if (Real(shelf, "image_xscale") > Real(shelf, "image_yscale") &&
            (!floor || Real(shelf, "image_xscale") > Real(floor, "image_xscale")))
            floor = shelf;
    ASSERT_NE(floor, nullptr);
    const double floorTop = Real(floor, "bbox_top"), bottom = Real(floor, "bbox_bottom");
    std::vector<CInstance*> posts;
    for (CInstance* shelf : h->Instances("ItemShelf")) {
        const bool upright = Real(shelf, "image_yscale") > Real(shelf, "image_xscale");
        if (upright && Real(shelf, "bbox_bottom") >= floorTop) posts.push_back(shelf);
        // Every shelf drawn lies on the screen.
        Scope();
        if (static_cast<bool>(B("layer_get_visible", Value(static_cast<double>(shelf->layerId))))) {
            EXPECT_GE(Real(shelf, "bbox_top"), 0) << "a shelf drawn from " << Real(shelf, "bbox_top");
        }
    }
    ASSERT_EQ(posts.size(), 2u);
    if (Real(posts[0], "x") > Real(posts[1], "x")) std::swap(posts[0], posts[1]);
    const double left = Real(posts[0], "bbox_right"), right = Real(posts[1], "bbox_left");
    const double top = std::min(Real(posts[0], "bbox_top"), Real(posts[1], "bbox_top"));
    // Whole on the screen at 16:9 (the other shapes show more rows above and below the room).
    EXPECT_GE(top, 0) << "the posts run off the top edge";
    EXPECT_LE(bottom, 1080);
    EXPECT_GE(Real(posts[0], "bbox_left"), 0);
    EXPECT_LE(Real(posts[1], "bbox_right"), 1920);
    const char* fallen[] = {"TutoMedal",  "RealityMedal", "FloppyDisk", "Cassette",
                            "VHS",        "Triangle1",    "Triangle2",  "Triangle3",
                            "GolfBall",   "BillardBall",  "TennisBall", "BasketBall",
                            "Triangle23", "Triangle41",   "Triangle29", "Triangle37"};
    for (const char* name : fallen) {
        const std::vector<CInstance*> all = h->Instances(name);
        EXPECT_EQ(all.size(), 1u) << name;
        for (CInstance* made : all) {
            const double x = Real(made, "x"), y = Real(made, "y");
            EXPECT_TRUE(x > left && x < right && y < floorTop && Real(made, "bbox_top") >= top)
                << name << " lies at (" << x << ", " << y << "), the tray's inside being (" << left << ", "
                << top << ")-(" << right << ", " << floorTop << ")";
        }
    }
    // Nothing of the room's own under the tray: the medals' caption and explanation, the level
    // selector's arrows, names and description, the buttons.
    auto apart = [&](double l, double t, double r, double b) {
        return r <= left - 12 || l >= right + 12 || b <= top || t >= bottom;
    };
    std::vector<DrawProbeText> texts;
    DrawProbe_Install(
        [](const DrawProbeText& t, void* user) {
            if (t.onScreen) static_cast<std::vector<DrawProbeText>*>(user)->push_back(t);
        },
        &texts, false);
    Frames(1);
    DrawProbe_Remove();
    for (const DrawProbeText& t : texts) {
        EXPECT_TRUE(apart(t.left, t.top, t.right, t.bottom))
            << "\"" << t.text << "\" at (" << t.left << ", " << t.top << ")-(" << t.right << ", " << t.bottom
            << ") under the tray";
    }
    // The recap, the caption, the explanation, the level selector's names and the buttons' labels.
    EXPECT_GE(texts.size(), 8u);
    int buttons = 0;
    for (CInstance* button : h->Instances()) {
        if (!GameSteps_Descends(button, game::ButtonTemplate)) continue;
        ++buttons;
        EXPECT_TRUE(apart(Real(button, "bbox_left"), Real(button, "bbox_top"), Real(button, "bbox_right"),
                          Real(button, "bbox_bottom")))
            << Object_GetName(button->objectIndex) << " under the tray";
    }
    EXPECT_GE(buttons, 6) << "the level selector's arrows and the ways on";
}

// ---- Gold recap ----------------------------------------------------------------------------------

class ScreensGoldRecap : public HudScreens {
  protected:
    std::string Coin(const Value& n) { return n.Text() + "[c_white][coinsprite]"; }
    std::string Line(const char* key, double n) {
        return "[MidFont][c_white]\n" + T(key).Text() + Coin(Value(n));
    }
};

TEST_F(ScreensGoldRecap, TypesTheRoundsGoldAndThenShowsTheWayToTheShop) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_SetGlobalArray("ScoreObjective",
                             {0, 5, 15, 30, 50, 90, 150, 250, 400, 600, 1000, 1600, 2500, 4000});
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    ASSERT_NE(h->FirstInstance("GoldRecap"), nullptr);
    struct Case {
        const char* what;
        GameSteps_RoundTally tally;
        const char* wording;  // objective line's second key; null when met
        double reward, total;
    } const cases[] = {
        {"met, 3 families, family bonus", 4, 60, 3, 0, 2, 1, 0, nullptr, 3, 5},
        {"met, 4 families", 4, 50, 4, 0, 0, 1, 0, nullptr, 3, 3},
        {"met, 5 families", 4, 50, 5, 0, 0, 1, 0, nullptr, 4, 4},
        {"met, 6 families", 4, 50, 6, 0, 0, 1, 0, nullptr, 4, 4},
        {"met, 7 families", 4, 50, 7, 0, 0, 1, 0, nullptr, 5, 5},
        {"missed, 4 families", 12, 10, 4, 0, 0, 1, 0, "tr_recap_objectivefailed2", 5, 5},
        {"missed, 5 families", 12, 10, 5, 0, 0, 1, 0, "tr_recap_objectivefailed2", 6, 6},
        {"missed, 6 families", 12, 10, 6, 0, 0, 1, 0, "tr_recap_objectivefailed2", 6, 6},
        {"missed, 7 families", 12, 10, 7, 0, 0, 1, 0, "tr_recap_objectivefailed2", 7, 7},
        {"no duplicates, coins", 2, 20, 3, 4, 1, 0, 0, nullptr, 3, 10},
        {"infinite round", 15, 10, 3, 0, 0, 1, 2, "tr_recap_objectivefailed3", 5, 5},
        {"past the objectives' end", 20, 1e9, 8, 0, 0, 1, 1, "tr_recap_objectivefailed3", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSteps_SetRoundTally(c.tally);
        Frames(1);
        std::string objective;
        if (!c.wording) {
            objective = T("tr_recap_objectivesucess").Text() + Coin(Value(c.reward)) + "[MidFont]\n";
        } else {
            Scope();
            const Value second = std::string(c.wording) == "tr_recap_objectivefailed3"
                                     ? zv::Call(zvl_Script_Text, c.wording, c.tally.malus)
                                     : zv::Call(zvl_Script_Text, c.wording);
            objective =
                T("tr_recap_objectivefailed").Text() + Coin(Value(c.reward)) + second.Text() + "[MidFont]\n";
        }
        const std::string recap =
            objective + (c.tally.count == 0 ? "[MidFont][c_white]\n" + T("tr_recap_duplicate").Text() : "") +
            (c.tally.family > 0 ? Line("tr_recap_family", c.tally.family) : "") +
            (c.tally.coins > 0 ? Line("tr_recap_goldcoins", c.tally.coins) : "") + "[BigFont]\n\n" +
            T("tr_recap_total").Text() + Coin(Value(c.total));
        EXPECT_TRUE(Shown(recap)) << recap << "\nshown:" << Near("[BigFont]");
        EXPECT_EQ(c.total, c.reward + c.tally.coins + c.tally.family + (c.tally.count == 0 ? 2 : 0));
    }

    // The way on comes in once the text is out: Space shows it all at once.
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    CInstance* shop = GameSteps_CreateInstance("B_AccessShop", 960, 900);
    ASSERT_NE(shop, nullptr);
    GameSteps_SetInstanceReal(shop, "visible", 0);
    Frames(5);
    EXPECT_EQ(Real(shop, "visible"), 0);
    h->PressKey(VK_SPACE);
    Frames(2);
    EXPECT_EQ(Real(shop, "visible"), 1);
    // A new recap types from the start, 0.6 characters a frame, and shows the button by itself.
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    shop = GameSteps_CreateInstance("B_AccessShop", 960, 900);
    GameSteps_SetInstanceReal(shop, "visible", 0);
    Frames(20);
    EXPECT_EQ(Real(shop, "visible"), 0);
    EXPECT_TRUE(h->RunUntil([&] { return Real(shop, "visible") == 1; }, 600));
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(ScreensGoldRecap, TheRecapTotalIsWhatTheRoundEndPaid) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_SetGlobalArray("ScoreObjective", {0, 5, 15, 30, 50, 90, 150, 250, 400, 600, 1000, 1600, 2500});
    GameSteps_SetGlobal("scoreobjectiveid", 2);
    GameSteps_SetGlobal("Score", 100);
    GameSteps_SetGlobal("nbfamilyunlocked", 5);
    GameSteps_SetGlobalArray("deckTemporary", {});
    GameSteps_SetGlobal("visibilily_ui", 1);
    {
        Scope();
        const int32_t pieces[] = {game::Cherry, game::Raisin};
        for (int i = 0; i < 2; ++i)
            zv::Call(f_instance_create_layer, 860 + 200 * i, 900, "Instances", Obj(pieces[i]));
    }
    Frames(2);
    const double before = h->GlobalReal("Money");
    CInstance* end = h->FirstInstance("B_EndRound");
    ASSERT_NE(end, nullptr);
    {
        scope.reset();
        zv::Script on("test", end, end);
        B("event_user", 0);
    }
    Frames(3);
    ASSERT_EQ(h->CurrentRoom(), game::RoundEnd) << Console();
    const double paid = h->GlobalReal("Money") - before;
    EXPECT_GT(paid, 0);
    h->PressKey(VK_SPACE);
    Frames(2);
    const std::string total =
        "[BigFont]\n\n" + T("tr_recap_total").Text() + Value(paid).Text() + "[c_white][coinsprite]";
    bool found = false;
    for (const std::string& text : Texts())
        found |= text.rfind(T("tr_recap_objectivesucess").Text(), 0) == 0 && text.size() >= total.size() &&
                 text.compare(text.size() - total.size(), total.size(), total) == 0;
    EXPECT_TRUE(found) << total << Near("[BigFont]");
    CInstance* shop = h->FirstInstance("B_AccessShop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(Real(shop, "visible"), 1);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- Post-game recap -----------------------------------------------------------------------------

class ScreensPostGame : public HudScreens {
  protected:
    std::string Stat(const char* prefix, const char* key, const std::string& value, bool mark) {
        return prefix + T(key).Text() + "[rainbow]" + value + (mark ? T("tr_endrecap_newrecord").Text() : "");
    }
    // M:SS.CC from microseconds, by whole-number division and remainders.
    static std::string Clock(int64_t micros) {
        const int64_t seconds = micros / 1000000;
        const int64_t hundredths = micros % 1000000 / 10000;
        char text[32];
        std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60), static_cast<long long>(hundredths));
        return text;
    }
};

TEST_F(ScreensPostGame, RecapLinesAndNewRecordMarks) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // The pieces' peak during play: raised to the count on the board, never lowered.
    {
        Scope();
        zv::Of(zv::global[g_VAR_Datas])[g_VAR_MaxNbObjects] = 0;
        const int32_t pieces[] = {game::Cherry, game::Pluton, game::Ladybugs};
        for (int i = 0; i < 3; ++i)
            zv::Call(f_instance_create_layer, 760 + 200 * i, 700, "Instances", Obj(pieces[i]));
    }
    Frames(1);
    Scope();
    const double peak = zv::Call(f_instance_number, Obj(game::CirclesBehavior)).Real();
    EXPECT_GE(peak, 3);
    EXPECT_EQ(Value(zv::Of(zv::global[g_VAR_Datas])[g_VAR_MaxNbObjects]).Real(), peak);
    zv::Call(f_instance_destroy, Obj(game::CirclesBehavior));
    Frames(2);
    Scope();
    EXPECT_EQ(Value(zv::Of(zv::global[g_VAR_Datas])[g_VAR_MaxNbObjects]).Real(), peak);

    struct Case {
        const char* what;
        bool victory;
        double round, maxRound, score, maxScore;
        int64_t time, best;  // microseconds; time -1: no Timerfinal member
    } const cases[] = {
        {"game over in round 0", false, 0, 0, 100, 100, 83456789, 0},
        {"victory, new best round, first time", true, 13, 12, 101, 100, 83456789, 0},
        {"victory, slower than the best", true, 13, 13, 100, 100, 600000000, 540000000},
        {"past the final round, 5 s", true, 15, 13, 5, 100, 5000000, 0},
        {"victory without a time", true, 13, 13, 5, 100, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSteps_SetGlobal("victory", c.victory);
        GameSteps_SetGlobal("scoreobjectiveid", c.round);
        GameSteps_SetGlobal("Score", c.score);
        GameSteps_SetGlobal("DataGoldSpentGame", 40);
        GameSteps_SetGlobal("TimeUltimateRecord", static_cast<double>(c.best));
        std::map<std::string, double> datas = {
            {"MaxNbObjects", 31}, {"NbPlayed", 20}, {"NbCreated", 7}, {"NbDestroy", 3}, {"NbMalus", 0}};
        if (c.time >= 0) datas["Timerfinal"] = static_cast<double>(c.time);
        GameSteps_SetGlobalStruct("Datas", datas);
        GameSteps_SetGlobalStruct("DatasRecord", {{"MaxRound", c.maxRound},
                                                  {"MaxScore", c.maxScore},
                                                  {"GoldSpent", 40},
                                                  {"MaxNbObjects", 30},
                                                  {"NbPlayed", 20},
                                                  {"NbCreated", 8},
                                                  {"NbDestroy", 2},
                                                  {"NbMalus", 0}});
        // No medal earned in this run: the recap room shows none.
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
        ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
        const std::string round =
            c.round == 13 ? T("tr_ui_tooltipboss").Text() : std::to_string(static_cast<int>(c.round));
        std::string recap = "[Font2]" + T(c.victory ? "tr_ui_victory" : "tr_ui_gameover").Text() + "\n" +
                            Stat("[BigFont][c_white]", "tr_endrecap_1", round, c.round > c.maxRound) +
                            Stat("\n[/rainbow][BigFont][c_white]", "tr_endrecap_2",
                                 std::to_string(static_cast<int>(c.score)), c.score > c.maxScore);
        if (c.victory && c.time >= 0)
            recap += Stat("\n[/rainbow][MidFont][c_white]", "tr_endrecap_timer", Clock(c.time),
                          c.best == 0 || c.time < c.best);
        recap += Stat("\n[/rainbow][MidFont][c_white]", "tr_endrecap_3", "40", false) +
                 Stat("\n[/rainbow][MidFont]", "tr_endrecap_4", "31", true) +
                 Stat("\n\n[/rainbow][MidFont]", "tr_endrecap_5", "20", false) +
                 Stat("\n[/rainbow][MidFont]", "tr_endrecap_6", "7", false) +
                 Stat("\n[/rainbow][MidFont]", "tr_endrecap_7", "3", true) +
                 Stat("\n[/rainbow][MidFont]", "tr_endrecap_8", "0", false);
        EXPECT_TRUE(Shown(recap)) << recap << "\nshown:" << Near("[Font2]");
    }
    EXPECT_EQ(Clock(83456789), "1:23.45");
    EXPECT_EQ(Clock(5000000), "0:05.00");
    EXPECT_EQ(Clock(600000000), "10:00.00");

    // No medal in the room: only the message; a medal brings the caption and the fitted explanation.
    EXPECT_TRUE(Shown("[fa_center]" + T("tr_ui_recapnomedals").Text()));
    EXPECT_FALSE(Shown(T("tr_ui_recapmedals").Text()));
    ASSERT_NE(GameSteps_CreateInstance("Medals", 100, 900), nullptr);
    Frames(1);
    EXPECT_TRUE(Shown(T("tr_ui_recapmedals").Text()));
    EXPECT_TRUE(
        Shown("[fa_center]" + T("tr_ui_recapobjects1").Text() + "\n" + T("tr_ui_recapobjects2").Text()));
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// ---- Tutorial ------------------------------------------------------------------------------------

class ScreensTutorial : public HudScreens {
  protected:
    double Typed(CInstance* tuto) {
        scope.reset();
        zv::Script on("test", tuto, tuto);
        return zv::textlib::Invoke(zv::Value(zv::self[g_VAR_typist]), zv::textlib::v_get_position).Real();
    }
};

TEST_F(ScreensTutorial, BoxByRoomAndStepAndTheArrowOfStepEleven) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    CInstance* tuto = h->FirstInstance("UI_Tuto");
    ASSERT_NE(tuto, nullptr);
    // Another difficulty: no box, no arrow, the draw alpha still left at 0.8.
    GameSteps_SetGlobal("tutorialstep", 11);
    Frames(2);
    EXPECT_EQ(h->InstanceCount("ArrowTuto"), 0);
    Scope();
    zv::Call(f_draw_set_alpha, 0.3);
    zvl_Object_UI_Tuto_Draw_64(tuto, tuto, nullptr, nullptr);
    EXPECT_NEAR(B("draw_get_alpha").Real(), 0.8, kAlphaStep);

    // Step 11 in the arena: the instruction and one arrow at (350, 250), swinging on the clock.
    GameSteps_SetGlobal("difficulty", -1);
    Frames(3);
    EXPECT_TRUE(Shown("[MidFont]" + T("tr_tutostep11").Text())) << Near("[MidFont]");
    ASSERT_EQ(h->InstanceCount("ArrowTuto"), 1);
    CInstance* arrow = h->FirstInstance("ArrowTuto");
    EXPECT_EQ(Real(arrow, "y"), 250);
    for (int i = 0; i < 6; ++i) {
        Frames(7);
        Scope();
        const double t = zv::builtin.current_time().Get().Real() / 1000;
        EXPECT_NEAR(Real(arrow, "x"), 355 + 15 * std::sin(2 * M_PI * t / 5), 0.6) << t;
        // Its tip, the top left of its box, points at the objective's help mark from just below its
        // right-hand corner, all along the swing, without covering it.
        CInstance* mark = h->FirstInstance("UI_ObjectiveQuestion");
        ASSERT_NE(mark, nullptr);
        const double dx = Real(arrow, "bbox_left") - Real(mark, "bbox_right"),
                     dy = Real(arrow, "bbox_top") - Real(mark, "bbox_bottom");
        EXPECT_TRUE(dx > -15 && dx < 30 && dy > 0 && dy < 20) << dx << ", " << dy;
    }
    GameSteps_SetGlobal("tutorialstep", 12);
    Frames(2);
    EXPECT_EQ(h->InstanceCount("ArrowTuto"), 0);

    // Step 0 opens with the drop button's prompt.
    GameSteps_SetGlobal("tutorialstep", 0);
    Frames(1);
    Scope();
    const std::string prompt =
        zv::Call(zvl_Script_ShowControllerInput, zv::global[g_VAR_controllertype], "face1", true).Text();
    EXPECT_TRUE(Shown(prompt + "[MidFont]" + T("tr_tutostep0").Text())) << Near("tr_tutostep0");

    // The round-end room shows the box at step 3 only: its typist moves only where it is drawn.
    struct Room {
        int32_t room;
        double step;
        bool box;
    } const rooms[] = {{game::RoundEnd, 3, true}, {game::RoundEnd, 4, false},  {game::Shop, 7, true},
                       {game::Shop, 8, false},    {game::Inventory, 10, true}, {game::Inventory, 11, false}};
    for (const Room& r : rooms) {
        SCOPED_TRACE(r.step);
        GameSteps_SetGlobal("tutorialstep", r.step);
        ASSERT_NO_FATAL_FAILURE(Goto(r.room));
        Frames(10);
        CInstance* box = h->FirstInstance("UI_Tuto");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Typed(box) > 0, r.box);
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Once the arena's draw pile is empty, the steps that wait for a drop or a merge ask for the round's end
// instead: nothing is left to drop, and ending the round is what moves the tutorial on.
TEST_F(ScreensTutorial, AnEmptyDrawPileAsksForTheRoundsEnd) {
    struct Case {
        double step;
        bool pile;
        const char* key;
    } const cases[] = {{1, true, "tr_tutostep1"},   {1, false, "tr_tutostep2"}, {13, true, "tr_tutostep13"},
                       {13, false, "tr_tutostep2"}, {0, false, "tr_tutostep2"}, {11, false, "tr_tutostep11"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + (c.pile ? " with pieces to drop" : " with none"));
        // A fresh game for each: the text cache then holds only this case's instruction.
        ASSERT_NO_FATAL_FAILURE(Begin());
        GameSteps_SetGlobal("difficulty", -1);
        GameSteps_SetGlobal("tutorialstep", c.step);
        GameSteps_SetGlobalArray("deckTemporary",
                                 c.pile ? std::vector<double>{game::Cherry} : std::vector<double>{});
        Frames(2);
        const std::string own = "tr_tutostep" + std::to_string(static_cast<int>(c.step));
        EXPECT_TRUE(Shown("[MidFont]" + T(c.key).Text())) << Near("[MidFont]");
        EXPECT_EQ(Shown("[MidFont]" + T(own.c_str()).Text()), own == c.key) << Near("[MidFont]");
        // The step itself stays: only the instruction follows the pile.
        EXPECT_EQ(h->GlobalReal("tutorialstep"), c.step);
        EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
    }
}

// ---- Pictures ------------------------------------------------------------------------------------

class ScreensPicture : public HudScreens {
  protected:
    uint32_t At(int x, int y) {
        uint32_t p = 0;
        EXPECT_TRUE(h->Pixel(x, y, &p));
        return p;
    }
    static int Brightness(uint32_t rgba) {
        return (rgba & 0xFF) + ((rgba >> 8) & 0xFF) + ((rgba >> 16) & 0xFF);
    }
    // The screen as a PPM in ZV_SCREENSHOT_DIR, when set, to look at.
    void Keep(const char* name) {
        const char* dir = std::getenv("ZV_SCREENSHOT_DIR");
        if (!dir) return;
        int32_t w = 1920, height = 1080;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &height, &kind);
        ASSERT_NE(px, nullptr);
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "P6 %d %d 255\n", w, height);
        for (int i = 0; i < w * height; ++i) std::fwrite(px + 4 * i, 1, 3, f);
        std::fclose(f);
        MemoryManager_Free(px, false);
    }
};

// At every screen shape the end headlines fade in to alpha 0.8 and the end buttons stand fully lit,
// over an arena darkened to under a third of its light, so that the end buttons do not sit on bright
// pieces.
TEST_F(ScreensPicture, EndHeadlinesFadeInToFourFifthsAndButtonsStandOpaqueOverADarkenedArenaAtEveryShape) {
    ASSERT_NO_FATAL_FAILURE(Begin(true));
    struct Shape {
        double ratio, height, top;
    } const shapes[] = {{0, 1080, 0}, {1, 1200, -40}, {2, 1440, -120}};
    for (const Shape& shape : shapes) {
        for (const bool victory : {false, true}) {
            SCOPED_TRACE(std::to_string(shape.ratio) + (victory ? " victory" : " game over"));
            GameSteps_SetGlobal("ratio", shape.ratio);
            GameSteps_SetGlobal("victory", 0);
            GameSteps_SetGlobal("Lives", 3);
            GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Cherry, game::Cherry});
            ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
            GameSteps_SetGlobal("Lives", 3);
            Frames(3);
            const double scale = 1080 / shape.height;
            const auto window = [&](double x, double y, int* wx, int* wy) {
                *wx = static_cast<int>(960 + (x - 960) * scale);
                *wy = static_cast<int>((y - shape.top) * scale);
            };
            int bx = 0, by = 0;
            window(1700, 200, &bx, &by);
            const int before = Brightness(At(bx, by));
            if (victory) {
                GameSteps_SetGlobal("scoreobjectiveid", 13);
                GameSteps_SetGlobal("victory", 1);
                GameSteps_SetGlobalArray("deckTemporary", {});
            } else {
                GameSteps_SetGlobal("Lives", 0);
            }
            // The fade's 160 frames (checked frame by frame above) skipped to their end.
            Frames(2);
            CInstance* screen = h->FirstInstance(victory ? "UI_Victory" : "UI_GameOver");
            ASSERT_NE(screen, nullptr);
            ASSERT_GT(h->InstanceReal(screen, "opa"), 0);
            GameSteps_SetInstanceReal(screen, "opa", 0.8);
            // No press run brought over from the menus' clicks: nothing holds the buttons back.
            GameSteps_SetGlobal("pressrun_input", -1);
            Frames(2);
            EXPECT_LT(Brightness(At(bx, by)), before * 0.35 + 3) << before;
            // The end-of-run buttons over the darkening at a button's own fill, #3A2846: under it they
            // looked disabled while they worked. The endless mode is offered after a victory only.
            for (const char* name : {"B_EndGame", "B_InfiniteMode"}) {
                CInstance* button = h->FirstInstance(name);
                ASSERT_NE(button, nullptr) << name;
                if (h->InstanceReal(button, "image_alpha") == 0) continue;
                int wx = 0, wy = 0;  // inside the frame's border, left of the centred label
                window(h->InstanceReal(button, "bbox_left") + 14, h->InstanceReal(button, "y"), &wx, &wy);
                const uint32_t p = At(wx, wy);
                EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x3A, 6) << name << " " << std::hex << p;
                EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x28, 6) << name << " " << std::hex << p;
                EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x46, 6) << name << " " << std::hex << p;
            }
            // The headline faded in stands at alpha 0.8: its brightest ink across its middle row is
            // 0.8 of the full channel (204) plus a fifth of the darkened arena under it.
            int brightest = 0;
            for (int x = 700; x < 1220; x += 2) {
                int wx = 0, wy = 0;
                window(x, 420, &wx, &wy);
                const uint32_t p = At(wx, wy);
                brightest = std::max({brightest, static_cast<int>(p & 0xFF),
                                      static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)});
            }
            EXPECT_GE(brightest, 202);
            EXPECT_LE(brightest, 232);
        }
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The boss banner names the boss in the game's warning red (RGB 0xFF6B81) over the arena, at a
// contrast a reader can read (4.5:1 at least, as every text of the screen check); dark red (RGB
// 0x8B0000) stood at 1.8:1 over the arena's dark purple.
TEST_F(ScreensPicture, TheBossBannerNamesTheBossInAReadableRed) {
    ASSERT_NO_FATAL_FAILURE(Begin(true));
    GameSteps_SetGlobal("difficulty", 2);
    GameSteps_SetGlobal("scoreobjectiveid", 12);
    GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Cherry});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
    Frames(3);
    CInstance* banner = h->FirstInstance("UI_BossName");
    ASSERT_NE(banner, nullptr);
    const int bx = static_cast<int>(h->InstanceReal(banner, "x"));
    const int by = static_cast<int>(h->InstanceReal(banner, "y"));
    // The name's line, above the banner's middle, before the banner shows.
    const int top = by - 70, bottom = by, right = bx + 600;
    std::vector<uint32_t> before;
    for (int y = top; y < bottom; ++y)
        for (int x = bx; x < right; ++x) before.push_back(At(x, y));
    GameSteps_SetGlobal("scoreobjectiveid", 13);
    // The typist reveals a character every five frames: the name in full.
    Frames(90);
    Keep("bossbanner.ppm");
    // Relative luminance of an sRGB pixel, as contrast ratios are reckoned.
    const auto lum = [](uint32_t p) {
        const auto lin = [](double c) {
            c /= 255;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(p & 0xFF) + 0.7152 * lin((p >> 8) & 0xFF) + 0.0722 * lin((p >> 16) & 0xFF);
    };
    size_t i = 0;
    int ink = 0;
    double inkLum = 0, backLum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = bx; x < right; ++x, ++i) {
            const uint32_t p = At(x, y);
            const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            if (std::abs(r - 0xFF) > 8 || std::abs(g - 0x6B) > 8 || std::abs(b - 0x81) > 8) continue;
            ++ink;
            inkLum += lum(p);
            backLum += lum(before[i]);
        }
    // Letters of a name, not a stray pixel.
    ASSERT_GT(ink, 500);
    inkLum /= ink;
    backLum /= ink;
    EXPECT_GE((inkLum + 0.05) / (backLum + 0.05), 4.5) << inkLum << " over " << backLum;
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(ScreensPicture, GameOverDarkensTheArenaUnderItsTitleAndTheRecapsAreWritten) {
    ASSERT_NO_FATAL_FAILURE(Begin(true));
    GameSteps_SetGlobal("difficulty", -1);
    GameSteps_SetGlobal("tutorialstep", 11);
    Frames(3);
    Keep("tutorial.ppm");
    const int before = Brightness(At(1800, 1000));
    GameSteps_SetGlobal("tutorialstep", 14);
    GameSteps_SetGlobal("Lives", 0);
    Frames(170);
    Keep("gameover.ppm");
    // The background under the overlay at 0.8 / 1.5 black keeps about half its light.
    EXPECT_LT(Brightness(At(1800, 1000)), before / 2 + 3) << before;
    // The title's letters lie across its centre.
    int lit = 0;
    for (int x = 760; x < 1160; x += 4) lit += Brightness(At(x, 420)) > 300;
    EXPECT_GT(lit, 5);

    GameSteps_SetGlobal("NbCoins", 4);
    GameSteps_SetGlobal("nbfamily", 2);
    GameSteps_SetGlobal("CountObject", 0);
    ASSERT_NO_FATAL_FAILURE(Goto(game::RoundEnd));
    h->PressKey(VK_SPACE);
    Frames(3);
    Keep("goldrecap.ppm");
    lit = 0;
    for (int y = 260; y < 560; y += 4)
        for (int x = 660; x < 1000; x += 8) lit += Brightness(At(x, y)) > 500;
    EXPECT_GT(lit, 10) << "the recap's text";

    GameSteps_SetGlobal("victory", 1);
    GameSteps_SetGlobalStruct("Datas", {{"MaxNbObjects", 31},
                                        {"NbPlayed", 20},
                                        {"NbCreated", 7},
                                        {"NbDestroy", 3},
                                        {"NbMalus", 0},
                                        {"Timerfinal", 83456789}});
    ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
    Frames(2);
    Keep("postgame.ppm");
    lit = 0;
    for (int y = 140; y < 600; y += 4)
        for (int x = 160; x < 700; x += 8) lit += Brightness(At(x, y)) > 300;
    EXPECT_GT(lit, 10) << "the post-game lines";
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

}  // namespace

}  // namespace e2e_game_hud_screens
