// The real game's settings room, save slots and codex played end to end on content/game built with
// zvpack: buttons clicked and held with the mouse frame by frame, the globals they change, the
// files the slot switch and the deletion write and remove, and paging through the codex.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/settings/settings.h"
#include "game/support/script_toolkit.h"
#include "platform/window/window.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace e2e_game_settings {

namespace {

using zv::Value;

class SettingsGame : public GameTest {
  protected:
    void Begin(const std::vector<std::pair<std::string, std::string>>& files = {}, bool realGpu = false) {
        E2EOptions options = ContentGame_RealGame(realGpu);
        for (const auto& [name, bytes] : files) options.files[name] = bytes;
        ASSERT_NO_FATAL_FAILURE(StartGame(std::move(options)));
        ASSERT_NO_FATAL_FAILURE(RunToHome());
    }
    void RunToHome() {
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 2000)) << Console();
        manager = h->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
    }
    void GoTo(int32_t room) {
        ASSERT_NO_FATAL_FAILURE(GameTest::GoTo(room));
        h->MouseMove(5, 1075);
        h->RunFrames(2);
    }
    // A click on the first instance of the object (dx, dy from its position): the release fires it
    // on the next step.
    void ClickOn(const char* object, int dx = 0, int dy = 0) {
        CInstance* button = h->FirstInstance(object);
        ASSERT_NE(button, nullptr) << object;
        // The window shows the camera's view, which the view-shape button makes taller.
        double top = 0, height = 1080;
        {
            zv::Script scope("test", manager, manager);
            static zv::BuiltinVarName camera{"view_camera"};
            const Value view = zv::BuiltinValue(camera, 0);
            top = Builtin("camera_get_view_y", view).Real();
            height = Builtin("camera_get_view_height", view).Real();
        }
        // A taller view keeps its shape in the 16:9 window, narrower and centred between bars.
        const double scale = 1080 / height;
        const int x = static_cast<int>(960 + (h->InstanceReal(button, "x") + dx - 960) * scale);
        const int y = static_cast<int>((h->InstanceReal(button, "y") + dy - top) * scale);
        h->Click(x, y);
        h->RunFrames(2);
        h->MouseMove(5, 1075);
        h->RunFrames(1);
    }
    template <class... A>
    Value Builtin(const char* name, const A&... args) {
        zv::Script scope("test", manager, manager);
        const ScriptBuiltin function(name);
        return zv::Call(function, args...);
    }
    std::string Desc(const char* object) {
        CInstance* button = h->FirstInstance(object);
        return button ? h->InstanceString(button, "desc") : "<none>";
    }
    // sprite_index as a number (-1 for none).
    double SpriteOf(CInstance* instance) {
        zv::Script scope("test", instance, instance);
        return zv::Index(zv::self.sprite_index()).Real();
    }
    std::string Saved(const std::string& name) {
        std::string bytes;
        return h->ReadSavedFile(name, &bytes) ? bytes : "<missing>";
    }
    // A member of a saved file read back as JSON (the file ends in a zero byte); undefined when the
    // file or the member is missing.
    Value SavedMember(const std::string& name, const char* key) {
        std::string bytes = Saved(name);
        if (bytes == "<missing>") return Value();
        if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
        const Value parsed = Builtin("json_parse", bytes);
        if (!static_cast<bool>(Builtin("variable_struct_exists", parsed, key))) return Value();
        return Builtin("variable_struct_get", parsed, key);
    }
    // The room's quality layers: an effect on or off, a background shown or hidden.
    std::map<std::string, bool> QualityLayers() {
        std::map<std::string, bool> shown;
        for (const char* layer :
             {"Ripples", "NoiseEffect", "FractalNoise", "Posterize", "DeathLine", "Wall0"})
            if (static_cast<bool>(Builtin("layer_exists", layer)))
                shown[layer] = static_cast<bool>(Builtin("layer_fx_is_enabled", layer));
        for (const char* layer : {"Background", "Background_Pic"})
            if (static_cast<bool>(Builtin("layer_exists", layer)))
                shown[layer] = static_cast<bool>(
                    Builtin("layer_background_get_visible", Builtin("layer_background_get_id", layer)));
        return shown;
    }
    double ViewHeight() {
        zv::Script scope("test", manager, manager);
        static zv::BuiltinVarName camera{"view_camera"};
        return Builtin("camera_get_view_height", zv::BuiltinValue(camera, 0)).Real();
    }
};

// The save slots and the unlock lists; the codex and the developer build: suites of their own.
class SaveSlotsGame : public SettingsGame {};
class CodexGame : public SettingsGame {};

// What the settings say beside their names: the shortcut keys beside "Shortcuts"; the reset's
// confirmation is its two boxes beside the reset button, apart from each other, and no more.
TEST_F(SettingsGame, TheShortcutsAndTheResetConfirmationAreShown) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    static std::vector<DrawProbeText> seen;
    const auto frame = [&] {
        seen.clear();
        DrawProbe_Install([](const DrawProbeText& t, void*) { seen.push_back(t); }, nullptr, false);
        h->RunFrames(1);
        DrawProbe_Remove();
    };
    const auto find = [&](const std::string& text) -> const DrawProbeText* {
        for (const DrawProbeText& t : seen)
            if (t.text.find(text) != std::string::npos) return &t;
        return nullptr;
    };
    frame();
    const DrawProbeText* label = find("Shortcuts");
    const DrawProbeText* keys = find("A   Arena\nD   Inventory\nW   Codex");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(keys, nullptr) << "nothing beside the shortcuts' name";
    EXPECT_GT(keys->left, label->right);
    EXPECT_NEAR(keys->top, label->top, 2);
    const size_t before = seen.size();
    ASSERT_NO_FATAL_FAILURE(ClickOn("B_ResetData"));
    frame();
    CInstance* reset = h->FirstInstance("B_ResetData");
    CInstance* yes = h->FirstInstance("B_ConfirmDeleteData");
    CInstance* no = h->FirstInstance("B_CancelDeleteData");
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(h->InstanceReal(yes, "x"), h->InstanceReal(reset, "x") + 240);
    EXPECT_GT(h->InstanceReal(yes, "bbox_left"), h->InstanceReal(reset, "bbox_right"));
    EXPECT_GT(h->InstanceReal(no, "bbox_left"), h->InstanceReal(yes, "bbox_right"));
    // The two boxes' labels are all the confirmation adds.
    EXPECT_EQ(seen.size(), before + 2);
}

// Each button's cycle, click by click, from the value set first; the label follows on the same step.
TEST_F(SettingsGame, EachButtonCyclesItsSettingAndLabel) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    struct Case {
        const char* object;
        const CompiledNameEntry* global;
        double start;
        std::vector<double> after;        // the global after each click
        std::vector<const char*> labels;  // desc after each click ("" unchecked)
    };
    const Case cases[] = {
        {"B_FullScreen", &g_VAR_fullscreenstatus, 0, {1, 0}, {"tr_b_full", "tr_b_windowed"}},
        {"B_AntiAliasing", &g_VAR_aa, 0, {2, 4, 8, 0}, {"tr_aa2", "tr_aa4", "tr_aa8", "tr_aa0"}},
        {"B_AntiAliasing", &g_VAR_aa, 3, {3}, {"tr_aa0"}},
        {"B_FPS_Value", &g_VAR_fpsnum, 60, {120, 60}, {"[B]120", "[B]60"}},
        {"B_FPS_Value", &g_VAR_fpsnum, 90, {60}, {"[B]60"}},
        {"B_Controller", &g_VAR_controllertype, 1, {2, 1}, {"tr_playstation", "tr_xbox"}},
        {"B_CursorSpeed",
         &g_VAR_cursorspeed,
         1.2,
         {0.8, 1, 1.2},
         {"tr_b_cspeedslow", "tr_b_cspeedmedium", "tr_b_cspeedfast"}},
        {"B_Perf", &g_VAR_perf, 0, {1, 2, 3, 1}, {"tr_low", "tr_medium", "tr_high", "tr_low"}},
        {"B_PerfPhy", &g_VAR_phy_perf, 90, {120, 180, 90}, {"tr_medium", "tr_high", "tr_low"}},
        {"B_PerfPhy", &g_VAR_phy_perf, 100, {100}, {"tr_low"}},
        {"B_FontSize", &g_VAR_fontsize, 1, {2, 0, 1}, {"tr_b_bigfont", "tr_b_smallfont", "tr_b_mediumfont"}},
        {"B_Language",
         &g_VAR_locale,
         0,
         {2, 3, 4, 5, 6, 7, 1, 0},
         {"tr_b_cn", "tr_b_ru", "tr_b_pt", "tr_b_es", "tr_b_it", "tr_b_jp", "tr_b_fr", "tr_b_en"}},
    };
    for (const Case& c : cases) {
        SetGlobal(*c.global, c.start);
        for (size_t i = 0; i < c.after.size(); ++i) {
            ClickOn(c.object);
            EXPECT_NEAR(Global(*c.global).Real(), c.after[i], 1e-9) << c.object << " click " << i + 1;
            EXPECT_EQ(Desc(c.object), c.labels[i]) << c.object << " click " << i + 1;
        }
    }
    // The frame-rate cap reaches the runner's speed; the window mode is asked for every step, and
    // the runner answers at once for the mode in force.
    EXPECT_EQ(Builtin("game_get_speed", 0).Real(), 60);
    for (const bool flag : {false, true}) {
        SetGlobal(g_VAR_vsync, flag);
        SetGlobal(g_VAR_fpsshown, flag);
        h->RunFrames(1);
        EXPECT_EQ(Desc("B_Vsync"), flag ? "tr_vsynctrue" : "tr_vsyncfalse");
        EXPECT_EQ(Desc("B_FPS"), flag ? "[look_d]" : "[disabled]");
        ClickOn("B_Vsync");
        ClickOn("B_FPS");
        EXPECT_EQ(static_cast<bool>(Global(g_VAR_vsync)), !flag);
        EXPECT_EQ(static_cast<bool>(Global(g_VAR_fpsshown)), !flag);
    }
    SetGlobal(g_VAR_fullscreenstatus, 0);
    h->RunFrames(600);
    EXPECT_FALSE(static_cast<bool>(Builtin("window_get_fullscreen")));
    // The toggles of comfort: the labels change in the click itself.
    for (const bool flag : {true, false}) {
        SetGlobal(g_VAR_vibration, flag);
        SetGlobal(g_VAR_ommetaphobia, flag);
        ClickOn("B_Vibration");
        ClickOn("B_ommetaphobia");
        EXPECT_EQ(Desc("B_Vibration"), flag ? "tr_b_vibrationdisable" : "tr_b_vibrationenable");
        EXPECT_EQ(Desc("B_ommetaphobia"), flag ? "tr_ommetaphobiafalse" : "tr_ommetaphobiatrue");
    }
    // Every source font the two buttons bind from is a font of the data file.
    for (const char* family : {"", "_Chinese", "_Russian", "_JP"})
        for (const char* size : {"_Small", "_Medium", "_Big"})
            for (const char* body : {"B", "NB"})
                EXPECT_TRUE(static_cast<bool>(
                    Builtin("font_exists", Builtin("asset_get_index", std::string(body) + family + size))))
                    << body << family << size;
    for (const char* display :
         {"BigFont", "Font1", "Font2", "FontMax", "MidFont", "MidFontLight", "TitleFont"})
        for (const char* family : {"_ref", "_Chinese", "_Russian", "_JP"})
            EXPECT_TRUE(static_cast<bool>(
                Builtin("font_exists", Builtin("asset_get_index", std::string(display) + family))))
                << display << family;
    EXPECT_FALSE(h->ConsoleHas("not recognised")) << Console();
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

TEST_F(SettingsGame, ViewShapeMovesTheCameraAndTheHandheldLosesTheControllerChoice) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    const double lifts[] = {-40, -120, 0};
    const char* labels[] = {"tr_1200", "tr_1440", "tr_1080"};
    for (int i = 0; i < 3; ++i) {
        ClickOn("B_Resolution");
        EXPECT_EQ(Global(g_VAR_correctheightUI).Real(), lifts[i]);
        EXPECT_EQ(Desc("B_Resolution"), labels[i]);
        zv::Script scope("test", manager, manager);
        static zv::BuiltinVarName camera{"view_camera"};
        EXPECT_EQ(Builtin("camera_get_view_y", zv::BuiltinValue(camera, 0)).Real(), lifts[i]);
    }
    SetGlobal(g_VAR_ratio, 3);
    h->RunFrames(1);
    EXPECT_EQ(Desc("B_Resolution"), "tr_960");
    ClickOn("B_Resolution");
    EXPECT_EQ(Global(g_VAR_ratio).Real(), 0);
    // The handheld's prompts: the button and the name go before either is drawn.
    SetGlobal(g_VAR_controllertype, 3);
    h->RunFrames(1);
    EXPECT_EQ(h->InstanceCount("B_Controller"), 0);
    EXPECT_EQ(h->InstanceCount("UI_ControllerTypeLabel"), 0);
    EXPECT_EQ(Global(g_VAR_controllertype).Real(), 3);
    // The one-object panel, made here as in a room of its own, draws at every view shape.
    ASSERT_NE(GameSteps_CreateInstance("UI_Settings", 300, 300), nullptr);
    for (const int controller : {3, 1}) {
        SetGlobal(g_VAR_controllertype, controller);
        ClickOn("B_Resolution");
        h->RunFrames(2);
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The settings left by the close button or the back button, opened from the main menu or from the
// pause room: both files hold what was chosen, the room they were opened from comes back, and that
// room shows the chosen view shape and quality.
TEST_F(SettingsGame, LeavingByTheCrossOrTheBackButtonSavesAndGoesBackWhereTheyWereOpened) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    const double heights[] = {1080, 1200, 1440};
    for (const char* leave : {"Cross", "B_Back"})
        for (const int32_t from : {game::Home, game::Pause}) {
            SCOPED_TRACE(std::string(leave) + " to room " + std::to_string(from));
            ASSERT_NO_FATAL_FAILURE(GoTo(from));
            ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
            ClickOn("B_Perf");
            ClickOn("B_Resolution");
            ClickOn("B_Language");
            ClickOn("B_Vibration");
            SetGlobal(g_VAR_musicvol, 0.25);
            const double perf = Global(g_VAR_perf).Real(), ratio = Global(g_VAR_ratio).Real(),
                         locale = Global(g_VAR_locale).Real();
            const bool vibration = static_cast<bool>(Global(g_VAR_vibration));
            // The cross's corner: the music volume's arrow lies under the rest of it.
            if (std::string(leave) == "Cross")
                ClickOn(leave, 26, -26);
            else
                ClickOn(leave);
            ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == from; }, 5)) << Console();
            EXPECT_EQ(SavedMember("0devicedata.device", "_perf").Real(), perf);
            EXPECT_EQ(SavedMember("0devicedata.device", "_ratio").Real(), ratio);
            EXPECT_EQ(static_cast<bool>(SavedMember("0devicedata.device", "_savevibrations")), vibration);
            EXPECT_EQ(SavedMember("0playerdata.save", "_language").Real(), locale);
            EXPECT_EQ(SavedMember("0playerdata.save", "_musicvol").Real(), 0.25);
            h->RunFrames(1);
            EXPECT_EQ(ViewHeight(), heights[static_cast<int>(ratio)]);
            const std::map<std::string, bool> quality = QualityLayers();
            EXPECT_EQ(quality.at("Background"), perf == 3) << perf;
            EXPECT_EQ(quality.at("Background_Pic"), perf != 3) << perf;
        }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Every setting changed in the room, the room left, the game restarted in process: each value comes
// back from the files and is applied again on start (speed, physics rate, display reset, window mode,
// view shape, quality, fonts, volumes).
// Labels name no font of their own. In Japanese they are drawn in the Japanese face, not in the
// library's fallback, a Chinese face whose kanji take their Chinese forms (the dog in the 戻 of
// "戻る"); the other languages keep the fallback. Chosen with the button, and after a restart.
TEST_F(SettingsGame, ButtonLabelsAreDrawnInTheirLanguagesFace) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    // The face family of the font a button's drawn label starts in.
    const auto face = [&](const char* object) -> std::string {
        CInstance* button = h->FirstInstance(object);
        if (button == nullptr) return "<no " + std::string(object) + ">";
        Value font;
        {
            zv::Script scope("test", button, button);
            const Value label = zv::self[g_VAR__text];
            font = label[zv::textlib::v___starting_font];
        }
        return Builtin("font_get_fontname", Builtin("asset_get_index", font)).Text();
    };
    const std::string fallback = "WenQuanYi Micro Hei";
    EXPECT_EQ(face("B_Language"), fallback);
    // English to Chinese, Russian, Portuguese, Spanish, Italian, Japanese, then French.
    const char* const faces[] = {"WenQuanYi Micro Hei", "WenQuanYi Micro Hei", "WenQuanYi Micro Hei",
                                 "WenQuanYi Micro Hei", "WenQuanYi Micro Hei", "Noto Sans CJK JP",
                                 "WenQuanYi Micro Hei"};
    for (int click = 0; click < 7; ++click) {
        ClickOn("B_Language");
        EXPECT_EQ(face("B_Language"), faces[click]) << "click " << click + 1;
        EXPECT_EQ(face("B_ResetData"), faces[click]) << "click " << click + 1;
    }
    // Japanese chosen and saved; the game starts again in it.
    for (int click = 0; click < 7; ++click) ClickOn("B_Language");
    ASSERT_EQ(Global(g_VAR_locale).Real(), 7);
    ClickOn("Cross", 26, -26);
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 5)) << Console();
    ASSERT_TRUE(h->RunScript("game_restart", nullptr));
    h->RunFrames(1);
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    h->RunFrames(2);
    EXPECT_EQ(face("B_Settings"), "Noto Sans CJK JP");
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The arena's texts drawn again after the text size or the language changed in the settings are laid
// out in the fonts chosen, as the same texts laid out afresh: back at once (their elements still
// cached, their boxes once kept from before) and after a long stay (their elements gone from the
// cache, their laid-out text, built in the fonts before, once taken up again for good).
TEST_F(SettingsGame, TheArenasTextsTakeTheFontsChosenInTheSettings) {
    ASSERT_NO_FATAL_FAILURE(StartCreatedGame());
    Global("tutorialstep", 14);
    Global("difficulty", 1);
    struct Seen {
        std::string text;
        float width, height;
    };
    const auto frame = [&] {
        std::vector<Seen> seen;
        DrawProbe_Install(
            [](const DrawProbeText& t, void* user) {
                if (t.onScreen)
                    static_cast<std::vector<Seen>*>(user)->push_back(
                        {t.text, t.right - t.left, t.bottom - t.top});
            },
            &seen, false);
        h->RunFrames(1);
        DrawProbe_Remove();
        return seen;
    };
    for (const char* button : {"B_FontSize", "B_Language"})
        for (const int stay : {3, 600}) {
            SCOPED_TRACE(std::string(button) + ", " + std::to_string(stay) + " frames in the settings");
            ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
            h->RunFrames(30);
            ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
            h->RunFrames(stay);
            ClickOn(button);
            ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
            const std::vector<Seen> drawn = frame();
            {
                zv::Script scope("test", manager, manager);
                zv::Call(zvl_Script_vevizuri_flush_everything);
            }
            const std::vector<Seen> afresh = frame();
            ASSERT_EQ(drawn.size(), afresh.size());
            ASSERT_FALSE(drawn.empty());
            for (size_t i = 0; i < drawn.size(); ++i) {
                EXPECT_EQ(drawn[i].text, afresh[i].text);
                EXPECT_NEAR(drawn[i].width, afresh[i].width, 1) << drawn[i].text;
                EXPECT_NEAR(drawn[i].height, afresh[i].height, 1) << drawn[i].text;
            }
        }
}

TEST_F(SettingsGame, EverySettingChangedComesBackAppliedAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    const uint32_t support = DisplayDevice.multisampleSupport;
    DisplayDevice.multisampleSupport = 2 | 4 | 8;
    for (const char* button :
         {"B_FullScreen", "B_AntiAliasing", "B_AntiAliasing", "B_Vsync", "B_FPS", "B_FPS_Value", "B_Perf",
          "B_Perf", "B_PerfPhy", "B_Resolution", "B_FontSize", "B_Language", "B_Language", "B_Controller",
          "B_CursorSpeed", "B_Vibration", "B_ommetaphobia"})
        ClickOn(button);
    SetGlobal(g_VAR_musicvol, 0.25);
    SetGlobal(g_VAR_soundvol, 0.75);
    const CompiledNameEntry* const kept[] = {
        &g_VAR_fullscreenstatus, &g_VAR_aa,           &g_VAR_vsync,          &g_VAR_fpsshown,
        &g_VAR_fpsnum,           &g_VAR_perf,         &g_VAR_phy_perf,       &g_VAR_ratio,
        &g_VAR_fontsize,         &g_VAR_locale,       &g_VAR_controllertype, &g_VAR_cursorspeed,
        &g_VAR_vibration,        &g_VAR_ommetaphobia, &g_VAR_musicvol,       &g_VAR_soundvol};
    std::vector<double> before;
    for (const CompiledNameEntry* name : kept) before.push_back(Global(*name).Real());
    // The values the clicks chose, from the defaults.
    EXPECT_EQ(before, (std::vector<double>{0, 4, 1, 1, 120, 2, 90, 1, 2, 3, 2, 1.2, 0, 1, 0.25, 0.75}));
    ClickOn("Cross", 26, -26);
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 5)) << Console();
    EXPECT_EQ(SavedMember("0devicedata.device", "_fpsnum").Real(), 120);
    EXPECT_EQ(SavedMember("0devicedata.device", "_phyperf").Real(), 90);
    EXPECT_EQ(SavedMember("0playerdata.save", "_language").Real(), 3);
    EXPECT_TRUE(static_cast<bool>(SavedMember("0playerdata.save", "_ommetaphobia")));

    // What the settings applied is undone by hand: the restart must apply it all again.
    Builtin("game_set_speed", 60, 0);
    Builtin("window_set_fullscreen", true);
    Builtin("audio_group_set_gain", 1, 1, 0);
    Builtin("audio_group_set_gain", 2, 1, 0);
    DisplayDevice.vsync = false;
    DisplayDevice.multisampleLevel = 0;
    ASSERT_TRUE(h->RunScript("game_restart", nullptr));
    h->RunFrames(1);
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    h->RunFrames(2);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(Global(*kept[i]).Real(), before[i], 1e-9) << kept[i]->name;
    EXPECT_EQ(Builtin("game_get_speed", 0).Real(), 120);
    EXPECT_TRUE(DisplayDevice.vsync);
    EXPECT_EQ(DisplayDevice.multisampleLevel, 4);
    EXPECT_FALSE(static_cast<bool>(Builtin("window_get_fullscreen")));
    EXPECT_EQ(Global(g_VAR_correctheightUI).Real(), -40);
    EXPECT_EQ(ViewHeight(), 1200);
    EXPECT_EQ(QualityLayers(),
              (std::map<std::string, bool>{{"Background", false}, {"Background_Pic", true}}));
    EXPECT_NEAR(Builtin("audio_group_get_gain", 2).Real(), 0.25, 1e-6);
    EXPECT_NEAR(Builtin("audio_group_get_gain", 1).Real(), 0.75, 1e-6);
    // The Russian fonts at the big size.
    auto signature = [&](const std::string& name) {
        zv::Script scope("test", manager, manager);
        const Value font = zv::Call(zvl_Script___vevizuri_get_font_data, name);
        return std::make_pair(zv::Call(zv::textlib::f_ds_map_size, font[zv::textlib::v___glyphs_map]).Real(),
                              Value(font[zv::textlib::v___height]).Real());
    };
    EXPECT_EQ(signature("B"), signature("B_Russian_Big"));
    EXPECT_EQ(signature("MidFont"), signature("MidFont_Russian"));
    // A run's arena steps its physics at the chosen rate, with the medium quality's layers.
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5));
    h->RunFrames(1);
    ASSERT_NE(g_RunRoom->physics, nullptr);
    EXPECT_EQ(g_RunRoom->physics->updateSpeed, 90);
    EXPECT_EQ(QualityLayers().at("FractalNoise"), true);
    EXPECT_EQ(QualityLayers().at("Wall0"), false);
    DisplayDevice.multisampleSupport = support;
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The two backgrounds on screen: the plain one is a vertical gradient, alike along a row; the
// picture has a glow near its top left. Each quality level shows the one its column names, and a
// room entered before any level was chosen shows the plain one.
TEST_F(SettingsGame, TheQualityLevelDrawsThePictureOrThePlainBackground) {
    ASSERT_NO_FATAL_FAILURE(Begin({}, true));
    // Two points of one row, in the glow and far from it; the empty room draws nothing over them.
    auto rowVaries = [&] {
        uint32_t glow = 0, plain = 0;
        EXPECT_TRUE(h->Pixel(360, 240, &glow));
        EXPECT_TRUE(h->Pixel(1600, 240, &plain));
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(static_cast<int>((glow >> shift) & 0xFF) -
                                           static_cast<int>((plain >> shift) & 0xFF)));
        return most;
    };
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Empty));
    EXPECT_LE(rowVaries(), 2) << "no level chosen: the plain background";
    for (const int level : {1, 2, 3}) {
        SetGlobal(g_VAR_perf, level);
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Credits));
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Empty));
        if (level == 3)
            EXPECT_LE(rowVaries(), 2) << "level 3: the plain background";
        else
            EXPECT_GE(rowVaries(), 12) << "level " << level << ": the picture";
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Each quality level's column in the arena, laid on by the manager when the room starts; the
// settings room, which has only the two backgrounds, takes the button's column without an error.
TEST_F(SettingsGame, EachQualityLevelShowsItsColumnOfLayers) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5));
    // Quality never chosen: the room as it is made, every effect on.
    using Column = std::map<std::string, bool>;
    const Column asMade = QualityLayers();
    EXPECT_EQ(asMade.size(), 8u);
    for (const char* layer : {"Ripples", "NoiseEffect", "FractalNoise", "Posterize", "DeathLine", "Wall0"})
        EXPECT_TRUE(asMade.at(layer)) << layer;
    ASSERT_NO_FATAL_FAILURE(GoTo(game::ArenaView));
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
    EXPECT_EQ(QualityLayers(), asMade);
    const std::pair<int, Column> columns[] = {
        {1, Column{{"Ripples", false},
                   {"NoiseEffect", false},
                   {"FractalNoise", false},
                   {"Posterize", false},
                   {"DeathLine", false},
                   {"Wall0", true},
                   {"Background", false},
                   {"Background_Pic", true}}},
        {2, Column{{"Ripples", false},
                   {"NoiseEffect", false},
                   {"FractalNoise", true},
                   {"Posterize", false},
                   {"DeathLine", false},
                   {"Wall0", false},
                   {"Background", false},
                   {"Background_Pic", true}}},
        {3, Column{{"Ripples", true},
                   {"NoiseEffect", true},
                   {"FractalNoise", true},
                   {"Posterize", true},
                   {"DeathLine", true},
                   {"Wall0", false},
                   {"Background", true},
                   {"Background_Pic", false}}},
    };
    for (const auto& [level, column] : columns) {
        SetGlobal(g_VAR_perf, level);
        ASSERT_NO_FATAL_FAILURE(GoTo(game::ArenaView));
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
        EXPECT_EQ(QualityLayers(), column) << "level " << level;
        // The arena view has the wall and the backgrounds only.
        ASSERT_NO_FATAL_FAILURE(GoTo(game::ArenaView));
        Column partial;
        for (const char* layer : {"Wall0", "Background", "Background_Pic"}) partial[layer] = column.at(layer);
        EXPECT_EQ(QualityLayers(), partial) << "level " << level;
    }
    // The button lays its column on the room it stands in.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    for (const int level : {1, 2, 3}) {
        ClickOn("B_Perf");
        EXPECT_EQ(Global(g_VAR_perf).Real(), level);
        EXPECT_EQ(QualityLayers(), (Column{{"Background", level == 3}, {"Background_Pic", level != 3}}));
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Held, a volume button moves its volume every frame and its group's gain with it, silently; at its
// end it vanishes and stops.
TEST_F(SettingsGame, HeldVolumeButtonsStepEveryFrameAndVanishAtTheirEnd) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    CInstance* down = h->FirstInstance("B_DecreaseMusic");
    ASSERT_NE(down, nullptr);
    const int x = static_cast<int>(h->InstanceReal(down, "x"));
    const int y = static_cast<int>(h->InstanceReal(down, "y"));
    const double clicksBefore =
        Builtin("audio_is_playing", zv::AssetRef(REFTYPE_SOUND, game::snd_confirm)).Real();
    h->MouseMove(x, y);
    h->RunFrames(1);
    h->MouseButton(1, true);
    h->RunFrames(10);
    // Input reaches the step a frame after it is delivered.
    EXPECT_NEAR(Global(g_VAR_musicvol).Real(), 0.5 - 9.5 * 0.002, 0.0011);
    EXPECT_NEAR(Builtin("audio_group_get_gain", 2).Real(), Global(g_VAR_musicvol).Real(), 1e-6);
    EXPECT_EQ(Builtin("audio_is_playing", zv::AssetRef(REFTYPE_SOUND, game::snd_confirm)).Real(),
              clicksBefore);
    h->RunFrames(260);
    EXPECT_NEAR(Global(g_VAR_musicvol).Real(), 0, 1e-6);
    EXPECT_EQ(SpriteOf(down), -1);
    h->MouseButton(1, false);
    h->RunFrames(1);
    // The opposite button brings it back one step a frame.
    CInstance* up = h->FirstInstance("B_IncreaseMusic");
    h->MouseMove(static_cast<int>(h->InstanceReal(up, "x")), static_cast<int>(h->InstanceReal(up, "y")));
    h->RunFrames(1);
    h->MouseButton(1, true);
    h->RunFrames(5);
    h->MouseButton(1, false);
    h->RunFrames(2);
    EXPECT_NEAR(Global(g_VAR_musicvol).Real(), 4.5 * 0.002, 0.0011);
    EXPECT_EQ(SpriteOf(down), game::spr_arrow_left);
    EXPECT_NEAR(Global(g_VAR_soundvol).Real(), 0.5, 1e-9);
    // The values as the labels write them.
    zv::Script scope("test", manager, manager);
    for (const auto& [volume, text] : std::vector<std::pair<double, std::string>>{
             {0, "[MidFont]0"}, {0.5, "[MidFont]50"}, {1, "[MidFont]100"}})
        EXPECT_EQ(zv::Call(f_string, settings::VolumeText(volume)) == Value(text), true) << text;
}

// With the gamepad in use only the cursor's place and the first face button count: held over an
// increase button, the button steps the volume every frame; the mouse held elsewhere does nothing.
// The quality on machines that draw the arena's full-screen filters slowly, modelled on the injected
// clock: a frame takes 8 ms, and in the arena a further time for each filter and each glow its layers
// show; a frame never takes less than the game's 1/60 s. The watchdog measures the home menu (no
// filters there: 60 frames a second on every machine) once and picks high quality; the arena keeps
// that preset however slowly it draws.
class QualityUpkeepGame : public SettingsGame {
  protected:
    struct Machine {
        const char* name;
        int64_t filter, glow;  // microseconds a frame
    };
    int64_t FrameCost(const Machine& m) {
        int64_t cost = 8000;
        if (h->CurrentRoom() != game::Arena) return cost;
        for (const auto& [layer, on] : QualityLayers()) {
            if (!on) continue;
            const std::string name = layer;
            if (name == "Ripples" || name == "NoiseEffect" || name == "FractalNoise" || name == "Posterize")
                cost += m.filter;
            else if (name == "DeathLine" || name == "Wall0")
                cost += m.glow;
        }
        return cost;
    }
    // Frames on the machine for the given span of its clock; answers the frames a second of the last
    // second.
    double Play(const Machine& m, double seconds) {
        const int64_t end = h->NowMicroseconds() + static_cast<int64_t>(seconds * 1e6);
        std::vector<int64_t> starts;
        while (h->NowMicroseconds() < end) {
            starts.push_back(h->NowMicroseconds());
            h->AdvanceClock(FrameCost(m));
            if (h->RunFrames(1) != 1) break;
        }
        const int64_t now = h->NowMicroseconds();
        return static_cast<double>(
            std::count_if(starts.begin(), starts.end(), [&](int64_t t) { return t >= now - 1'000'000; }));
    }
};

TEST_F(QualityUpkeepGame, TheHomeMenusMeasurePicksTheQualityAndTheArenaKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // High: four filters and a glow: 22 ms a frame on the fast machine, 134 ms on the slow one.
    const Machine machines[] = {{"fast", 3000, 2000}, {"slow", 30000, 6000}};
    Play(machines[1], 6);
    ASSERT_EQ(Global(g_VAR_perf).Real(), 3) << Console();
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5));
    std::vector<std::string> high = {"Ripples", "NoiseEffect", "FractalNoise", "Posterize", "DeathLine"};
    std::sort(high.begin(), high.end());
    for (const Machine& m : machines) {
        ASSERT_NO_FATAL_FAILURE(GoTo(game::ArenaView));
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
        const double rate = Play(m, 20);
        EXPECT_EQ(Global(g_VAR_perf).Real(), 3) << m.name;
        if (m.filter > 10000) {
            EXPECT_LT(rate, 30) << m.name << ": drawn slowly all the same";
        }
        std::vector<std::string> shown;
        for (const auto& [layer, on] : QualityLayers())
            if (on && layer != "Background" && layer != "Background_Pic") shown.push_back(layer);
        EXPECT_EQ(shown, high) << m.name;
        EXPECT_EQ(h->CurrentRoom(), game::Arena) << m.name;
    }
}

class SettingsPadGame : public SettingsGame {};
TEST_F(SettingsPadGame, TheGamepadCursorHoldsAVolumeButton) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(pad, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(pad);
    {
        ASSERT_NO_FATAL_FAILURE(Begin());
        OsInputEvent focus;
        focus.kind = OsInputEvent::FocusGained;
        OsWindow_InjectInput(g_MainWindow.window, focus);
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
        CInstance* up = h->FirstInstance("B_IncreaseSound");
        CInstance* cursor = h->FirstInstance("CursorController");
        ASSERT_NE(up, nullptr);
        ASSERT_NE(cursor, nullptr);
        {
            zv::Script scope("test", manager, manager);
            zv::Of(zv::AssetRef(REFTYPE_OBJECT, game::CursorController))[g_VAR__x] = h->InstanceReal(up, "x");
            zv::Of(zv::AssetRef(REFTYPE_OBJECT, game::CursorController))[g_VAR__y] = h->InstanceReal(up, "y");
            zv::global[g_VAR_controlleractive] = true;
        }
        h->RunFrames(2);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
        h->RunFrames(10);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
        h->RunFrames(2);
        EXPECT_NEAR(Global(g_VAR_soundvol).Real(), 0.5 + 9.5 * 0.002, 0.0011);
        EXPECT_NEAR(Builtin("audio_group_get_gain", 1).Real(), Global(g_VAR_soundvol).Real(), 1e-6);
        h.reset();
    }
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(pad);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// Switching to slot 2 saves the device settings naming it, then restarts in process on it; the
// active slot's switch does nothing.
TEST_F(SaveSlotsGame, ASlotSwitchSavesTheChoiceAndRestartsOnThatSlot) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    EXPECT_EQ(SpriteOf(h->FirstInstance("B_Save0Switch")), game::spr_button_selected);
    ClickOn("B_Save0Switch");
    EXPECT_EQ(Saved("0devicedata.device"), "<missing>");
    SetGlobal(g_VAR_musicvol, 0.3);
    ClickOn("B_Save2Switch");
    const std::string device = Saved("0devicedata.device");
    EXPECT_NE(device.find("\"_savenumber\":2.0"), std::string::npos) << device;
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    EXPECT_EQ(Global(g_VAR_active_save).Real(), 2);
    EXPECT_EQ(Global(g_VAR_musicvol).Real(), 0.5);  // the change was never saved
    EXPECT_FALSE(static_cast<bool>(Global(g_VAR_is_game_restarting)));
}

// The reset button shows and removes the confirmation pair; confirming deletes the active slot's
// files only and the game comes back on the defaults.
TEST_F(SaveSlotsGame, DataDeletionWipesOnlyTheActiveSlot) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    for (const int shown : {1, 0, 1}) {
        ClickOn("B_ResetData");
        EXPECT_EQ(h->InstanceCount("B_ConfirmDeleteData"), shown);
        EXPECT_EQ(h->InstanceCount("B_CancelDeleteData"), shown);
    }
    ClickOn("B_CancelDeleteData");
    EXPECT_EQ(h->InstanceCount("B_ConfirmDeleteData") + h->InstanceCount("B_CancelDeleteData"), 0);
    // Slot 1 with its progress and its run, and slot 0's files beside them.
    SetGlobal(g_VAR_active_save, 1);
    SetGlobal(g_VAR_soundvol, 0.2);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_SaveDeviceData);
        zv::Call(zvl_Script_SavePlayerData);
        zv::Call(zvl_Script_SavePlayerData);  // a safeguard copy too
    }
    ASSERT_TRUE(h->WriteSavedFile("0savedgame_1.save", "[]"));
    ASSERT_TRUE(h->WriteSavedFile("0playerdata_1.save.tmp-x1Y2z3", "{\"_soundvol\":0.2"));
    ASSERT_TRUE(h->WriteSavedFile("0playerdata.save", "{}"));
    ASSERT_NE(Saved("0playerdata_1.save"), "<missing>");
    ClickOn("B_ResetData");
    ClickOn("B_ConfirmDeleteData");
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    EXPECT_EQ(Saved("0playerdata_1.save"), "<missing>");
    EXPECT_EQ(Saved("0savedgame_1.save"), "<missing>");
    EXPECT_NE(Saved("0playerdata.save"), "<missing>");
    EXPECT_EQ(Global(g_VAR_active_save).Real(), 1);  // the device file stays
    EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.5);   // the safeguard copy is not read
    // The copies went with the files: a damaged first progress file after the deletion brings
    // nothing of the deleted progress back.
    EXPECT_EQ(Saved("0playerdata_1_safeguard.save"), "<missing>");
    EXPECT_EQ(Saved("0playerdata_1.save.tmp-x1Y2z3"), "<missing>");
    ASSERT_TRUE(h->WriteSavedFile("0playerdata_1.save", "{\"_soundvol\":0."));
    {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_LoadPlayerData);
    }
    EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.5);
}

// Slot 0 confirmed: six files are deleted, the three names of the older, unprefixed naming first,
// then the prefixed progress, pieces and run state, in that order; the device settings and the other
// slots' files stay. The deletions are read from the save folder's own change events.
TEST_F(SaveSlotsGame, SlotZerosDeletionTakesTheUnprefixedNamesFirst) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    const char* kept[] = {"0devicedata.device", "0playerdata_1.save", "0savedgame_1.save",
                          "0saveddatagame_2.save"};
    const char* deleted[] = {"savedgame.save",   "saveddatagame.save", "playerdata.save",
                             "0playerdata.save", "0savedgame.save",    "0saveddatagame.save"};
    for (const char* name : kept) ASSERT_TRUE(h->WriteSavedFile(name, "{}"));
    for (const char* name : deleted) ASSERT_TRUE(h->WriteSavedFile(name, "{}"));
    char path[kResolvedPathSize];
    ASSERT_EQ(LoadSave_ResolveSavePath(path, sizeof(path), "0playerdata.save"), 0);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_DELETE), 0);
    SetGlobal(g_VAR_active_save, 0);
    ClickOn("B_ResetData");
    ClickOn("B_ConfirmDeleteData");
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    std::vector<std::string> order;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watch, buffer, sizeof(buffer))) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                const std::string name = event->name;
                // The safeguard and damaged copies go with their files; the six are the names.
                if (std::find(std::begin(deleted), std::end(deleted), name) != std::end(deleted))
                    order.push_back(name);
                for (const char* k : kept) EXPECT_NE(name, k);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    close(watch);
    EXPECT_EQ(order, std::vector<std::string>(std::begin(deleted), std::end(deleted)));
    for (const char* name : kept) EXPECT_EQ(Saved(name), "{}") << name;
}

TEST_F(SaveSlotsGame, UnlockAllAddsEveryObjectOnceAfterWhatWasThere) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    EXPECT_EQ(h->InstanceCount("B_CheatUnlockAll"), 0);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    // The developer tools stand only in a developer build's rooms.
    EXPECT_EQ(h->InstanceCount("B_CheatUnlockAll"), 0);
    EXPECT_EQ(h->InstanceCount("B_TestResetAchievements"), 0);
    SetGlobal(g_VAR_difficultyunlocked, 7);
    {
        zv::Script scope("test", manager, manager);
        zv::global[g_VAR_UnlockListItems] = Value::Array({zv::AssetRef(REFTYPE_OBJECT, game::Whale)});
    }
    CInstance* button = GameSteps_CreateInstance("B_CheatUnlockAll", 1400, 800);
    ASSERT_NE(button, nullptr);
    for (int click = 0; click < 2; ++click) ClickOn("B_CheatUnlockAll");
    EXPECT_EQ(Global(g_VAR_difficultyunlocked).Real(), 6);
    zv::Script scope("test", manager, manager);
    EXPECT_EQ(zv::Call(f_array_length, zv::global[g_VAR_UnlockListItems]).Real(), 128);
    EXPECT_EQ(zv::Call(f_array_length, zv::global[g_VAR_UnlockListPassive]).Real(), 43);
    EXPECT_EQ(zv::Call(f_array_length, zv::global[g_VAR_UnlockListMedals]).Real(), 15);
    const Value items = zv::global[g_VAR_UnlockListItems];
    EXPECT_EQ(zv::Index(items[0]).Real(), game::Whale);
    EXPECT_EQ(zv::Index(items[1]).Real(), game::DVD);
}

// Only a developer build's rooms hold the developer tools: the settings room both, the home menu the
// unlock-all button.
TEST_F(CodexGame, ADeveloperBuildPlacesTheDeveloperTools) {
    E2EOptions options;
    std::string error;
    ASSERT_TRUE(
        ContentCommand_Build(E2E_ZvpackCommand(), ContentGame_Folder("game"), &options, &error, "-developer"))
        << error;
    ASSERT_NO_FATAL_FAILURE(StartGame(std::move(options)));
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    EXPECT_EQ(h->InstanceCount("B_CheatUnlockAll"), 1);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    EXPECT_EQ(h->InstanceCount("B_CheatUnlockAll"), 1);
    EXPECT_EQ(h->InstanceCount("B_TestResetAchievements"), 1);
    EXPECT_EQ(Desc("B_TestResetAchievements"), "reset achievements");
    ClickOn("B_TestResetAchievements");
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The codex pages wrap both ways; each page's own button is marked and inert; the family cards take
// their rooms' keys.
TEST_F(CodexGame, CodexPagesWrapAndMarkThePageShown) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    // Each family room's two cards, its instances 0 and 1, take their keys from the room's code.
    const std::pair<int32_t, std::vector<std::string>> rooms[] = {
        {game::Unlocks_Child_0, {"tr_sportballs", "tr_discoballs"}},
        {game::Unlocks_Child_1, {"tr_celestials", "tr_storage"}},
        {game::Unlocks_Child_4, {"tr_strangeletters", "tr_transportation"}},
        {game::Unlocks_Child_5, {"tr_malus", "tr_other"}},
        {game::Unlocks, {"tr_animals", "tr_fruits"}},
    };
    for (const auto& [room, keys] : rooms) {
        ASSERT_NO_FATAL_FAILURE(GoTo(room));
        std::vector<std::string> families;
        for (CInstance* card : h->Instances("UI_Family"))
            families.push_back(h->InstanceString(card, "namefamily"));
        EXPECT_EQ(families, keys) << "room " << room;
    }
    // A card placed without code of its own shows the celestials.
    {
        zv::Script scope("test", manager, manager);
        zv::Call(f_instance_create_layer, 960, 300, "Instances",
                 zv::AssetRef(REFTYPE_OBJECT, game::UI_Family));
    }
    EXPECT_EQ(h->InstanceString(h->Instances("UI_Family").back(), "namefamily"), "tr_celestials");
    ClickOn("B_PreviousWiki");
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks_Child_5);
    ClickOn("B_NextWiki");
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    ClickOn("B_NextWiki");
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks_Child_0);
    EXPECT_EQ(SpriteOf(h->FirstInstance("B_Page2Wiki")), game::spr_button_selected);
    ClickOn("B_Page2Wiki");
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks_Child_0);
    ClickOn("B_Page7Wiki");
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks_Child_5);
    ClickOn("B_WikiHome");
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// Each codex page lays out its entries under its header cards: the pieces of the page's two families
// each in its own half of the room (the medals and the passive items across the whole width), all
// on the page's shelf, none under the cards nor behind the page buttons.
// The family cards read their family's title over its name.
TEST_F(CodexGame, EachPageShowsItsEntriesUnderItsCards) {
    struct Page {
        int32_t room;
        std::vector<std::pair<const char*, int>> left, right;  // family parent, pieces
        std::vector<std::string> cards;                        // first line of each family card
    };
    const std::vector<Page> pages = {
        {game::Unlocks, {{"Animals", 7}}, {{"Fruits", 7}}, {"Animals", "Fruits"}},
        {game::Unlocks_Child_0, {{"SportBalls", 7}}, {{"Discoballs", 5}}, {"Sport balls", "Disco balls"}},
        {game::Unlocks_Child_1, {{"Celestials", 7}}, {{"Storage", 6}}, {"Celestial bodies", "Storage media"}},
        {game::Unlocks_Child_2, {{"Medals", 15}}, {}, {}},
        {game::Unlocks_Child_3, {{"PassiveParent", 43}}, {}, {}},
        {game::Unlocks_Child_4,
         {{"StrangeLetters", 7}},
         {{"Transportations", 6}},
         {"Strange letters", "Transport"}},
        {game::Unlocks_Child_5,
         {{"Malus", 1}},
         {{"OtherObjects", 9}, {"OtherObjectsNotDestroyOnPurchase", 8}},
         {"Penalties", "Items"}},
    };
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (const Page& page : pages) {
        SCOPED_TRACE(page.room);
        ASSERT_NO_FATAL_FAILURE(GoTo(page.room));
        // Seen once the page has settled, and again five seconds on: nothing rolls out of its place.
        for (const int frames : {120, 300}) {
            h->RunFrames(frames);
            std::map<std::string, int> counted;
            for (CInstance* entry : h->Instances()) {
                const CObject* object = Object_Get(entry->objectIndex);
                if (!object || object->parentIndex < 0) continue;
                const std::string family = Object_GetName(object->parentIndex);
                const bool left = std::count_if(page.left.begin(), page.left.end(),
                                                [&](const auto& f) { return family == f.first; }) > 0;
                const bool right = std::count_if(page.right.begin(), page.right.end(),
                                                 [&](const auto& f) { return family == f.first; }) > 0;
                if (!left && !right) continue;
                ++counted[family];
                const double x = h->InstanceReal(entry, "x"), y = h->InstanceReal(entry, "y");
                EXPECT_GT(y, 430) << family << " under the cards";
                EXPECT_LT(y, 940) << family << " above the shelf and the page buttons";
                if (page.right.empty()) {
                    EXPECT_GT(x, 0);
                    EXPECT_LT(x, 1920);
                } else if (left) {
                    EXPECT_LT(x, 960) << family;
                } else {
                    EXPECT_GT(x, 960) << family;
                }
            }
            for (const auto& list : {page.left, page.right})
                for (const auto& [family, pieces] : list) EXPECT_EQ(counted[family], pieces) << family;
        }
        std::vector<std::string> cards;
        for (CInstance* card : h->Instances("UI_Family")) {
            zv::Script scope("test", card, card);
            const std::string key = h->InstanceString(card, "namefamily");
            cards.push_back(zv::Call(zvl_Script_Text, key + "2").Text());
            EXPECT_FALSE(zv::Call(zvl_Script_Text, key).Text().empty()) << key;
        }
        EXPECT_EQ(cards, page.cards);
    }
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

// The codex button opens the first page; from a shop it keeps the shop, and in the tutorial it
// completes the codex step.
TEST_F(CodexGame, TheCodexButtonKeepsAShopAndAdvancesTheTutorial) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1}));
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    SetGlobal(g_VAR_difficulty, -1);
    SetGlobal(g_VAR_tutorialstep, 12);
    // The shop's own codex button, and a mark left on the shop to find it again.
    CInstance* wiki = h->FirstInstance("B_Wiki");
    ASSERT_NE(wiki, nullptr);
    // (A kept room keeps its instances themselves.)
    GameSteps_SetInstanceReal(h->FirstInstance("ItemSpot"), "x", 555);
    h->RunFrames(1);
    ClickOn("B_Wiki");
    h->RunFrames(1);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), 13);
    // The shop was kept: going back finds its instances as they were left.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    ASSERT_EQ(h->InstanceCount("B_Wiki"), 1);
    EXPECT_EQ(h->FirstInstance("B_Wiki"), wiki);
    EXPECT_EQ(h->InstanceReal(h->FirstInstance("ItemSpot"), "x"), 555);
}

// The codex from the keyboard and the gamepad: W opens the first page from a play room and closes
// it again; the fourth face button does the same, and the shoulder buttons page through the seven
// rooms with wrap-around (outside the codex they are the arena view and inventory keys).
class CodexPadGame : public SettingsGame {
  protected:
    // The runner goes before the pad it reads.
    void TearDown() override {
        h.reset();
        pad.reset();
    }
    std::unique_ptr<GameSteps_Pad> pad = std::make_unique<GameSteps_Pad>();
};
TEST_F(CodexPadGame, TheWKeyAndTheShouldersOpenAndPageTheCodex) {
    ASSERT_TRUE(pad->Attached()) << SDL_GetError();
    auto press = [&](SDL_GameControllerButton button) { pad->Press(*h, button); };
    auto key = [&](int vk) {
        h->PressKey(vk);
        h->RunFrames(2);
    };
    ASSERT_NO_FATAL_FAILURE(Begin());
    GameSteps_Pad::FocusWindow();
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 5));
    h->RunFrames(1);
    key('W');
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    key('W');
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    // Forward through every page and round to the first; back from the first to the last.
    for (int32_t page = game::Unlocks_Child_0; page <= game::Unlocks_Child_5; ++page) {
        press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        EXPECT_EQ(h->CurrentRoom(), page);
    }
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks_Child_5);
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks_Child_4);
    // The face button closes the codex from any page, back to the room it was opened from.
    press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(h->CurrentRoom(), game::Inventory);
    key(27);
    EXPECT_EQ(h->CurrentRoom(), game::Arena);
    // From a shop the codex keeps the shop; a page turned, Escape goes back to it as it was.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    CInstance* marker = h->FirstInstance("B_Wiki");
    key('W');
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks_Child_0);
    key(27);
    EXPECT_EQ(h->CurrentRoom(), game::Shop);
    ASSERT_EQ(h->InstanceCount("B_Wiki"), 1);
    EXPECT_EQ(h->FirstInstance("B_Wiki"), marker);
    // In the tutorial, opening the codex at step 12 completes that step.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
    SetGlobal(g_VAR_difficulty, -1);
    SetGlobal(g_VAR_tutorialstep, 12);
    press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(h->CurrentRoom(), game::Unlocks);
    EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), 13);
    EXPECT_FALSE(h->ConsoleHas("ERROR")) << Console();
}

}  // namespace

}  // namespace e2e_game_settings
