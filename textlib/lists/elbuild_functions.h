// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_ELBUILD_FUNCTIONS(X)                         \
    X(zvl_Script___vevizuri_class_null_element)                 \
    X(zvl_Script_vevizuri_refresh_everything)                   \
    X(zvl_Script_vevizuri_msdf_thickness_offset)                \
    X(zvl_Script_vevizuri_flush_everything)                     \
    X(zvl_Script_draw_text_vevizuri)                            \
    X(zvl_Script_draw_text_vevizuri_ext)                        \
    X(zvl_Script_string_height_vevizuri_ext)                    \
    X(zvl_Script_string_height_vevizuri)                        \
    X(zvl_Script_string_width_vevizuri_ext)                     \
    X(zvl_Script_string_width_vevizuri)                         \
    X(zvl_Script_string_length_vevizuri)                        \
    X(zvl_GlobalScript___vevizuri_class_null_element)           \
    X(zvl_GlobalScript_vevizuri_refresh_everything)             \
    X(zvl_GlobalScript_vevizuri_msdf_thickness_offset)          \
    X(zvl_GlobalScript_vevizuri_flush_everything)               \
    X(zvl_GlobalScript_draw_text_vevizuri)                      \
    X(zvl_GlobalScript_draw_text_vevizuri_ext)                  \
    X(zvl_GlobalScript_string_height_vevizuri_ext)              \
    X(zvl_GlobalScript_string_height_vevizuri)                  \
    X(zvl_GlobalScript_string_width_vevizuri_ext)               \
    X(zvl_GlobalScript_string_width_vevizuri)                   \
    X(zvl_GlobalScript_string_length_vevizuri)

#define ZV_TEXTLIB_ELBUILD_CONSTRUCTORS(X) \
    X(zvl_Script___vevizuri_class_null_element)
// clang-format on
