// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_FONTKIT_FUNCTIONS(X)                            \
    X(zvl_Script_vevizuri_super_create)                            \
    X(zvl_Script_vevizuri_super_glyph_copy)                        \
    X(zvl_Script___vevizuri_super_glyph_copy_common)               \
    X(zvl_Script___vevizuri_prepare_super_work_array)              \
    X(zvl_Script___vevizuri_glyph_duplicate)                       \
    X(zvl_Script_vevizuri_super_glyph_copy_all)                    \
    X(zvl_Script_vevizuri_super_glyph_delete)                      \
    X(zvl_Script_vevizuri_super_clear)                             \
    X(zvl_Script_vevizuri_font_exists)                             \
    X(zvl_Script_vevizuri_font_delete)                             \
    X(zvl_Script_vevizuri_font_duplicate)                          \
    X(zvl_Script_vevizuri_font_force_bilinear_filtering)           \
    X(zvl_Script_vevizuri_font_add_all)                            \
    X(zvl_Script_vevizuri_font_add)                                \
    X(zvl_Script_vevizuri_font_add_from_sprite)                    \
    X(zvl_Script_vevizuri_font_add_msdf)                           \
    X(zvl_Script_vevizuri_font_combine)                            \
    X(zvl_Script_vevizuri_font_bake_outline)                       \
    X(zvl_Script_vevizuri_font_bake_shader)                        \
    X(zvl_Script_vevizuri_font_bake_outline_4dir)                  \
    X(zvl_Script_vevizuri_font_bake_outline_8dir)                  \
    X(zvl_Script_vevizuri_font_bake_outline_8dir_2px)              \
    X(zvl_Script_vevizuri_font_bake_shadow)                        \
    X(zvl_GlobalScript_vevizuri_super_create)                      \
    X(zvl_GlobalScript_vevizuri_super_glyph_copy)                  \
    X(zvl_GlobalScript_vevizuri_super_glyph_copy_all)              \
    X(zvl_GlobalScript_vevizuri_super_glyph_delete)                \
    X(zvl_GlobalScript_vevizuri_super_clear)                       \
    X(zvl_GlobalScript_vevizuri_font_exists)                       \
    X(zvl_GlobalScript_vevizuri_font_delete)                       \
    X(zvl_GlobalScript_vevizuri_font_duplicate)                    \
    X(zvl_GlobalScript_vevizuri_font_force_bilinear_filtering)     \
    X(zvl_GlobalScript_vevizuri_font_add_all)                      \
    X(zvl_GlobalScript_vevizuri_font_add)                          \
    X(zvl_GlobalScript_vevizuri_font_add_from_sprite)              \
    X(zvl_GlobalScript_vevizuri_font_add_msdf)                     \
    X(zvl_GlobalScript_vevizuri_font_combine)                      \
    X(zvl_GlobalScript_vevizuri_font_bake_outline)                 \
    X(zvl_GlobalScript_vevizuri_font_bake_shader)                  \
    X(zvl_GlobalScript_vevizuri_font_bake_outline_4dir)            \
    X(zvl_GlobalScript_vevizuri_font_bake_outline_8dir)            \
    X(zvl_GlobalScript_vevizuri_font_bake_outline_8dir_2px)        \
    X(zvl_GlobalScript_vevizuri_font_bake_shadow)

#define ZV_TEXTLIB_FONTKIT_CONSTRUCTORS(X)
// clang-format on
