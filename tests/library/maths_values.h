// Plain argument values for the maths group's tests.
#pragma once

#include <cstdint>

#include "runner/core/value/value.h"

// A value of any kind word with the given payload bits and no flags.
inline RValue Raw(uint32_t kind, uint64_t bits = 0) {
    RValue v;
    v.bits = bits;
    v.flags = 0;
    v.kind = kind;
    return v;
}

inline RValue Real(double d) {
    RValue v = Raw(VALUE_REAL);
    v.real = d;
    return v;
}
