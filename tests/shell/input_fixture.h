// A headless game window whose procedure feeds the input module, and a frame step: pump the
// messages, then update the input state as the frame body does.
#pragma once

#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_messages.h"
#include "runner/shell/input/io_state.h"

class InputWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Input_SetHooks(InputHooks{});
        ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
        OsWindowDesc d;
        d.width = 640;
        d.height = 480;
        d.proc = [](const OsMessage& m) -> int64_t {
            if (IO_HandleWindowMessage(m)) return 0;
            return OsWindow_DefaultProc(m);
        };
        window = OsWindow_Create(d);
        ASSERT_NE(window, nullptr);
        OsInputEvent focus;
        focus.kind = OsInputEvent::FocusGained;
        OsWindow_InjectInput(window, focus);
        Pump();
        IO_Init();
        // The first update takes over what scripts set before it; the game's frames come after.
        Frame();
    }
    void TearDown() override {
        IO_End();
        OsWindow_Shutdown();
        Input_SetHooks(InputHooks{});
    }
    static void Pump() {
        OsMessage m;
        while (OsWindow_PeekMessage(&m)) OsWindow_DispatchMessage(m);
    }
    static void Frame() {
        Pump();
        IO_Update();
    }
    void Key(int vk, bool down, bool repeat = false) { OsWindow_InjectKey(window, vk, down, repeat); }
    void Button(int b, bool down, int x = 10, int y = 20) {
        OsWindow_InjectMouseButton(window, b, down, x, y);
    }

    OsWindow* window = nullptr;
};
