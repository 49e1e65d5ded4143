// Runs one built-in of the maths group by name, as the call gateway would.
#pragma once

#include <cstring>

#include "runner/core/function/function.h"
#include "runner/library/maths/maths_builtins.h"

inline BuiltinFunction MathsBuiltin(const char* name) {
    int32_t count;
    const MathsGroupEntry* table = Maths_GroupTable(&count);
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0) return table[i].implementation;
    return nullptr;
}

// False when the group has no such implementation. Errors name the built-in, as in a running game.
inline bool MathsCall(RValue& result, const char* name, int32_t argc, RValue* args) {
    const BuiltinFunction f = MathsBuiltin(name);
    if (!f) return false;
    const FunctionEntry entry{name, f, argc};
    // Put back even when the built-in raises, so no later call sees this stack entry.
    struct Restore {
        const FunctionEntry* saved = Function_GetCurrentEntry();
        ~Restore() { Function_SetCurrentEntry(saved); }
    } restore;
    Function_SetCurrentEntry(&entry);
    f(result, nullptr, nullptr, argc, args);
    return true;
}
