// The settings start-up takes from options.ini before the window exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/shell/datafile/options.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/ini/ini_file.h"
#include "tests/core/console_lines.h"

namespace test_shell_datafile_options_ini {

namespace {

class PreGraphicsIni : public ::testing::Test {
  protected:
    void SetUp() override {
        g_PreGraphics = PreGraphicsSettings{};
        g_OptionsIni = OptionsIniSettings{};
    }
    void TearDown() override { SetUp(); }
};

TEST_F(PreGraphicsIni, OrientationSwitchesDebugAndTrace) {
    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {{"True", true}, {"12345", true}, {"TRUE", false}, {"0", false}, {"123456", false}};
    for (const Case& c : cases) {
        g_OptionsIni = OptionsIniSettings{};
        auto ini = IniFile::OpenFromText(
            (std::string("[DEFAULT]\nOrientPortrait=") + c.value + "\nDebug=1\nTrace=0\n").c_str());
        Options_ReadIni(ini.get());
        EXPECT_EQ(g_OptionsIni.orientPortrait, c.expected) << c.value;
        EXPECT_TRUE(g_OptionsIni.orientLandscape);  // missing keys keep the default
        EXPECT_TRUE(g_OptionsIni.debugMode);
        EXPECT_EQ(g_OptionsIni.audioDebugFlags, 0x40000002u);
        EXPECT_FALSE(g_OptionsIni.trace);
    }
    Options_ReadIni(nullptr);  // no file: nothing happens
}

TEST_F(PreGraphicsIni, WindowsSectionSettingsAndWhatTheCommandLineKeeps) {
    auto ini =
        IniFile::OpenFromText("[Windows]\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=-5\n");
    Options_ReadWindowsIni(ini.get());
    EXPECT_FALSE(g_PreGraphics.singleVertexBuffer);
    EXPECT_TRUE(g_PreGraphics.noVertexBuffer);
    EXPECT_TRUE(g_PreGraphics.manualVSync);
    EXPECT_EQ(g_PreGraphics.sleepMargin, 0);

    g_PreGraphics = PreGraphicsSettings{};
    g_PreGraphics.commandLineVertexBuffer = true;  // -multivb
    g_PreGraphics.singleVertexBuffer = false;
    g_PreGraphics.commandLineSleepMargin = true;
    g_PreGraphics.sleepMargin = 3;
    Options_ReadWindowsIni(ini.get());
    EXPECT_FALSE(g_PreGraphics.singleVertexBuffer);
    EXPECT_FALSE(g_PreGraphics.noVertexBuffer);
    EXPECT_EQ(g_PreGraphics.sleepMargin, 3);

    // Empty values and unknown methods change nothing.
    g_PreGraphics = PreGraphicsSettings{};
    auto blank =
        IniFile::OpenFromText("[Windows]\nVertexBufferMethod=7\nSleepMargin=\nAlternateSyncMethod=0\n");
    Options_ReadWindowsIni(blank.get());
    EXPECT_TRUE(g_PreGraphics.singleVertexBuffer);
    EXPECT_EQ(g_PreGraphics.sleepMargin, 10);
    EXPECT_FALSE(g_PreGraphics.manualVSync);
}

// The arguments the built-in package's entry point was called with.
std::vector<std::string> g_calls;
double PreGraphicsInitialisation(const char* argument) {
    g_calls.emplace_back(argument);
    return 0;
}
const ExtensionBuiltinSymbol kPackage[] = {
    {"PreGraphicsInitialisation", reinterpret_cast<void*>(&PreGraphicsInitialisation)}};

TEST_F(PreGraphicsIni, PreGraphicsEntriesCallTheExtensionOfEachSection) {
    g_calls.clear();
    Extension_RegisterBuiltinPackage("liba.so", kPackage, 1);
    ConsoleCapture console;
    ConsoleCapture debug(kCatchDebug);
    auto ini = IniFile::OpenFromText(
        "[ExtA]\nPreGraphicsInitFile=liba.so\nPreGraphicsInitArg=fast\n"
        "[ExtB]\nPreGraphicsInitFile=missing.so\n[Other]\nKey=1\n"
        "[ExtC]\nPreGraphicsInitFile=missing.so|liba.so\nPreGraphicsInitArg=second\n");
    Options_ReadWindowsIni(ini.get());
    // The first library of a list that exists is called; a list of none is reported on the debug
    // console only.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"fast", "second"}));
    EXPECT_EQ(debug.text, "Failed to initialized extension, tried files: missing.so.\n");
    EXPECT_EQ(console.text, "");
    Extension_Shutdown();
    Extension_ClearBuiltinPackages();
}

}  // namespace

}  // namespace test_shell_datafile_options_ini
