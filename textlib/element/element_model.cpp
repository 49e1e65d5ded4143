// The text element's model lookup: the layout inputs written as one cache name, looked up in the
// model cache, and a model built when none is alive under that name.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "textlib/element/element.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
constexpr int32_t kBufferU8 = 1;
constexpr int32_t kBufferString = 11;
constexpr int32_t kBufferText = 13;
constexpr int32_t kSeekStart = 0;

// A component of the model's cache name. A real is written in full, so that values a script steps
// by small amounts (a scale fading in by 0.005) name models of their own, not every second one.
Value NameComponent(const Value& component) {
    if (component.Kind() != VALUE_REAL) return Call(f_string, component);
    const double v = component.Real();
    if (v == std::floor(v) && std::fabs(v) < 1e15) return Call(f_string, component);
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    if (std::strtod(text, nullptr) != v) std::snprintf(text, sizeof text, "%.17g", v);
    return Value(static_cast<const char*>(text));
}

}  // namespace

RValue* zv::textlib::Element_GetModel(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.__get_model", s, o);
    ScriptArguments arguments(argc, args, 1);
    // The method's own statics, not the class's: elements see the class's members through it.
    Value statics = Statics(Element_GetModel);
    Value me = SelfValue();
    Line(1);
    if (statics[v__mcache_dict].Get().IsUndefined()) {
        statics[v__mcache_dict] = Call(zvl_Script___vevizuri_get_cache_state)[v___mcache_dict];
        statics[v__buffer] = Call(zvl_Script___vevizuri_get_buffer_a);
    }
    Line(2);
    if (me[v___flushed] == true || me[v___text] == ""_k) {
        me[v___model] = Value();
        return Return(result, me[v___model]);
    }
    Line(3);
    if (me[v___model_cache_name_dirty] == true) {
        me[v___model_cache_name_dirty] = false;
        me[v___bbox_dirty] = true;
        me[v___scale_to_box_dirty] = true;
        Value buffer = statics[v__buffer];
        Call(f_buffer_seek, buffer, kSeekStart, 0);
        const auto write = [&](const Value& component, int32_t separator) {
            Call(f_buffer_write, buffer, kBufferText, NameComponent(component));
            Call(f_buffer_write, buffer, kBufferU8, separator);
        };
        write(me[v___text], ':');
        write(me[v___starting_font], ':');
        write(me[v___starting_colour], ':');
        write(me[v___starting_halign], ':');
        write(me[v___starting_valign], ':');
        write(me[v___pre_scale], ':');
        write(me[v___line_height_min], ':');
        write(me[v___line_height_max], ':');
        write(me[v___line_spacing], ':');
        write(me[v___wrap_apply], ':');
        write(me[v___wrap_max_width] - (me[v___padding_l] + me[v___padding_r]), ':');
        write(me[v___wrap_max_height] - (me[v___padding_t] + me[v___padding_b]), ':');
        write(me[v___wrap_per_char], ':');
        write(me[v___wrap_no_pages], ':');
        write(me[v___wrap_max_scale], ':');
        Value bezier = me[v___bezier_array];
        for (int32_t i = 0; i < 6; ++i) write(bezier[i], i < 5 ? ',' : ':');
        write(me[v___bidi_hint], ':');
        write(me[v___ignore_command_tags], ':');
        write(me[v___randomize_animation], ':');
        Call(f_buffer_write, buffer, kBufferU8, 0);
        Call(f_buffer_seek, buffer, kSeekStart, 0);
        me[v___model_cache_name] = Call(f_buffer_read, buffer, kBufferString);
    }
    Line(4);
    const Value previous = me[v___model];
    Value weak = Call(f_variable_struct_get, statics[v__mcache_dict], CacheKey(me[v___model_cache_name]));
    Line(5);
    if (!weak.IsUndefined() && Call(f_weak_ref_alive, weak) && weak[v_ref].Get()[v___flushed] == false) {
        me[v___model] = weak[v_ref];
    } else if (Value::Copy(arguments[0])) {
        Line(6);
        me[v___model] =
            New(zvl_Script___vevizuri_class_model, "__vevizuri_class_model", me, me[v___model_cache_name]);
    } else {
        me[v___model] = Value();
    }
    Line(7);
    // A model built again under the same name (the fonts changed under it) may measure otherwise:
    // the boxes taken from the one before are measured again.
    if (!me[v___model].Get().IsUndefined() && me[v___model] != previous) {
        me[v___bbox_dirty] = true;
        me[v___scale_to_box_dirty] = true;
        // Text replaced by a shorter one may leave the page shown past the new last page: the page
        // moves to the last one, so drawing, every measurement and a typist on the element follow
        // the same page, and the typist starts that page over rather than wait for one that is gone.
        const Value last = me[v___model].Get()[v___pages] - 1;
        if (me[v___page] > last && last >= 0) me[v___page] = last;
    }
    return Return(result, me[v___model]);
}
