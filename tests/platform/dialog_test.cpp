// The dialog layer's console driver: what a typed answer chooses, and no answer at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialog/dialog.h"

namespace test_platform_dialog {

namespace {

TEST(ConsoleDialog, ATypedNumberOrLabelChoosesAButtonAndNoAnswerIsMinusOne) {
    struct Case {
        const char* typed;
        int chosen;
    };
    const Case cases[] = {
        {"2\n", 1},
        {"  clear \n", 2},        // labels in any case, spaces around
        {"9\nnope\nAbort\n", 0},  // asked again until an answer fits
        {"", -1},                 // nobody there
        {"0\n", -1},              // no button 0, then nothing more
    };
    const char* const buttons[] = {"Abort", "Ignore", "Clear"};
    const std::string path = ::testing::TempDir() + "dialog_answers.txt";
    for (const Case& c : cases) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.typed, f);
        std::fclose(f);
        ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
        EXPECT_EQ(Dialog_ConsoleDriver()->choose("Code Error", "text", buttons, 3), c.chosen) << c.typed;
    }
    std::remove(path.c_str());
}

TEST(ConsoleDialog, WithoutADisplayZenityIsNotUsed) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(Dialog_FindZenity(), "");
    Dialog_SetDriver(nullptr);
    EXPECT_EQ(Dialog_Driver(), Dialog_ConsoleDriver());
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace

}  // namespace test_platform_dialog
