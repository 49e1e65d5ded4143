// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_ELEMENT_FUNCTIONS(X)               \
    X(zvl_Script___vevizuri_class_element)            \
    X(zvl_Script_vevizuri)                            \
    X(zvl_GlobalScript___vevizuri_class_element)      \
    X(zvl_GlobalScript_vevizuri)

#define ZV_TEXTLIB_ELEMENT_CONSTRUCTORS(X) \
    X(zvl_Script___vevizuri_class_element)
// clang-format on
