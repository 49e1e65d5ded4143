#include "tools/zvpack/lib/draw/paint.h"

#include <algorithm>
#include <cctype>

#include "tools/zvpack/lib/draw/limits.h"
#include "tools/zvpack/lib/json_fields.h"

namespace {

Pattern Gradient(json_object* value, const std::string& where) {
    zvpack_json::Fields f(value, where);
    const std::string kind = f.Choice("gradient", nullptr, {"linear", "radial"});
    Pattern pattern;
    if (kind == "linear") {
        const std::vector<double> from = f.Numbers("from", 2, -kDrawCoordLimit, kDrawCoordLimit);
        const std::vector<double> to = f.Numbers("to", 2, -kDrawCoordLimit, kDrawCoordLimit);
        if (from.empty()) zvpack_json::FailAt(f.At("from"), "is missing");
        if (to.empty()) zvpack_json::FailAt(f.At("to"), "is missing");
        pattern.reset(cairo_pattern_create_linear(from[0], from[1], to[0], to[1]));
    } else {
        const std::vector<double> centre = f.Numbers("centre", 2, -kDrawCoordLimit, kDrawCoordLimit);
        if (centre.empty()) zvpack_json::FailAt(f.At("centre"), "is missing");
        const double radius = f.RequiredNumber("radius", 0.001, kDrawCoordLimit);
        const double inner = f.Number("inner", 0.0, 0.0, radius);
        pattern.reset(cairo_pattern_create_radial(centre[0], centre[1], inner, centre[0], centre[1], radius));
    }
    // Beyond its ends a gradient keeps its end colours.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    json_object* stops = f.List("stops", true);
    const size_t n = json_object_array_length(stops);
    if (n < 2) zvpack_json::FailAt(f.At("stops"), "needs at least two stops");
    double last = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const std::string at = zvpack_json::At(f.At("stops"), i);
        json_object* stop = json_object_array_get_idx(stops, i);
        if (!json_object_is_type(stop, json_type_array) || json_object_array_length(stop) != 2)
            zvpack_json::FailAt(at, "must be [offset, colour]");
        const double offset = zvpack_json::NumberValue(json_object_array_get_idx(stop, 0), at + "[0]", 0.0,
                                                       1.0, zvpack_json::Wording::Wanted);
        if (offset < last) zvpack_json::FailAt(at + "[0]", "offsets must not decrease");
        last = offset;
        const DrawColour c = Draw_ParseColour(json_object_array_get_idx(stop, 1), at + "[1]");
        cairo_pattern_add_color_stop_rgba(pattern.get(), offset, c.r, c.g, c.b, c.a);
    }
    f.Finish();
    return pattern;
}

}  // namespace

DrawColour Draw_ParseColour(json_object* value, const std::string& where) {
    if (!json_object_is_type(value, json_type_string))
        zvpack_json::FailAt(where, "must be a colour \"#RRGGBB\"");
    const std::string text = json_object_get_string(value);
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(), hex))
        zvpack_json::FailAt(where, "colour \"%s\" is not #RRGGBB or #RRGGBBAA", text.c_str());
    double channels[4] = {0, 0, 0, 1};
    for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k)
        channels[k] = static_cast<double>(std::stoul(text.substr(i, 2), nullptr, 16)) / 255.0;
    return {channels[0], channels[1], channels[2], channels[3]};
}

Pattern Draw_ParsePaint(json_object* value, const std::string& where) {
    if (json_object_is_type(value, json_type_object)) return Gradient(value, where);
    const DrawColour c = Draw_ParseColour(value, where);
    return Pattern(cairo_pattern_create_rgba(c.r, c.g, c.b, c.a));
}
