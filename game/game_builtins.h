// The built-in functions the game's compiled code calls, each a ScriptBuiltin (f_<name>) whose name
// entry loading binds to the built-in's index. A name the runner does not register stops the load.
#pragma once

#include "game/support/script_access.h"

#define ZV_GAME_BUILTINS(X)             \
    X(array_length)                     \
    X(array_push)                       \
    X(array_sort)                       \
    X(asset_get_index)                  \
    X(audio_play_sound)                 \
    X(display_set_timing_method)        \
    X(draw_set_colour)                  \
    X(draw_set_font)                    \
    X(draw_sprite_ext)                  \
    X(draw_text)                        \
    X(effect_create_above)              \
    X(environment_get_variable)         \
    X(file_exists)                      \
    X(file_text_close)                  \
    X(file_text_open_write)             \
    X(file_text_write_string)           \
    X(file_text_writeln)                \
    X(gamepad_axis_value)               \
    X(game_end)                         \
    X(get_timer)                        \
    X(instance_create_depth)            \
    X(instance_destroy)                 \
    X(instance_number)                  \
    X(irandom)                          \
    X(keyboard_check_pressed)           \
    X(physics_fixture_bind)             \
    X(physics_fixture_create)           \
    X(physics_fixture_delete)           \
    X(physics_fixture_set_circle_shape) \
    X(physics_fixture_set_density)      \
    X(physics_fixture_set_edge_shape)   \
    X(physics_fixture_set_friction)     \
    X(physics_fixture_set_restitution)  \
    X(physics_world_gravity)            \
    X(random)                           \
    X(random_set_seed)                  \
    X(real)                             \
    X(show_debug_message)               \
    X(string)                           \
    X(string_digits)                    \
    X(string_format) \
    X(load_csv) \
    X(ds_grid_height) \
    X(ds_grid_get) \
    X(ds_map_create) \
    X(ds_map_add) \
    X(ds_map_find_value) \
    X(string_replace_all) \
    X(variable_global_exists) \
    X(json_stringify) \
    X(is_struct) \
    X(is_numeric) \
    X(is_bool) \
    X(is_string) \
    X(is_array) \
    X(variable_struct_set) \
    X(variable_struct_get) \
    X(variable_struct_exists) \
    X(file_rename) \
    X(audio_group_set_gain) \
    X(audio_group_load) \
    X(script_execute) \
    X(array_contains) \
    X(game_set_speed) \
    X(physics_world_update_speed) \
    X(display_reset) \
    X(variable_global_get) \
    X(typeof) \
    X(string_upper) \
    X(event_inherited) \
    X(position_meeting) \
    X(gamepad_button_check) \
    X(gamepad_button_check_pressed) \
    X(event_user) \
    X(mouse_check_button) \
    X(mouse_check_button_released) \
    X(sprite_get_name) \
    /* the list ends here */

#define ZV_GAME_BUILTIN_DECLARE(name) extern ScriptBuiltin f_##name;
ZV_GAME_BUILTINS(ZV_GAME_BUILTIN_DECLARE)
#undef ZV_GAME_BUILTIN_DECLARE
