// The text element's layout limits. wrap, fit_to_box and pin_guide_width share the six wrapping
// members and switch the element between wrapping, fitting to a box and a bare pin guide; each
// returns early when its own mode is already set up the same way, so a chain repeated every frame
// causes no rebuild.
#include "textlib/element/element_setters.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The flags every change of the wrapping members raises.
void MarkLayoutBoxDirty(Value& me) {
    me[v___model_cache_name_dirty] = true;
    me[v___bbox_dirty] = true;
    me[v___scale_to_box_dirty] = true;
}

bool WrapMembersAre(Value& me, bool apply, const Value& width, const Value& height, const Value& perChar,
                    bool noPages, const Value& maxScale) {
    return me[v___wrap_apply] == apply && width == me[v___wrap_max_width] &&
           height == me[v___wrap_max_height] && perChar == me[v___wrap_per_char] &&
           me[v___wrap_no_pages] == noPages && maxScale == me[v___wrap_max_scale];
}

void StoreWrapMembers(Value& me, bool apply, const Value& width, const Value& height, const Value& perChar,
                      bool noPages, const Value& maxScale) {
    me[v___wrap_apply] = apply;
    me[v___wrap_max_width] = width;
    me[v___wrap_max_height] = height;
    me[v___wrap_per_char] = perChar;
    me[v___wrap_no_pages] = noPages;
    me[v___wrap_max_scale] = maxScale;
}

// wrap and fit_to_box: nothing when the same mode is already set up with the same box; fitting
// also moves the matrix, which takes the fitted scale.
void SetWrapping(Value& me, const Value& width, const Value& height, const Value& perChar, bool fit,
                 const Value& maxScale) {
    if (WrapMembersAre(me, true, width, height, perChar, fit, maxScale)) return;
    MarkLayoutBoxDirty(me);
    if (fit) me[v___matrix_dirty] = true;
    // Wrapping applies for a finite width of 0 or more; anything else lays out without a limit.
    const bool apply = width >= 0 && !Call(f_is_infinity, width);
    StoreWrapMembers(me, apply, width, height, perChar, fit, maxScale);
}

// An argument left out (or passed undefined) takes the setter's default.
Value Defaulted(const Value& v, const Value& fallback) {
    return v.IsUndefined() ? fallback : v;
}

// scale_to_box's box sides: left out or negative places no limit.
Value BoxSide(const Value& v) {
    return v.IsUndefined() || v < 0 ? Value(0) : v;
}

}  // namespace

RValue* zv::textlib::Element_ScaleToBox(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.scale_to_box", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    Line(1);
    const Value maximise = Defaulted(Value::Copy(arguments[2]), false);
    Line(2);
    const Value width = BoxSide(Value::Copy(arguments[0]));
    const Value height = BoxSide(Value::Copy(arguments[1]));
    Line(3);
    Element_StoreIfChanged(me,
                           {{&v___scale_to_box_width, width},
                            {&v___scale_to_box_height, height},
                            {&v___scale_to_box_maximise, maximise}},
                           {&v___scale_to_box_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Wrap(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.wrap", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    const Value width = Value::Copy(arguments[0]);
    Line(1);
    const Value height = Defaulted(Value::Copy(arguments[1]), -1);
    const Value perChar = Defaulted(Value::Copy(arguments[2]), false);
    Line(2);
    SetWrapping(me, width, height, perChar, false, 1);
    return Return(result, me);
}

RValue* zv::textlib::Element_FitToBox(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.fit_to_box", s, o);
    ScriptArguments arguments(argc, args, 4);
    Value me = SelfValue();
    const Value width = Value::Copy(arguments[0]);
    Line(1);
    // A left-out height means no page limit, as it does for wrap.
    const Value height = Defaulted(Value::Copy(arguments[1]), -1);
    const Value perChar = Defaulted(Value::Copy(arguments[2]), false);
    const Value maxScale = Defaulted(Value::Copy(arguments[3]), 1);
    Line(2);
    SetWrapping(me, width, height, perChar, true, maxScale);
    return Return(result, me);
}

RValue* zv::textlib::Element_PinGuideWidth(CInstance* s, CInstance* o, RValue* result, int argc,
                                           RValue** args) {
    Script script("__vevizuri_class_element.pin_guide_width", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value width = Value::Copy(arguments[0]);
    Line(1);
    if (WrapMembersAre(me, false, width, -1, false, false, 1)) return Return(result, me);
    Line(2);
    MarkLayoutBoxDirty(me);
    StoreWrapMembers(me, false, width, -1, false, false, 1);
    return Return(result, me);
}

RValue* zv::textlib::Element_LineHeight(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.line_height", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    const Value minimum = Value::Copy(arguments[0]);
    const Value maximum = Value::Copy(arguments[1]);
    Line(1);
    Element_StoreIfChanged(me, {{&v___line_height_min, minimum}}, {&v___model_cache_name_dirty});
    Line(2);
    Element_StoreIfChanged(me, {{&v___line_height_max, maximum}}, {&v___model_cache_name_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_LineSpacing(CInstance* s, CInstance* o, RValue* result, int argc,
                                         RValue** args) {
    Script script("__vevizuri_class_element.line_spacing", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    // Kept as given; the model build reads a number or a percentage.
    Element_StoreIfChanged(me, {{&v___line_spacing, Value::Copy(arguments[0])}},
                           {&v___model_cache_name_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Padding(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.padding", s, o);
    ScriptArguments arguments(argc, args, 4);
    Value me = SelfValue();
    const Value l = Value::Copy(arguments[0]), t = Value::Copy(arguments[1]);
    const Value r = Value::Copy(arguments[2]), b = Value::Copy(arguments[3]);
    Line(1);
    Element_StoreIfChanged(
        me, {{&v___padding_l, l}, {&v___padding_t, t}, {&v___padding_r, r}, {&v___padding_b, b}},
        {&v___model_cache_name_dirty, &v___matrix_dirty, &v___bbox_dirty, &v___scale_to_box_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Bezier(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.bezier", s, o);
    Value me = SelfValue();
    Line(1);
    Value curve;
    if (argc <= 0) {
        Line(2);
        curve = Call(f_array_create, 6, 0);
    } else if (argc == 8) {
        Line(3);
        double p[8];
        bool numeric = true;
        for (int i = 0; i < 8; ++i) numeric = numeric && Call(f_is_numeric, Value::Copy(args[i]));
        if (!numeric) {
            Value warning = "Warning! One or more Bezier parameters were not numeric ("_k;
            for (int i = 0; i < 8; ++i) warning += (i ? ", "_k : ""_k) + Call(f_string, Value::Copy(args[i]));
            Call(zvl_Script___vevizuri_trace, warning + ")"_k);
        }
        for (int i = 0; i < 8; ++i) p[i] = numeric ? Value::Copy(args[i]).Real() : 0.0;
        curve = Value::Array({p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1], p[6] - p[0], p[7] - p[1]});
    } else {
        Line(4);
        Call(zvl_Script___vevizuri_error,
             "Wrong number of arguments ("_k + Call(f_string, argc) + ") provided\nExpecting 0 or 8"_k);
        return Return(result, Value());
    }
    Line(5);
    if (!Call(f_array_equals, curve, me[v___bezier_array])) {
        me[v___model_cache_name_dirty] = true;
        me[v___bezier_array] = curve;
        me[v___bezier_using] = true;
    }
    return Return(result, me);
}

RValue* zv::textlib::Element_RightToLeft(CInstance* s, CInstance* o, RValue* result, int argc,
                                         RValue** args) {
    Script script("__vevizuri_class_element.right_to_left", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value state = Value::Copy(arguments[0]);
    Line(1);
    const Value hint = state.IsUndefined() ? Value() : Value(static_cast<int64_t>(state ? 6 : 4));
    Line(2);
    Element_StoreIfChanged(me, {{&v___bidi_hint, hint}}, {&v___model_cache_name_dirty});
    return Return(result, me);
}
