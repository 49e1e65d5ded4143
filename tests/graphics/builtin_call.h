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

// A reference value of a type and index, as handles reach built-ins.
inline RValue RefArg(int32_t type, int32_t index) {
    RValue v;
    v = MakeRef(type, index);
    return v;
}

// A call expected to succeed, its result as a number (reals, truth values and 64-bit integers; -999
// for another kind).
inline double CallReal(const char* name, std::vector<RValue> args = {}) {
    BuiltinResult r = CallBuiltin(name, std::move(args));
    EXPECT_FALSE(r.raised) << name;
    const uint32_t kind = RValue_Kind(&r.value);
    const double d = kind == VALUE_REAL || kind == VALUE_BOOL ? r.value.real
                     : kind == VALUE_INT64                    ? static_cast<double>(r.value.i64)
                                                              : -999;
    FreeValueIfCounted(&r.value);
    return d;
}

// Whether the call raised a runtime error.
inline bool CallRaises(const char* name, std::vector<RValue> args) {
    BuiltinResult r = CallBuiltin(name, std::move(args));
    FreeValueIfCounted(&r.value);
    return r.raised;
}
