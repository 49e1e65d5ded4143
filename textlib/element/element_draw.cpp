// The text element's drawing: the model's current page under the element's matrix, with the
// element's animation clock and uniforms brought up to date first.
#include "textlib/element/element.h"

#include "runner/graphics/draw/draw_probe.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int32_t kMatrixWorld = 2;
// The clock counts frames of a 60-frames-per-second game; delta_time is in microseconds.
constexpr double kMicrosecondsPerFrame = 16666;
constexpr double kClockWrap = 16383;

}  // namespace

RValue* zv::textlib::Element_Draw(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.draw", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value statics = Statics(Element_Draw);
    Value me = SelfValue();
    const Value x = Value::Copy(arguments[0]);
    const Value y = Value::Copy(arguments[1]);
    Line(1);
    const Value typist = Value::Copy(arguments[2]);
    Line(2);
    StaticInit(statics, v__once, [&] {
        statics[v__vevizuri_state] = Call(zvl_Script___vevizuri_get_state);
        statics[v__null] = New(zvl_Script___vevizuri_class_null_element, "__vevizuri_class_null_element");
    });
    Line(3);
    const Value scope = ObjectValue(Self_AsObject(o));
    Line(4);
    Value model = Invoke(me, v___get_model, true);
    if (!Call(f_is_struct, model)) return Return(result, Value());
    Line(5);
    Value state = statics[v__vevizuri_state];
    if (me[v___last_drawn] < state[v___frames]) {
        me[v___animation_time] +=
            me[v___animation_speed] * (BuiltinVariable("delta_time") / kMicrosecondsPerFrame);
        me[v___animation_time] = me[v___animation_time] % kClockWrap;
    }
    Line(6);
    me[v___last_drawn] = state[v___frames];
    Line(7);
    const Value on = state[v___blink_on_duration];
    const Value cycle = on + state[v___blink_off_duration];
    if (cycle > 0)
        me[v___animation_blink_state] = (me[v___animation_time] + state[v___blink_time_offset]) % cycle < on;
    else
        me[v___animation_blink_state] = true;
    Line(8);
    if (model[v___uses_standard_font]) Invoke(me, v___set_standard_uniforms, typist, scope);
    Line(9);
    if (model[v___uses_msdf_font]) Invoke(me, v___set_msdf_uniforms, typist, scope);
    // A probe (a test's) sees the box the text takes, under the world transform the text is drawn in.
    const bool probed = DrawProbe_Active();
    if (probed) {
        Invoke(me, v___update_bbox_matrix);
        DrawProbe_TextBegin(Value(x + me[v___bbox_aabb_left]).Real(), Value(y + me[v___bbox_aabb_top]).Real(),
                            Value(x + me[v___bbox_aabb_right]).Real(),
                            Value(y + me[v___bbox_aabb_bottom]).Real(), Element_LetterScale(me, model));
    }
    Line(10);
    const Value old = Call(f_matrix_get, kMatrixWorld);
    Line(11);
    const Value matrix = Invoke(me, v___update_matrix, model, x, y);
    Call(f_matrix_set, kMatrixWorld, Call(f_matrix_multiply, matrix, old));
    Line(12);
    const bool twoPass = me[v___msdf_border_thickness] > 0 || me[v___msdf_shadow_alpha] > 0;
    Invoke(model, v___submit, me[v___page], me[v___msdf_feather_thickness], twoPass);
    if (probed) {
        // A typist that has not reached the text's end shows only part of it.
        const bool typing = Call(f_is_struct, typist) && Invoke(typist, v_get_state) < 1;
        DrawProbe_TextEnd(me[v___text].Text(), typing);
    }
    Line(13);
    Call(f_matrix_set, kMatrixWorld, old);
    Line(14);
    return Return(result, statics[v__null]);
}
