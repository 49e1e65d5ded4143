// Small helpers the maths group's built-ins share.
#pragma once

#include <cstdint>

struct RValue;

// Arguments beyond argc do not exist: reading them would run past the caller's array. Raises the
// running built-in's argument-count error and answers false when fewer than needed were passed.
bool Maths_HasArguments(int32_t argc, int32_t needed);
void Maths_SetReal(RValue& result, double d);
