// The null element: what draw, build and flush give back instead of the element, so that a method
// chained after them stops with an explanation instead of configuring an element already drawn.
// It answers the element's public method names; all but two report the misuse.
#include "textlib/element/element.h"
#include "textlib/support/script_file.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

// clang-format off
#define ZV_NULL_ELEMENT_REPORTING_METHODS(X) \
    X(draw) X(starting_format) X(align) X(blend) X(gradient) X(fog) X(flash) X(origin) X(transform) \
    X(skew) X(scale_to_box) X(wrap) X(fit_to_box) X(pin_guide_width) X(line_height) X(line_spacing) \
    X(padding) X(bezier) X(right_to_left)
#define ZV_NULL_ELEMENT_REPORTING_METHODS_2(X) \
    X(region_get_active) X(__update_bbox_matrix) X(get_left) X(get_top) X(get_right) X(get_bottom) \
    X(get_width) X(get_height) X(get_bbox) X(get_bbox_revealed) X(page) X(get_page) X(get_pages) \
    X(get_page_count) X(on_last_page) X(get_wrapped) X(get_text) X(get_glyph_data) X(get_glyph_count) \
    X(get_line_count) X(reveal) X(get_reveal) X(animation_tick_speed) X(animation_speed) \
    X(get_animation_speed) X(is_animated) X(animation_sync) X(animation_wave) X(animation_shake) \
    X(animation_rainbow) X(animation_wobble) X(animation_pulse) X(animation_wheel) X(animation_cycle) \
    X(animation_jitter) X(animation_blink) X(msdf_shadow) X(msdf_border) X(msdf_feather) X(build) \
    X(flush) X(get_events) X(template) X(ignore_command_tags) X(z) X(get_z) X(overwrite) \
    X(debug_draw_bbox) X(typewriter_off) X(typewriter_reset) X(typewriter_in) X(typewriter_out) \
    X(typewriter_skip) X(typewriter_sound) X(typewriter_sound_per_char) X(typewriter_function) \
    X(typewriter_pause) X(typewriter_unpause) X(typewriter_ease) X(get_typewriter_state) \
    X(get_typewriter_paused) X(get_typewriter_pos)
// clang-format on

namespace {

RValue* NullElement_Error(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_null_element.__error", s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error,
         "Cannot call text element methods using the result from .draw()\nThis can occur in two situations:\n"
         "  1. vevizuri().draw().method();\n  2. t = vevizuri().draw(); t.method()\n\nInstead use:\n"
         "  1. vevizuri().method().draw();\n  2. t = vevizuri(); t.method(); t.draw();"_k);
    return Return(result, Value());
}

// Every reporting method: self.__error(), whatever it was given.
#define ZV_NULL_ELEMENT_REPORTER(method)                                                      \
    RValue* NullElement_##method(CInstance* s, CInstance* o, RValue* result, int, RValue**) { \
        Script script("__vevizuri_class_null_element." #method, s, o);                        \
        Line(1);                                                                              \
        Invoke(SelfValue(), v___error);                                                       \
        return Return(result, Value());                                                       \
    }
ZV_NULL_ELEMENT_REPORTING_METHODS(ZV_NULL_ELEMENT_REPORTER)
ZV_NULL_ELEMENT_REPORTING_METHODS_2(ZV_NULL_ELEMENT_REPORTER)
#undef ZV_NULL_ELEMENT_REPORTER

// No script asks a null element for regions; these two stay silent.
RValue* NullElement_region_detect(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_null_element.region_detect", s, o);
    return Return(result, Value());
}

RValue* NullElement_region_set_active(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_null_element.region_set_active", s, o);
    return Return(result, Value());
}

}  // namespace

RValue* zvl_Script___vevizuri_class_null_element(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script(__func__, s, o);
    Value statics = Statics(zvl_Script___vevizuri_class_null_element);
    Line(1);
    StaticInit(statics, v__once, [&] {
        statics[v___error] = MethodOf(NullElement_Error);
#define ZV_NULL_ELEMENT_BIND(method) statics[v_##method] = MethodOf(NullElement_##method);
        ZV_NULL_ELEMENT_REPORTING_METHODS(ZV_NULL_ELEMENT_BIND)
        ZV_NULL_ELEMENT_BIND(region_detect)
        ZV_NULL_ELEMENT_BIND(region_set_active)
        ZV_NULL_ELEMENT_REPORTING_METHODS_2(ZV_NULL_ELEMENT_BIND)
#undef ZV_NULL_ELEMENT_BIND
    });
    return Return(result, Value());
}

ZV_TEXTLIB_FILE_INITIALISER(__vevizuri_class_null_element, ZV_TEXTLIB_BINDING(__vevizuri_class_null_element))
