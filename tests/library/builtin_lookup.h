// Finds a registered built-in by name, for tests that call built-ins through the function table.
#pragma once

#include <cstring>

#include "runner/core/function/function.h"

inline const FunctionEntry* FindBuiltin(const char* name) {
    for (int32_t i = 0; i < Function_Count(); ++i)
        if (std::strcmp(Function_EntryAt(i)->name, name) == 0) return Function_EntryAt(i);
    return nullptr;
}
