#include "runner/shell/input/input_builtins.h"

#include <string>

#include "platform/window/window.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/shell/input/io_direct.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_state.h"

namespace {

void ResultPointer(RValue& result, void* p) {
    FreeValue(&result);
    result.ptr = p;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// One code point as UTF-8 text (keyboard_lastchar).
std::string CharText(int32_t code) {
    const uint32_t cp = static_cast<uint32_t>(code);
    if (cp == 0 || cp > 0x10FFFF) return std::string();
    char bytes[4];
    return std::string(bytes, static_cast<size_t>(Input_EncodeUtf8(cp, bytes)));
}

}  // namespace

void IO_CheckMouseButton(RValue& result, int32_t button, int32_t device) {
    AssignReal(&result, IO_MouseCheckButton(IOButtonTable::Held, button, device) ? 1.0 : 0.0);
}
void IO_CheckMouseButtonPressed(RValue& result, int32_t button, int32_t device) {
    AssignReal(&result, IO_MouseCheckButton(IOButtonTable::Pressed, button, device) ? 1.0 : 0.0);
}
void IO_CheckMouseButtonReleased(RValue& result, int32_t button, int32_t device) {
    AssignReal(&result, IO_MouseCheckButton(IOButtonTable::Released, button, device) ? 1.0 : 0.0);
}

// ---- device mouse ----------------------------------------------------------------------------

void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t device = Arg_GetInt32(args, 0);
    IO_CheckMouseButton(result, Arg_GetInt32(args, 1), device);
}
void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t device = Arg_GetInt32(args, 0);
    IO_CheckMouseButtonPressed(result, Arg_GetInt32(args, 1), device);
}
void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t device = Arg_GetInt32(args, 0);
    IO_CheckMouseButtonReleased(result, Arg_GetInt32(args, 1), device);
}
void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t device = Arg_GetInt32(args, 0);
    const InputHooks& h = Input_Hooks();
    AssignReal(&result, h.mouseRoomX ? h.mouseRoomX(device) : Input_DeviceMouseRawX(device));
}
void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t device = Arg_GetInt32(args, 0);
    const InputHooks& h = Input_Hooks();
    AssignReal(&result, h.mouseRoomY ? h.mouseRoomY(device) : Input_DeviceMouseRawY(device));
}

// ---- device 0's mouse and the live keyboard ------------------------------------------------

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    IO_CheckMouseButton(result, Arg_GetInt32(args, 0), 0);
}
void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    IO_CheckMouseButtonPressed(result, Arg_GetInt32(args, 0), 0);
}
void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    IO_CheckMouseButtonReleased(result, Arg_GetInt32(args, 0), 0);
}

void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignReal(&result, IO_KeyDownDirect(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}
void F_KeyboardGetNumlock(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, IO_GetNumLock() ? 1.0 : 0.0);
}
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    IO_SetNumLock(Arg_GetBool(args, 0));
}
void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    IO_PressKey(Arg_GetInt32(args, 0));
}
void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    IO_ReleaseKey(Arg_GetInt32(args, 0));
}

void F_KeyboardVirtualShow(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    IO_VirtualKeyboardShow();
}
void F_KeyboardVirtualHide(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    IO_VirtualKeyboardHide();
}
void F_KeyboardVirtualStatus(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignBool(&result, IO_VirtualKeyboardShown());
}
void F_KeyboardVirtualHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, 0.0);
}

// ---- clipboard and handles -------------------------------------------------------------------

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, OsClipboard_HasText() ? 1.0 : 0.0);
}
void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    if (!OsClipboard_HasText()) {
        RValue_AssignString(&result, nullptr);
        return;
    }
    const std::string text = OsClipboard_GetText();
    RValue_AssignString(&result, text.c_str());
}
void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    OsClipboard_SetText(text ? text : "");
}

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    OsWindow* w = OsWindow_Main();
    ResultPointer(result, w ? OsWindow_NativeHandle(w) : nullptr);
}
void F_WindowDevice(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    const InputHooks& h = Input_Hooks();
    ResultPointer(result, h.graphicsDevice ? h.graphicsDevice() : nullptr);
}

void Input_RegisterBuiltins() {
    Input_RegisterInteractionBuiltins();
    Input_RegisterDeviceMouseBuiltins();
    Input_RegisterMiscBuiltins();
}

void Input_RegisterDeviceMouseBuiltins() {
    Function_Register("device_mouse_check_button", F_DeviceMouseCheckButton, 2);
    Function_Register("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2);
    Function_Register("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2);
    Function_Register("device_mouse_x", F_DeviceMouseX, 1);
    Function_Register("device_mouse_y", F_DeviceMouseY, 1);
}

void Input_RegisterInteractionBuiltins() {
    Function_Register("keyboard_check_direct", F_KeyboardCheckDirect, 1);
    Function_Register("mouse_check_button", F_MouseCheckButton, 1);
    Function_Register("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1);
    Function_Register("mouse_check_button_released", F_MouseCheckButtonReleased, 1);
    Function_Register("keyboard_get_numlock", F_KeyboardGetNumlock, 0);
    Function_Register("keyboard_set_numlock", F_KeyboardSetNumlock, 1);
    Function_Register("keyboard_key_press", F_KeyboardKeyPress, 1);
    Function_Register("keyboard_key_release", F_KeyboardKeyRelease, 1);
    Function_Register("keyboard_virtual_show", F_KeyboardVirtualShow, 4);
    Function_Register("keyboard_virtual_hide", F_KeyboardVirtualHide, 0);
    Function_Register("keyboard_virtual_status", F_KeyboardVirtualStatus, 0);
    Function_Register("keyboard_virtual_height", F_KeyboardVirtualHeight, 0);
}

void Input_RegisterMiscBuiltins() {
    Function_Register("clipboard_has_text", F_ClipboardHasText, 0);
    Function_Register("clipboard_get_text", F_ClipboardGetText, 0);
    Function_Register("clipboard_set_text", F_ClipboardSetText, 1);
    Function_Register("window_handle", F_WindowHandle, 0);
    Function_Register("window_device", F_WindowDevice, 0);
}

// ---- built-in variables ----------------------------------------------------------------------

namespace {

// A code written by a script: the value rounded to the nearest integer (ties to even); values
// outside the int32 range give a code no setter takes.
int32_t WrittenCode(const RValue* value) {
    const double d = BuiltinVar_ValueRint(value);
    return d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int32_t>(d) : -1;
}

bool GetKey(CInstance*, int32_t, RValue* result) {
    AssignReal(result, IO_GetKey());
    return true;
}
bool SetKey(CInstance*, int32_t, RValue* value) {
    // Only key codes of the table are taken: a negative code reads as a large unsigned one.
    const int32_t code = WrittenCode(value);
    if (static_cast<uint32_t>(code) < static_cast<uint32_t>(kIOKeyCount)) IO_SetKey(code);
    return true;
}
bool GetLastKey(CInstance*, int32_t, RValue* result) {
    AssignReal(result, IO_GetLastKey());
    return true;
}
bool SetLastKey(CInstance*, int32_t, RValue* value) {
    IO_SetLastKey(WrittenCode(value));
    return true;
}
bool GetLastChar(CInstance*, int32_t, RValue* result) {
    RValue_AssignString(result, CharText(IO_GetLastChar()).c_str());
    return true;
}
bool SetLastChar(CInstance*, int32_t, RValue* value) {
    // A string's first byte becomes the last character; other values are ignored.
    if (RValue_Kind(value) != VALUE_STRING) return true;
    const char* text = RValue_StringText(value);
    IO_SetLastChar(text ? static_cast<unsigned char>(text[0]) : 0);
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, RValue* result) {
    RValue_AssignString(result, IO_GetKeyboardString());
    return true;
}
bool SetKeyboardString(CInstance*, int32_t, RValue* value) {
    IO_SetKeyboardString(RValue_StringText(value));
    return true;
}
bool GetMouseButton(CInstance*, int32_t, RValue* result) {
    AssignReal(result, IO_GetMouseButton(0));
    return true;
}
bool SetMouseButton(CInstance*, int32_t, RValue* value) {
    IO_SetMouseButton(0, WrittenCode(value));
    return true;
}
bool GetMouseLastButton(CInstance*, int32_t, RValue* result) {
    AssignReal(result, IO_GetMouseLastButton(0));
    return true;
}
bool SetMouseLastButton(CInstance*, int32_t, RValue* value) {
    IO_SetMouseLastButton(0, WrittenCode(value));
    return true;
}

}  // namespace

void Input_RegisterBuiltinVariables() {
    BuiltinVar_Register("mouse_button", GetMouseButton, SetMouseButton);
    BuiltinVar_Register("mouse_lastbutton", GetMouseLastButton, SetMouseLastButton);
    BuiltinVar_Register("keyboard_key", GetKey, SetKey);
    BuiltinVar_Register("keyboard_lastkey", GetLastKey, SetLastKey);
    BuiltinVar_Register("keyboard_lastchar", GetLastChar, SetLastChar);
    BuiltinVar_Register("keyboard_string", GetKeyboardString, SetKeyboardString);
}
