// The keyboard, wheel and input-clearing built-ins of the interaction group, over the frame input
// state; and the platform built-ins that only say they are not supported here.
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/input/input_builtins.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/window/main_window.h"

namespace {

bool g_doubleClickEnabled = false;

// Key 0: no key held; key 1: any key; 2-255 that key; anything else 0.
template <bool (*Test)(int32_t)>
void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t key = Arg_GetInt32(args, 0);
    bool on = false;
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < kIOKeyCount && !any; ++k) any = Test(k);
        on = key == 1 ? any : !any;
    } else if (key > 1 && key < kIOKeyCount) {
        on = Test(key);
    }
    AssignReal(&result, on ? 1 : 0);
}

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Win32_ProcessMessages();
    IO_ClearKey(Arg_GetInt32(args, 0));
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t key = Arg_GetInt32(args, 0);
    if (key >= 0 && key < kIOKeyCount) IO_SetKeyMap(key, Arg_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t key = Arg_GetInt32(args, 0);
    AssignReal(&result, key >= 0 && key < kIOKeyCount ? IO_GetKeyMap(key) : key);
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    IO_ResetKeyMap();
}

template <bool Up>
void F_MouseWheel(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignReal(&result, (Up ? IO_MouseWheelUp(0) : IO_MouseWheelDown(0)) ? 1 : 0);
}

void F_MouseClear(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    Win32_ProcessMessages();
    const int32_t button = Arg_GetInt32(args, 0);
    if (button == -1) {
        for (int32_t b = 1; b <= kIOButtonCount; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}

void F_IoClear(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    Win32_ProcessMessages();
    IO_ClearState();
}

void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc >= 1) g_doubleClickEnabled = Arg_GetBool(args, 0);
}

void F_BrowserInputCapture(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

template <bool Uwp>
void F_NotSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    if (MainConsole)
        MainConsole->Output(Uwp ? "Windows UWP functionality not supported\n" : "Windows8 functionality not supported\n");
    AssignReal(&result, 0);
}

void F_ShowInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    if (MainConsole) MainConsole->Output("show_info(str) not supported\n");
    IO_ClearState();
    result.kind = VALUE_UNDEFINED;
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    if (MainConsole) MainConsole->Output("load_info(str) not supported\n");
    AssignReal(&result, 0);
}

struct Stub {
    const char* name;
    int32_t count;
};
const Stub kWin8Stubs[] = {
    {"win8_livetile_tile_notification", 4}, {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1}, {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1}, {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6}, {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3}, {"win8_share_screenshot", 2},
    {"win8_share_file", 3}, {"win8_share_url", 3},
    {"win8_share_text", 3}, {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3}, {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4}, {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1}, {"win8_search_enable", 1},
    {"win8_search_disable", 0}, {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0}, {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1}, {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1}, {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1}, {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1}, {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};
const Stub kUwpStubs[] = {
    {"uwp_livetile_tile_clear", 0}, {"uwp_livetile_badge_notification", 1},
    {"uwp_livetile_badge_clear", 0}, {"uwp_livetile_queue_enable", 1},
    {"uwp_secondarytile_pin", 8}, {"uwp_secondarytile_delete", 1},
    {"uwp_secondarytile_badge_notification", 2}, {"uwp_secondarytile_tile_clear", 1},
    {"uwp_secondarytile_badge_clear", 1}, {"uwp_livetile_notification_begin", 1},
    {"uwp_livetile_notification_secondary_begin", 2}, {"uwp_livetile_notification_expiry", 1},
    {"uwp_livetile_notification_tag", 1}, {"uwp_livetile_notification_text_add", 1},
    {"uwp_livetile_notification_image_add", 1}, {"uwp_livetile_notification_end", 0},
    {"uwp_livetile_notification_template_add", 1}, {"uwp_appbar_enable", 1},
    {"uwp_appbar_add_element", 7}, {"uwp_appbar_remove_element", 1},
    {"uwp_device_touchscreen_available", 0},
};

}  // namespace

void Input_RegisterKeyboardBuiltins() {
    Function_Register("keyboard_set_map", F_KeyboardSetMap, 2);
    Function_Register("keyboard_get_map", F_KeyboardGetMap, 1);
    Function_Register("keyboard_unset_map", F_KeyboardUnsetMap, 0);
    Function_Register("keyboard_check", F_KeyboardCheck<IO_KeyDown>, 1);
    Function_Register("keyboard_check_pressed", F_KeyboardCheck<IO_KeyPressed>, 1);
    Function_Register("keyboard_check_released", F_KeyboardCheck<IO_KeyReleased>, 1);
    Function_Register("mouse_wheel_up", F_MouseWheel<true>, 0);
    Function_Register("mouse_wheel_down", F_MouseWheel<false>, 0);
    Function_Register("keyboard_clear", F_KeyboardClear, 1);
    Function_Register("mouse_clear", F_MouseClear, 1);
    Function_Register("io_clear", F_IoClear, 0);
    Function_Register("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0);
    Function_Register("browser_input_capture", F_BrowserInputCapture, 1);
    Function_Register("show_info", F_ShowInfo, 0);
    Function_Register("load_info", F_LoadInfo, 1);
}

void Input_RegisterPlatformStubs() {
    for (const Stub& s : kWin8Stubs) Function_Register(s.name, F_NotSupported<false>, s.count);
    for (const Stub& s : kUwpStubs) Function_Register(s.name, F_NotSupported<true>, s.count);
}
