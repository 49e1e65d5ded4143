// Calls built-ins by name as scripts do, with errors recorded instead of raised.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"

inline RValue RealArg(double d) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_REAL;
    v.real = d;
    return v;
}

// Result of a call (the caller frees it) and whether it raised an error.
struct BuiltinResult {
    RValue value;
    bool raised;
};

inline BuiltinResult CallBuiltin(const char* name, std::vector<RValue> args = {}) {
    BuiltinResult r{};
    r.value.kind = VALUE_UNDEFINED;
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    const char* found = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = 0;
    Function_GetByIndex(id, &found, &fn, &argc);
    if (fn == nullptr) return r;
    bool saved = SuppressErrors;
    SuppressErrors = true;
    SuppressedErrorRaised = false;
    fn(r.value, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    r.raised = SuppressedErrorRaised;
    SuppressedErrorRaised = false;
    SuppressErrors = saved;
    return r;
}
