// Keyboard and mouse state. Window messages arrive between frames and write the pending copy; once
// per frame IO_Update turns it into the frame copy that scripts, events and gestures read, with the
// edges (pressed, released) of that frame. One keyboard and ten pointer devices: device 0 is the
// mouse unless a touch holds its slot; devices 0-9 are the first ten touch slots.
//
// Main thread only: the handlers run inside the message pump and IO_Update inside the frame body.
#pragma once

#include <cstdint>

constexpr int kIOKeyCount = 256;
constexpr int kIODeviceCount = 10;
constexpr int kIOButtonCount = 5;
constexpr int kIOKeyStringSlots = 1025;  // 1024 characters and the terminating 0
constexpr int kIOKeyStringMax = kIOKeyStringSlots - 1;
constexpr int kTouchSlotCount = 128;

// What scripts read during a frame.
struct InputFrameState {
    int32_t lastChar;
    uint32_t keyString[kIOKeyStringSlots];
    int32_t keyStringLength;  // one length word for this copy and the pending one
    int32_t lastKey;
    int32_t key;
    uint8_t keyHeld[kIOKeyCount];
    uint8_t keyPressed[kIOKeyCount];
    uint8_t keyReleased[kIOKeyCount];
    uint8_t anyKeyHeld, anyKeyPressed, anyKeyReleased;  // set only by playback of a recording
    int32_t mouseLastButton[kIODeviceCount];
    int32_t mouseButton[kIODeviceCount];
    // Device-major: device d, button b at d * 5 + b - 1.
    uint8_t mouseHeld[kIODeviceCount * kIOButtonCount];
    uint8_t mousePressed[kIODeviceCount * kIOButtonCount];
    uint8_t mouseReleased[kIODeviceCount * kIOButtonCount];
    uint8_t wheelUp[kIODeviceCount];
    uint8_t wheelDown[kIODeviceCount];
    float wheelDeltaX[kIODeviceCount];
    float wheelDeltaY[kIODeviceCount];
    int32_t deviceX[kIODeviceCount];
    int32_t deviceY[kIODeviceCount];
    int32_t cursorScreen[2];
    int32_t mouseX, mouseY;
    int32_t mouseDeltaX, mouseDeltaY;
    int32_t previousMouseX, previousMouseY;
    uint8_t mouseLocked;
    int32_t lockSkipFrames;
    int32_t keyMap[kIOKeyCount];
};

// What the message handlers write between frames.
struct InputPendingState {
    int32_t lastChar;
    uint32_t keyString[kIOKeyStringSlots];
    int32_t lastKey;
    int32_t key;
    int32_t previousKey;  // the key held before the current one
    uint8_t keyHeld[kIOKeyCount];
    uint8_t keyPressed[kIOKeyCount];
    uint8_t keyReleased[kIOKeyCount];
    uint8_t anyKeyHeld, anyKeyPressed, anyKeyReleased;
    int32_t mouseLastButton;  // device 0 only
    int32_t mouseButton;
    uint8_t mouseHeld[kIOButtonCount];
    uint8_t mousePressed[kIOButtonCount];
    uint8_t mouseReleased[kIOButtonCount];
    uint8_t wheelUp, wheelDown;
    float wheelDeltaX, wheelDeltaY;
    int32_t mouseX, mouseY;
    int32_t deviceButtons[kIODeviceCount];  // bit 0: primary button or touch down
    int32_t deviceButtonsPrevious[kIODeviceCount];
    uint8_t seedFromFrame;
};

// Pointer slots shared with the window procedure, which claims them for touches. A state with the
// top bit set is active; pointer id 0 marks the mouse's slot.
struct TouchSlot {
    int32_t state;
    int32_t x, y;
    int32_t spare;
    int32_t pointerId;
};
constexpr int32_t kTouchStateDown = static_cast<int32_t>(0x80000003u);
constexpr int32_t kTouchStateMoved = static_cast<int32_t>(0x80000002u);
inline bool TouchSlot_IsActive(const TouchSlot& s) {
    return s.state < 0;
}

extern InputFrameState g_InputFrame;
extern InputPendingState g_InputPending;
extern TouchSlot g_TouchSlots[kTouchSlotCount];
// Copied from g_TouchSlots once per pass of the main loop; only the virtual keys read it.
extern TouchSlot g_TouchSlotSnapshot[kTouchSlotCount];

// ---- life cycle ----------------------------------------------------------------------------

void IO_Init();
class IniFile;
void IO_ReadOptions(IniFile* ini);
void IO_Update();
void IO_End();
void IO_ApplyPendingInput();
void IO_ClearState();
void IO_ClearKey(int32_t key);
void IO_ClearKeyboard();
// Device 0-9: that device's button values, button flags, bit set and wheel flags (device 0 also
// the pending copy).
void IO_ClearDeviceMouse(int32_t device);
// Button 1-5 of device 0-9: its flags of both copies and its bit in the device's button set.
void IO_ClearMouseButton(int32_t button, int32_t device);
// The main loop's copy of the pointer slots.
void IO_SnapshotTouchSlots();

// ---- message handlers ----------------------------------------------------------------------

void IO_OnKeyDown(int32_t virtualKey, int32_t modifiers, bool repeat);
void IO_OnKeyUp(int32_t virtualKey, int32_t modifiers);
void IO_OnChar(uint32_t codeUnit);
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
void IO_OnMouseMove(int32_t x, int32_t y);
// The caller stores the deltas first (IO_SetPendingWheelDelta), then reports the direction.
void IO_SetPendingWheelDelta(float deltaX, float deltaY);
void IO_OnWheelUp();
void IO_OnWheelDown();

// ---- accessors (out-of-range arguments answer 0 or false) ----------------------------------

bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
bool IO_GetMouseButtonDown(int32_t button, int32_t device);
bool IO_GetMouseButtonPressed(int32_t button, int32_t device);
bool IO_GetMouseButtonReleased(int32_t button, int32_t device);
bool IO_MouseWheelUp(int32_t device);
bool IO_MouseWheelDown(int32_t device);
float IO_GetWheelDeltaX(int32_t device);
float IO_GetWheelDeltaY(int32_t device);
int32_t Input_DeviceMouseRawX(int32_t device);
int32_t Input_DeviceMouseRawY(int32_t device);
void Input_DeviceToGui(float x, float y, float* guiX, float* guiY);
float Input_DeviceToGuiX(float x, float y);
float Input_DeviceToGuiY(float x, float y);

int32_t IO_GetKey();
void IO_SetKey(int32_t code);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t code);
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t code);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t device, int32_t button);
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t device, int32_t button);
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* utf8);
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t code);
void IO_ResetKeyMap();

// The window-mouse-lock operation of the display code: sets the flag and skips ten frames of delta.
void IO_SetMouseLocked(bool locked);

// The mouse button check shared by the mouse built-ins: button 0 is true when none of buttons 1-5
// has the flag, -1 when one has it, 1-5 test that button, anything else is false.
enum class IOButtonTable { Held, Pressed, Released };
bool IO_MouseCheckButton(IOButtonTable table, int32_t button, int32_t device);

// UTF-8 of one code point (at most four bytes, no terminator); answers the bytes written.
int Input_EncodeUtf8(uint32_t codePoint, char* out);
// The next code point of UTF-8 text, advancing past it; a malformed byte reads as U+FFFD alone.
uint32_t Input_DecodeUtf8(const unsigned char*& text);
