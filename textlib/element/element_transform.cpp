// The text element's transform setters. origin and transform act on the drawing matrix only, so the
// model stays; scale acts during layout and changes the model cache name; skew is a shader uniform
// read on every draw and marks nothing.
#include "textlib/element/element_setters.h"

using namespace zv;
using namespace zv::textlib;

RValue* zv::textlib::Element_Origin(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.origin", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    const Value x = Value::Copy(arguments[0]);
    const Value y = Value::Copy(arguments[1]);
    Line(1);
    Element_StoreIfChanged(me, {{&v___origin_x, x}, {&v___origin_y, y}},
                           {&v___matrix_dirty, &v___bbox_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Transform(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.transform", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    const Value xscale = Value::Copy(arguments[0]);
    Line(1);
    const Value yscale = Value::Copy(arguments[1]).IsUndefined() ? xscale : Value::Copy(arguments[1]);
    const Value angle = Value::Copy(arguments[2]).IsUndefined() ? Value(0) : Value::Copy(arguments[2]);
    Line(2);
    Element_StoreIfChanged(me,
                           {{&v___post_xscale, xscale}, {&v___post_yscale, yscale}, {&v___post_angle, angle}},
                           {&v___matrix_dirty, &v___bbox_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Scale(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.scale", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    Element_StoreIfChanged(me, {{&v___pre_scale, Value::Copy(arguments[0])}}, {&v___model_cache_name_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Skew(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return Element_StoreArguments("__vevizuri_class_element.skew", s, o, result, argc, args,
                                  {&v___skew_x, &v___skew_y});
}
