// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_MODEL_FUNCTIONS(X)          \
    X(zvl_Script___vevizuri_class_model)       \
    X(zvl_GlobalScript___vevizuri_class_model)

#define ZV_TEXTLIB_MODEL_CONSTRUCTORS(X)  \
    X(zvl_Script___vevizuri_class_model)
// clang-format on
