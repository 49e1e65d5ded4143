// The order of the built-ins inside their groups, read from the function table of a started runner:
// every index a compiled game calls by. The lists are written out here as the groups define them,
// not taken from the registration code.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "runner/core/function/function.h"
#include "runner/library/ds/ds_builtins.h"
#include "runner/library/general/general.h"
#include "runner/library/resource/resource_builtins.h"
#include "runner/shell/dialog/dialog_builtins.h"
#include "runner/world/builtins/game_builtins.h"
#include "tests/core/console_lines.h"
#include "tests/e2e/builtin_order.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_builtin_groups {

namespace {

struct Row {
    const char* name;
    int32_t count;  // the declared argument count, -1 any
};

// The game group, whole: motion and collision tests, paths and motion planning, collision queries,
// instances, rooms and the game, geometry.
const Row kGameGroup[] = {
    {"move_random", 2},
    {"place_free", 2},
    {"place_empty", 2},
    {"place_meeting", 3},
    {"place_snapped", 2},
    {"move_snap", 2},
    {"move_towards_point", 3},
    {"move_contact_solid", 2},
    {"move_contact_all", 2},
    {"move_outside_solid", 2},
    {"move_outside_all", 2},
    {"move_and_collide", 5},
    {"move_bounce_solid", 1},
    {"move_bounce_all", 1},
    {"move_wrap", 3},
    {"motion_set", 2},
    {"motion_add", 2},
    {"distance_to_point", 2},
    {"distance_to_object", 1},
    {"path_start", 4},
    {"path_end", 0},
    {"mp_linear_step", 4},
    {"mp_linear_path", 5},
    {"mp_linear_step_object", 4},
    {"mp_linear_path_object", 5},
    {"mp_potential_settings", 4},
    {"mp_potential_step", 4},
    {"mp_potential_path", 6},
    {"mp_potential_step_object", 4},
    {"mp_potential_path_object", 6},
    {"mp_grid_create", 6},
    {"mp_grid_destroy", 1},
    {"mp_grid_clear_all", 1},
    {"mp_grid_clear_cell", 3},
    {"mp_grid_clear_rectangle", 5},
    {"mp_grid_add_cell", 3},
    {"mp_grid_get_cell", 3},
    {"mp_grid_add_rectangle", 5},
    {"mp_grid_add_instances", 3},
    {"mp_grid_path", 7},
    {"mp_grid_draw", 1},
    {"mp_grid_to_ds_grid", 2},
    {"collision_point", 5},
    {"collision_point_list", 7},
    {"collision_rectangle", 7},
    {"collision_rectangle_list", 9},
    {"collision_circle", 6},
    {"collision_circle_list", 8},
    {"collision_ellipse", 7},
    {"collision_ellipse_list", 9},
    {"collision_line", 7},
    {"collision_line_list", 9},
    {"instance_find", 2},
    {"instance_exists", 1},
    {"instance_number", 1},
    {"instance_position", 3},
    {"instance_position_list", 5},
    {"instance_nearest", 3},
    {"instance_furthest", 3},
    {"instance_place", 3},
    {"instance_place_list", 5},
    {"instance_create_depth", 4},
    {"instance_create_layer", 4},
    {"instance_copy", 1},
    {"instance_change", 2},
    {"instance_destroy", -1},
    {"position_empty", 2},
    {"position_meeting", 3},
    {"position_destroy", 2},
    {"position_change", 4},
    {"instance_id_get", 1},
    {"instance_deactivate_all", 1},
    {"instance_deactivate_object", 1},
    {"instance_deactivate_region", 6},
    {"instance_activate_all", 0},
    {"instance_activate_object", 1},
    {"instance_activate_region", 5},
    {"room_goto", 1},
    {"room_goto_previous", 0},
    {"room_goto_next", 0},
    {"room_previous", 1},
    {"room_next", 1},
    {"room_restart", 0},
    {"game_end", -1},
    {"game_restart", 0},
    {"game_load", 1},
    {"game_save", 1},
    {"game_save_buffer", 1},
    {"game_load_buffer", 1},
    {"game_change", 2},
    {"sleep", 1},
    {"scheduler_resolution_set", 1},
    {"scheduler_resolution_get", 0},
    {"point_in_rectangle", 6},
    {"point_in_triangle", 8},
    {"point_in_circle", 5},
    {"rectangle_in_rectangle", 8},
    {"rectangle_in_triangle", 10},
    {"rectangle_in_circle", 7},
};

// The layer group, whole; the four tileset queries stand among the tilemap built-ins.
const Row kLayerGroup[] = {
    {"layer_get_id", 1},
    {"layer_get_id_at_depth", 1},
    {"layer_get_depth", 1},
    {"layer_create", 2},
    {"layer_destroy", 1},
    {"layer_destroy_instances", 1},
    {"layer_add_instance", 2},
    {"layer_has_instance", 2},
    {"layer_set_visible", 2},
    {"layer_get_visible", 1},
    {"layer_exists", 1},
    {"layer_x", 2},
    {"layer_y", 2},
    {"layer_get_x", 1},
    {"layer_get_y", 1},
    {"layer_hspeed", 2},
    {"layer_vspeed", 2},
    {"layer_get_hspeed", 1},
    {"layer_get_vspeed", 1},
    {"layer_script_begin", 2},
    {"layer_script_end", 2},
    {"layer_shader", 2},
    {"layer_get_script_begin", 1},
    {"layer_get_script_end", 1},
    {"layer_get_shader", 1},
    {"layer_set_target_room", 1},
    {"layer_get_target_room", 0},
    {"layer_reset_target_room", 0},
    {"layer_get_all", 0},
    {"layer_get_all_elements", 1},
    {"layer_get_name", 1},
    {"layer_depth", 2},
    {"layer_get_element_layer", 1},
    {"layer_get_element_type", 1},
    {"layer_element_move", 2},
    {"layer_force_draw_depth", 2},
    {"layer_is_draw_depth_forced", 0},
    {"layer_get_forced_depth", 0},
    {"layer_background_get_id", 1},
    {"layer_background_exists", 2},
    {"layer_background_create", 2},
    {"layer_background_destroy", 1},
    {"layer_background_visible", 2},
    {"layer_background_htiled", 2},
    {"layer_background_vtiled", 2},
    {"layer_background_xscale", 2},
    {"layer_background_yscale", 2},
    {"layer_background_stretch", 2},
    {"layer_background_blend", 2},
    {"layer_background_alpha", 2},
    {"layer_background_index", 2},
    {"layer_background_speed", 2},
    {"layer_background_sprite", 2},
    {"layer_background_change", 2},
    {"layer_background_get_visible", 1},
    {"layer_background_get_sprite", 1},
    {"layer_background_get_htiled", 1},
    {"layer_background_get_vtiled", 1},
    {"layer_background_get_xscale", 1},
    {"layer_background_get_yscale", 1},
    {"layer_background_get_stretch", 1},
    {"layer_background_get_blend", 1},
    {"layer_background_get_alpha", 1},
    {"layer_background_get_index", 1},
    {"layer_background_get_speed", 1},
    {"layer_sprite_get_id", 2},
    {"layer_sprite_exists", 2},
    {"layer_sprite_create", 4},
    {"layer_sprite_destroy", 1},
    {"layer_sprite_change", 2},
    {"layer_sprite_index", 2},
    {"layer_sprite_speed", 2},
    {"layer_sprite_xscale", 2},
    {"layer_sprite_yscale", 2},
    {"layer_sprite_angle", 2},
    {"layer_sprite_blend", 2},
    {"layer_sprite_alpha", 2},
    {"layer_sprite_x", 2},
    {"layer_sprite_y", 2},
    {"layer_sprite_get_sprite", 1},
    {"layer_sprite_get_index", 1},
    {"layer_sprite_get_speed", 1},
    {"layer_sprite_get_xscale", 1},
    {"layer_sprite_get_yscale", 1},
    {"layer_sprite_get_angle", 1},
    {"layer_sprite_get_blend", 1},
    {"layer_sprite_get_alpha", 1},
    {"layer_sprite_get_x", 1},
    {"layer_sprite_get_y", 1},
    {"instance_activate_layer", 1},
    {"instance_deactivate_layer", 1},
    {"layer_tilemap_get_id", 1},
    {"layer_tilemap_exists", 2},
    {"layer_tilemap_create", 6},
    {"layer_tilemap_destroy", 1},
    {"tilemap_tileset", 2},
    {"tilemap_x", 2},
    {"tilemap_y", 2},
    {"tilemap_set", 4},
    {"tilemap_set_at_pixel", 4},
    {"tileset_get_texture", 1},
    {"tileset_get_uvs", 1},
    {"tileset_get_name", 1},
    {"tileset_get_info", 1},
    {"tilemap_get_tileset", 1},
    {"tilemap_get_tile_width", 1},
    {"tilemap_get_tile_height", 1},
    {"tilemap_get_width", 1},
    {"tilemap_get_height", 1},
    {"tilemap_set_width", 2},
    {"tilemap_set_height", 2},
    {"tilemap_get_x", 1},
    {"tilemap_get_y", 1},
    {"tilemap_get", 3},
    {"tilemap_get_at_pixel", 3},
    {"tilemap_get_cell_x_at_pixel", 3},
    {"tilemap_get_cell_y_at_pixel", 3},
    {"tilemap_clear", 2},
    {"draw_tilemap", 3},
    {"draw_tile", 5},
    {"tilemap_set_global_mask", 1},
    {"tilemap_get_global_mask", 0},
    {"tilemap_set_mask", 2},
    {"tilemap_get_mask", 1},
    {"tilemap_get_frame", 1},
    {"tile_set_empty", 1},
    {"tile_set_index", 2},
    {"tile_set_flip", 2},
    {"tile_set_mirror", 2},
    {"tile_set_rotate", 2},
    {"tile_get_empty", 1},
    {"tile_get_index", 1},
    {"tile_get_flip", 1},
    {"tile_get_mirror", 1},
    {"tile_get_rotate", 1},
    {"layer_tile_exists", 2},
    {"layer_tile_create", 8},
    {"layer_tile_destroy", 1},
    {"layer_tile_change", 2},
    {"layer_tile_xscale", 2},
    {"layer_tile_yscale", 2},
    {"layer_tile_blend", 2},
    {"layer_tile_alpha", 2},
    {"layer_tile_x", 2},
    {"layer_tile_y", 2},
    {"layer_tile_region", 5},
    {"layer_tile_visible", 2},
    {"layer_tile_get_sprite", 1},
    {"layer_tile_get_xscale", 1},
    {"layer_tile_get_yscale", 1},
    {"layer_tile_get_blend", 1},
    {"layer_tile_get_alpha", 1},
    {"layer_tile_get_x", 1},
    {"layer_tile_get_y", 1},
    {"layer_tile_get_region", 1},
    {"layer_tile_get_visible", 1},
    {"layer_instance_get_instance", 1},
    {"layer_sequence_create", 4},
    {"layer_sequence_destroy", 1},
    {"layer_sequence_exists", 2},
    {"layer_sequence_x", 2},
    {"layer_sequence_y", 2},
    {"layer_sequence_angle", 2},
    {"layer_sequence_xscale", 2},
    {"layer_sequence_yscale", 2},
    {"layer_sequence_headpos", 2},
    {"layer_sequence_headdir", 2},
    {"layer_sequence_pause", 1},
    {"layer_sequence_play", 1},
    {"layer_sequence_speedscale", 2},
    {"layer_sequence_get_x", 1},
    {"layer_sequence_get_y", 1},
    {"layer_sequence_get_angle", 1},
    {"layer_sequence_get_xscale", 1},
    {"layer_sequence_get_yscale", 1},
    {"layer_sequence_get_headpos", 1},
    {"layer_sequence_get_headdir", 1},
    {"layer_sequence_get_sequence", 1},
    {"layer_sequence_get_instance", 1},
    {"layer_sequence_is_paused", 1},
    {"layer_sequence_is_finished", 1},
    {"layer_sequence_get_speedscale", 1},
    {"layer_sequence_get_length", 1},
    {"sequence_instance_exists", 1},
    {"layer_text_get_id", 2},
    {"layer_text_exists", 2},
    {"layer_text_create", 5},
    {"layer_text_destroy", 1},
    {"layer_text_x", 2},
    {"layer_text_y", 2},
    {"layer_text_angle", 2},
    {"layer_text_xscale", 2},
    {"layer_text_yscale", 2},
    {"layer_text_blend", 2},
    {"layer_text_alpha", 2},
    {"layer_text_font", 2},
    {"layer_text_xorigin", 2},
    {"layer_text_yorigin", 2},
    {"layer_text_text", 2},
    {"layer_text_halign", 2},
    {"layer_text_valign", 2},
    {"layer_text_charspacing", 2},
    {"layer_text_linespacing", 2},
    {"layer_text_framew", 2},
    {"layer_text_frameh", 2},
    {"layer_text_wrap", 2},
    {"layer_text_get_x", 1},
    {"layer_text_get_y", 1},
    {"layer_text_get_xscale", 1},
    {"layer_text_get_yscale", 1},
    {"layer_text_get_angle", 1},
    {"layer_text_get_blend", 1},
    {"layer_text_get_alpha", 1},
    {"layer_text_get_font", 1},
    {"layer_text_get_xorigin", 1},
    {"layer_text_get_yorigin", 1},
    {"layer_text_get_text", 1},
    {"layer_text_get_halign", 1},
    {"layer_text_get_valign", 1},
    {"layer_text_get_charspacing", 1},
    {"layer_text_get_linespacing", 1},
    {"layer_text_get_framew", 1},
    {"layer_text_get_frameh", 1},
    {"layer_text_get_wrap", 1},
};

// The 3-D group, whole: matrices, the flushes, the matrix stack,
// every GPU setter, every GPU getter, the state stack, map and scissor, then the lights.
const Row kMatrixGpuLightBlock[] = {
    {"matrix_get", 1},
    {"matrix_set", 2},
    {"matrix_build_identity", 0},
    {"matrix_build", 9},
    {"matrix_build_lookat", 9},
    {"matrix_build_projection_ortho", 4},
    {"matrix_build_projection_perspective", 4},
    {"matrix_build_projection_perspective_fov", 4},
    {"matrix_multiply", 2},
    {"matrix_transform_vertex", 4},
    {"draw_texture_flush", 0},
    {"draw_flush", 0},
    {"matrix_stack_push", 0},
    {"matrix_stack_pop", 0},
    {"matrix_stack_set", 1},
    {"matrix_stack_clear", 0},
    {"matrix_stack_top", 0},
    {"matrix_stack_is_empty", 0},
    {"gpu_set_sprite_cull", 1},
    {"gpu_set_stencil_enable", 1},
    {"gpu_set_stencil_func", 1},
    {"gpu_set_stencil_ref", 1},
    {"gpu_set_stencil_read_mask", 1},
    {"gpu_set_stencil_write_mask", 1},
    {"gpu_set_stencil_fail", 1},
    {"gpu_set_stencil_depth_fail", 1},
    {"gpu_set_stencil_pass", 1},
    {"gpu_set_blendenable", 1},
    {"gpu_set_depth", 1},
    {"gpu_set_ztestenable", 1},
    {"gpu_set_zfunc", 1},
    {"gpu_set_zwriteenable", 1},
    {"gpu_set_fog", -1},
    {"gpu_set_cullmode", 1},
    {"gpu_set_blendmode", 1},
    {"gpu_set_blendmode_ext", -1},
    {"gpu_set_blendmode_ext_sepalpha", -1},
    {"gpu_set_blendequation", 1},
    {"gpu_set_blendequation_sepalpha", 2},
    {"gpu_set_colorwriteenable", -1},
    {"gpu_set_colourwriteenable", -1},
    {"gpu_set_alphatestenable", 1},
    {"gpu_set_alphatestref", 1},
    {"gpu_set_texfilter", 1},
    {"gpu_set_texfilter_ext", 2},
    {"gpu_set_texrepeat", 1},
    {"gpu_set_texrepeat_ext", 2},
    {"gpu_set_tex_filter", 1},
    {"gpu_set_tex_filter_ext", 2},
    {"gpu_set_tex_repeat", 1},
    {"gpu_set_tex_repeat_ext", 2},
    {"gpu_set_tex_mip_filter", 1},
    {"gpu_set_tex_mip_filter_ext", 2},
    {"gpu_set_tex_mip_bias", 1},
    {"gpu_set_tex_mip_bias_ext", 2},
    {"gpu_set_tex_min_mip", 1},
    {"gpu_set_tex_min_mip_ext", 2},
    {"gpu_set_tex_max_mip", 1},
    {"gpu_set_tex_max_mip_ext", 2},
    {"gpu_set_tex_max_aniso", 1},
    {"gpu_set_tex_max_aniso_ext", 2},
    {"gpu_set_tex_mip_enable", 1},
    {"gpu_set_tex_mip_enable_ext", 2},
    {"gpu_get_sprite_cull", 0},
    {"gpu_get_stencil_enable", 0},
    {"gpu_get_stencil_func", 0},
    {"gpu_get_stencil_ref", 0},
    {"gpu_get_stencil_read_mask", 0},
    {"gpu_get_stencil_write_mask", 0},
    {"gpu_get_stencil_fail", 0},
    {"gpu_get_stencil_depth_fail", 0},
    {"gpu_get_stencil_pass", 0},
    {"gpu_get_blendenable", 0},
    {"gpu_get_depth", 0},
    {"gpu_get_ztestenable", 0},
    {"gpu_get_zfunc", 0},
    {"gpu_get_zwriteenable", 0},
    {"gpu_get_fog", 0},
    {"gpu_get_cullmode", 0},
    {"gpu_get_blendmode", 0},
    {"gpu_get_blendmode_ext", 0},
    {"gpu_get_blendmode_ext_sepalpha", 0},
    {"gpu_get_blendmode_src", 0},
    {"gpu_get_blendmode_dest", 0},
    {"gpu_get_blendmode_srcalpha", 0},
    {"gpu_get_blendmode_destalpha", 0},
    {"gpu_get_blendequation", 0},
    {"gpu_get_blendequation_sepalpha", 0},
    {"gpu_get_colorwriteenable", 0},
    {"gpu_get_colourwriteenable", 0},
    {"gpu_get_alphatestenable", 0},
    {"gpu_get_alphatestref", 0},
    {"gpu_get_texfilter", 0},
    {"gpu_get_texfilter_ext", 1},
    {"gpu_get_texrepeat", 0},
    {"gpu_get_texrepeat_ext", 1},
    {"gpu_get_tex_filter", 0},
    {"gpu_get_tex_filter_ext", 1},
    {"gpu_get_tex_repeat", 0},
    {"gpu_get_tex_repeat_ext", 1},
    {"gpu_get_tex_mip_filter", 0},
    {"gpu_get_tex_mip_filter_ext", 1},
    {"gpu_get_tex_mip_bias", 0},
    {"gpu_get_tex_mip_bias_ext", 1},
    {"gpu_get_tex_min_mip", 0},
    {"gpu_get_tex_min_mip_ext", 1},
    {"gpu_get_tex_max_mip", 0},
    {"gpu_get_tex_max_mip_ext", 1},
    {"gpu_get_tex_max_aniso", 0},
    {"gpu_get_tex_max_aniso_ext", 1},
    {"gpu_get_tex_mip_enable", 0},
    {"gpu_get_tex_mip_enable_ext", 1},
    {"gpu_push_state", 0},
    {"gpu_pop_state", 0},
    {"gpu_get_state", 0},
    {"gpu_set_state", 1},
    {"gpu_set_scissor", -1},
    {"gpu_get_scissor", 0},
    {"draw_light_define_ambient", 1},
    {"draw_light_define_direction", 5},
    {"draw_light_define_point", 6},
    {"draw_light_enable", 2},
    {"draw_set_lighting", 1},
    {"draw_light_get_ambient", 0},
    {"draw_light_get", 1},
    {"draw_get_lighting", 0},
};

// The general group, from its first built-in: events, the native-library calls, debugging, GIF files,
// alarms, variables and structs, the collector, the clipboard, dates, game speed and extensions.
const Row kMiscGroup[] = {
    {"event_inherited", 0},
    {"event_perform", 2},
    {"event_perform_async", 2},
    {"event_user", 1},
    {"event_perform_object", 3},
    {"external_define", -1},
    {"external_call", -1},
    {"external_free", 1},
    {"window_handle", 0},
    {"window_device", 0},
    {"show_debug_message", -1},
    {"show_debug_message_ext", 2},
    {"show_debug_overlay", -1},
    {"is_debug_overlay_open", 0},
    {"show_debug_log", 1},
    {"debug_event", -1},
    {"debug_get_callstack", 0},
    {"gif_add_surface", 3},
    {"gif_save", 2},
    {"gif_save_buffer", 1},
    {"gif_open", -1},
    {"alarm_set", 2},
    {"alarm_get", 1},
    {"variable_global_exists", 1},
    {"variable_global_get", 1},
    {"variable_global_set", 2},
    {"variable_instance_exists", 2},
    {"variable_instance_get", 2},
    {"variable_instance_set", 3},
    {"variable_instance_get_names", 1},
    {"variable_instance_names_count", 1},
    {"variable_struct_exists", 2},
    {"variable_struct_get", 2},
    {"variable_struct_set", 3},
    {"variable_struct_set_pre", 3},
    {"variable_struct_set_post", 3},
    {"variable_struct_get_names", 1},
    {"variable_struct_names_count", 1},
    {"variable_struct_remove", 2},
    {"variable_clone", -1},
    {"variable_get_hash", 1},
    {"struct_exists", 2},
    {"struct_exists_from_hash", 2},
    {"struct_get", 2},
    {"struct_get_from_hash", 2},
    {"struct_set", 3},
    {"struct_set_from_hash", 3},
    {"struct_get_names", 1},
    {"struct_names_count", 1},
    {"struct_remove", 2},
    {"struct_remove_from_hash", 2},
    {"struct_foreach", 2},
    {"static_get", 1},
    {"static_set", 2},
    {"gc_collect", 0},
    {"gc_enable", 1},
    {"gc_is_enabled", 0},
    {"gc_get_stats", 0},
    {"gc_target_frame_time", 1},
    {"gc_get_target_frame_time", 1},
    {"clipboard_has_text", 0},
    {"clipboard_set_text", 1},
    {"clipboard_get_text", 0},
    {"date_current_datetime", 0},
    {"date_create_datetime", 6},
    {"date_valid_datetime", 6},
    {"date_inc_year", 2},
    {"date_inc_month", 2},
    {"date_inc_week", 2},
    {"date_inc_day", 2},
    {"date_inc_hour", 2},
    {"date_inc_minute", 2},
    {"date_inc_second", 2},
    {"date_get_year", 1},
    {"date_get_month", 1},
    {"date_get_week", 1},
    {"date_get_day", 1},
    {"date_get_hour", 1},
    {"date_get_minute", 1},
    {"date_get_second", 1},
    {"date_get_weekday", 1},
    {"date_get_day_of_year", 1},
    {"date_get_hour_of_year", 1},
    {"date_get_minute_of_year", 1},
    {"date_get_second_of_year", 1},
    {"date_year_span", 2},
    {"date_month_span", 2},
    {"date_week_span", 2},
    {"date_day_span", 2},
    {"date_hour_span", 2},
    {"date_minute_span", 2},
    {"date_second_span", 2},
    {"date_compare_datetime", 2},
    {"date_compare_date", 2},
    {"date_compare_time", 2},
    {"date_date_of", 1},
    {"date_time_of", 1},
    {"date_datetime_string", 1},
    {"date_date_string", 1},
    {"date_time_string", 1},
    {"date_days_in_month", 1},
    {"date_days_in_year", 1},
    {"date_leap_year", 1},
    {"date_is_today", 1},
    {"date_set_timezone", 1},
    {"date_get_timezone", 0},
    {"game_set_speed", 2},
    {"game_get_speed", 2},
    {"extension_exists", 1},
    {"extension_get_version", 1},
    {"extension_get_options", 1},
    {"extension_get_option_count", 1},
    {"extension_get_option_names", 1},
    {"extension_get_option_value", 2},
};

std::unique_ptr<E2EHarness> StartedGame() {
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}));
    EXPECT_TRUE(harness->Start()) << harness->ConsoleText();
    return harness;
}

// The table entries from `first` on are the rows, name by name, with their counts.
template <size_t N>
void ExpectRowsFrom(int32_t first, const Row (&rows)[N]) {
    for (size_t i = 0; i < N; ++i) {
        const FunctionEntry* entry = Function_EntryAt(first + static_cast<int32_t>(i));
        ASSERT_NE(entry, nullptr) << rows[i].name;
        EXPECT_STREQ(entry->name, rows[i].name) << "index " << first + static_cast<int32_t>(i);
        EXPECT_EQ(entry->argumentCount, rows[i].count) << rows[i].name;
    }
}

TEST(BuiltinGroupOrder, TheGameGroupHoldsItsBuiltinsInItsOwnOrder) {
    auto harness = StartedGame();
    int32_t first = -1, count = -1;
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::Game, &first, &count));
    ASSERT_EQ(count, static_cast<int32_t>(std::size(kGameGroup)));
    ExpectRowsFrom(first, kGameGroup);
    // The group follows the camera and view built-ins, registered before the game data is read.
    EXPECT_EQ(first, BuiltinIndex("view_set_surface_id") + 1);
    EXPECT_EQ(BuiltinIndex("move_random"), first);
    EXPECT_EQ(BuiltinIndex("instance_find"), first + 52);
    EXPECT_EQ(BuiltinIndex("game_change"), first + 89);
}

TEST(BuiltinGroupOrder, TheMiscGroupHoldsItsBuiltinsInItsOwnOrderAndCounts) {
    auto harness = StartedGame();
    int32_t first = -1, count = -1;
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::Misc, &first, &count));
    const int32_t start = BuiltinIndex("event_inherited");
    ASSERT_EQ(first + count - start, static_cast<int32_t>(std::size(kMiscGroup)));
    ExpectRowsFrom(start, kMiscGroup);
}

TEST(BuiltinGroupOrder, TheLayerBuiltinsEndTheApplicationGroupWithTheTilesetQueriesAmongThem) {
    auto harness = StartedGame();
    int32_t first = -1, count = -1;
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::Kavoko, &first, &count));
    constexpr auto kRows = static_cast<int32_t>(std::size(kLayerGroup));
    ASSERT_GE(count, kRows);
    const int32_t start = first + count - kRows;
    ExpectRowsFrom(start, kLayerGroup);
    // Two names, one body.
    EXPECT_EQ(Function_EntryAt(BuiltinIndex("layer_background_sprite"))->implementation,
              Function_EntryAt(BuiltinIndex("layer_background_change"))->implementation);
    EXPECT_EQ(BuiltinIndex("tileset_get_texture"), BuiltinIndex("tilemap_set_at_pixel") + 1);
    EXPECT_EQ(BuiltinIndex("tilemap_get_tileset"), BuiltinIndex("tileset_get_info") + 1);
}

TEST(BuiltinGroupOrder, TheMatrixGpuAndLightBuiltinsAreTheThreeDGroupInTheirOrder) {
    auto harness = StartedGame();
    int32_t first = -1, count = -1;
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::ThreeD, &first, &count));
    ASSERT_EQ(count, static_cast<int32_t>(std::size(kMatrixGpuLightBlock)));
    ExpectRowsFrom(first, kMatrixGpuLightBlock);
}

// The groups whose built-ins several areas register take their order from a list of names: a
// built-in registered in such a group but missing from its list would take an index after every
// listed one. From the first listed name on, each group holds its list and nothing else.
TEST(BuiltinGroupOrder, EveryBuiltinOfAnOrderedGroupIsInItsList) {
    auto harness = StartedGame();
    struct Ordered {
        FunctionGroup group;
        const char* const* (*list)(int32_t* count);
    };
    const Ordered groups[] = {{FunctionGroup::Game, Game_GroupOrder},
                              {FunctionGroup::Resource, Resource_GroupOrder},
                              {FunctionGroup::Interaction, Dialog_InteractionGroupOrder},
                              {FunctionGroup::Misc, General_MiscGroupOrder},
                              {FunctionGroup::DS, Ds_GroupOrder}};
    for (const Ordered& o : groups) {
        int32_t first = -1, count = -1, listed = 0;
        ASSERT_TRUE(Function_GroupRange(o.group, &first, &count));
        const char* const* names = o.list(&listed);
        const int32_t start = BuiltinIndex(names[0]);
        std::string unlisted;
        for (int32_t i = start; i < first + count; ++i) {
            const int32_t k = i - start;
            if (k >= listed || std::string(Function_EntryAt(i)->name) != names[k])
                unlisted += std::string(Function_EntryAt(i)->name) + " ";
        }
        EXPECT_EQ(unlisted, "") << "group " << static_cast<int>(o.group);
        EXPECT_EQ(first + count - start, listed) << "group " << static_cast<int>(o.group);
    }
}

// The application-surface switches, the GUI size and the device-to-GUI mouse positions are
// application built-ins: they sit in the application group with the system queries, and the graphics
// group keeps its 307 drawing, display and window rows.
TEST(BuiltinGroupOrder, TheApplicationSurfaceAndGuiBuiltinsAreInTheApplicationGroup) {
    auto harness = StartedGame();
    int32_t graphicFirst = -1, graphicCount = -1, first = -1, count = -1;
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::Graphic, &graphicFirst, &graphicCount));
    ASSERT_TRUE(Function_GroupRange(FunctionGroup::Kavoko, &first, &count));
    EXPECT_EQ(graphicCount, 307);
    const char* const kApplication[] = {"application_surface_enable", "application_surface_is_enabled",
                                        "application_surface_draw_enable", "application_get_position",
                                        "display_set_gui_size", "display_get_gui_width",
                                        "display_get_gui_height", "display_set_gui_maximise",
                                        "display_set_gui_maximize", "device_mouse_x_to_gui",
                                        "device_mouse_y_to_gui"};
    for (const char* name : kApplication) {
        const int32_t index = BuiltinIndex(name);
        EXPECT_TRUE(index >= first && index < first + count) << name << " at " << index;
    }
    // The display and window rows stay in the graphics group.
    for (const char* name : {"display_get_frequency", "window_get_visible_rects", "draw_sprite"}) {
        const int32_t index = BuiltinIndex(name);
        EXPECT_TRUE(index >= graphicFirst && index < graphicFirst + graphicCount) << name;
    }
}

// The group labels belong to the start-up trace (shown with -debugoutput), not to the game's output.
TEST(BuiltinGroupOrder, TheGroupLabelsGoToTheStartUpTrace) {
    ConsoleCapture output(kCatchMain | kCatchDebug);
    auto harness = StartedGame();
    EXPECT_FALSE(output.Has("HighScore..")) << output.Text();
    EXPECT_FALSE(output.Has("Fini")) << output.Text();
    EXPECT_TRUE(harness->ConsoleHas(
        "HighScore..Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound.."
        "Physics..Gamepad..Buffers..Networking..Shaders..Kavoko..Multiplayer..Fini"))
        << harness->ConsoleText();
}

}  // namespace

}  // namespace e2e_builtin_groups
