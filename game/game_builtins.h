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
    X(object_get_name) \
    X(variable_struct_exists) \
    X(variable_struct_get) \
    X(variable_struct_set) \
    X(array_contains) \
    X(effect_create_below) \
    X(instance_exists) \
    X(gamepad_button_check_pressed) \
    X(position_meeting) \
    X(event_perform) \
    X(event_inherited) \
    X(object_is_ancestor) \
    X(instance_create_layer) \
    X(fx_create) \
    X(fx_set_parameter) \
    X(layer_set_fx) \
    X(game_get_speed) \
    X(gamepad_set_vibration) \
    X(part_system_create_layer) \
    X(part_system_clear) \
    X(part_type_create) \
    X(part_type_direction) \
    X(part_type_speed) \
    X(part_type_shape) \
    X(part_type_size) \
    X(part_type_life) \
    X(part_type_colour3) \
    X(part_type_alpha3) \
    X(part_emitter_create) \
    X(part_emitter_region) \
    X(part_emitter_burst) \
    X(random_range) \
    X(irandom_range) \
    X(instance_activate_object) \
    X(draw_self) \
    X(draw_set_alpha) \
    X(draw_line_width_colour) \
    X(object_get_parent) \
    X(min) \
    X(max) \
    X(method) \
    X(time_source_create) \
    X(time_source_start) \
    X(part_system_destroy) \
    /* the list ends here */

#define ZV_GAME_BUILTIN_DECLARE(name) extern ScriptBuiltin f_##name;
ZV_GAME_BUILTINS(ZV_GAME_BUILTIN_DECLARE)
#undef ZV_GAME_BUILTIN_DECLARE
