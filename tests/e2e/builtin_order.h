// Where built-ins stand in the running runner's function table: their indices and declared counts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "runner/core/function/function.h"

inline int32_t BuiltinIndex(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    return id;
}

inline int32_t BuiltinDeclaredCount(const char* name) {
    const char* found = nullptr;
    BuiltinFunction implementation = nullptr;
    int32_t count = -99;
    Function_GetByIndex(BuiltinIndex(name), &found, &implementation, &count);
    return count;
}

// Each name of the list takes the index right after the one before it.
inline void ExpectConsecutiveIndices(const char* const* names, int32_t count) {
    for (int32_t i = 1; i < count; ++i)
        EXPECT_EQ(BuiltinIndex(names[i]), BuiltinIndex(names[i - 1]) + 1) << names[i];
}
