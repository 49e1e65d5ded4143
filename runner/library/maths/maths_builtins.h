// The maths group of built-ins: one ordered table of every name the group registers.
#pragma once

#include <cstdint>

#include "runner/core/function/function.h"

struct MathsGroupEntry {
    const char* name;
    BuiltinFunction implementation;  // null: not available yet, so not registered
    int32_t argumentCount;           // -1: any number
};

// The whole table in registration order, and its length.
const MathsGroupEntry* Maths_GroupTable(int32_t* count);
// Registers every entry that has an implementation, in table order.
void Maths_RegisterGroup();
