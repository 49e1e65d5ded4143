// The text element's drawing matrix and its scale-to-box factor, both rebuilt only when their
// inputs changed.
#include "textlib/element/element.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// One axis of the box factor. Without a model, or with a padded size of 0, the axis keeps factor 1
// rather than reading a missing model or dividing by zero.
Value BoxFactor(const Value& box, Value& model, const CompiledNameEntry& sizeGetter, const Value& padding) {
    if (!Call(f_is_struct, model)) return 1;
    const Value size = Invoke(model, sizeGetter) + padding;
    if (size == 0) return 1;
    return box / size;
}

}  // namespace

RValue* zv::textlib::Element_UpdateScaleToBoxScale(CInstance* s, CInstance* o, RValue* result, int,
                                                   RValue**) {
    Script script("__vevizuri_class_element.__update_scale_to_box_scale", s, o);
    Value me = SelfValue();
    Line(1);
    if (!me[v___scale_to_box_dirty]) return Return(result, Value());
    Line(2);
    me[v___scale_to_box_dirty] = false;
    Line(3);
    Value model = Invoke(me, v___get_model, true);
    Line(4);
    Value xFactor = 1;
    Value yFactor = 1;
    Line(5);
    if (me[v___scale_to_box_width] > 0)
        xFactor = BoxFactor(me[v___scale_to_box_width], model, v___get_width,
                            me[v___padding_l] + me[v___padding_r]);
    Line(6);
    if (me[v___scale_to_box_height] > 0)
        yFactor = BoxFactor(me[v___scale_to_box_height], model, v___get_height,
                            me[v___padding_t] + me[v___padding_b]);
    Line(7);
    const Value old = me[v___scale_to_box_scale];
    Line(8);
    me[v___scale_to_box_scale] = Call(f_min, xFactor, yFactor);
    Line(9);
    if (!me[v___scale_to_box_maximise])
        me[v___scale_to_box_scale] = Call(f_min, 1, me[v___scale_to_box_scale]);
    Line(10);
    if (me[v___scale_to_box_scale] != old) {
        me[v___matrix_dirty] = true;
        me[v___bbox_dirty] = true;
    }
    return Return(result, Value());
}

RValue* zv::textlib::Element_UpdateMatrix(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    Script script("__vevizuri_class_element.__update_matrix", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    Value model = Value::Copy(arguments[0]);
    const Value x = Value::Copy(arguments[1]);
    const Value y = Value::Copy(arguments[2]);
    Line(1);
    Invoke(me, v___update_scale_to_box_scale);
    Line(2);
    if (me[v___matrix_dirty] || me[v___matrix_x] != x || me[v___matrix_y] != y) {
        Line(3);
        me[v___matrix_dirty] = false;
        me[v___matrix_inverse] = Value();
        me[v___matrix_x] = x;
        me[v___matrix_y] = y;
        Line(4);
        Value left = -me[v___origin_x].Real();
        Value top = -me[v___origin_y].Real();
        Line(5);
        const Value xScale = me[v___scale_to_box_scale] * model[v___fit_scale] * me[v___post_xscale];
        const Value yScale = me[v___scale_to_box_scale] * model[v___fit_scale] * me[v___post_yscale];
        const Value angle = me[v___post_angle];
        Line(6);
        if (!model[v___pad_bbox_l]) left += me[v___padding_l];
        if (!model[v___pad_bbox_t]) top += me[v___padding_t];
        if (!model[v___pad_bbox_r]) left -= me[v___padding_r];
        if (!model[v___pad_bbox_b]) top -= me[v___padding_b];
        Line(7);
        if (xScale == 1 && yScale == 1 && angle == 0) {
            me[v___matrix] = Call(f_matrix_build, left + x, top + y, me[v___z], 0, 0, 0, 1, 1, 1);
        } else {
            Line(8);
            const Value offset = Call(f_matrix_build, left, top, 0, 0, 0, 0, 1, 1, 1);
            const Value scale = Call(f_matrix_build, 0, 0, 0, 0, 0, 0, xScale, yScale, 1);
            const Value rotate = Call(f_matrix_build, 0, 0, 0, 0, 0, angle, 1, 1, 1);
            const Value place = Call(f_matrix_build, x, y, me[v___z], 0, 0, 0, 1, 1, 1);
            me[v___matrix] = Call(f_matrix_multiply, offset,
                                  Call(f_matrix_multiply, scale, Call(f_matrix_multiply, rotate, place)));
        }
    }
    Line(9);
    return Return(result, me[v___matrix]);
}
