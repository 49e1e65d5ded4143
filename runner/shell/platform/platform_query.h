// Answers to the OS built-ins: display density, browser size, language and region, OS version,
// network state, the URL opener, the system-information map and the machine identifier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RValue;

double Platform_GetDpiX();
double Platform_GetDpiY();

// The game window's client size as the window code last recorded it.
void Platform_SetBrowserSize(int32_t width, int32_t height);
double Platform_GetBrowserWidth();
double Platform_GetBrowserHeight();

int32_t Platform_GetDevice();  // -1
bool Platform_IsNetworkConnected();
// ISO 639 language and ISO 3166 country of the user's locale; static text the next call overwrites.
const char* Platform_GetLanguage();
const char* Platform_GetRegion();
// major * 65536 + minor of the running system, -1 when unknown.
double Platform_GetOsVersion();

// Starts the browser on an http, https or mailto address: 0 when it was started, 1 on failure (with a
// console line). Backslashes become slashes and doubled slashes inside the address become one.
int32_t OpenURL(const char* url);
std::string OpenURL_Normalise(const std::string& url);

// The machine identifier (/etc/machine-id), "NOT SUPPORTED" when it cannot be read.
std::string Platform_GetMachineId();

// The graphics adapter as the graphics layer describes it.
struct VideoAdapterInfo {
    std::string description;
    uint32_t vendorId = 0, deviceId = 0, subsysId = 0, revision = 0;
    uint64_t dedicatedVideoMemory = 0, dedicatedSystemMemory = 0, sharedSystemMemory = 0;
    void* device = nullptr;
    void* context = nullptr;
    void* swapChain = nullptr;
};

// What this module needs of the data structures, the graphics layer and the process starter.
struct PlatformHooks {
    // A new empty ds_map (its index, < 0 on failure) and adding one entry to it.
    int32_t (*dsMapCreate)() = nullptr;
    void (*dsMapAdd)(int32_t map, const char* key, const RValue* value) = nullptr;
    void (*dsLock)() = nullptr;
    void (*dsUnlock)() = nullptr;
    bool (*adapterInfo)(VideoAdapterInfo* out) = nullptr;
    // Starts a program with an argument vector, no shell; false when it could not be started.
    bool (*spawn)(const std::vector<std::string>& argv) = nullptr;
    const char* machineIdPath = nullptr;  // "/etc/machine-id" when null
};
void Platform_SetHooks(const PlatformHooks& hooks);
const PlatformHooks& Platform_Hooks();

// Index of a new ds_map holding the adapter's description, ids, memory sizes and device pointers;
// -1 when no map can be made.
int32_t Platform_GetInfoMap();
