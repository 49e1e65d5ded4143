#include "runner/shell/platform/platform_query.h"
#include "platform/window/window.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "runner/core/error/console.h"
#include "runner/core/value/value.h"

extern char** environ;

namespace {

PlatformHooks g_hooks;
int32_t g_browserWidth = 0, g_browserHeight = 0;
char g_language[16];
char g_region[16];
std::vector<pid_t> g_children;

// The locale name of the user's messages, for example "en_GB.UTF-8".
std::string LocaleName() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "";
}

bool IsCLocale(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// Copies at most ten characters into a 16-byte answer.
const char* StoreShort(char* out, const std::string& text) {
    std::snprintf(out, 16, "%s", text.substr(0, 10).c_str());
    return out;
}

// Children of earlier calls that have ended are collected, so none stays a zombie for long.
void ReapChildren() {
    for (size_t i = 0; i < g_children.size();) {
        if (waitpid(g_children[i], nullptr, WNOHANG) != 0) {
            g_children[i] = g_children.back();
            g_children.pop_back();
        } else {
            ++i;
        }
    }
}

bool SpawnProcess(const std::vector<std::string>& argv) {
    ReapChildren();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    g_children.push_back(pid);
    return true;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

void AddReal(int32_t map, const char* key, double d) {
    RValue v = MakeReal(d);
    g_hooks.dsMapAdd(map, key, &v);
}

void AddPointer(int32_t map, const char* key, void* p) {
    RValue v;
    v.flags = 0;
    v.ptr = p;
    v.kind = VALUE_PTR;
    g_hooks.dsMapAdd(map, key, &v);
}

}  // namespace

void Platform_SetHooks(const PlatformHooks& hooks) {
    g_hooks = hooks;
}

const PlatformHooks& Platform_Hooks() {
    return g_hooks;
}

// The window layer reports no screen density, so the answer is the one for no device context.
namespace {
// The screen's pixels per inch as the window system reports them; 96 when it says nothing usable.
double ScreenDpi(bool horizontal) {
    OsDisplayInfo info;
    if (!OsWindow_GetDisplayInfo(&info)) return 96.0;
    const double dpi = horizontal ? info.dpiX : info.dpiY;
    return dpi > 0 && dpi < 10000 ? dpi : 96.0;
}
}  // namespace

double Platform_GetDpiX() {
    return ScreenDpi(true);
}
double Platform_GetDpiY() {
    return ScreenDpi(false);
}

void Platform_SetBrowserSize(int32_t width, int32_t height) {
    g_browserWidth = width;
    g_browserHeight = height;
}
double Platform_GetBrowserWidth() {
    return g_browserWidth;
}
double Platform_GetBrowserHeight() {
    return g_browserHeight;
}

int32_t Platform_GetDevice() {
    return -1;
}

bool Platform_IsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) ||
            !(a->ifa_flags & IFF_RUNNING))
            continue;
        connected = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}

// The C locale stands for US English, as the system's default user locale would.
const char* Platform_GetLanguage() {
    const std::string name = LocaleName();
    if (IsCLocale(name)) return StoreShort(g_language, "en");
    return StoreShort(g_language, name.substr(0, name.find_first_of("_.@")));
}

const char* Platform_GetRegion() {
    const std::string name = LocaleName();
    if (IsCLocale(name)) return StoreShort(g_region, "US");
    const size_t at = name.find('_');
    if (at == std::string::npos) return StoreShort(g_region, "");
    return StoreShort(g_region, name.substr(at + 1, name.find_first_of(".@", at) - at - 1));
}

double Platform_GetOsVersion() {
    utsname u;
    if (uname(&u) != 0) return -1;
    unsigned major = 0, minor = 0;
    if (std::sscanf(u.release, "%u.%u", &major, &minor) != 2) return -1;
    return static_cast<double>(major) * 65536.0 + minor;
}

std::string OpenURL_Normalise(const std::string& url) {
    std::string s = url;
    for (char& c : s)
        if (c == '\\') c = '/';
    // Drop one slash of each "//" at the start or not after a colon, until none is left.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == '/' && s[i + 1] == '/' && (i == 0 || s[i - 1] != ':')) {
                s.erase(i, 1);
                changed = true;
                break;
            }
        }
    }
    return s;
}

int32_t OpenURL(const char* url) {
    const std::string address = OpenURL_Normalise(url ? url : "");
    // Only web and mail addresses: anything else handed to the desktop opener could start a program.
    if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://") &&
        !StartsWithNoCase(address, "mailto:")) {
        MainConsole->Output("OpenURL: only http, https and mailto addresses can be opened.\n");
        return 1;
    }
    const std::vector<std::string> argv = {"xdg-open", address};
    const bool started = g_hooks.spawn ? g_hooks.spawn(argv) : SpawnProcess(argv);
    if (!started) {
        MainConsole->Output("OpenURL: failed to start xdg-open.\n");
        return 1;
    }
    return 0;
}

std::string Platform_GetMachineId() {
    std::ifstream in(g_hooks.machineIdPath ? g_hooks.machineIdPath : "/etc/machine-id");
    std::string id;
    if (!in || !std::getline(in, id)) return "NOT SUPPORTED";
    if (id.size() > 1024) id.resize(1024);
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    return id.empty() ? "NOT SUPPORTED" : id;
}

int32_t Platform_GetInfoMap() {
    if (!g_hooks.dsMapCreate || !g_hooks.dsMapAdd) return -1;
    if (g_hooks.dsLock) g_hooks.dsLock();
    const int32_t map = g_hooks.dsMapCreate();
    if (map >= 0) {
        VideoAdapterInfo info;
        if (g_hooks.adapterInfo) g_hooks.adapterInfo(&info);
        RValue text;
        text.flags = 0;
        RValue_InitString(&text, info.description.c_str());
        g_hooks.dsMapAdd(map, "video_adapter_description", &text);
        FreeValue(&text);
        AddReal(map, "video_adapter_vendorid", info.vendorId);
        AddReal(map, "video_adapter_deviceid", info.deviceId);
        AddReal(map, "video_adapter_subsysid", info.subsysId);
        AddReal(map, "video_adapter_revision", info.revision);
        AddReal(map, "video_adapter_dedicatedvideomemory", static_cast<double>(info.dedicatedVideoMemory));
        AddReal(map, "video_adapter_dedicatedsystemmemory", static_cast<double>(info.dedicatedSystemMemory));
        AddReal(map, "video_adapter_sharedsystemmemory", static_cast<double>(info.sharedSystemMemory));
        AddPointer(map, "video_d3d11_device", info.device);
        AddPointer(map, "video_d3d11_context", info.context);
        AddPointer(map, "video_d3d11_swapchain", info.swapChain);
    }
    if (g_hooks.dsUnlock) g_hooks.dsUnlock();
    return map;
}
