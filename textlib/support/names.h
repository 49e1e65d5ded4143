// The built-ins (f_<name>) and variable names (v_<name>: struct members and script statics) the
// text library's compiled code uses; loading binds each to its id through the game's joined table.
#pragma once

#include "runner/core/code/code.h"
#include "runner/core/compiled/builtin_call.h"

#define ZV_TEXTLIB_BUILTINS(X)                                                                      \
    X(array_copy) X(array_create) X(array_delete) X(array_length) X(array_push) X(asset_get_index)  \
    X(asset_get_tags) X(asset_get_type) X(buffer_create) X(buffer_delete) X(buffer_load)            \
    X(buffer_peek) X(buffer_read) X(buffer_write) X(ceil) X(chr) X(date_current_datetime)           \
    X(directory_exists) X(ds_grid_copy) X(ds_grid_create) X(ds_grid_destroy) X(ds_grid_get)         \
    X(ds_grid_height) X(ds_grid_multiply_region) X(ds_grid_resize) X(ds_grid_set) X(ds_grid_width)  \
    X(ds_list_find_value) X(ds_list_size) X(ds_map_clear) X(ds_map_copy) X(ds_map_create)           \
    X(ds_map_delete) X(ds_map_destroy) X(ds_map_exists) X(ds_map_find_first) X(ds_map_find_next)    \
    X(ds_map_find_value) X(ds_map_keys_to_array) X(ds_map_set) X(ds_map_size) X(font_add_sprite)    \
    X(font_add_sprite_ext) X(font_exists) X(font_get_info) X(font_get_name) X(font_get_texture)     \
    X(game_get_speed) X(instanceof) X(is_array) X(is_real) X(is_string) X(is_struct) X(lerp)        \
    X(ord) X(os_is_paused) X(round) X(show_debug_message) X(show_error) X(show_message_async)             \
    X(sprite_delete) X(sprite_get_bbox_left) X(sprite_get_bbox_right) X(sprite_get_height)          \
    X(sprite_get_info) X(sprite_get_name) X(sprite_get_speed) X(sprite_get_speed_type)              \
    X(sprite_get_texture) X(sprite_get_uvs) X(sprite_get_width) X(sprite_get_xoffset)               \
    X(sprite_get_yoffset) X(sqrt) X(string) X(string_char_at) X(string_copy) X(string_format)       \
    X(string_length) X(string_lower) X(string_replace_all) X(tag_get_assets)                        \
    X(texture_get_texel_height) X(texture_get_texel_width) X(time_source_create)                    \
    X(time_source_start) X(variable_global_set) X(variable_struct_exists) X(variable_struct_get)   \
    X(variable_struct_get_names) X(variable_struct_remove) X(variable_struct_set)                  \
    X(vertex_delete_buffer) X(weak_ref_alive) X(weak_ref_create) X(buffer_seek) X(buffer_tell) X(vertex_create_buffer) X(gc_collect) X(variable_global_get) X(json_decode) X(ds_map_is_map) X(ds_map_is_list) X(ds_exists)

#define ZV_TEXTLIB_VARIABLES(X)                                                                     \
    /* library state */                                                                             \
    X(__frames) X(__default_font) X(__blink_on_duration) X(__blink_off_duration)                    \
    X(__blink_time_offset) X(__standard_anim_desync) X(__standard_anim_desync_to_default)           \
    X(__standard_anim_default) X(__msdf_anim_desync) X(__msdf_anim_desync_to_default)               \
    X(__msdf_anim_default) X(__msdf_thickness_offset) X(__markdown_styles_struct)                   \
    /* glyph data */                                                                                \
    X(__bidi_map) X(__mirror_map) X(__arabic_isolated_map) X(__arabic_initial_map)                  \
    X(__arabic_medial_map) X(__arabic_final_map) X(__arabic_join_prev_map) X(__arabic_join_next_map) \
    X(__thai_base_map) X(__thai_base_descender_map) X(__thai_base_ascender_map) X(__thai_top_map)   \
    X(__thai_lower_map) X(__thai_upper_map)                                                         \
    /* generator state */                                                                           \
    X(__glyph_grid) X(__control_grid) X(__word_grid) X(__line_grid) X(__stretch_grid)               \
    X(__temp_grid) X(__temp2_grid) X(__vbuff_pos_grid) X(__element) X(__glyph_count)                \
    X(__control_count) X(__word_count) X(__line_count) X(__line_height_min) X(__line_height_max)    \
    X(__model_max_width) X(__model_max_height) X(__overall_bidi) X(__uses_halign_left)              \
    X(__uses_halign_center) X(__uses_halign_right) X(__bezier_lengths_array) X(__line_spacing_add)  \
    X(__line_spacing_multiply) X(__Reset)                                                           \
    /* cache state and elements */                                                                  \
    X(__mcache_dict) X(__mcache_name_array) X(__ecache_dict) X(__ecache_array)                      \
    X(__ecache_name_array) X(__gc_vbuff_refs) X(__gc_vbuff_ids) X(__last_drawn) X(__cache_name)     \
    X(ref)                                                                                          \
    /* font record */                                                                               \
    X(__name) X(__glyph_data_grid) X(__glyphs_map) X(__kerning_map) X(__is_krutidev) X(__msdf)      \
    X(__msdf_pxrange) X(__superfont) X(__runtime) X(__source_sprite) X(__scale) X(__height)         \
    X(__style_regular) X(__style_bold) X(__style_italic) X(__style_bold_italic) X(__copy_to)        \
    X(__calculate_font_height) X(__clear) X(__destroy)                                              \
    /* engine info structs */                                                                       \
    X(size) X(glyphs) X(x) X(y) X(w) X(h) X(shift) X(offset) X(char) X(kerning) X(frames) X(texture)        \
    X(crop_width) X(crop_height) X(x_offset) X(y_offset)                                            \
    /* named colours */                                                                             \
    X(c_aqua) X(c_black) X(c_blue) X(c_dkgray) X(c_dkgrey) X(c_fuchsia) X(c_gray) X(c_green)        \
    X(c_grey) X(c_lime) X(c_ltgray) X(c_ltgrey) X(c_maroon) X(c_navy) X(c_olive) X(c_orange)        \
    X(c_purple) X(c_red) X(c_silver) X(c_teal) X(c_white) X(c_yellow) X(c_coquelicot)               \
    X(c_smaragdine) X(c_xanadu) X(c_amaranth) X(c_gold) X(c_lightred) X(c_lightgreen)               \
    /* statics of the scripts */                                                                    \
    X(_map) X(_buffer) X(_array) X(_struct) X(_initialized) X(_font_data_map) X(_colours)           \
    X(_vevizuri_state) X(_cache_state) X(_ecache_list_index) X(_ecache_name_index) X(_ecache_array) \
    X(_ecache_dict) X(_ecache_name_array) X(_mcache_name_index) X(_mcache_dict)                     \
    X(_mcache_name_array) X(_vbuff_index) X(_gc_vbuff_refs) X(_gc_vbuff_ids) X(_os_is_paused)      \
    X(_lcg) X(_font_directory) X(_colors_struct) X(_tex_index_lookup_map) X(_once)

namespace zv::textlib {
#define ZV_TEXTLIB_BUILTIN_DECLARE(name) extern ScriptBuiltin f_##name;
ZV_TEXTLIB_BUILTINS(ZV_TEXTLIB_BUILTIN_DECLARE)
#undef ZV_TEXTLIB_BUILTIN_DECLARE
#define ZV_TEXTLIB_VARIABLE_DECLARE(name) extern CompiledNameEntry v_##name;
ZV_TEXTLIB_VARIABLES(ZV_TEXTLIB_VARIABLE_DECLARE)
#undef ZV_TEXTLIB_VARIABLE_DECLARE
}  // namespace zv::textlib
