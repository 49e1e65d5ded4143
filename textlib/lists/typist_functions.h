// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_TYPIST_FUNCTIONS(X)                              \
    X(zvl_Script___vevizuri_class_typist)                           \
    X(zvl_Script_vevizuri_typist)                                   \
    X(zvl_Script_vevizuri_typists_add_event)                        \
    X(zvl_Script_vevizuri_typewriter_add_character_delay)           \
    X(zvl_Script_vevizuri_typewriter_add_event)                     \
    X(zvl_GlobalScript___vevizuri_class_typist)                     \
    X(zvl_GlobalScript_vevizuri_typist)                             \
    X(zvl_GlobalScript_vevizuri_typists_add_event)                  \
    X(zvl_GlobalScript_vevizuri_typewriter_add_character_delay)     \
    X(zvl_GlobalScript_vevizuri_typewriter_add_event)

#define ZV_TEXTLIB_TYPIST_CONSTRUCTORS(X) \
    X(zvl_Script___vevizuri_class_typist)
// clang-format on
