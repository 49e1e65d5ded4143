// A character argument of the font scripts as a code point.
#pragma once

#include "runner/core/compiled/script_value.h"

namespace zv::textlib {

// A real is the code point itself; any other value is the code point of its text's first character.
Value Registry_CodePointOf(const Value& character);

}  // namespace zv::textlib
