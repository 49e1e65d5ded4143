// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_PARSER_FUNCTIONS(X)           \
    X(zvl_Script___vevizuri_gen_2_parser)        \
    X(zvl_Script___vevizuri_class_event)         \
    X(zvl_GlobalScript___vevizuri_gen_2_parser)  \
    X(zvl_GlobalScript___vevizuri_class_event)

#define ZV_TEXTLIB_PARSER_CONSTRUCTORS(X) \
    X(zvl_Script___vevizuri_class_event)
// clang-format on
