// The text element's bounding boxes: where its current page lands when drawn at (x, y), kept as
// members relative to the draw position and recomputed only when marked stale.
#include <algorithm>

#include "textlib/element/element.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

const CompiledNameEntry* const kObbX[4] = {&v___bbox_obb_x0, &v___bbox_obb_x1, &v___bbox_obb_x2,
                                           &v___bbox_obb_x3};
const CompiledNameEntry* const kObbY[4] = {&v___bbox_obb_y0, &v___bbox_obb_y1, &v___bbox_obb_y2,
                                           &v___bbox_obb_y3};
const CompiledNameEntry* const kCornerX[4] = {&v_x0, &v_x1, &v_x2, &v_x3};
const CompiledNameEntry* const kCornerY[4] = {&v_y0, &v_y1, &v_y2, &v_y3};

// A draw position argument: missing or undefined counts as 0.
Value PositionOrZero(const RValue* argument) {
    Value v = Value::Copy(argument);
    return v.IsUndefined() ? Value(0) : v;
}

// The four corners of a box, in the order (left, top), (right, top), (left, bottom), (right, bottom),
// through a matrix and then moved by (dx, dy).
struct Corners {
    Value x[4];
    Value y[4];
};

Corners TransformCorners(const Value& matrix, const Value& left, const Value& top, const Value& right,
                         const Value& bottom, const Value& dx, const Value& dy) {
    Corners c;
    const Value* cx[4] = {&left, &right, &left, &right};
    const Value* cy[4] = {&top, &top, &bottom, &bottom};
    for (int i = 0; i < 4; ++i) {
        Value vertex = Call(f_matrix_transform_vertex, matrix, *cx[i], *cy[i], 0);
        c.x[i] = dx + vertex[0];
        c.y[i] = dy + vertex[1];
    }
    return c;
}

// The axis-aligned bounds of transformed corners.
struct Bounds {
    Value left, top, right, bottom;
};

Bounds CornerBounds(const Corners& c) {
    return Bounds{Call(f_min, c.x[0], c.x[1], c.x[2], c.x[3]), Call(f_min, c.y[0], c.y[1], c.y[2], c.y[3]),
                  Call(f_max, c.x[0], c.x[1], c.x[2], c.x[3]), Call(f_max, c.y[0], c.y[1], c.y[2], c.y[3])};
}

Corners AxisCorners(const Value& left, const Value& top, const Value& right, const Value& bottom) {
    return Corners{{left, right, left, right}, {top, top, bottom, bottom}};
}

// The scale the element's matrix applies on one axis: box factor, then the layout's fit, then the
// element's own post-scale.
Value AxisScale(Value& me, const Value& model, const CompiledNameEntry& postScale) {
    Value m = model;
    return me[v___scale_to_box_scale] * m[v___fit_scale] * me[postScale];
}

bool IsUntransformed(Value& me, const Value& xScale, const Value& yScale) {
    return xScale == 1 && yScale == 1 && me[v___post_angle] == 0;
}

// The bounds, sizes and corners of a box struct, in the order scripts list its members.
void FillBox(Value& box, const Value& left, const Value& top, const Value& right, const Value& bottom,
             const Value& width, const Value& height, const Corners& corners) {
    box[v_left] = left;
    box[v_top] = top;
    box[v_right] = right;
    box[v_bottom] = bottom;
    box[v_width] = width;
    box[v_height] = height;
    for (int i = 0; i < 4; ++i) {
        box[*kCornerX[i]] = corners.x[i];
        box[*kCornerY[i]] = corners.y[i];
    }
}

// A getter that refreshes the cache and answers one member plus the position argument.
RValue* OffsetGetter(const char* name, CInstance* s, CInstance* o, RValue* result, int argc, RValue** args,
                     const CompiledNameEntry& member) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    Invoke(me, v___update_bbox_matrix);
    Line(2);
    return Return(result, me[member] + PositionOrZero(arguments[0]));
}

RValue* SizeGetter(const char* name, CInstance* s, CInstance* o, RValue* result,
                   const CompiledNameEntry& member) {
    Script script(name, s, o);
    Value me = SelfValue();
    Line(1);
    Invoke(me, v___update_bbox_matrix);
    Line(2);
    return Return(result, me[member]);
}

}  // namespace

double zv::textlib::Element_LetterScale(Value& me, const Value& model) {
    return std::min(AxisScale(me, model, v___post_xscale).Real(), AxisScale(me, model, v___post_yscale).Real());
}

RValue* zv::textlib::Element_UpdateBboxMatrix(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.__update_bbox_matrix", s, o);
    Value me = SelfValue();
    Line(1);
    Invoke(me, v___update_scale_to_box_scale);
    Line(2);
    // The model first: rebuilding it for changed text marks the box dirty, and the old text's box
    // must not be answered.
    const Value model = Invoke(me, v___get_model, true);
    if (me[v___bbox_dirty] == false) return Return(result, Value());
    Line(3);
    me[v___bbox_dirty] = false;
    Line(4);
    const Value t = Call(f_matrix_build, 0 - me[v___origin_x], 0 - me[v___origin_y], 0, 0, 0, 0, 1, 1, 1);
    Line(5);
    if (!Call(f_is_struct, model)) {
        me[v___bbox_matrix] = t;
        me[v___bbox_aabb_left] = 0;
        me[v___bbox_aabb_top] = 0;
        me[v___bbox_aabb_right] = 0;
        me[v___bbox_aabb_bottom] = 0;
        for (int i = 0; i < 4; ++i) {
            me[*kObbX[i]] = 0;
            me[*kObbY[i]] = 0;
        }
        return Return(result, Value());
    }
    Line(6);
    const Value xScale = AxisScale(me, model, v___post_xscale);
    const Value yScale = AxisScale(me, model, v___post_yscale);
    Line(7);
    Value box = Invoke(model, v___get_bbox, me[v___page], me[v___padding_l], me[v___padding_t],
                       me[v___padding_r], me[v___padding_b]);
    const Value left = box[v_left], top = box[v_top], right = box[v_right], bottom = box[v_bottom];
    Line(8);
    me[v___bbox_raw_width] = 1 + right - left;
    me[v___bbox_raw_height] = 1 + bottom - top;
    Line(9);
    Corners corners;
    if (IsUntransformed(me, xScale, yScale)) {
        me[v___bbox_matrix] = t;
        me[v___bbox_aabb_left] = left - me[v___origin_x];
        me[v___bbox_aabb_top] = top - me[v___origin_y];
        me[v___bbox_aabb_right] = right - me[v___origin_x];
        me[v___bbox_aabb_bottom] = bottom - me[v___origin_y];
        corners = AxisCorners(me[v___bbox_aabb_left], me[v___bbox_aabb_top], me[v___bbox_aabb_right],
                              me[v___bbox_aabb_bottom]);
    } else {
        Line(10);
        const Value scale = Call(f_matrix_build, 0, 0, 0, 0, 0, 0, xScale, yScale, 1);
        const Value rotate = Call(f_matrix_build, 0, 0, 0, 0, 0, me[v___post_angle], 1, 1, 1);
        me[v___bbox_matrix] = Call(f_matrix_multiply, t, Call(f_matrix_multiply, scale, rotate));
        corners = TransformCorners(me[v___bbox_matrix], left, top, right, bottom, 0, 0);
        const Bounds bounds = CornerBounds(corners);
        me[v___bbox_aabb_left] = bounds.left;
        me[v___bbox_aabb_top] = bounds.top;
        me[v___bbox_aabb_right] = bounds.right;
        me[v___bbox_aabb_bottom] = bounds.bottom;
    }
    for (int i = 0; i < 4; ++i) {
        me[*kObbX[i]] = corners.x[i];
        me[*kObbY[i]] = corners.y[i];
    }
    Line(11);
    me[v___bbox_aabb_width] = 1 + me[v___bbox_aabb_right] - me[v___bbox_aabb_left];
    me[v___bbox_aabb_height] = 1 + me[v___bbox_aabb_bottom] - me[v___bbox_aabb_top];
    return Return(result, Value());
}

RValue* zv::textlib::Element_GetLeft(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return OffsetGetter("__vevizuri_class_element.get_left", s, o, result, argc, args, v___bbox_aabb_left);
}

RValue* zv::textlib::Element_GetTop(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return OffsetGetter("__vevizuri_class_element.get_top", s, o, result, argc, args, v___bbox_aabb_top);
}

RValue* zv::textlib::Element_GetRight(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return OffsetGetter("__vevizuri_class_element.get_right", s, o, result, argc, args, v___bbox_aabb_right);
}

RValue* zv::textlib::Element_GetBottom(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    return OffsetGetter("__vevizuri_class_element.get_bottom", s, o, result, argc, args,
                        v___bbox_aabb_bottom);
}

RValue* zv::textlib::Element_GetWidth(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return SizeGetter("__vevizuri_class_element.get_width", s, o, result, v___bbox_raw_width);
}

RValue* zv::textlib::Element_GetHeight(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    return SizeGetter("__vevizuri_class_element.get_height", s, o, result, v___bbox_raw_height);
}

RValue* zv::textlib::Element_GetBbox(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.get_bbox", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    const Value x = PositionOrZero(arguments[0]);
    const Value y = PositionOrZero(arguments[1]);
    Line(1);
    Invoke(me, v___update_bbox_matrix);
    Line(2);
    Value box = Value::Struct();
    box[v_x] = x;
    box[v_y] = y;
    Corners corners;
    for (int i = 0; i < 4; ++i) {
        corners.x[i] = x + me[*kObbX[i]];
        corners.y[i] = y + me[*kObbY[i]];
    }
    FillBox(box, x + me[v___bbox_aabb_left], y + me[v___bbox_aabb_top], x + me[v___bbox_aabb_right],
            y + me[v___bbox_aabb_bottom], me[v___bbox_aabb_width], me[v___bbox_aabb_height], corners);
    return Return(result, box);
}

RValue* zv::textlib::Element_GetBboxRevealed(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script("__vevizuri_class_element.get_bbox_revealed", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    const Value x = Value::Copy(arguments[0]);
    const Value y = Value::Copy(arguments[1]);
    Value typist = Value::Copy(arguments[2]);
    Line(1);
    if (typist.IsUndefined() && me[v___tw_reveal].Get().IsUndefined())
        return Return(result, Invoke(me, v_get_bbox, x, y));
    Line(2);
    const Value model = Invoke(me, v___get_model, true);
    Line(3);
    Value box = Value::Struct();
    if (!Call(f_is_struct, model)) {
        FillBox(box, x, y, x, y, 1, 1, AxisCorners(x, y, x, y));
        return Return(result, box);
    }
    Line(4);
    Value end;
    if (!typist.IsUndefined()) {
        Value windows = typist[v___window_array];
        end = windows[typist[v___window_index].Int()];
    } else {
        end = me[v___tw_reveal];
    }
    Value revealed = Invoke(model, v___get_bbox_revealed, me[v___page], 0, end, me[v___padding_l],
                            me[v___padding_t], me[v___padding_r], me[v___padding_b]);
    const Value left = revealed[v_left], top = revealed[v_top], right = revealed[v_right],
                bottom = revealed[v_bottom];
    Line(5);
    Invoke(me, v___update_bbox_matrix);
    Line(6);
    const Value xScale = AxisScale(me, model, v___post_xscale);
    const Value yScale = AxisScale(me, model, v___post_yscale);
    Line(7);
    Corners corners;
    Bounds b;
    if (IsUntransformed(me, xScale, yScale)) {
        const Value dx = x - me[v___origin_x];
        const Value dy = y - me[v___origin_y];
        b = Bounds{dx + left, dy + top, dx + right, dy + bottom};
        corners = AxisCorners(b.left, b.top, b.right, b.bottom);
    } else {
        Line(8);
        corners = TransformCorners(me[v___bbox_matrix], left, top, right, bottom, x, y);
        b = CornerBounds(corners);
    }
    Line(9);
    FillBox(box, b.left, b.top, b.right, b.bottom, 1 + b.right - b.left, 1 + b.bottom - b.top, corners);
    return Return(result, box);
}
