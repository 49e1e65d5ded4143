// Keyboard and mouse state fed by window messages from scripted input, read frame by frame.
#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/input_recording.h"
#include "tests/shell/input_fixture.h"

namespace test_shell_input_state {

namespace {

using KeyboardState = InputWindow;
using MouseState = InputWindow;

TEST_F(KeyboardState, KeyTappedBetweenFramesIsPressedAndReleasedButNotHeld) {
    Key('A', true);
    Key('A', false);
    Frame();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_EQ(IO_GetLastKey(), 'A');
    EXPECT_EQ(IO_GetKey(), 0);
    Frame();
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_KeyReleased('A'));
}

TEST_F(KeyboardState, HeldKeyHasOneEdgeAndAutoRepeatAddsNone) {
    Key('W', true);
    Frame();
    EXPECT_TRUE(IO_KeyPressed('W'));
    EXPECT_TRUE(IO_KeyDown('W'));
    Key('W', true, true);
    Frame();
    EXPECT_FALSE(IO_KeyPressed('W'));
    EXPECT_TRUE(IO_KeyDown('W'));
    Key('W', false);
    Frame();
    EXPECT_TRUE(IO_KeyReleased('W'));
    EXPECT_FALSE(IO_KeyDown('W'));
}

TEST_F(KeyboardState, CurrentKeyFallsBackToTheEarlierHeldKey) {
    Key('A', true);
    Key('D', true);
    Frame();
    EXPECT_EQ(IO_GetKey(), 'D');
    Key('D', true, true);  // held keys repeat
    Frame();
    Key('D', false);
    Frame();
    EXPECT_EQ(IO_GetKey(), 'A');
    EXPECT_EQ(IO_GetLastKey(), 'D');
    Key('A', false);
    Frame();
    EXPECT_EQ(IO_GetKey(), 0);

    // Releasing the earlier key first leaves the later one current.
    Key('A', true);
    Key('D', true);
    Key('A', false);
    Frame();
    EXPECT_EQ(IO_GetKey(), 'D');
}

TEST_F(KeyboardState, ModifiersArriveWithTheirSidedCodes) {
    Key(VK_RCONTROL, true);
    Key(VK_LSHIFT, true);
    Frame();
    EXPECT_TRUE(IO_KeyDown(VK_CONTROL));
    EXPECT_TRUE(IO_KeyDown(VK_RCONTROL));
    EXPECT_FALSE(IO_KeyDown(VK_LCONTROL));
    EXPECT_TRUE(IO_KeyDown(VK_SHIFT));
    EXPECT_TRUE(IO_KeyPressed(VK_LSHIFT));  // from the system's key state
    EXPECT_FALSE(IO_KeyDown(VK_RSHIFT));
    Key(VK_RCONTROL, false);
    Key(VK_LSHIFT, false);
    Frame();
    EXPECT_TRUE(IO_KeyReleased(VK_RCONTROL));
    EXPECT_TRUE(IO_KeyReleased(VK_CONTROL));
    EXPECT_TRUE(IO_KeyReleased(VK_LSHIFT));
    EXPECT_FALSE(IO_KeyDown(VK_LSHIFT));
}

TEST_F(KeyboardState, KeyMapStoresMessagesUnderTheMappedCode) {
    IO_SetKeyMap('W', VK_UP);
    Key('W', true);
    Frame();
    EXPECT_TRUE(IO_KeyDown(VK_UP));
    EXPECT_FALSE(IO_KeyDown('W'));
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_SetKeyMap('S', 300);  // beyond the table: dropped
    Key('S', true);
    Frame();
    EXPECT_FALSE(IO_KeyDown('S'));
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap('W'), 'W');
}

TEST_F(KeyboardState, KeyStringEditsWithBackspaceAndIgnoresControlCharacters) {
    IO_OnChar(8);  // backspace on an empty string
    OsWindow_InjectText(window, "ab\t");
    Pump();
    IO_OnChar(27);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ab");
    EXPECT_EQ(IO_GetLastChar(), 27);
    Key(VK_BACK, true);
    Key(VK_BACK, false);
    OsWindow_InjectText(window, "\xC3\xA9\xF0\x9F\x98\x80");  // e-acute and a face (two slots)
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9\xF0\x9F\x98\x80");
    Key(VK_BACK, true);  // takes the face's two slots together
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9");
}

TEST_F(KeyboardState, KeyStringKeepsAtMost1024Characters) {
    IO_SetKeyboardString(std::string(1030, 'x').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u);

    // Typing into a full string drops the oldest characters.
    IO_SetKeyboardString((std::string("ab") + std::string(1022, 'x')).c_str());
    Frame();
    IO_OnChar('y');
    IO_OnChar('z');
    Frame();
    const std::string s = IO_GetKeyboardString();
    ASSERT_EQ(s.size(), 1024u);
    EXPECT_EQ(s.substr(0, 2), "xx");
    EXPECT_EQ(s.substr(1022), "yz");

    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(KeyboardState, ValuesSetBeforeTheFirstFrameSurviveIt) {
    IO_Init();
    IO_SetKeyboardString("name");
    IO_SetLastKey('Q');
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "name");
    EXPECT_EQ(IO_GetLastKey(), 'Q');
    OsWindow_InjectText(window, "!");
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "name!");
}

TEST_F(KeyboardState, SetKeyLastsOneFrame) {
    Frame();
    IO_SetKey('K');
    EXPECT_EQ(IO_GetKey(), 'K');
    IO_SetKey(256);
    EXPECT_EQ(IO_GetKey(), 'K');
    Frame();
    EXPECT_EQ(IO_GetKey(), 0);
}

TEST_F(KeyboardState, ActivationAndClearsForgetKeysButKeepTheString) {
    Key('A', true);
    OsWindow_InjectText(window, "hi");
    Button(1, true);
    Frame();
    OsWindow_PostMessage(window, WM_ACTIVATEAPP, 0, 0);
    Frame();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_FALSE(IO_GetMouseButtonDown(1, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");

    Key('B', true);
    Frame();
    IO_ClearKey('B');
    EXPECT_FALSE(IO_KeyDown('B'));
    IO_ClearState();
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_FALSE(IO_KeyDown('B'));  // the pending copy was cleared too
}

TEST_F(KeyboardState, OutOfRangeArgumentsAnswerNothing) {
    EXPECT_FALSE(IO_KeyDown(-1));
    EXPECT_FALSE(IO_KeyPressed(256));
    EXPECT_FALSE(IO_GetMouseButtonDown(0, 0));
    EXPECT_FALSE(IO_GetMouseButtonDown(1, 10));
    EXPECT_FALSE(IO_MouseWheelUp(-1));
    EXPECT_EQ(Input_DeviceMouseRawX(10), 0);
}

// A tap (press and release between two frames) loses neither edge, for every button; the next frame
// has none.
TEST_F(MouseState, ClickInsideOneFrameReportsBothEdges) {
    for (int button : {1, 2, 3}) {
        Button(button, true);
        Button(button, false);
        Frame();
        EXPECT_TRUE(IO_GetMouseButtonPressed(button, 0)) << button;
        EXPECT_TRUE(IO_GetMouseButtonReleased(button, 0)) << button;
        EXPECT_FALSE(IO_GetMouseButtonDown(button, 0)) << button;
        Frame();
        EXPECT_FALSE(IO_GetMouseButtonPressed(button, 0)) << button;
        EXPECT_FALSE(IO_GetMouseButtonReleased(button, 0)) << button;
    }
}

TEST_F(MouseState, HeldButtonHasOneEdgeEachWay) {
    OsWindow_InjectMouseMove(window, 100, 50);
    Button(2, true, 100, 50);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonPressed(2, 0));
    EXPECT_TRUE(IO_GetMouseButtonDown(2, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(Input_DeviceMouseRawX(0), 100);
    EXPECT_EQ(Input_DeviceMouseRawY(0), 50);
    Frame();
    EXPECT_FALSE(IO_GetMouseButtonPressed(2, 0));
    EXPECT_TRUE(IO_GetMouseButtonDown(2, 0));
    Button(2, false, 100, 50);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonReleased(2, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_EQ(IO_GetMouseLastButton(0), 2);
}

TEST_F(MouseState, LeftButtonTakesAPointerSlot) {
    Button(1, true, 30, 40);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonPressed(1, 0));
    EXPECT_TRUE(IO_GetMouseButtonDown(1, 0));
    EXPECT_TRUE(TouchSlot_IsActive(g_TouchSlots[0]));
    EXPECT_EQ(g_TouchSlots[0].pointerId, 0);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonDown(1, 0));
    Button(1, false, 30, 40);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonReleased(1, 0));
    EXPECT_FALSE(IO_GetMouseButtonDown(1, 0));
    EXPECT_FALSE(TouchSlot_IsActive(g_TouchSlots[0]));
}

TEST_F(MouseState, TouchInSlotZeroMovesTheMouseToAnotherDevice) {
    OsWindow_InjectTouch(window, OsInputEvent::TouchDown, 7, 200, 100);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonPressed(1, 0));  // the touch is device 0
    EXPECT_EQ(Input_DeviceMouseRawX(0), 200);

    OsWindow_InjectMouseMove(window, 5, 6);
    Frame();
    EXPECT_EQ(Input_DeviceMouseRawX(0), 200);  // the mouse is on no device
    EXPECT_EQ(Input_DeviceMouseRawX(1), 0);

    Button(1, true, 5, 6);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonPressed(1, 1));
    EXPECT_TRUE(IO_GetMouseButtonDown(1, 1));
    EXPECT_EQ(Input_DeviceMouseRawX(1), 5);
    EXPECT_TRUE(IO_GetMouseButtonDown(1, 0));  // the touch still holds

    OsWindow_InjectTouch(window, OsInputEvent::TouchUp, 7, 200, 100);
    Frame();
    EXPECT_TRUE(IO_GetMouseButtonReleased(1, 0));
    EXPECT_TRUE(IO_GetMouseButtonDown(1, 1));
}

TEST_F(MouseState, PointerMessagesClaimSlotsUntilTheTableIsFull) {
    for (int i = 0; i < kTouchSlotCount; ++i) {
        OsMessage down{window, WM_POINTERDOWN, static_cast<uint64_t>(i + 1), OsMakeLParam(i, 2 * i)};
        ASSERT_TRUE(IO_HandleWindowMessage(down)) << i;
    }
    EXPECT_EQ(Input_DeviceMouseRawX(0), 0);  // devices take the position at once
    OsMessage more{window, WM_POINTERDOWN, 500, OsMakeLParam(1, 1)};
    EXPECT_FALSE(IO_HandleWindowMessage(more));  // left to default handling
    OsMessage unknown{window, WM_POINTERUPDATE, 501, OsMakeLParam(1, 1)};
    EXPECT_FALSE(IO_HandleWindowMessage(unknown));

    OsMessage move{window, WM_POINTERUPDATE, 4, OsMakeLParam(-7, 9)};
    EXPECT_TRUE(IO_HandleWindowMessage(move));
    EXPECT_EQ(Input_DeviceMouseRawX(3), -7);
    OsMessage up{window, WM_POINTERUP, 4, OsMakeLParam(-7, 9)};
    EXPECT_TRUE(IO_HandleWindowMessage(up));
    EXPECT_EQ(g_TouchSlots[3].pointerId, -1);
    EXPECT_FALSE(TouchSlot_IsActive(g_TouchSlots[3]));
    IO_Update();
    EXPECT_TRUE(IO_GetMouseButtonPressed(1, 2));
    EXPECT_FALSE(IO_GetMouseButtonDown(1, 3));

    OsMessage altF4{window, WM_SYSKEYDOWN, static_cast<uint64_t>(VK_F4), 0};
    EXPECT_FALSE(IO_HandleWindowMessage(altF4));
}

// A window shown twice the picture's size: each window pixel shows half a picture pixel, and the
// pointer answers the picture pixel under the window pixel's middle.
TEST_F(MouseState, PositionsInAStretchedWindowAreThePicturesPixels) {
    InputHooks hooks;
    hooks.clientToPicture = [](float* sx, float* sy) { *sx = *sy = 0.5f; };
    Input_SetHooks(hooks);
    OsMessage move{window, WM_MOUSEMOVE, 0, OsMakeLParam(101, 50)};
    ASSERT_TRUE(IO_HandleWindowMessage(move));
    IO_Update();
    EXPECT_EQ(Input_DeviceMouseRawX(0), 50);
    EXPECT_EQ(Input_DeviceMouseRawY(0), 25);
    OsMessage touch{window, WM_POINTERDOWN, 9, OsMakeLParam(11, 20)};
    ASSERT_TRUE(IO_HandleWindowMessage(touch));
    EXPECT_EQ(g_TouchSlots[0].x, 5);
    EXPECT_EQ(g_TouchSlots[0].y, 10);
    OsMessage lift{window, WM_POINTERUP, 9, OsMakeLParam(11, 20)};
    EXPECT_TRUE(IO_HandleWindowMessage(lift));
}

TEST_F(MouseState, WheelReportsDirectionAndDeltaForOneFrame) {
    OsWindow_InjectWheel(window, 2.0f);
    Frame();
    EXPECT_TRUE(IO_MouseWheelUp(0));
    EXPECT_FALSE(IO_MouseWheelDown(0));
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), 2.0f);
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaX(0), 0.0f);
    OsWindow_InjectWheel(window, -1.0f);
    Frame();
    EXPECT_TRUE(IO_MouseWheelDown(0));
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), -1.0f);
    Frame();
    EXPECT_FALSE(IO_MouseWheelUp(0));
    EXPECT_FALSE(IO_MouseWheelDown(0));
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), 0.0f);
}

TEST_F(MouseState, DeltaFollowsMovementAndLockReportsZeroForTenFrames) {
    OsWindow_InjectMouseMove(window, 10, 10);
    Frame();
    OsWindow_InjectMouseMove(window, 15, 7);
    Frame();
    EXPECT_EQ(g_InputFrame.mouseDeltaX, 5);
    EXPECT_EQ(g_InputFrame.mouseDeltaY, -3);

    IO_SetMouseLocked(true);
    for (int i = 0; i < 10; ++i) {
        OsWindow_InjectMouseMove(window, 400, 300);
        Frame();
        EXPECT_EQ(g_InputFrame.mouseDeltaX, 0);
        EXPECT_EQ(g_InputFrame.mouseDeltaY, 0);
    }
    OsWindow_InjectMouseMove(window, 330, 250);
    Frame();
    EXPECT_EQ(g_InputFrame.mouseDeltaX, 10);  // from the centre of 640 x 480
    EXPECT_EQ(g_InputFrame.mouseDeltaY, 10);
    int sx = 0, sy = 0, wx = 0, wy = 0;
    OsCursor_GetScreenPos(&sx, &sy);
    OsWindow_GetPosition(window, &wx, &wy);
    EXPECT_EQ(sx - wx, 320);  // warped back to the centre
    EXPECT_EQ(sy - wy, 240);
}

TEST_F(MouseState, ButtonCheckTreatsNoneAndAny) {
    struct Case {
        int button;
        bool expected;
    };
    EXPECT_TRUE(IO_MouseCheckButton(IOButtonTable::Held, 0, 0));
    EXPECT_FALSE(IO_MouseCheckButton(IOButtonTable::Held, -1, 0));
    Button(3, true);
    Frame();
    for (const Case& c :
         {Case{0, false}, Case{-1, true}, Case{3, true}, Case{1, false}, Case{6, false}, Case{-2, false}}) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(IO_MouseCheckButton(IOButtonTable::Held, c.button, 0), c.expected);
    }
    EXPECT_TRUE(IO_MouseCheckButton(IOButtonTable::Pressed, -1, 0));
    EXPECT_FALSE(IO_MouseCheckButton(IOButtonTable::Released, -1, 0));
    EXPECT_FALSE(IO_MouseCheckButton(IOButtonTable::Held, -1, 12));
}

TEST_F(MouseState, GuiTransformMapsDevicePoints) {
    static const float m[16] = {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    InputHooks hooks;
    hooks.guiTransform = [] { return m; };
    Input_SetHooks(hooks);
    float gx = 0, gy = 0;
    Input_DeviceToGui(3, 8, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 16);
    EXPECT_FLOAT_EQ(gy, 24);
    EXPECT_FLOAT_EQ(Input_DeviceToGuiX(3, 8), 16);
    EXPECT_FLOAT_EQ(Input_DeviceToGuiY(3, 8), 24);
}


// A controller attached through the platform's controller layer, in the first standard slot.
class PlaybackPads : public InputWindow {
  protected:
    static constexpr uint64_t kStandardPads = 1u << 2;
    static constexpr int32_t kFaceButton = 12;  // A in the standard slots' raw buttons

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        InputWindow::SetUp();
        Gamepad_Init(false, kStandardPads);
    }
    void TearDown() override {
        InputStream_Configure(false, "", false, "");
        InputWindow::TearDown();
        if (joystick_) SDL_JoystickClose(joystick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        std::filesystem::remove(stream_);
        std::filesystem::remove(stream_ + ".run");
    }
    void Hold(bool down) { SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, down ? 1 : 0); }
    bool FaceButtonDown() const {
        const GamepadDevice* pad = Gamepad_Device(0);
        return pad && pad->ButtonDown(kFaceButton);
    }

    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    const std::string stream_ = ::testing::TempDir() + "zv_pads_" + std::to_string(getpid()) + ".stream";
};

// Played back, the frames take their input from the stream alone: the live pads are not read, so a
// button held on the attached controller throughout never reaches its slot.
TEST_F(PlaybackPads, APlayedBackStreamLeavesTheLivePadsUnread) {
    Hold(true);
    Frame();
    ASSERT_TRUE(FaceButtonDown()) << "live, the controller is bound and read";
    Hold(false);
    Frame();
    ASSERT_FALSE(FaceButtonDown());

    InputStream_Configure(true, stream_, false, "");
    InputStream_Open();
    for (int i = 0; i < 3; ++i) Frame();
    InputStream_Close();
    // Without its companion the stream is a plain one: nothing of it sets the pads either.
    std::filesystem::remove(stream_ + ".run");
    ASSERT_GT(std::filesystem::file_size(stream_), 0u);

    InputStream_Configure(false, "", true, stream_);
    InputStream_Open();
    Hold(true);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_FALSE(FaceButtonDown()) << "frame " << i;
    }
    InputStream_Close();
}

}  // namespace

}  // namespace test_shell_input_state
