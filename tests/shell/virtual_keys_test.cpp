// Virtual keys: touches inside a key's rectangle press its key for as long as they last, in every
// slot of the table; empty rectangles are never touched.
#include "runner/shell/input/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runner/shell/input/io_state.h"
#include "tests/shell/input_fixture.h"

namespace test_shell_virtual_keys {

namespace {

class VirtualKeys : public InputWindow {
  protected:
    void SetUp() override {
        InputWindow::SetUp();
        VirtualKey_InitTable();
    }
    void TearDown() override {
        VirtualKey_FreeTable();
        InputWindow::TearDown();
    }
    // One update of the virtual keys with these pointers down (GUI and device spaces agree here).
    static void Touch(std::initializer_list<std::pair<int, int>> points) {
        std::memset(g_TouchSlotSnapshot, 0, sizeof g_TouchSlotSnapshot);
        int slot = 0;
        for (auto [x, y] : points) {
            g_TouchSlotSnapshot[slot].state = kTouchStateDown;
            g_TouchSlotSnapshot[slot].x = x;
            g_TouchSlotSnapshot[slot].y = y;
            g_TouchSlotSnapshot[slot].pointerId = slot + 1;
            ++slot;
        }
        std::memset(g_InputFrame.keyPressed, 0, sizeof g_InputFrame.keyPressed);
        std::memset(g_InputFrame.keyReleased, 0, sizeof g_InputFrame.keyReleased);
        IO_UpdateVirtualKeys();
    }
};

TEST_F(VirtualKeys, TouchesPressHoldAndReleaseTheirKey) {
    constexpr int kSpace = 32, kEnter = 13, kShift = 16;
    EXPECT_EQ(VirtualKey_Add(0, 0, 100, 50, kSpace), 1);
    EXPECT_EQ(VirtualKey_Add(200, 0, 0, 50, kEnter), 2) << "zero width: never touched";
    Touch({{10, 10}, {20, 20}});  // two pointers on one key are one touch
    EXPECT_TRUE(g_InputFrame.keyPressed[kSpace]);
    EXPECT_TRUE(g_InputFrame.keyHeld[kSpace]);
    Touch({{20, 20}});  // lifting one keeps it held
    EXPECT_FALSE(g_InputFrame.keyPressed[kSpace]);
    EXPECT_TRUE(g_InputFrame.keyHeld[kSpace]);
    Touch({{200, 10}});
    EXPECT_TRUE(g_InputFrame.keyReleased[kSpace]);
    EXPECT_FALSE(g_InputFrame.keyHeld[kSpace]);
    EXPECT_FALSE(g_InputFrame.keyHeld[kEnter]);
    EXPECT_FALSE(g_InputFrame.keyPressed[kEnter]);

    // Fill the table: the keys past the 32nd respond as the first ones do.
    for (int i = 2; i < kVirtualKeyCount; ++i) ASSERT_EQ(VirtualKey_Add(300, 300, 10, 10, kShift), i + 1);
    EXPECT_EQ(VirtualKey_Add(0, 0, 1, 1, kShift), -1) << "table full";
    for (int i = 0; i < kVirtualKeyCount - 1; ++i) VirtualKey_Delete(i);
    Touch({{305, 305}});
    EXPECT_TRUE(g_InputFrame.keyPressed[kShift]);
    EXPECT_TRUE(g_InputFrame.keyHeld[kShift]);
    Touch({});
    EXPECT_TRUE(g_InputFrame.keyReleased[kShift]);
    VirtualKey_ClearAll();
    EXPECT_NE(VirtualKey_FindFree(), nullptr);
}

}  // namespace

}  // namespace test_shell_virtual_keys
