// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_ELBUILD_FUNCTIONS(X)

#define ZV_TEXTLIB_ELBUILD_CONSTRUCTORS(X)
// clang-format on
