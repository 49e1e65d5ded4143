#include "runner/library/system/system_builtins.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/library/ds/ds_args.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/input/io_direct.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/platform/platform_query.h"
#include "runner/shell/support/base64.h"
#include "runner/shell/support/timing.h"

namespace {

constexpr const char* kInstallIdFile = ".install_id";

bool g_pauseRegistered = false;
bool g_paused = false;

void SetText(RValue& result, const char* text) {
    RValue_AssignString(&result, text);
}

void F_ZeroResult(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0);
}

void F_CodeIsCompiled(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 1);
}

void F_ExtensionStubString(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetText(result, "");
}

void F_GetTimer(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, static_cast<double>(RunReplay_Microseconds()));
}

void F_OsIsPaused(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, g_paused ? 1 : 0);
}

void F_WindowHasFocus(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Window_HasFocus() ? 1 : 0);
}

void F_DisplayGetDpiX(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Platform_GetDpiX());
}

void F_DisplayGetDpiY(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Platform_GetDpiY());
}

// Raw window coordinates of touch or mouse devices 0 to 9.
template <bool X>
void F_DeviceMouseRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t device = Arg_GetInt32(args, 0);
    const bool known = device >= 0 && device <= 9;
    Arg_ResultReal(result, !known ? 0 : X ? Input_DeviceMouseRawX(device) : Input_DeviceMouseRawY(device));
}

void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetText(result, "localhost");
}

// Settings a phone would keep; the arguments are read and nothing changes.
void F_OsPowersaveEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_GetBool(args, 0);
}
void F_OsSetOrientationLock(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_GetBool(args, 0);
    Arg_GetBool(args, 1);
    Arg_ResultReal(result, 0);
}
void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    for (int32_t i = 0; i < 4; ++i) Arg_GetString(args, i);
}
void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_GetString(args, 0);
}

void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    for (int32_t pair = 0; pair < (argc - 1) / 2; ++pair) {
        const RValue& key = args[1 + pair * 2];
        if (RValue_Kind(&key) != VALUE_STRING || RValue_Kind(&args[2 + pair * 2]) != VALUE_REAL) {
            Error_Raise("malformed analytics parameter must be string, number pair");
            return;
        }
    }
}

void F_OsGetConfig(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    const char* name = g_GameData.header.configName;
    SetText(result, name && *name ? name : "Default");
}

void F_OsGetLanguage(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetText(result, Platform_GetLanguage());
}

void F_OsGetRegion(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetText(result, Platform_GetRegion());
}

void F_OsIsNetworkConnected(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const int32_t mode = argc > 0 ? Arg_GetInt32(args, 0) : 1;
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, 0);
    if (mode < 0 || mode > 3) {
        Error_Raise("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n",
                    mode);
        return;
    }
    ConstructValueBool(&result, Platform_IsNetworkConnected() ? 1 : 0);
}

// The map of the platform layer, with this installation's random id in place of the machine's.
void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1);
    const int32_t map = Platform_GetInfoMap();
    if (map < 0) return;
    const PlatformHooks& hooks = Platform_Hooks();
    if (hooks.dsMapAdd) {
        if (hooks.dsLock) hooks.dsLock();
        RValue value;
        value.flags = 0;
        const std::string id = System_InstallId();
        if (!id.empty()) {
            RValue_InitString(&value, id.c_str());
            hooks.dsMapAdd(map, "udid", &value);
            FreeValue(&value);
        }
        ConstructValueReal(&value, 1);
        hooks.dsMapAdd(map, "is64bit", &value);
        if (hooks.dsUnlock) hooks.dsUnlock();
    }
    Ds_MakeHandle(result, REFTYPE_DS_MAP, map);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Only web and mail addresses leave the runner (the opener refuses the rest): a file or any other
// scheme handed to the desktop opener could start a program.
int32_t OpenAddress(const std::string& address) {
    return OpenURL(address.c_str());
}

void UrlOpen(RValue& result, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (argc != 1) {
        Error_Raise("Illegal argument count");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Raise("Illegal argument type");
        return;
    }
    const std::string url = Arg_GetString(args, 0);
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 1) {
        // A file name: only files the game can see, and those are not opened outside it.
        if (!LoadSave_SaveFileExists(url.c_str()) && !LoadSave_BundleFileExists(url.c_str())) {
            Error_Raise(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved "
                "or "
                "included file.");
            return;
        }
        Arg_ResultReal(result, OpenAddress("file:/" + url));
        return;
    }
    if (StartsWithNoCase(url, "file:/") || StartsWithNoCase(url, "javascript:")) {
        Error_Raise("Requested URI protocol is not supported.");
        return;
    }
    Arg_ResultReal(result, OpenAddress(url));
}

// A live wallpaper opens no pages: the error is raised with the built-in's name, and where the
// error path returns the call goes on.
void RefuseInWallpaper() {
    if (g_GameDataSwitches.liveWallpaper)
        Error_Raise("Error :: %s invalid in a Live Wallpaper\n",
                    Function_EntryName(Function_GetCurrentEntry()));
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RefuseInWallpaper();
    UrlOpen(result, argc, args);
}
// The target and options are ignored; the address alone goes on.
void F_UrlOpenExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    RefuseInWallpaper();
    UrlOpen(result, argc > 0 ? 1 : argc, args);
}

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    const size_t length = std::strlen(text);
    std::vector<char> out(4 * length / 3 + 4 + 1, 0);
    base64_encode(text, length, out.data(), out.size());
    SetText(result, out.data());
}

void F_Base64Decode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    std::vector<char> out(3 * std::strlen(text) / 4 + 4, 0);
    base64_decode(text, out.size(), out.data(), true);
    SetText(result, out.data());
}

// Cloud saving does nothing here: the answer is the id the next asynchronous request would take.
bool CloudArguments(RValue& result, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (argc != 2) {
        Error_Raise("Illegal argument count");
        return false;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING && RValue_Kind(&args[1]) != VALUE_STRING) {
        Error_Raise("Illegal argument type");
        return false;
    }
    return true;
}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CloudArguments(result, argc, args)) Arg_ResultReal(result, Async_PeekNextId());
}

void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!CloudArguments(result, argc, args)) return;
    const char* name = Arg_GetString(args, 0);
    if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) {
        MainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    Arg_ResultReal(result, Async_PeekNextId());
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Async_PeekNextId());
}

}  // namespace

std::string System_InstallId() {
    std::string id;
    int32_t length = 0;
    if (void* block = LoadSave_ReadSaveFile(kInstallIdFile, &length)) {
        id.assign(static_cast<const char*>(block), static_cast<size_t>(std::max(length, 0)));
        MemoryManager_Free(block, false);
        if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
    }
    std::random_device device;
    char fresh[33];
    for (int i = 0; i < 4; ++i) std::snprintf(fresh + i * 8, 9, "%08x", static_cast<uint32_t>(device()));
    // Kept for the next run; an id that cannot be kept is still given for this one.
    LoadSave_WriteSaveFile(kInstallIdFile, fresh, 32);
    id.assign(fresh, 32);
    return id;
}

void Pause_RegisterEvent() {
    g_pauseRegistered = true;
}

void Pause_Step() {
    if (g_pauseRegistered) {
        MainConsole->Output("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pauseRegistered = false;
    } else if (g_paused) {
        MainConsole->Output("Pause event has been unregistered\n");
        g_paused = false;
    }
}

void System_RegisterBuiltins() {
    Function_Register("os_is_paused", F_OsIsPaused, 0);
    Function_Register("window_has_focus", F_WindowHasFocus, 0);
    Function_Register("display_get_dpi_x", F_DisplayGetDpiX, 0);
    Function_Register("display_get_dpi_y", F_DisplayGetDpiY, 0);
    Function_Register("device_mouse_raw_x", F_DeviceMouseRaw<true>, 1);
    Function_Register("device_mouse_raw_y", F_DeviceMouseRaw<false>, 1);
    Function_Register("code_is_compiled", F_CodeIsCompiled, 0);
    Function_Register("get_timer", F_GetTimer, 0);
    Function_Register("extension_stubfunc_string", F_ExtensionStubString, 0);
    for (const char* name : {"device_get_tilt_x", "device_get_tilt_y", "device_get_tilt_z",
                             "device_is_keypad_open", "Kavoko_IsKeypadOpen"})
        Function_Register(name, F_ZeroResult, 0);
    Function_Register("os_get_config", F_OsGetConfig, 0);
    Function_Register("os_get_info", F_OsGetInfo, 0);
    Function_Register("os_get_language", F_OsGetLanguage, 0);
    Function_Register("os_get_region", F_OsGetRegion, 0);
    Function_Register("os_request_permission", F_ZeroResult, 1);
    Function_Register("os_check_permission", F_ZeroResult, 1);
    Function_Register("os_is_network_connected", F_OsIsNetworkConnected, 0);
    Function_Register("os_powersave_enable", F_OsPowersaveEnable, 1);
    Function_Register("os_lock_orientation", F_ZeroResult, 1);
    Function_Register("os_set_orientation_lock", F_OsSetOrientationLock, 2);
    Function_Register("url_open", F_UrlOpen, 1);
    Function_Register("url_open_ext", F_UrlOpenExt, 2);
    Function_Register("url_open_full", F_UrlOpenExt, 3);
    Function_Register("url_get_domain", F_UrlGetDomain, 1);
    Function_Register("shop_leave_rating", F_ShopLeaveRating, 4);
    Function_Register("base64_encode", F_Base64Encode, 1);
    Function_Register("base64_decode", F_Base64Decode, 1);
    Function_Register("analytics_event", F_AnalyticsEvent, 1);
    Function_Register("analytics_event_ext", F_AnalyticsEventExt, -1);
    Function_Register("cloud_file_save", F_CloudFileSave, 2);
    Function_Register("cloud_string_save", F_CloudStringSave, 2);
    Function_Register("cloud_synchronise", F_CloudSynchronise, 0);
}
