// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_PAGES_FUNCTIONS(X)                     \
    X(zvl_Script___vevizuri_gen_7_build_pages)            \
    X(zvl_Script___vevizuri_gen_8_position_glyphs)        \
    X(zvl_Script___vevizuri_gen_9_write_vbuffs)           \
    X(zvl_Script___vevizuri_class_page)                   \
    X(zvl_GlobalScript___vevizuri_gen_7_build_pages)      \
    X(zvl_GlobalScript___vevizuri_gen_8_position_glyphs)  \
    X(zvl_GlobalScript___vevizuri_gen_9_write_vbuffs)     \
    X(zvl_GlobalScript___vevizuri_class_page)

#define ZV_TEXTLIB_PAGES_CONSTRUCTORS(X) \
    X(zvl_Script___vevizuri_class_page)
// clang-format on
