// The text library's compiled functions of this part, in code order (see textlib_functions.h).
#pragma once

// clang-format off
#define ZV_TEXTLIB_MARKDOWN_FUNCTIONS(X)                        \
    X(zvl_Script_vevizuri_markdown_format)                      \
    X(zvl_Script_vevizuri_markdown_set_styles)                  \
    X(zvl_Script_vevizuri_add_macro)                            \
    X(zvl_Script_vevizuri_color_get)                            \
    X(zvl_Script_vevizuri_color_set)                            \
    X(zvl_Script_vevizuri_external_sound_add)                   \
    X(zvl_Script_vevizuri_external_sound_remove)                \
    X(zvl_Script_vevizuri_external_sound_exists)                \
    X(zvl_Script_vevizuri_font_get_default)                     \
    X(zvl_Script_vevizuri_font_set_default)                     \
    X(zvl_Script_vevizuri_font_get_glyph_ranges)                \
    X(zvl_Script_vevizuri_font_has_character)                   \
    X(zvl_Script_vevizuri_is_text_element)                      \
    X(zvl_Script_vevizuri_font_set_style_family)                \
    X(zvl_Script_vevizuri_kerning_pair_get)                     \
    X(zvl_Script_vevizuri_kerning_pair_set)                     \
    X(zvl_Script_vevizuri_glyph_get)                            \
    X(zvl_Script_vevizuri_glyph_set)                            \
    X(zvl_GlobalScript_vevizuri_markdown_format)                \
    X(zvl_GlobalScript_vevizuri_markdown_set_styles)            \
    X(zvl_GlobalScript_vevizuri_add_macro)                      \
    X(zvl_GlobalScript_vevizuri_color_get)                      \
    X(zvl_GlobalScript_vevizuri_color_set)                      \
    X(zvl_GlobalScript_vevizuri_external_sound_add)             \
    X(zvl_GlobalScript_vevizuri_external_sound_remove)          \
    X(zvl_GlobalScript_vevizuri_external_sound_exists)          \
    X(zvl_GlobalScript_vevizuri_font_get_default)               \
    X(zvl_GlobalScript_vevizuri_font_set_default)               \
    X(zvl_GlobalScript_vevizuri_font_get_glyph_ranges)          \
    X(zvl_GlobalScript_vevizuri_font_has_character)             \
    X(zvl_GlobalScript_vevizuri_is_text_element)                \
    X(zvl_GlobalScript_vevizuri_font_set_style_family)          \
    X(zvl_GlobalScript_vevizuri_kerning_pair_get)               \
    X(zvl_GlobalScript_vevizuri_kerning_pair_set)               \
    X(zvl_GlobalScript_vevizuri_glyph_get)                      \
    X(zvl_GlobalScript_vevizuri_glyph_set)

#define ZV_TEXTLIB_MARKDOWN_CONSTRUCTORS(X)
// clang-format on
