#include "runner/shell/support/release_mode.h"

#include <cstring>
#include <vector>

namespace {

struct Pair {
    const char* name;
    BuiltinFunction checked;
    BuiltinFunction fast;
};

std::vector<Pair>& Pairs() {
    static std::vector<Pair> pairs;
    return pairs;
}

bool g_releaseMode = false;

}  // namespace

void Run_RegisterReleaseModePair(const char* name, BuiltinFunction checked, BuiltinFunction fast) {
    for (Pair& p : Pairs()) {
        if (std::strcmp(p.name, name) == 0) {
            p.checked = checked;
            p.fast = fast;
            return;
        }
    }
    Pairs().push_back(Pair{name, checked, fast});
}

void Run_SetReleaseMode(bool on) {
    g_releaseMode = on;
    for (const Pair& p : Pairs()) Function_ReplaceByName(p.name, on ? p.fast : p.checked);
}

bool Run_GetReleaseMode() {
    return g_releaseMode;
}
