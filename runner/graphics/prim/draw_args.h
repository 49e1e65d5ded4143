// The short argument readers the drawing built-ins share: positions and sizes are floats, colours
// the low 32 bits of a number.
#pragma once

#include <cstdint>

#include "runner/core/function/args.h"

namespace draw_args {

inline float F(RValue* a, int32_t i) {
    return Arg_GetFloat(a, i);
}
inline uint32_t Col(RValue* a, int32_t i) {
    return static_cast<uint32_t>(Arg_GetInt32(a, i));
}

}  // namespace draw_args
