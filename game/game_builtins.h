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
    X(instance_exists) \
    X(floor) \
    X(random_range) \
    X(object_get_parent) \
    X(object_is_ancestor) \
    X(effect_create_below) \
    X(instance_create_layer) \
    X(instance_change) \
    /* the list ends here */

#define ZV_GAME_BUILTIN_DECLARE(name) extern ScriptBuiltin f_##name;
ZV_GAME_BUILTINS(ZV_GAME_BUILTIN_DECLARE)
#undef ZV_GAME_BUILTIN_DECLARE
