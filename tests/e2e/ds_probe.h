// Helpers of the data-structure end-to-end tests: script values the test owns, built-ins called by
// name as compiled code calls them, and the message of a raised runtime error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/variable/variable.h"
#include "tests/core/exception/exception_message.h"

// A value the test owns.
struct Val {
    Val() {
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
    }
    explicit Val(double d) : Val() { ConstructValueReal(&v, d); }
    explicit Val(int i) : Val(static_cast<double>(i)) {}
    explicit Val(const char* text) : Val() { RValue_InitString(&v, text); }
    Val(const Val& other) : Val() { ConstructValueCopy(&v, &other.v); }
    Val& operator=(const Val& other) {
        AssignValue(&v, &other.v);
        return *this;
    }
    ~Val() { FreeValueIfCounted(&v); }
    static Val Kind(uint32_t kind, uint64_t bits = 0) {
        Val r;
        r.v.kind = kind;
        r.v.bits = bits;
        return r;
    }
    double Real() const {
        return RValue_Kind(&v) == VALUE_REF ? static_cast<int32_t>(v.bits) : RValue_ToReal(&v);
    }
    std::string Text() const { return RValue_StringText(&v) ? RValue_StringText(&v) : "<not text>"; }
    uint32_t Kind() const { return RValue_Kind(&v); }
    RValue v;
};

inline Val Call(CInstance* self, const char* name, std::vector<Val> args = {}) {
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Val result;
    Function_CallByIndex(self, self, result.v, static_cast<int32_t>(pointers.size()), id, pointers.data());
    return result;
}

// The map an asynchronous event hands self's handler in async_load; false when it cannot be read.
inline bool AsyncLoad(CInstance* self, Val* map) {
    return BuiltinVar_Read(self, BuiltinVar_FindIndex("async_load"), ARRAY_INDEX_NONE, &map->v);
}

// The number under a key the map must hold (a test failure when it does not).
inline double MapNumber(CInstance* self, const Val& map, const char* key) {
    EXPECT_NE(Call(self, "ds_map_exists", {map, Val(key)}).Real(), 0) << key;
    return Call(self, "ds_map_find_value", {map, Val(key)}).Real();
}

// The message of the runtime error the call raises, or "<no error>".
inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const KKZVLException& e) {
        const char* message = ExceptionMessage(&e.value);
        return message ? message : "<no message>";
    }
    return "<no error>";
}
