// The text element's regions: which named stretch of the current page lies under a pointer, and
// which one is highlighted.
#include "textlib/element/element.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int32_t kMatrixWorld = 2;
constexpr int32_t kMatrixSize = 16;

// The region records of the current page of a model.
Value PageRegions(Value& me, const Value& model) {
    Value m = model;
    Value pages = m[v___pages_array];
    Value page = pages[me[v___page].Get().Int()];
    return page[v___region_array];
}

int32_t LengthOf(const Value& array) {
    return Call(f_is_array, array) ? Call(f_array_length, array).Int() : 0;
}

// Whether two matrices hold the same sixteen numbers.
bool SameMatrix(const Value& a, const Value& b) {
    if (!Call(f_is_array, a) || !Call(f_is_array, b)) return false;
    Value x = a, y = b;
    for (int32_t i = 0; i < kMatrixSize; ++i)
        if (x[i].Real() != y[i].Real()) return false;
    return true;
}

void ClearHighlight(Value& me) {
    me[v___region_active] = Value();
    me[v___region_glyph_start] = 0;
    me[v___region_glyph_end] = 0;
    me[v___region_colour] = 0;
    me[v___region_blend] = 0;
}

}  // namespace

RValue* zv::textlib::Element_RegionDetect(CInstance* s, CInstance* o, RValue* result, int argc,
                                          RValue** args) {
    Script script("__vevizuri_class_element.region_detect", s, o);
    ScriptArguments arguments(argc, args, 4);
    Value me = SelfValue();
    const Value elementX = Value::Copy(arguments[0]);
    const Value elementY = Value::Copy(arguments[1]);
    const Value pointerX = Value::Copy(arguments[2]);
    const Value pointerY = Value::Copy(arguments[3]);
    Line(1);
    const Value model = Invoke(me, v___get_model, true);
    if (!Call(f_is_struct, model)) return Return(result, Value());
    Value regions = PageRegions(me, model);
    Line(2);
    const Value matrix = Invoke(me, v___update_matrix, model, elementX, elementY);
    // The inverse maps screen points back through the world matrix as well, so it is only reused
    // while the world matrix is the one it was made under.
    Line(3);
    const Value world = Call(f_matrix_get, kMatrixWorld);
    if (me[v___matrix_inverse].Get().IsUndefined() || !SameMatrix(me[v___matrix_inverse_world], world)) {
        me[v___matrix_inverse] =
            Call(zvl_Script___vevizuri_matrix_inverse, Call(f_matrix_multiply, matrix, world));
        me[v___matrix_inverse_world] = world;
    }
    // A matrix that collapses the text (a zero scale) has no inverse: nothing lies under any point.
    if (me[v___matrix_inverse].Get().IsUndefined()) return Return(result, Value());
    Line(4);
    Value local = Call(f_matrix_transform_vertex, me[v___matrix_inverse], pointerX, pointerY, 0);
    const Value x = local[0];
    const Value y = local[1];
    Line(5);
    for (int32_t r = LengthOf(regions) - 1; r >= 0; --r) {
        Value record = regions[r];
        Value boxes = record[v___bbox_array];
        const int32_t count = LengthOf(boxes);
        for (int32_t b = 0; b < count; ++b) {
            Value box = boxes[b];
            if (x >= box[v___x1] && x <= box[v___x2] && y >= box[v___y1] && y <= box[v___y2])
                return Return(result, record[v___name]);
        }
    }
    Line(6);
    return Return(result, Value());
}

RValue* zv::textlib::Element_RegionSetActive(CInstance* s, CInstance* o, RValue* result, int argc,
                                             RValue** args) {
    Script script("__vevizuri_class_element.region_set_active", s, o);
    ScriptArguments arguments(argc, args, 3);
    Value me = SelfValue();
    const Value name = Value::Copy(arguments[0]);
    Line(1);
    if (!Call(f_is_string, name)) {
        ClearHighlight(me);
        return Return(result, Value());
    }
    Line(2);
    const Value model = Invoke(me, v___get_model, true);
    if (!Call(f_is_struct, model)) return Return(result, Value());
    Value regions = PageRegions(me, model);
    const int32_t count = LengthOf(regions);
    for (int32_t r = 0; r < count; ++r) {
        Value record = regions[r];
        Line(3);
        if (record[v___name] == name) {
            me[v___region_active] = name;
            me[v___region_glyph_start] = record[v___start_glyph];
            me[v___region_glyph_end] = record[v___end_glyph];
            me[v___region_colour] = Value::Copy(arguments[1]);
            me[v___region_blend] = Value::Copy(arguments[2]);
            return Return(result, Value());
        }
    }
    Line(4);
    Call(zvl_Script___vevizuri_error, "Region \""_k, name, "\" not found"_k);
    return Return(result, Value());
}

RValue* zv::textlib::Element_RegionGetActive(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.region_get_active", s, o);
    Value me = SelfValue();
    Line(1);
    return Return(result, me[v___region_active]);
}
