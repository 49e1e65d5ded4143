#include "runner/shell/builtins/shell_variables.h"

#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/platform/platform_query.h"

namespace {

bool GetAsyncLoad(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultRef(result, REFTYPE_DS_MAP, g_AsyncLoadMap);
    return true;
}

bool GetFps(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultReal(result, RunReplay_Fps(g_FrameDriver.fps));
    return true;
}

// Device 0 in room coordinates, or in window coordinates with no room (the hook decides).
bool GetMouseX(CInstance*, int32_t, RValue* result) {
    const InputHooks& h = Input_Hooks();
    BuiltinVar_ResultReal(result, h.mouseRoomX ? h.mouseRoomX(0) : Input_DeviceMouseRawX(0));
    return true;
}
bool GetMouseY(CInstance*, int32_t, RValue* result) {
    const InputHooks& h = Input_Hooks();
    BuiltinVar_ResultReal(result, h.mouseRoomY ? h.mouseRoomY(0) : Input_DeviceMouseRawY(0));
    return true;
}

// A folder reads with its separator; a folder that does not exist reads undefined.
bool Folder(RValue* result, const char* path) {
    if (!path) {
        BuiltinVar_ResultUndefined(result);
        return true;
    }
    FreeValueIfCounted(result);
    *result = MakeUnset();
    RValue_SetDirectory(result, path);
    return true;
}
bool GetSaveId(CInstance*, int32_t, RValue* result) {
    return Folder(result, SaveArea_GetPrefix());
}
bool GetTempDirectory(CInstance*, int32_t, RValue* result) {
    const char* folder = Directory_GetTemporary();
    return Folder(result, folder && *folder ? folder : nullptr);
}
bool GetCacheDirectory(CInstance*, int32_t, RValue* result) {
    return Folder(result, Directory_GetCache());
}

// The platform: a desktop system of type 0, no device kind, not a browser.
template <int Value>
bool GetConstant(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultReal(result, Value);
    return true;
}
template <double (*Query)()>
bool GetPlatform(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultReal(result, Query());
    return true;
}
bool GetOsDevice(CInstance*, int32_t, RValue* result) {
    BuiltinVar_ResultReal(result, Platform_GetDevice());
    return true;
}

const BuiltinCatalogueProvision kProvisions[] = {
    {"async_load", GetAsyncLoad, nullptr},
    {"fps", GetFps, nullptr},
    {"mouse_x", GetMouseX, nullptr},
    {"mouse_y", GetMouseY, nullptr},
    {"game_save_id", GetSaveId, nullptr},
    {"temp_directory", GetTempDirectory, nullptr},
    {"cache_directory", GetCacheDirectory, nullptr},
    {"os_type", GetConstant<0>, nullptr},
    {"os_device", GetOsDevice, nullptr},
    {"os_version", GetPlatform<Platform_GetOsVersion>, nullptr},
    {"os_browser", GetConstant<-1>, nullptr},
    {"browser_width", GetPlatform<Platform_GetBrowserWidth>, nullptr},
    {"browser_height", GetPlatform<Platform_GetBrowserHeight>, nullptr},
};

}  // namespace

void Shell_ProvideBuiltinVariables() {
    BuiltinCatalogue_ProvideAll(kProvisions);
}
