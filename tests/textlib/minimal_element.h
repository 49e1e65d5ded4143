// A text element as the layout reads it, without the element class: a struct with the members and
// starting values a fresh element has, for tests and benchmarks that build models directly.
//
//   Value element = TextElement_Minimal("Hello", "fnt_fixture");
//   Value model = TextElement_NewModel(element, "Hello:");
#pragma once

#include <string>

#include "runner/core/compiled/script_scope.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

inline zv::Value Member(const zv::Value& target, const char* name) {
    return zv::Call(zv::textlib::f_variable_struct_get, target, name);
}
inline void SetMember(const zv::Value& target, const char* name, const zv::Value& value) {
    zv::Call(zv::textlib::f_variable_struct_set, target, name, value);
}

// An element with the layout settings a fresh element has; its text and starting font from the test.
inline zv::Value TextElement_Minimal(const std::string& text, const zv::Value& font) {
    using namespace zv;
    using namespace zv::textlib;
    Value e = Value::Struct();
    SetMember(e, "__text", text);
    SetMember(e, "__unique_id", Value());
    SetMember(e, "__flushed", false);
    SetMember(e, "__freeze", false);
    SetMember(e, "__starting_font", font);
    SetMember(e, "__starting_colour", 16777215.0);
    SetMember(e, "__starting_halign", 0.0);
    SetMember(e, "__starting_valign", 0.0);
    SetMember(e, "__randomize_animation", false);
    SetMember(e, "__pre_scale", 1.0);
    SetMember(e, "__wrap_apply", false);
    SetMember(e, "__wrap_max_width", -1.0);
    SetMember(e, "__wrap_max_height", -1.0);
    SetMember(e, "__wrap_per_char", false);
    SetMember(e, "__wrap_no_pages", false);
    SetMember(e, "__wrap_max_scale", 1.0);
    SetMember(e, "__line_height_min", -1.0);
    SetMember(e, "__line_height_max", -1.0);
    SetMember(e, "__line_spacing", "100%");
    SetMember(e, "__page", 0.0);
    SetMember(e, "__ignore_command_tags", false);
    SetMember(e, "__bezier_array", Call(f_array_create, 6, 0));
    SetMember(e, "__bezier_using", false);
    SetMember(e, "__padding_l", 0.0);
    SetMember(e, "__padding_t", 0.0);
    SetMember(e, "__padding_r", 0.0);
    SetMember(e, "__padding_b", 0.0);
    SetMember(e, "__msdf_feather_thickness", 1.0);
    SetMember(e, "__msdf_border_thickness", 0.0);
    SetMember(e, "__msdf_shadow_alpha", 0.0);
    SetMember(e, "__bidi_hint", Value());
    return e;
}

// The library's own element (vevizuri) of the text on the given starting font, its box-scaling factor
// 1 (no box is set) and its drawing matrix stale.
inline zv::Value TextElement_Made(const std::string& text, const zv::Value& font) {
    zv::Value e = zv::Call(zvl_Script_vevizuri, text);
    SetMember(e, "__starting_font", font);
    SetMember(e, "__scale_to_box_scale", 1.0);
    SetMember(e, "__scale_to_box_dirty", false);
    SetMember(e, "__matrix_dirty", true);
    return e;
}

inline zv::Value TextElement_NewModel(const zv::Value& element, const std::string& cacheName) {
    return zv::textlib::New(zvl_Script___vevizuri_class_model, "__vevizuri_class_model", element, cacheName);
}
