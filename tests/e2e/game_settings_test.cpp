// The real game's settings room, save slots and codex played end to end on content/game built with
// zvpack: buttons clicked and held with the mouse frame by frame, the globals they change, the
// files the slot switch and the deletion write and remove, and paging through the codex.
#include <gtest/gtest.h>

#include <SDL.h>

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
#include "runner/shell/window/main_window.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/game_steps.h"
#include "tests/e2e/harness.h"

namespace {

using zv::Value;

class SettingsGame : public ::testing::Test {
  protected:
    void Begin(const std::vector<std::pair<std::string, std::string>>& files = {}) {
        E2EOptions options = ContentGame_RealGame();
        for (const auto& [name, bytes] : files) options.files[name] = bytes;
        harness = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness->Start()) << Console();
        ASSERT_NO_FATAL_FAILURE(RunToHome());
    }
    void RunToHome() {
        ASSERT_TRUE(harness->RunUntil([&] { return harness->CurrentRoom() == game::Home; }, 2000))
            << Console();
        manager = harness->FirstInstance("GlobalManager");
        ASSERT_NE(manager, nullptr);
    }
    void GoTo(int32_t room) {
        GameSteps_GotoRoom(room);
        ASSERT_TRUE(harness->RunUntil([&] { return harness->CurrentRoom() == room; }, 10)) << Console();
        harness->MouseMove(5, 1075);
        harness->RunFrames(2);
    }
    // A click on the first instance of the object: the release fires it on the next step.
    void ClickOn(const char* object) {
        CInstance* button = harness->FirstInstance(object);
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
        const int x = static_cast<int>(harness->InstanceReal(button, "x"));
        const int y = static_cast<int>((harness->InstanceReal(button, "y") - top) * 1080 / height);
        harness->Click(x, y);
        harness->RunFrames(2);
        harness->MouseMove(5, 1075);
        harness->RunFrames(1);
    }
    std::string Console() const {
        std::string all;
        if (harness)
            for (const std::string& line : harness->ConsoleLines()) all += line + "\n";
        return all;
    }
    Value Global(const CompiledNameEntry& name) {
        zv::Script scope("test", manager, manager);
        return zv::global[name];
    }
    void SetGlobal(const CompiledNameEntry& name, const Value& v) {
        zv::Script scope("test", manager, manager);
        zv::global[name] = v;
    }
    template <class... A>
    Value Builtin(const char* name, const A&... args) {
        zv::Script scope("test", manager, manager);
        const ScriptBuiltin function(name);
        return zv::Call(function, args...);
    }
    std::string Desc(const char* object) {
        CInstance* button = harness->FirstInstance(object);
        return button ? harness->InstanceString(button, "desc") : "<none>";
    }
    // sprite_index as a number (-1 for none).
    double SpriteOf(CInstance* instance) {
        zv::Script scope("test", instance, instance);
        return zv::Index(zv::self.sprite_index()).Real();
    }
    std::string Saved(const std::string& name) {
        std::string bytes;
        return harness->ReadSavedFile(name, &bytes) ? bytes : "<missing>";
    }

    std::unique_ptr<E2EHarness> harness;
    CInstance* manager = nullptr;
};

// The save slots and the unlock lists; the codex and the developer build: suites of their own.
class SaveSlotsGame : public SettingsGame {};
class CodexGame : public SettingsGame {};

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
        harness->RunFrames(1);
        EXPECT_EQ(Desc("B_Vsync"), flag ? "tr_vsynctrue" : "tr_vsyncfalse");
        EXPECT_EQ(Desc("B_FPS"), flag ? "[look_d]" : "[disabled]");
        ClickOn("B_Vsync");
        ClickOn("B_FPS");
        EXPECT_EQ(static_cast<bool>(Global(g_VAR_vsync)), !flag);
        EXPECT_EQ(static_cast<bool>(Global(g_VAR_fpsshown)), !flag);
    }
    SetGlobal(g_VAR_fullscreenstatus, 0);
    harness->RunFrames(600);
    EXPECT_FALSE(static_cast<bool>(Builtin("window_get_fullscreen")));
    // The toggles of comfort: the labels change in the click itself.
    for (const bool flag : {true, false}) {
        SetGlobal(g_VAR_vibration, flag);
        SetGlobal(g_VAR_ommetaphobia, flag);
        ClickOn("B_Vibration");
        ClickOn("B_ommetaphobia");
        EXPECT_EQ(Desc("B_Vibration"), flag ? "tr_b_vibrationdisable" : "tr_b_vibrationenable");
        EXPECT_EQ(Desc("B_ommetaphobia"), flag ? "tr_vsyncfalse" : "tr_vsynctrue");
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
    EXPECT_FALSE(harness->ConsoleHas("not recognised")) << Console();
    EXPECT_FALSE(harness->ConsoleHas("ERROR")) << Console();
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
    harness->RunFrames(1);
    EXPECT_EQ(Desc("B_Resolution"), "tr_960");
    ClickOn("B_Resolution");
    EXPECT_EQ(Global(g_VAR_ratio).Real(), 0);
    // The handheld's prompts: the button and the name go before either is drawn.
    SetGlobal(g_VAR_controllertype, 3);
    harness->RunFrames(1);
    EXPECT_EQ(harness->InstanceCount("B_Controller"), 0);
    EXPECT_EQ(harness->InstanceCount("UI_ControllerTypeLabel"), 0);
    EXPECT_EQ(Global(g_VAR_controllertype).Real(), 3);
    // The one-object panel, made here as in a room of its own, draws at every view shape.
    ASSERT_NE(GameSteps_CreateInstance("UI_Settings", 300, 300), nullptr);
    for (const int controller : {3, 1}) {
        SetGlobal(g_VAR_controllertype, controller);
        ClickOn("B_Resolution");
        harness->RunFrames(2);
    }
    EXPECT_FALSE(harness->ConsoleHas("ERROR")) << Console();
}

// Held, a volume button moves its volume every frame and its group's gain with it, silently; at its
// end it vanishes and stops.
TEST_F(SettingsGame, HeldVolumeButtonsStepEveryFrameAndVanishAtTheirEnd) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    CInstance* down = harness->FirstInstance("B_DecreaseMusic");
    ASSERT_NE(down, nullptr);
    const int x = static_cast<int>(harness->InstanceReal(down, "x"));
    const int y = static_cast<int>(harness->InstanceReal(down, "y"));
    const double clicksBefore =
        Builtin("audio_is_playing", zv::AssetRef(REFTYPE_SOUND, game::ButtonClick)).Real();
    harness->MouseMove(x, y);
    harness->RunFrames(1);
    harness->MouseButton(1, true);
    harness->RunFrames(10);
    // Input reaches the step a frame after it is delivered.
    EXPECT_NEAR(Global(g_VAR_musicvol).Real(), 0.5 - 9.5 * 0.002, 0.0011);
    EXPECT_NEAR(Builtin("audio_group_get_gain", 2).Real(), Global(g_VAR_musicvol).Real(), 1e-6);
    EXPECT_EQ(Builtin("audio_is_playing", zv::AssetRef(REFTYPE_SOUND, game::ButtonClick)).Real(),
              clicksBefore);
    harness->RunFrames(260);
    EXPECT_NEAR(Global(g_VAR_musicvol).Real(), 0, 1e-6);
    EXPECT_EQ(SpriteOf(down), -1);
    harness->MouseButton(1, false);
    harness->RunFrames(1);
    // The opposite button brings it back one step a frame.
    CInstance* up = harness->FirstInstance("B_IncreaseMusic");
    harness->MouseMove(static_cast<int>(harness->InstanceReal(up, "x")),
                       static_cast<int>(harness->InstanceReal(up, "y")));
    harness->RunFrames(1);
    harness->MouseButton(1, true);
    harness->RunFrames(5);
    harness->MouseButton(1, false);
    harness->RunFrames(2);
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
        CInstance* up = harness->FirstInstance("B_IncreaseSound");
        CInstance* cursor = harness->FirstInstance("CursorController");
        ASSERT_NE(up, nullptr);
        ASSERT_NE(cursor, nullptr);
        {
            zv::Script scope("test", manager, manager);
            zv::Of(zv::AssetRef(REFTYPE_OBJECT, game::CursorController))[g_VAR__x] =
                harness->InstanceReal(up, "x");
            zv::Of(zv::AssetRef(REFTYPE_OBJECT, game::CursorController))[g_VAR__y] =
                harness->InstanceReal(up, "y");
            zv::global[g_VAR_controlleractive] = true;
        }
        harness->RunFrames(2);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
        harness->RunFrames(10);
        SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
        harness->RunFrames(2);
        EXPECT_NEAR(Global(g_VAR_soundvol).Real(), 0.5 + 9.5 * 0.002, 0.0011);
        EXPECT_NEAR(Builtin("audio_group_get_gain", 1).Real(), Global(g_VAR_soundvol).Real(), 1e-6);
        harness.reset();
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
    EXPECT_EQ(SpriteOf(harness->FirstInstance("B_Save0Switch")), game::spr_button_selected);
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
        EXPECT_EQ(harness->InstanceCount("B_ConfirmDeleteData"), shown);
        EXPECT_EQ(harness->InstanceCount("B_CancelDeleteData"), shown);
    }
    ClickOn("B_CancelDeleteData");
    EXPECT_EQ(harness->InstanceCount("B_ConfirmDeleteData") + harness->InstanceCount("B_CancelDeleteData"),
              0);
    // Slot 1 with its progress and its run, and slot 0's files beside them.
    SetGlobal(g_VAR_active_save, 1);
    SetGlobal(g_VAR_soundvol, 0.2);
    {
        zv::Script scope("test", manager, manager);
        zv::Call(zvl_Script_SaveDeviceData);
        zv::Call(zvl_Script_SavePlayerData);
        zv::Call(zvl_Script_SavePlayerData);  // a safeguard copy too
    }
    ASSERT_TRUE(harness->WriteSavedFile("0savedgame_1.save", "[]"));
    ASSERT_TRUE(harness->WriteSavedFile("0playerdata.save", "{}"));
    ASSERT_NE(Saved("0playerdata_1.save"), "<missing>");
    ClickOn("B_ResetData");
    ClickOn("B_ConfirmDeleteData");
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    EXPECT_EQ(Saved("0playerdata_1.save"), "<missing>");
    EXPECT_EQ(Saved("0savedgame_1.save"), "<missing>");
    EXPECT_NE(Saved("0playerdata.save"), "<missing>");
    EXPECT_EQ(Global(g_VAR_active_save).Real(), 1);  // the device file stays
    EXPECT_EQ(Global(g_VAR_soundvol).Real(), 0.5);   // the safeguard copy is not read
}

TEST_F(SaveSlotsGame, UnlockAllAddsEveryObjectOnceAfterWhatWasThere) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    EXPECT_EQ(harness->InstanceCount("B_CheatUnlockAll"), 0);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    // The developer tools stand only in a developer build's rooms.
    EXPECT_EQ(harness->InstanceCount("B_CheatUnlockAll"), 0);
    EXPECT_EQ(harness->InstanceCount("B_TestResetAchievements"), 0);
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
        ContentCommand_Build(ZV_ZVPACK_COMMAND, ContentGame_Folder("game"), &options, &error, "-developer"))
        << error;
    harness = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(harness->Start()) << Console();
    ASSERT_NO_FATAL_FAILURE(RunToHome());
    EXPECT_EQ(harness->InstanceCount("B_CheatUnlockAll"), 1);
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Settings));
    EXPECT_EQ(harness->InstanceCount("B_CheatUnlockAll"), 1);
    EXPECT_EQ(harness->InstanceCount("B_TestResetAchievements"), 1);
    EXPECT_EQ(Desc("B_TestResetAchievements"), "reset achievements");
    ClickOn("B_TestResetAchievements");
    EXPECT_FALSE(harness->ConsoleHas("ERROR")) << Console();
}

// The codex pages wrap both ways; each page's own button is marked and inert; the family cards take
// their rooms' keys.
TEST_F(CodexGame, CodexPagesWrapAndMarkThePageShown) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Unlocks));
    std::vector<std::string> families;
    for (CInstance* card : harness->Instances("UI_Family"))
        families.push_back(harness->InstanceString(card, "namefamily"));
    EXPECT_EQ(families, (std::vector<std::string>{"tr_animals", "tr_fruits"}));
    ClickOn("B_PreviousWiki");
    harness->RunFrames(1);
    EXPECT_EQ(harness->CurrentRoom(), game::Unlocks_Child_5);
    ClickOn("B_NextWiki");
    harness->RunFrames(1);
    EXPECT_EQ(harness->CurrentRoom(), game::Unlocks);
    ClickOn("B_NextWiki");
    harness->RunFrames(1);
    EXPECT_EQ(harness->CurrentRoom(), game::Unlocks_Child_0);
    EXPECT_EQ(SpriteOf(harness->FirstInstance("B_Page2Wiki")), game::spr_button_selected);
    ClickOn("B_Page2Wiki");
    harness->RunFrames(1);
    EXPECT_EQ(harness->CurrentRoom(), game::Unlocks_Child_0);
    ClickOn("B_Page7Wiki");
    harness->RunFrames(1);
    EXPECT_EQ(harness->CurrentRoom(), game::Unlocks_Child_5);
    ClickOn("B_WikiHome");
    harness->RunFrames(1);
    EXPECT_EQ(harness->CurrentRoom(), game::Unlocks);
    EXPECT_FALSE(harness->ConsoleHas("ERROR")) << Console();
}

// The codex button opens the first page; from a shop it keeps the shop, and in the tutorial it
// completes the codex step.
TEST_F(CodexGame, TheCodexButtonKeepsAShopAndAdvancesTheTutorial) {
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {1}));
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    SetGlobal(g_VAR_difficulty, -1);
    SetGlobal(g_VAR_tutorialstep, 12);
    ASSERT_NE(GameSteps_CreateInstance("B_Wiki", 1400, 800), nullptr);
    harness->RunFrames(1);
    ClickOn("B_Wiki");
    harness->RunFrames(1);
    EXPECT_EQ(harness->CurrentRoom(), game::Unlocks);
    EXPECT_EQ(Global(g_VAR_tutorialstep).Real(), 13);
    // The shop was kept: going back finds the instance made in it.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Shop));
    EXPECT_EQ(harness->InstanceCount("B_Wiki"), 1);
}

}  // namespace
