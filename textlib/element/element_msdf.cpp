// The text element's MSDF effect settings: read afresh by every draw, so they are written as given
// and mark nothing; only the shadow's softness is kept from going below 0.
#include "textlib/element/element_setters.h"

using namespace zv;
using namespace zv::textlib;

RValue* zv::textlib::Element_MsdfShadow(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.msdf_shadow", s, o);
    ScriptArguments arguments(argc, args, 5);
    Value me = SelfValue();
    Line(1);
    Value softness = Value::Copy(arguments[4]);
    if (softness.IsUndefined()) softness = 1;
    Line(2);
    me[v___msdf_shadow_colour] = Value::Copy(arguments[0]);
    me[v___msdf_shadow_alpha] = Value::Copy(arguments[1]);
    me[v___msdf_shadow_xoffset] = Value::Copy(arguments[2]);
    me[v___msdf_shadow_yoffset] = Value::Copy(arguments[3]);
    Line(3);
    me[v___msdf_shadow_softness] = Call(f_max, 0, softness);
    return Return(result, me);
}

RValue* zv::textlib::Element_MsdfBorder(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return Element_StoreArguments("__vevizuri_class_element.msdf_border", s, o, result, argc, args,
                                  {&v___msdf_border_colour, &v___msdf_border_thickness});
}

RValue* zv::textlib::Element_MsdfFeather(CInstance* s, CInstance* o, RValue* result, int argc,
                                         RValue** args) {
    return Element_StoreArguments("__vevizuri_class_element.msdf_feather", s, o, result, argc, args,
                                  {&v___msdf_feather_thickness});
}
