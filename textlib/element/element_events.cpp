// The text element's in-text events, and the outline of its wrap box for debugging layouts.
#include "textlib/element/element.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
constexpr int32_t kRed = 255;
constexpr int32_t kCentre = 1;
constexpr int32_t kFar = 2;
}  // namespace

RValue* zv::textlib::Element_GetEvents(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.get_events", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value statics = Statics(zvl_Script___vevizuri_class_element);
    Value me = SelfValue();
    const Value position = Value::Copy(arguments[0]);
    Value page = Value::Copy(arguments[1]);
    Value useLines = Value::Copy(arguments[2]);
    Line(1);
    if (useLines.IsUndefined()) useLines = false;
    Line(2);
    if (statics[v__empty_array].Get().IsUndefined()) statics[v__empty_array] = Value::Array({});
    Line(3);
    Value model = Invoke(me, v___get_model, true);
    Line(4);
    if (!Call(f_is_struct, model)) return Return(result, statics[v__empty_array]);
    if (page.IsUndefined()) page = me[v___page];
    Line(5);
    Value pages = model[v___pages_array];
    Value pageStruct = pages[page.Int()];
    Line(6);
    const Value eventsStruct =
        useLines ? Value(pageStruct[v___line_events]) : Value(pageStruct[v___char_events]);
    Line(7);
    const Value events = Call(f_variable_struct_get, eventsStruct, position);
    Line(8);
    return Return(result, Call(f_is_array, events) ? events : Value(statics[v__empty_array]));
}

RValue* zv::textlib::Element_DebugDrawBbox(CInstance* s, CInstance* o, RValue* result, int argc,
                                           RValue** args) {
    Script script("__vevizuri_class_element.debug_draw_bbox", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Value x = Value::Copy(arguments[0]);
    Value y = Value::Copy(arguments[1]);
    Line(1);
    const Value colour = Call(f_draw_get_colour);
    Line(2);
    Call(f_draw_set_colour, kRed);
    Line(3);
    if (me[v___starting_halign] == kCentre)
        x -= me[v___wrap_max_width] / 2.0;
    else if (me[v___starting_halign] == kFar)
        x -= me[v___wrap_max_width];
    Line(4);
    if (me[v___starting_valign] == kCentre)
        y -= me[v___wrap_max_height] / 2.0;
    else if (me[v___starting_valign] == kFar)
        y -= me[v___wrap_max_height];
    Line(5);
    const Value w = me[v___wrap_max_width];
    const Value h = me[v___wrap_max_height];
    Call(f_draw_rectangle, x, y, x + w, y + h, true);
    Call(f_draw_rectangle, x + 1, y + 1, x + w - 1, y + h - 1, true);
    Line(6);
    Call(f_draw_set_colour, colour);
    Line(7);
    return Return(result, me);
}
