// Each script file's initialiser binds the file's scripts as global functions (method values) at
// game start; the system file's, which also starts the library, is in startup.cpp.
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_tick, ZV_TEXTLIB_BINDING(__vevizuri_tick))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_state, ZV_TEXTLIB_BINDING(__vevizuri_get_state))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_macros_map, ZV_TEXTLIB_BINDING(__vevizuri_get_macros_map))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_cache_state, ZV_TEXTLIB_BINDING(__vevizuri_get_cache_state))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_typewriter_events_map,
                            ZV_TEXTLIB_BINDING(__vevizuri_get_typewriter_events_map),
                            ZV_TEXTLIB_BINDING(__vevizuri_typewrite_events_map_initialize))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_krutidev_lookup_map,
                            ZV_TEXTLIB_BINDING(__vevizuri_get_krutidev_lookup_map),
                            ZV_TEXTLIB_BINDING(__vevizuri_krutidev_lookup_map_initialize))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_krutidev_matra_lookup_map,
                            ZV_TEXTLIB_BINDING(__vevizuri_get_krutidev_matra_lookup_map),
                            ZV_TEXTLIB_BINDING(__vevizuri_krutidev_matra_lookup_map_initialize))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_glyph_data, ZV_TEXTLIB_BINDING(__vevizuri_get_glyph_data),
                            ZV_TEXTLIB_BINDING(__vevizuri_glyph_data_initialize))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_generator_state,
                            ZV_TEXTLIB_BINDING(__vevizuri_get_generator_state),
                            ZV_TEXTLIB_BINDING(__vevizuri_class_generator_state))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_anim_properties,
                            ZV_TEXTLIB_BINDING(__vevizuri_get_anim_properties))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_buffer_a, ZV_TEXTLIB_BINDING(__vevizuri_get_buffer_a))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_buffer_b, ZV_TEXTLIB_BINDING(__vevizuri_get_buffer_b))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_effects_map, ZV_TEXTLIB_BINDING(__vevizuri_get_effects_map))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_effects_slash_map,
                            ZV_TEXTLIB_BINDING(__vevizuri_get_effects_slash_map))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_external_sound_map,
                            ZV_TEXTLIB_BINDING(__vevizuri_get_external_sound_map))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_get_font_data_map, ZV_TEXTLIB_BINDING(__vevizuri_get_font_data_map))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_config_colours, ZV_TEXTLIB_BINDING(__vevizuri_config_colours))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_rgb_to_bgr, ZV_TEXTLIB_BINDING(vevizuri_rgb_to_bgr))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_effects_maps_initialize,
                            ZV_TEXTLIB_BINDING(__vevizuri_effects_maps_initialize))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_class_font, ZV_TEXTLIB_BINDING(__vevizuri_class_font))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_font_add_all_from_project,
                            ZV_TEXTLIB_BINDING(__vevizuri_font_add_all_from_project))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_font_add_from_project,
                            ZV_TEXTLIB_BINDING(__vevizuri_font_add_from_project))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_font_add_msdf_from_project,
                            ZV_TEXTLIB_BINDING(__vevizuri_font_add_msdf_from_project))
ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_font_add_sprite, ZV_TEXTLIB_BINDING(__vevizuri_font_add_sprite),
                            ZV_TEXTLIB_BINDING(__vevizuri_font_add_sprite_ext),
                            ZV_TEXTLIB_BINDING(__vevizuri_font_add_sprite_common))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_rename, ZV_TEXTLIB_BINDING(vevizuri_font_rename))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_font_scale, ZV_TEXTLIB_BINDING(vevizuri_font_scale))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_wave, ZV_TEXTLIB_BINDING(vevizuri_anim_wave))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_shake, ZV_TEXTLIB_BINDING(vevizuri_anim_shake))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_rainbow, ZV_TEXTLIB_BINDING(vevizuri_anim_rainbow))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_wobble, ZV_TEXTLIB_BINDING(vevizuri_anim_wobble))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_pulse, ZV_TEXTLIB_BINDING(vevizuri_anim_pulse))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_wheel, ZV_TEXTLIB_BINDING(vevizuri_anim_wheel))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_cycle, ZV_TEXTLIB_BINDING(vevizuri_anim_cycle))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_jitter, ZV_TEXTLIB_BINDING(vevizuri_anim_jitter))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_blink, ZV_TEXTLIB_BINDING(vevizuri_anim_blink))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri_anim_reset, ZV_TEXTLIB_BINDING(vevizuri_anim_reset))

