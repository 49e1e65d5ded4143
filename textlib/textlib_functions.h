// The text library's compiled functions, in code-index order after the game's own: the data-file
// builder writes their CODE, SCPT and GLOB entries from this list, and the game's table pairs each
// name with its function. Constructors are listed again in ZV_TEXTLIB_CONSTRUCTORS so that their
// script records carry the constructor flag.
#pragma once

#include "runner/core/code/code.h"
#include "textlib/lists/fontkit_functions.h"
#include "textlib/lists/elbuild_functions.h"
#include "textlib/lists/element_functions.h"
#include "textlib/lists/markdown_functions.h"
#include "textlib/lists/model_functions.h"
#include "textlib/lists/pages_functions.h"
#include "textlib/lists/parser_functions.h"
#include "textlib/lists/stages_functions.h"
#include "textlib/lists/typist_functions.h"

#define ZV_TEXTLIB_CORE_FUNCTIONS(X)                                   \
    X(zvl_GlobalScript___vevizuri_system)                         \
    X(zvl_Script___vevizuri_initialize)                           \
    X(zvl_Script___vevizuri_trace)                                \
    X(zvl_Script___vevizuri_loud)                                 \
    X(zvl_Script___vevizuri_error)                                \
    X(zvl_Script___vevizuri_get_font_directory)                   \
    X(zvl_Script___vevizuri_get_font_data)                        \
    X(zvl_Script___vevizuri_process_colour)                       \
    X(zvl_Script___vevizuri_random)                               \
    X(zvl_Script___vevizuri_array_find_index)                     \
    X(zvl_Script___vevizuri_asset_is_krutidev)                    \
    X(zvl_Script___vevizuri_buffer_read_unicode)                  \
    X(zvl_Script___vevizuri_buffer_peek_unicode)                  \
    X(zvl_Script___vevizuri_buffer_write_unicode)                 \
    X(zvl_Script___vevizuri_image_speed_get)                      \
    X(zvl_Script___vevizuri_matrix_inverse)                       \
    X(zvl_Script___vevizuri_get_state)                            \
    X(zvl_Script___vevizuri_get_macros_map)                       \
    X(zvl_Script___vevizuri_get_anim_properties)                  \
    X(zvl_Script___vevizuri_get_buffer_a)                         \
    X(zvl_Script___vevizuri_get_buffer_b)                         \
    X(zvl_Script___vevizuri_get_effects_map)                      \
    X(zvl_Script___vevizuri_get_effects_slash_map)                \
    X(zvl_Script___vevizuri_get_external_sound_map)               \
    X(zvl_Script___vevizuri_get_font_data_map)                    \
    X(zvl_Script___vevizuri_get_krutidev_lookup_map)              \
    X(zvl_Script___vevizuri_krutidev_lookup_map_initialize)       \
    X(zvl_Script___vevizuri_get_krutidev_matra_lookup_map)        \
    X(zvl_Script___vevizuri_krutidev_matra_lookup_map_initialize) \
    X(zvl_Script___vevizuri_get_glyph_data)                       \
    X(zvl_Script___vevizuri_glyph_data_initialize)                \
    X(zvl_Script___vevizuri_get_generator_state)                  \
    X(zvl_Script___vevizuri_class_generator_state)                \
    X(zvl_Script___vevizuri_get_cache_state)                      \
    X(zvl_Script___vevizuri_get_typewriter_events_map)            \
    X(zvl_Script___vevizuri_typewrite_events_map_initialize)      \
    X(zvl_Script___vevizuri_config_colours)                       \
    X(zvl_Script_vevizuri_rgb_to_bgr)                             \
    X(zvl_Script___vevizuri_effects_maps_initialize)              \
    X(zvl_Script___vevizuri_tick)                                 \
    X(zvl_Script_vevizuri_anim_wave)                              \
    X(zvl_Script_vevizuri_anim_shake)                             \
    X(zvl_Script_vevizuri_anim_rainbow)                           \
    X(zvl_Script_vevizuri_anim_wobble)                            \
    X(zvl_Script_vevizuri_anim_pulse)                             \
    X(zvl_Script_vevizuri_anim_wheel)                             \
    X(zvl_Script_vevizuri_anim_cycle)                             \
    X(zvl_Script_vevizuri_anim_jitter)                            \
    X(zvl_Script_vevizuri_anim_blink)                             \
    X(zvl_Script_vevizuri_anim_reset)                             \
    X(zvl_Script___vevizuri_class_font)                           \
    X(zvl_Script___vevizuri_font_add_all_from_project)            \
    X(zvl_Script___vevizuri_font_add_from_project)                \
    X(zvl_Script___vevizuri_font_add_msdf_from_project)           \
    X(zvl_Script___vevizuri_font_add_sprite)                      \
    X(zvl_Script___vevizuri_font_add_sprite_ext)                  \
    X(zvl_Script___vevizuri_font_add_sprite_common)               \
    X(zvl_Script_vevizuri_font_rename)                            \
    X(zvl_Script_vevizuri_font_scale)                             \
    X(zvl_GlobalScript___vevizuri_tick)                           \
    X(zvl_GlobalScript___vevizuri_get_state)                      \
    X(zvl_GlobalScript___vevizuri_get_macros_map)                 \
    X(zvl_GlobalScript___vevizuri_get_cache_state)                \
    X(zvl_GlobalScript___vevizuri_get_typewriter_events_map)      \
    X(zvl_GlobalScript___vevizuri_get_krutidev_lookup_map)        \
    X(zvl_GlobalScript___vevizuri_get_krutidev_matra_lookup_map)  \
    X(zvl_GlobalScript___vevizuri_get_glyph_data)                 \
    X(zvl_GlobalScript___vevizuri_get_generator_state)            \
    X(zvl_GlobalScript___vevizuri_get_anim_properties)            \
    X(zvl_GlobalScript___vevizuri_get_buffer_a)                   \
    X(zvl_GlobalScript___vevizuri_get_buffer_b)                   \
    X(zvl_GlobalScript___vevizuri_get_effects_map)                \
    X(zvl_GlobalScript___vevizuri_get_effects_slash_map)          \
    X(zvl_GlobalScript___vevizuri_get_external_sound_map)         \
    X(zvl_GlobalScript___vevizuri_get_font_data_map)              \
    X(zvl_GlobalScript___vevizuri_config_colours)                 \
    X(zvl_GlobalScript_vevizuri_rgb_to_bgr)                       \
    X(zvl_GlobalScript___vevizuri_effects_maps_initialize)        \
    X(zvl_GlobalScript___vevizuri_class_font)                     \
    X(zvl_GlobalScript___vevizuri_font_add_all_from_project)      \
    X(zvl_GlobalScript___vevizuri_font_add_from_project)          \
    X(zvl_GlobalScript___vevizuri_font_add_msdf_from_project)     \
    X(zvl_GlobalScript___vevizuri_font_add_sprite)                \
    X(zvl_GlobalScript_vevizuri_font_rename)                      \
    X(zvl_GlobalScript_vevizuri_font_scale)                       \
    X(zvl_GlobalScript_vevizuri_anim_wave)                        \
    X(zvl_GlobalScript_vevizuri_anim_shake)                       \
    X(zvl_GlobalScript_vevizuri_anim_rainbow)                     \
    X(zvl_GlobalScript_vevizuri_anim_wobble)                      \
    X(zvl_GlobalScript_vevizuri_anim_pulse)                       \
    X(zvl_GlobalScript_vevizuri_anim_wheel)                       \
    X(zvl_GlobalScript_vevizuri_anim_cycle)                       \
    X(zvl_GlobalScript_vevizuri_anim_jitter)                      \
    X(zvl_GlobalScript_vevizuri_anim_blink)                       \
    X(zvl_GlobalScript_vevizuri_anim_reset)

#define ZV_TEXTLIB_CORE_CONSTRUCTORS(X)                 \
    X(zvl_Script___vevizuri_class_generator_state) \
    X(zvl_Script___vevizuri_class_font)

// Each part of the library keeps its own list (textlib/lists/); the order here is the code order.
#define ZV_TEXTLIB_FUNCTIONS(X)        \
    ZV_TEXTLIB_CORE_FUNCTIONS(X)       \
    ZV_TEXTLIB_STAGES_FUNCTIONS(X)     \
    ZV_TEXTLIB_PARSER_FUNCTIONS(X)     \
    ZV_TEXTLIB_PAGES_FUNCTIONS(X)      \
    ZV_TEXTLIB_MODEL_FUNCTIONS(X)      \
    ZV_TEXTLIB_FONTKIT_FUNCTIONS(X)    \
    ZV_TEXTLIB_MARKDOWN_FUNCTIONS(X)   \
    ZV_TEXTLIB_ELEMENT_FUNCTIONS(X)    \
    ZV_TEXTLIB_ELBUILD_FUNCTIONS(X)    \
    ZV_TEXTLIB_TYPIST_FUNCTIONS(X)

#define ZV_TEXTLIB_CONSTRUCTORS(X)     \
    ZV_TEXTLIB_CORE_CONSTRUCTORS(X)    \
    ZV_TEXTLIB_STAGES_CONSTRUCTORS(X)  \
    ZV_TEXTLIB_PARSER_CONSTRUCTORS(X)  \
    ZV_TEXTLIB_PAGES_CONSTRUCTORS(X)   \
    ZV_TEXTLIB_MODEL_CONSTRUCTORS(X)   \
    ZV_TEXTLIB_FONTKIT_CONSTRUCTORS(X) \
    ZV_TEXTLIB_MARKDOWN_CONSTRUCTORS(X) \
    ZV_TEXTLIB_ELEMENT_CONSTRUCTORS(X)  \
    ZV_TEXTLIB_ELBUILD_CONSTRUCTORS(X)  \
    ZV_TEXTLIB_TYPIST_CONSTRUCTORS(X)

#define ZV_TEXTLIB_FUNCTION_DECLARE(name) RValue* name(CInstance*, CInstance*, RValue*, int, RValue**);
ZV_TEXTLIB_FUNCTIONS(ZV_TEXTLIB_FUNCTION_DECLARE)
#undef ZV_TEXTLIB_FUNCTION_DECLARE

#define ZV_TEXTLIB_FUNCTION_NAME(name) #name,
inline constexpr const char* kTextlibFunctionNames[] = {ZV_TEXTLIB_FUNCTIONS(ZV_TEXTLIB_FUNCTION_NAME)};
inline constexpr const char* kTextlibConstructorNames[] = {ZV_TEXTLIB_CONSTRUCTORS(ZV_TEXTLIB_FUNCTION_NAME)};
#undef ZV_TEXTLIB_FUNCTION_NAME

// The built-in and variable names the library's code uses (null-terminated lists), for the table
// the game joins with its own.
CompiledNameEntry* const* Textlib_BuiltinNames();
CompiledNameEntry* const* Textlib_VariableNames();
