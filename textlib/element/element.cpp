// The text element's construction and the library's entry point, vevizuri(): elements are cached by
// text and unique id, so the usual vevizuri(text).draw(x, y) each frame finds the element (and with
// it the model) made the first time.
#include "textlib/element/element.h"

#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

RValue* zvl_Script___vevizuri_class_element(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(zvl_Script___vevizuri_class_element);
    Value me = SelfValue();
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v___vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
        Value cache = Call(zvl_Script___vevizuri_get_cache_state);
        statics[v___ecache_array] = cache[v___ecache_array];
        statics[v___ecache_dict] = cache[v___ecache_dict];
        statics[v___ecache_name_array] = cache[v___ecache_name_array];
#define ZV_ELEMENT_METHOD_BIND(method, function) statics[v_##method] = MethodOf(function);
        ZV_ELEMENT_METHODS(ZV_ELEMENT_METHOD_BIND)
#undef ZV_ELEMENT_METHOD_BIND
    });
    Line(2);
    me[v___text] = Value::Copy(arguments[0]);
    me[v___unique_id] = Value::Copy(arguments[1]);
    me[v___cache_name] = me[v___unique_id].Get().IsUndefined()
                             ? me[v___text] + ":default"_k
                             : me[v___text] + ":"_k + Call(f_string, me[v___unique_id]);
    Line(3);
    Value older = Call(f_variable_struct_get, me[v___ecache_dict], CacheKey(me[v___cache_name]));
    if (!older.IsUndefined() && Call(f_weak_ref_alive, older) && older[v_ref].Get()[v___flushed] == false) {
        Call(zvl_Script___vevizuri_trace, "Warning! Flushing element \""_k, me[v___cache_name],
             "\" due to cache name collision"_k);
        Invoke(older[v_ref], v_flush);
    }
    Line(4);
    Call(f_variable_struct_set, me[v___ecache_dict], CacheKey(me[v___cache_name]),
         Call(f_weak_ref_create, me));
    Call(f_array_push, me[v___ecache_array], me);
    Call(f_array_push, me[v___ecache_name_array], me[v___cache_name]);
    Line(5);
    Value state = me[v___vevizuri_state];
    me[v___flushed] = false;
    me[v___model_cache_name_dirty] = true;
    me[v___model_cache_name] = Value();
    me[v___model] = Value();
    me[v___last_drawn] = state[v___frames];
    me[v___freeze] = false;
    me[v___starting_font] = state[v___default_font];
    me[v___starting_colour] = Call(zvl_Script___vevizuri_process_colour, 16777215);
    me[v___starting_halign] = 0;
    me[v___starting_valign] = 0;
    me[v___blend_colour] = 16777215;
    me[v___blend_alpha] = 1;
    me[v___skew_x] = 0;
    me[v___skew_y] = 0;
    me[v___gradient_colour] = 0;
    me[v___gradient_alpha] = 0;
    me[v___flash_colour] = 16777215;
    me[v___flash_alpha] = 0;
    me[v___randomize_animation] = false;
    me[v___origin_x] = 0;
    me[v___origin_y] = 0;
    me[v___pre_scale] = 1;
    me[v___post_xscale] = 1;
    me[v___post_yscale] = 1;
    me[v___post_angle] = 0;
    me[v___matrix_dirty] = true;
    me[v___matrix] = Value();
    me[v___matrix_inverse] = Value();
    me[v___matrix_x] = Value();
    me[v___matrix_y] = Value();
    me[v___wrap_apply] = false;
    me[v___wrap_max_width] = -1;
    me[v___wrap_max_height] = -1;
    me[v___wrap_per_char] = false;
    me[v___wrap_no_pages] = false;
    me[v___wrap_max_scale] = 1;
    me[v___scale_to_box_dirty] = true;
    me[v___scale_to_box_width] = 0;
    me[v___scale_to_box_height] = 0;
    me[v___scale_to_box_maximise] = false;
    me[v___scale_to_box_scale] = Value();
    me[v___line_height_min] = -1;
    me[v___line_height_max] = -1;
    me[v___line_spacing] = "100%"_k;
    me[v___page] = 0;
    me[v___ignore_command_tags] = false;
    me[v___template] = Value();
    me[v___bezier_array] = Call(f_array_create, 6, 0);
    me[v___bezier_using] = false;
    me[v___tw_reveal] = Value();
    me[v___tw_reveal_window_array] = Call(f_array_create, 6, 0);
    me[v___animation_time] = BuiltinVariable("current_time");
    me[v___animation_speed] = 1;
    me[v___animation_blink_state] = true;
    me[v___padding_l] = 0;
    me[v___padding_t] = 0;
    me[v___padding_r] = 0;
    me[v___padding_b] = 0;
    me[v___msdf_shadow_colour] = 0;
    me[v___msdf_shadow_alpha] = 0;
    me[v___msdf_shadow_xoffset] = 0;
    me[v___msdf_shadow_yoffset] = 0;
    me[v___msdf_shadow_softness] = 0;
    me[v___msdf_border_colour] = 0;
    me[v___msdf_border_thickness] = 0;
    me[v___msdf_feather_thickness] = 1;
    me[v___bidi_hint] = Value();
    me[v___z] = 0;
    me[v___region_active] = Value();
    me[v___region_glyph_start] = 0;
    me[v___region_glyph_end] = 0;
    me[v___region_colour] = 0;
    me[v___region_blend] = 0;
    me[v___bbox_dirty] = true;
    me[v___bbox_matrix] = Value();
    me[v___bbox_raw_width] = 1;
    me[v___bbox_raw_height] = 1;
    me[v___bbox_aabb_left] = 0;
    me[v___bbox_aabb_top] = 0;
    me[v___bbox_aabb_right] = 0;
    me[v___bbox_aabb_bottom] = 0;
    me[v___bbox_aabb_width] = 1;
    me[v___bbox_aabb_height] = 1;
    me[v___bbox_obb_x0] = 0;
    me[v___bbox_obb_y0] = 0;
    me[v___bbox_obb_x1] = 0;
    me[v___bbox_obb_y1] = 0;
    me[v___bbox_obb_x2] = 0;
    me[v___bbox_obb_y2] = 0;
    me[v___bbox_obb_x3] = 0;
    me[v___bbox_obb_y3] = 0;
    return Return(result, Value());
}

RValue* zvl_Script_vevizuri(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 2);
    Value statics = Statics(zvl_Script_vevizuri);
    Line(1);
    const Value text = Value::Copy(arguments[0]);
    const Value uniqueId = Value::Copy(arguments[1]);
    Line(2);
    StaticInit(statics, v__once,
               [&] { statics[v__ecache_dict] = Call(zvl_Script___vevizuri_get_cache_state)[v___ecache_dict]; });
    Line(3);
    if (Call(f_is_struct, text) && Call(f_instanceof, text) == "__vevizuri_class_element"_k) {
        Call(zvl_Script___vevizuri_error,
             "vevizuri() should not be used to access/draw text elements\nPlease instead call the .draw() method on a text element e.g. vevizuri(\"text\").draw(x, y);"_k);
        return Return(result, Value());
    }
    Line(4);
    const Value asString = Call(f_string, text);
    const Value cacheName =
        uniqueId.IsUndefined() ? asString + ":default"_k : asString + ":"_k + Call(f_string, uniqueId);
    Line(5);
    Value weak = Call(f_variable_struct_get, statics[v__ecache_dict], CacheKey(cacheName));
    if (!weak.IsUndefined() && Call(f_weak_ref_alive, weak)) {
        Value element = weak[v_ref];
        if (element[v___flushed] == false) return Return(result, element);
    }
    Line(6);
    return Return(result, New(zvl_Script___vevizuri_class_element, "__vevizuri_class_element", asString, uniqueId));
}

ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_class_element, ZV_TEXTLIB_BINDING(__vevizuri_class_element))
ZV_TEXTLIB_FILE_INITIALISER(vevizuri, ZV_TEXTLIB_BINDING(vevizuri))
