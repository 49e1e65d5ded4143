// Benchmarks call built-ins by name between frames, with plain arguments (numbers, or text).
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"

class CInstance;

struct BenchArg {
    RValue v{};
    BenchArg(double d) { ConstructValueReal(&v, d); }
    BenchArg(int i) : BenchArg(static_cast<double>(i)) {}
    BenchArg(const char* text) { RValue_InitString(&v, text); }
    BenchArg(const BenchArg& o) { ConstructValueCopy(&v, &o.v); }
    ~BenchArg() { FreeValueIfCounted(&v); }
};

// The built-in's result as a number (an asset's handle reads as its index); 0 when there is no such
// built-in or the result is neither.
inline double Bench_CallBuiltin(CInstance* self, const char* name, std::vector<BenchArg> args = {}) {
    int32_t id = -1;
    if (!Function_FindIdByName(name, &id)) return 0;
    std::vector<RValue*> pointers;
    for (BenchArg& a : args) pointers.push_back(&a.v);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    Function_CallByIndex(self, self, result, static_cast<int32_t>(pointers.size()), id, pointers.data());
    const uint32_t kind = RValue_Kind(&result);
    const double out = kind == VALUE_REF    ? static_cast<int32_t>(result.bits)
                       : kind == VALUE_REAL ? result.real
                                            : 0;
    FreeValueIfCounted(&result);
    return out;
}
