#include "runner/shell/input/io_state.h"

#include <cstring>

#include "platform/window/window.h"
#include "runner/core/error/error.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/input/input_recording.h"
#include "runner/shell/input/io_direct.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/virtual_keys.h"
#include "runner/shell/window/main_window.h"

InputFrameState g_InputFrame;
InputPendingState g_InputPending;
TouchSlot g_TouchSlots[kTouchSlotCount];
TouchSlot g_TouchSlotSnapshot[kTouchSlotCount];

namespace {

InputHooks g_hooks;

// Longest UTF-8 form of the key string: four bytes per slot and the terminator.
char g_keyStringUtf8[kIOKeyStringMax * 4 + 1];

bool ValidKey(int32_t key) {
    return key >= 0 && key < kIOKeyCount;
}
bool ValidDevice(int32_t device) {
    return device >= 0 && device < kIODeviceCount;
}
bool ValidButton(int32_t button) {
    return button >= 1 && button <= kIOButtonCount;
}
int ButtonIndex(int32_t device, int32_t button) {
    return device * kIOButtonCount + button - 1;
}

// The slot the mouse holds (pointer id 0 and active), or -1.
int FindMouseSlot(int limit) {
    for (int i = 0; i < limit; ++i)
        if (g_TouchSlots[i].pointerId == 0 && TouchSlot_IsActive(g_TouchSlots[i])) return i;
    return -1;
}

void ClearKeysOfBothCopies() {
    g_InputFrame.lastKey = g_InputPending.lastKey = 0;
    g_InputFrame.key = g_InputPending.key = 0;
    g_InputPending.previousKey = 0;
    g_InputFrame.lastChar = g_InputPending.lastChar = 0;
    g_InputFrame.anyKeyHeld = g_InputFrame.anyKeyPressed = g_InputFrame.anyKeyReleased = 0;
    g_InputPending.anyKeyHeld = g_InputPending.anyKeyPressed = g_InputPending.anyKeyReleased = 0;
    for (auto* table : {g_InputFrame.keyHeld, g_InputFrame.keyPressed, g_InputFrame.keyReleased,
                        g_InputPending.keyHeld, g_InputPending.keyPressed, g_InputPending.keyReleased})
        std::memset(table, 0, kIOKeyCount);
}

void ClientSize(int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    OsWindow_GetClientSize(OsWindow_Main(), &w, &h);
    *width = w;
    *height = h;
}

void SetMousePosition(int32_t x, int32_t y) {
    OsWindow* w = OsWindow_Main();
    if (!w || !OsWindow_HasFocus(w)) return;
    // The point is the picture's: the window's under it, where the picture is stretched over it.
    float sx = 1.0f, sy = 1.0f;
    if (g_hooks.clientToPicture) g_hooks.clientToPicture(&sx, &sy);
    OsCursor_Warp(w, sx > 0 ? static_cast<int32_t>(static_cast<float>(x) / sx) : x,
                  sy > 0 ? static_cast<int32_t>(static_cast<float>(y) / sy) : y);
}

}  // namespace

// Appends one code point to UTF-8 text; answers the bytes written.
int Input_EncodeUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Next code point of UTF-8 text; a malformed byte reads as U+FFFD and is skipped alone.
uint32_t Input_DecodeUtf8(const unsigned char*& p) {
    const unsigned char c = *p;
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
        ++p;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    p += extra + 1;
    return cp;
}

void Input_SetHooks(const InputHooks& hooks) {
    g_hooks = hooks;
}
const InputHooks& Input_Hooks() {
    return g_hooks;
}

// ---- life cycle ----------------------------------------------------------------------------

void IO_Init() {
    std::memset(g_TouchSlotSnapshot, 0, sizeof g_TouchSlotSnapshot);
    std::memset(g_TouchSlots, 0, sizeof g_TouchSlots);
    std::memset(&g_InputFrame, 0, sizeof g_InputFrame);
    std::memset(&g_InputPending, 0, sizeof g_InputPending);
    g_InputPending.seedFromFrame = 1;
    IO_ClearState();
    IO_ResetKeyMap();
    InputStream_Open();
    VirtualKey_InitTable();
    // Keys held when a runtime error was shown must not stay held behind the form.
    g_ErrorHooks.clearInputState = IO_ClearState;
}

void IO_ReadOptions(IniFile*) {}

void IO_End() {
    Gamepad_Shutdown();
    InputStream_Close();
    VirtualKey_FreeTable();
    IO_ReleaseInjectedKeys();
}

void IO_ClearState() {
    g_InputFrame.keyString[0] = g_InputPending.keyString[0] = 0;
    g_InputFrame.keyStringLength = 0;
    ClearKeysOfBothCopies();
    g_InputFrame.mouseLastButton[0] = g_InputFrame.mouseButton[0] = 0;
    g_InputPending.mouseLastButton = g_InputPending.mouseButton = 0;
    for (int b = 1; b <= kIOButtonCount; ++b) {
        const int i = ButtonIndex(0, b);
        g_InputFrame.mouseHeld[i] = g_InputFrame.mousePressed[i] = g_InputFrame.mouseReleased[i] = 0;
        g_InputPending.mouseHeld[b - 1] = g_InputPending.mousePressed[b - 1] = 0;
        g_InputPending.mouseReleased[b - 1] = 0;
    }
    g_InputPending.deviceButtons[0] = 0;
    g_InputFrame.wheelUp[0] = g_InputFrame.wheelDown[0] = 0;
    g_InputPending.wheelUp = g_InputPending.wheelDown = 0;
}

void IO_ClearKey(int32_t key) {
    if (!ValidKey(key)) return;
    g_InputFrame.keyHeld[key] = g_InputFrame.keyPressed[key] = g_InputFrame.keyReleased[key] = 0;
    g_InputPending.keyHeld[key] = g_InputPending.keyPressed[key] = g_InputPending.keyReleased[key] = 0;
}

void IO_ClearKeyboard() {
    ClearKeysOfBothCopies();
}

void IO_ClearDeviceMouse(int32_t device) {
    if (!ValidDevice(device)) return;
    g_InputFrame.mouseLastButton[device] = g_InputFrame.mouseButton[device] = 0;
    for (int b = 1; b <= kIOButtonCount; ++b) {
        const int i = ButtonIndex(device, b);
        g_InputFrame.mouseHeld[i] = g_InputFrame.mousePressed[i] = g_InputFrame.mouseReleased[i] = 0;
    }
    g_InputPending.deviceButtons[device] = 0;
    g_InputFrame.wheelUp[device] = g_InputFrame.wheelDown[device] = 0;
    if (device != 0) return;
    g_InputPending.mouseLastButton = g_InputPending.mouseButton = 0;
    std::memset(g_InputPending.mouseHeld, 0, kIOButtonCount);
    std::memset(g_InputPending.mousePressed, 0, kIOButtonCount);
    std::memset(g_InputPending.mouseReleased, 0, kIOButtonCount);
    g_InputPending.wheelUp = g_InputPending.wheelDown = 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
    if (!ValidButton(button) || !ValidDevice(device)) return;
    const int i = ButtonIndex(device, button);
    g_InputFrame.mouseHeld[i] = g_InputFrame.mousePressed[i] = g_InputFrame.mouseReleased[i] = 0;
    g_InputPending.deviceButtons[device] &= ~(1 << (button - 1));
    if (device != 0) return;
    g_InputPending.mouseHeld[button - 1] = g_InputPending.mousePressed[button - 1] = 0;
    g_InputPending.mouseReleased[button - 1] = 0;
}

void IO_SnapshotTouchSlots() {
    std::memcpy(g_TouchSlotSnapshot, g_TouchSlots, sizeof g_TouchSlots);
}

// ---- message handlers ----------------------------------------------------------------------

void IO_OnKeyDown(int32_t virtualKey, int32_t, bool repeat) {
    const int32_t code = IO_GetKeyMap(virtualKey);
    if (!ValidKey(code)) return;
    InputPendingState& p = g_InputPending;
    // An auto-repeat of the current key must not forget the key held before it.
    if (p.key != code) p.previousKey = p.key;
    p.key = p.lastKey = code;
    if (!p.keyHeld[code] && !repeat) p.keyPressed[code] = 1;
    p.keyHeld[code] = 1;
}

void IO_OnKeyUp(int32_t virtualKey, int32_t) {
    const int32_t code = IO_GetKeyMap(virtualKey);
    if (!ValidKey(code)) return;
    InputPendingState& p = g_InputPending;
    if (code == p.key) {
        const int32_t prev = p.previousKey;
        p.key = (ValidKey(prev) && prev != code && p.keyHeld[prev]) ? prev : 0;
    }
    p.keyHeld[code] = 0;
    p.keyReleased[code] = 1;
}

void IO_OnChar(uint32_t codeUnit) {
    if (g_hooks.debugOverlayAddCharacter) g_hooks.debugOverlayAddCharacter(static_cast<int32_t>(codeUnit));
    InputPendingState& p = g_InputPending;
    p.lastChar = static_cast<int32_t>(codeUnit);
    int32_t& length = g_InputFrame.keyStringLength;
    if (codeUnit == 8) {
        // Both halves of a character outside the basic plane go together.
        if (length > 1 && p.keyString[length - 1] >= 0xDC00 && p.keyString[length - 1] <= 0xDFFF &&
            p.keyString[length - 2] >= 0xD800 && p.keyString[length - 2] <= 0xDBFF)
            --length;
        if (length > 0) --length;
    } else if (codeUnit >= 32) {
        // A full string keeps its newest characters: the oldest one makes room.
        if (length >= kIOKeyStringMax) {
            std::memmove(p.keyString, p.keyString + 1, (kIOKeyStringMax - 1) * sizeof(uint32_t));
            length = kIOKeyStringMax - 1;
        }
        p.keyString[length++] = codeUnit;
    }
    p.keyString[length] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    InputPendingState& p = g_InputPending;
    p.mouseLastButton = p.mouseButton = button;
    if (!p.mouseHeld[button - 1]) p.mousePressed[button - 1] = 1;
    p.mouseHeld[button - 1] = 1;
    if (button != 1) return;
    for (int i = 0; i < kTouchSlotCount; ++i) {
        TouchSlot& s = g_TouchSlots[i];
        if (TouchSlot_IsActive(s)) continue;
        s.x = x;
        s.y = y;
        s.pointerId = 0;
        s.state = kTouchStateDown;
        if (i < kIODeviceCount) p.deviceButtons[i] = 1;
        break;
    }
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    InputPendingState& p = g_InputPending;
    p.mouseButton = 0;
    p.mouseHeld[button - 1] = 0;
    // A press still pending (pressed and released within one frame, as a tap gives) stays reported:
    // the frame shows both edges, so nothing that acts on the press loses it.
    p.mouseReleased[button - 1] = 1;
    if (button != 1) return;
    const int slot = FindMouseSlot(kTouchSlotCount);
    if (slot < 0) return;
    g_TouchSlots[slot].x = x;
    g_TouchSlots[slot].y = y;
    g_TouchSlots[slot].state = 0;
    if (slot < kIODeviceCount) p.deviceButtons[slot] = 0;
}

void IO_OnMouseMove(int32_t x, int32_t y) {
    g_InputPending.mouseX = x;
    g_InputPending.mouseY = y;
}

void IO_SetPendingWheelDelta(float deltaX, float deltaY) {
    g_InputPending.wheelDeltaX = deltaX;
    g_InputPending.wheelDeltaY = deltaY;
}
void IO_OnWheelUp() {
    g_InputPending.wheelUp = 1;
}
void IO_OnWheelDown() {
    g_InputPending.wheelDown = 1;
}

// ---- the frame update ----------------------------------------------------------------------

void IO_ApplyPendingInput() {
    InputFrameState& f = g_InputFrame;
    InputPendingState& p = g_InputPending;

    // Values that scripts set before the first frame survive it.
    if (p.seedFromFrame) {
        p.seedFromFrame = 0;
        p.lastChar = f.lastChar;
        std::memcpy(p.keyString, f.keyString, sizeof p.keyString);
        p.lastKey = f.lastKey;
        p.key = f.key;
        std::memcpy(p.keyHeld, f.keyHeld, kIOKeyCount);
        std::memcpy(p.keyPressed, f.keyPressed, kIOKeyCount);
        std::memcpy(p.keyReleased, f.keyReleased, kIOKeyCount);
        p.mouseLastButton = f.mouseLastButton[0];
        p.mouseButton = f.mouseButton[0];
        for (int b = 1; b <= kIOButtonCount; ++b) {
            p.mouseHeld[b - 1] = f.mouseHeld[ButtonIndex(0, b)];
            p.mousePressed[b - 1] = f.mousePressed[ButtonIndex(0, b)];
            p.mouseReleased[b - 1] = f.mouseReleased[ButtonIndex(0, b)];
        }
        p.wheelUp = f.wheelUp[0];
        p.wheelDown = f.wheelDown[0];
        p.wheelDeltaX = f.wheelDeltaX[0];
        p.wheelDeltaY = f.wheelDeltaY[0];
    }

    // The sided shift keys come from the system's key state: the window only reports the generic one.
    for (int code : {VK_LSHIFT, VK_RSHIFT}) {
        const bool system = OsWindow_GetKeyState(code) < 0;
        if (system && p.keyHeld[VK_SHIFT]) {
            p.keyHeld[code] = 1;
            p.keyReleased[code] = 0;
            p.keyPressed[code] = !f.keyHeld[code];
        } else {
            p.keyHeld[code] = 0;
            p.keyPressed[code] = 0;
            p.keyReleased[code] = system != (f.keyHeld[code] != 0);
        }
    }

    f.lastChar = p.lastChar;
    std::memcpy(f.keyString, p.keyString, sizeof f.keyString);
    f.lastKey = p.lastKey;
    f.key = p.key;
    std::memcpy(f.keyHeld, p.keyHeld, kIOKeyCount);
    for (int k = 0; k < kIOKeyCount; ++k) {
        if (p.keyPressed[k]) f.keyPressed[k] = 1;
        if (p.keyReleased[k]) f.keyReleased[k] = 1;
    }

    f.mouseLastButton[0] = p.mouseLastButton;
    f.mouseButton[0] = p.mouseButton;
    for (int b = 1; b <= kIOButtonCount; ++b) f.mouseHeld[ButtonIndex(0, b)] = p.mouseHeld[b - 1];
    f.wheelUp[0] = p.wheelUp;
    f.wheelDown[0] = p.wheelDown;
    f.wheelDeltaX[0] = p.wheelDeltaX;
    f.wheelDeltaY[0] = p.wheelDeltaY;

    int sx = 0, sy = 0;
    OsCursor_GetScreenPos(&sx, &sy);
    f.cursorScreen[0] = sx;
    f.cursorScreen[1] = sy;
    f.mouseX = p.mouseX;
    f.mouseY = p.mouseY;

    // Which device the mouse is this frame: the slot it holds, else device 0 unless a touch has it.
    int mouseDevice = FindMouseSlot(kIODeviceCount);
    bool defaultDevice = false;
    if (mouseDevice >= 0) {
        TouchSlot& s = g_TouchSlots[mouseDevice];
        s.x = f.mouseX;
        s.y = f.mouseY;
        s.state = kTouchStateMoved;
    } else if (!(TouchSlot_IsActive(g_TouchSlots[0]) && g_TouchSlots[0].pointerId != 0)) {
        mouseDevice = 0;
        defaultDevice = true;
    }
    if (mouseDevice >= 0) {
        f.deviceX[mouseDevice] = f.mouseX;
        f.deviceY[mouseDevice] = f.mouseY;
        for (int b = 1; b <= kIOButtonCount; ++b) {
            if (p.mousePressed[b - 1]) f.mousePressed[ButtonIndex(mouseDevice, b)] = 1;
            if (p.mouseReleased[b - 1]) f.mouseReleased[ButtonIndex(mouseDevice, b)] = 1;
        }
    }

    for (int d = defaultDevice ? 1 : 0; d < kIODeviceCount; ++d) {
        const int now = p.deviceButtons[d] & 1;
        const int before = p.deviceButtonsPrevious[d] & 1;
        f.mouseHeld[ButtonIndex(d, 1)] = static_cast<uint8_t>(now);
        if (now != before) {
            if (now)
                f.mousePressed[ButtonIndex(d, 1)] = 1;
            else
                f.mouseReleased[ButtonIndex(d, 1)] = 1;
        }
    }

    std::memcpy(p.deviceButtonsPrevious, p.deviceButtons, sizeof p.deviceButtons);
    std::memset(p.keyPressed, 0, kIOKeyCount);
    std::memset(p.keyReleased, 0, kIOKeyCount);
    std::memset(p.mousePressed, 0, kIOButtonCount);
    std::memset(p.mouseReleased, 0, kIOButtonCount);
    p.wheelUp = p.wheelDown = 0;
    p.wheelDeltaX = p.wheelDeltaY = 0;
}

void IO_Update() {
    InputFrameState& f = g_InputFrame;
    std::memset(f.keyPressed, 0, kIOKeyCount);
    std::memset(f.keyReleased, 0, kIOKeyCount);
    std::memset(f.mousePressed, 0, sizeof f.mousePressed);
    std::memset(f.mouseReleased, 0, sizeof f.mouseReleased);
    std::memset(f.wheelUp, 0, sizeof f.wheelUp);
    std::memset(f.wheelDown, 0, sizeof f.wheelDown);

    // Playback of the command-line stream replaces message input, gamepads, virtual keys and recorder.
    if (!InputStream_PlayFrame()) {
        IO_ApplyPendingInput();

        if (f.mouseLocked) {
            int32_t width = 0, height = 0;
            ClientSize(&width, &height);
            const int32_t cx = width / 2, cy = height / 2;
            if (f.lockSkipFrames > 0) {
                --f.lockSkipFrames;
                f.mouseDeltaX = f.mouseDeltaY = 0;
            } else {
                f.mouseDeltaX = f.mouseX - cx;
                f.mouseDeltaY = f.mouseY - cy;
            }
            SetMousePosition(cx, cy);
        } else {
            f.mouseDeltaX = f.mouseX - f.previousMouseX;
            f.mouseDeltaY = f.mouseY - f.previousMouseY;
        }
        f.previousMouseX = f.mouseX;
        f.previousMouseY = f.mouseY;

        // The standard pads are read only while the game's window has the focus.
        Gamepad_Update(!g_MainWindow.window || OsWindow_HasFocus(g_MainWindow.window));
        IO_UpdateVirtualKeys();
        InputRecording_Step();
    }
    InputStream_RecordFrame();
}

// ---- accessors -----------------------------------------------------------------------------

bool IO_KeyDown(int32_t key) {
    return ValidKey(key) && g_InputFrame.keyHeld[key];
}
bool IO_KeyPressed(int32_t key) {
    return ValidKey(key) && g_InputFrame.keyPressed[key];
}
bool IO_KeyReleased(int32_t key) {
    return ValidKey(key) && g_InputFrame.keyReleased[key];
}

bool IO_GetMouseButtonDown(int32_t button, int32_t device) {
    return ValidButton(button) && ValidDevice(device) && g_InputFrame.mouseHeld[ButtonIndex(device, button)];
}
bool IO_GetMouseButtonPressed(int32_t button, int32_t device) {
    return ValidButton(button) && ValidDevice(device) &&
           g_InputFrame.mousePressed[ButtonIndex(device, button)];
}
bool IO_GetMouseButtonReleased(int32_t button, int32_t device) {
    return ValidButton(button) && ValidDevice(device) &&
           g_InputFrame.mouseReleased[ButtonIndex(device, button)];
}

bool IO_MouseWheelUp(int32_t device) {
    return ValidDevice(device) && g_InputFrame.wheelUp[device];
}
bool IO_MouseWheelDown(int32_t device) {
    return ValidDevice(device) && g_InputFrame.wheelDown[device];
}
float IO_GetWheelDeltaX(int32_t device) {
    return ValidDevice(device) ? g_InputFrame.wheelDeltaX[device] : 0.0f;
}
float IO_GetWheelDeltaY(int32_t device) {
    return ValidDevice(device) ? g_InputFrame.wheelDeltaY[device] : 0.0f;
}

int32_t Input_DeviceMouseRawX(int32_t device) {
    return ValidDevice(device) ? g_InputFrame.deviceX[device] : 0;
}
int32_t Input_DeviceMouseRawY(int32_t device) {
    return ValidDevice(device) ? g_InputFrame.deviceY[device] : 0;
}

void Input_DeviceToGui(float x, float y, float* guiX, float* guiY) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* m = g_hooks.guiTransform ? g_hooks.guiTransform() : nullptr;
    if (!m) m = kIdentity;
    *guiX = x * m[0] + y * m[4] + m[12];
    *guiY = x * m[1] + y * m[5] + m[13];
}
float Input_DeviceToGuiX(float x, float y) {
    float gx, gy;
    Input_DeviceToGui(x, y, &gx, &gy);
    return gx;
}
float Input_DeviceToGuiY(float x, float y) {
    float gx, gy;
    Input_DeviceToGui(x, y, &gx, &gy);
    return gy;
}

int32_t IO_GetKey() {
    return g_InputFrame.key;
}
void IO_SetKey(int32_t code) {
    if (code < kIOKeyCount) g_InputFrame.key = code;
}
int32_t IO_GetLastKey() {
    return g_InputFrame.lastKey;
}
void IO_SetLastKey(int32_t code) {
    g_InputFrame.lastKey = g_InputPending.lastKey = code;
    g_InputPending.key = 0;
}
int32_t IO_GetLastChar() {
    return g_InputFrame.lastChar;
}
void IO_SetLastChar(int32_t code) {
    g_InputFrame.lastChar = g_InputPending.lastChar = code;
}

int32_t IO_GetMouseButton(int32_t device) {
    return ValidDevice(device) ? g_InputFrame.mouseButton[device] : 0;
}
void IO_SetMouseButton(int32_t device, int32_t button) {
    if (!ValidDevice(device) || !ValidButton(button)) return;
    g_InputFrame.mouseButton[device] = button;
    if (device == 0) g_InputPending.mouseButton = button;
}
int32_t IO_GetMouseLastButton(int32_t device) {
    return ValidDevice(device) ? g_InputFrame.mouseLastButton[device] : 0;
}
void IO_SetMouseLastButton(int32_t device, int32_t button) {
    if (!ValidDevice(device) || !ValidButton(button)) return;
    g_InputFrame.mouseLastButton[device] = button;
    if (device == 0) g_InputPending.mouseLastButton = button;
}

const char* IO_GetKeyboardString() {
    char* out = g_keyStringUtf8;
    const uint32_t* s = g_InputFrame.keyString;
    for (int i = 0; i < kIOKeyStringMax && s[i]; ++i) {
        uint32_t cp = s[i];
        // A character outside the basic plane took two slots; it is one character in the text.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < kIOKeyStringMax && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            cp = 0xFFFD;
        }
        out += Input_EncodeUtf8(cp, out);
    }
    *out = 0;
    return g_keyStringUtf8;
}

void IO_SetKeyboardString(const char* utf8) {
    int32_t n = 0;
    if (utf8) {
        const auto* p = reinterpret_cast<const unsigned char*>(utf8);
        while (*p && n < kIOKeyStringMax) g_InputFrame.keyString[n++] = Input_DecodeUtf8(p);
    }
    g_InputFrame.keyString[n] = 0;
    g_InputFrame.keyStringLength = n;
    std::memcpy(g_InputPending.keyString, g_InputFrame.keyString, sizeof g_InputPending.keyString);
}

int32_t IO_GetKeyMap(int32_t key) {
    return ValidKey(key) ? g_InputFrame.keyMap[key] : key;
}
void IO_SetKeyMap(int32_t key, int32_t code) {
    if (ValidKey(key)) g_InputFrame.keyMap[key] = code;
}
void IO_ResetKeyMap() {
    for (int k = 0; k < kIOKeyCount; ++k) g_InputFrame.keyMap[k] = k;
}

void IO_SetMouseLocked(bool locked) {
    g_InputFrame.mouseLocked = locked ? 1 : 0;
    g_InputFrame.lockSkipFrames = 10;
}

bool IO_MouseCheckButton(IOButtonTable table, int32_t button, int32_t device) {
    if (!ValidDevice(device)) return false;
    const uint8_t* flags = table == IOButtonTable::Held      ? g_InputFrame.mouseHeld
                           : table == IOButtonTable::Pressed ? g_InputFrame.mousePressed
                                                             : g_InputFrame.mouseReleased;
    if (ValidButton(button)) return flags[ButtonIndex(device, button)] != 0;
    if (button != 0 && button != -1) return false;
    bool any = false;
    for (int b = 1; b <= kIOButtonCount; ++b) any = any || flags[ButtonIndex(device, b)];
    return button == 0 ? !any : any;
}
