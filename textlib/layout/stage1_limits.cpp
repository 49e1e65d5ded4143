// Layout stage 1: the usable width and height of the text, its line heights and line spacing, and
// the lengths along the element's Bezier curve when the text runs along one.
#include <cmath>
#include <limits>

#include "textlib/layout/layout_support.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kBezierSamples = 20;
}  // namespace

RValue* zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves(CInstance* s, CInstance* o, RValue* result,
                                                                   int, RValue**) {
    Script script(__func__, s, o);
    Value state = Layout_GeneratorState(zvl_Script___vevizuri_gen_1_model_limits_and_bezier_curves);
    Line(1);
    Value element = state[v___element];
    Line(2);
    Value width = element[v___wrap_max_width] - (element[v___padding_l] + element[v___padding_r]);
    if (width < 0) width = kInfinity;
    Line(3);
    Value height = element[v___wrap_max_height] - (element[v___padding_t] + element[v___padding_b]);
    if (height < 0) height = kInfinity;
    Line(4);
    Value curve = element[v___bezier_array];
    if (curve[0] != curve[4] || curve[1] != curve[5]) {
        Line(5);
        Value points = Call(f_array_create, 6);
        Call(f_array_copy, points, 0, curve, 0, 6);
        const double a0 = points[0].Real(), a1 = points[1].Real(), a2 = points[2].Real();
        const double a3 = points[3].Real(), a4 = points[4].Real(), a5 = points[5].Real();
        Value lengths = Call(f_array_create, kBezierSamples, 0);
        double px = 0, py = 0, length = 0, t = 1.0 / 19.0;
        double x = 0, y = 0;
        for (int32_t i = 1; i < kBezierSamples; ++i) {
            px = x;
            py = y;
            x = ((3 * (1 - t) * (1 - t) * t) * a0 + (3 * (1 - t) * t * t) * a2) + (t * t * t) * a4;
            y = ((3 * (1 - t) * (1 - t) * t) * a1 + (3 * (1 - t) * t * t) * a3) + (t * t * t) * a5;
            const double dx = x - px, dy = y - py;
            length += std::sqrt(dx * dx + dy * dy);
            lengths[i] = length;
            t += 1.0 / 19.0;
        }
        if (!(width < 0) && !Call(f_is_infinity, width))
            Call(zvl_Script___vevizuri_trace,
                 "Warning! Maximum width ("_k + Call(f_string, width) +
                     ") has been replaced with Bezier curve length ("_k + Call(f_string, length) +
                     "). Use -1 as the maximum width to turn off this warning"_k);
        width = length;
        state[v___bezier_lengths_array] = lengths;
    }
    Line(6);
    Value lineMin = element[v___line_height_min];
    Value lineMax = element[v___line_height_max];
    if (lineMin < 0) lineMin = 1;
    if (lineMax < 0) lineMax = kInfinity;
    Line(7);
    const Value spacing = element[v___line_spacing];
    Value spacingAdd, spacingMultiply;
    const auto unreadable = [&] {
        Call(zvl_Script___vevizuri_error, "Could not parse line spacing \""_k, spacing,
             "\"\nLine spacing must be number or percentage strings e.g. \"200%\""_k);
    };
    if (!Call(f_is_string, spacing)) {
        spacingAdd = spacing;
        spacingMultiply = 0;
    } else if (Call(f_string_char_at, spacing, Call(f_string_length, spacing)) == "%"_k) {
        spacingAdd = 0;
        ScriptTry guard;
        try {
            spacingMultiply =
                Call(f_real, Call(f_string_copy, spacing, 1, Call(f_string_length, spacing) - 1)) / 100.0;
        } catch (const KKZVLException& e) {
            Value caught;
            guard.Catch(e, caught.raw());
            Call(zvl_Script___vevizuri_trace, caught);
            unreadable();
        }
    } else {
        unreadable();
    }
    Line(8);
    state[v___model_max_width] = width;
    state[v___model_max_height] = height;
    state[v___line_height_min] = lineMin;
    state[v___line_height_max] = lineMax;
    state[v___line_spacing_add] = spacingAdd;
    state[v___line_spacing_multiply] = spacingMultiply;
    return Return(result, Value());
}
