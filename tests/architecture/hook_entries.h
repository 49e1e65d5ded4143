// Every entry of every hook table the architecture page lists, and whether it holds a function now
// (written at build time by hook_entries.py).
#pragma once

#include <vector>

struct HookEntry {
    const char* table;
    const char* entry;
    bool (*filled)();
};

const std::vector<HookEntry>& HookEntries();
