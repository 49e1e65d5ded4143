// The text element's format setters: the starting format enters the model cache name, so a change
// marks it dirty; blend, gradient and flash only reach the shaders and mark nothing.
#include "textlib/element/element_setters.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The colour argument of blend, gradient and flash: a name is looked up in the method's own static
// copy of the named colours, taken on its first call. False (after the error) for an unknown name.
bool ColourArgument(CompiledFunction method, Value& colour) {
    Value statics = Statics(method);
    StaticInit(statics, v__once,
               [&] { statics[v__colors_struct] = Call(zvl_Script___vevizuri_config_colours); });
    if (!Call(f_is_string, colour)) return true;
    const Value name = colour;
    colour = Call(f_variable_struct_get, statics[v__colors_struct], name);
    if (!colour.IsUndefined()) return true;
    Call(zvl_Script___vevizuri_error, "Colour name \""_k + name + "\" not recognised"_k);
    return false;
}

// The engine's 24-bit colour integer kept as a 64-bit integer.
Value Colour24(const Value& colour) {
    return Value(colour.Int64() & 0xFFFFFF);
}

// gradient and flash: both members written on every call, the alpha undefined included.
RValue* ColourAndAlpha(CompiledFunction method, RValue* result, int argc, RValue** args,
                       const CompiledNameEntry& colourMember, const CompiledNameEntry& alphaMember) {
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Value colour = Value::Copy(arguments[0]);
    Line(1);
    if (!ColourArgument(method, colour)) return Return(result, Value());
    Line(2);
    me[colourMember] = Colour24(colour);
    me[alphaMember] = Value::Copy(arguments[1]);
    return Return(result, me);
}

}  // namespace

RValue* zv::textlib::Element_StartingFormat(CInstance* s, CInstance* o, RValue* result, int argc,
                                            RValue** args) {
    Script script("__vevizuri_class_element.starting_format", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    const Value font = Value::Copy(arguments[0]);
    Value colour = Value::Copy(arguments[1]);
    Line(1);
    if (Call(f_is_string, font)) {
        Element_StoreIfChanged(me, {{&v___starting_font, font}}, {&v___model_cache_name_dirty});
    } else if (!font.IsUndefined()) {
        Call(
            zvl_Script___vevizuri_error,
            "Fonts should be specified using their name as a string\nUse <undefined> to not set a new font"_k);
    }
    Line(2);
    if (!colour.IsUndefined()) {
        colour = Call(zvl_Script___vevizuri_process_colour, colour);
        // Compared before masking, as the stored integer is: a negative colour is ignored silently.
        if (!colour.IsUndefined() && colour >= 0 && colour != me[v___starting_colour]) {
            me[v___model_cache_name_dirty] = true;
            me[v___starting_colour] = Colour24(colour);
        }
    }
    return Return(result, me);
}

RValue* zv::textlib::Element_Align(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.align", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Value halign = Value::Copy(arguments[0]);
    const Value valign = Value::Copy(arguments[1]);
    Line(1);
    if (halign == "pin_left"_k)
        halign = 3;
    else if (halign == "pin_centre"_k || halign == "pin_center"_k)
        halign = 4;
    else if (halign == "pin_right"_k)
        halign = 5;
    else if (halign == "fa_justify"_k)
        halign = 6;
    Line(2);
    Element_StoreIfChanged(me, {{&v___starting_halign, halign}}, {&v___model_cache_name_dirty});
    Line(3);
    Element_StoreIfChanged(me, {{&v___starting_valign, valign}}, {&v___model_cache_name_dirty});
    return Return(result, me);
}

RValue* zv::textlib::Element_Blend(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.blend", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Value colour = Value::Copy(arguments[0]);
    const Value alpha = Value::Copy(arguments[1]);
    Line(1);
    if (!ColourArgument(Element_Blend, colour)) return Return(result, Value());
    Line(2);
    if (!colour.IsUndefined()) me[v___blend_colour] = Colour24(colour);
    if (!alpha.IsUndefined()) me[v___blend_alpha] = alpha;
    return Return(result, me);
}

RValue* zv::textlib::Element_Gradient(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.gradient", s, o);
    return ColourAndAlpha(Element_Gradient, result, argc, args, v___gradient_colour, v___gradient_alpha);
}

RValue* zv::textlib::Element_Fog(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.fog", s, o);
    Line(1);
    Call(zvl_Script___vevizuri_error, ".fog() has been replaced by .flash()"_k);
    return Return(result, Value());
}

RValue* zv::textlib::Element_Flash(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.flash", s, o);
    return ColourAndAlpha(Element_Flash, result, argc, args, v___flash_colour, v___flash_alpha);
}
