#include "tools/zvpack/lib/draw/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "tools/zvpack/lib/draw/limits.h"
#include "tools/zvpack/lib/draw/paint.h"
#include "tools/zvpack/lib/json_fields.h"

namespace {

constexpr double kC = kDrawCoordLimit;

struct Box {
    double x0, y0, x1, y1;
};

struct Outline {
    bool present = false;
    double width = 1.0;
    Pattern paint;
};

// A closed shape: its path, the fill rule the path needs, and the box the lighting is placed in.
struct Closed {
    std::function<void(cairo_t*)> path;
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    Box box{};
};

std::vector<double> PointOr(zvpack_json::Fields& f, const char* key, double x, double y) {
    std::vector<double> p = f.Numbers(key, 2, -kC, kC);
    return p.empty() ? std::vector<double>{x, y} : p;
}

std::vector<std::array<double, 2>> Points(zvpack_json::Fields& f, size_t minimum) {
    json_object* list = f.List("points", true);
    const size_t n = json_object_array_length(list);
    if (n < minimum) zvpack_json::FailAt(f.At("points"), "needs at least %zu points", minimum);
    std::vector<std::array<double, 2>> points;
    for (size_t i = 0; i < n; ++i) {
        const std::string at = zvpack_json::At(f.At("points"), i);
        json_object* p = json_object_array_get_idx(list, i);
        if (!json_object_is_type(p, json_type_array) || json_object_array_length(p) != 2)
            zvpack_json::FailAt(at, "must be [x, y]");
        points.push_back({zvpack_json::NumberValue(json_object_array_get_idx(p, 0), at + "[0]", -kC, kC,
                                                   zvpack_json::Wording::Wanted),
                          zvpack_json::NumberValue(json_object_array_get_idx(p, 1), at + "[1]", -kC, kC,
                                                   zvpack_json::Wording::Wanted)});
    }
    return points;
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A flat ellipse covers nothing (and would leave the context with a matrix it cannot invert).
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void Polyline(cairo_t* cr, const std::vector<std::array<double, 2>>& points, bool closed) {
    cairo_new_sub_path(cr);
    for (const auto& [x, y] : points) cairo_line_to(cr, x, y);
    if (closed) cairo_close_path(cr);
}

Closed ReadClosed(const std::string& type, zvpack_json::Fields& f, int32_t width, int32_t height) {
    Closed s;
    const double mx = width / 2.0, my = height / 2.0;
    if (type == "circle" || type == "ring") {
        const std::vector<double> c = PointOr(f, "centre", mx, my);
        const double r = f.RequiredNumber("radius", 0.0, kC);
        double inner = -1;
        if (type == "ring") {
            inner = f.RequiredNumber("inner", 0.0, kC);
            if (inner >= r) zvpack_json::FailAt(f.At("inner"), "is %g, not below the radius %g", inner, r);
            s.rule = CAIRO_FILL_RULE_EVEN_ODD;
        }
        s.path = [c, r, inner](cairo_t* cr) {
            Ellipse(cr, c[0], c[1], r, r);
            if (inner > 0) Ellipse(cr, c[0], c[1], inner, inner);
        };
        s.box = {c[0] - r, c[1] - r, c[0] + r, c[1] + r};
    } else if (type == "ellipse") {
        const std::vector<double> c = PointOr(f, "centre", mx, my);
        const std::vector<double> radii = f.Numbers("radii", 2, 0.0, kC);
        if (radii.empty()) zvpack_json::FailAt(f.At("radii"), "is missing");
        s.path = [c, radii](cairo_t* cr) { Ellipse(cr, c[0], c[1], radii[0], radii[1]); };
        s.box = {c[0] - radii[0], c[1] - radii[1], c[0] + radii[0], c[1] + radii[1]};
    } else if (type == "rectangle") {
        std::vector<double> rect = f.Numbers("rect", 4, -kC, kC);
        if (rect.empty()) rect = {0, 0, static_cast<double>(width), static_cast<double>(height)};
        if (rect[2] < 0 || rect[3] < 0)
            zvpack_json::FailAt(f.At("rect"), "width and height must not be negative");
        const double corner = std::min(f.Number("corner", 0.0, 0.0, kC), std::min(rect[2], rect[3]) / 2);
        s.path = [rect, corner](cairo_t* cr) {
            const double x = rect[0], y = rect[1], w = rect[2], h = rect[3], r = corner;
            cairo_new_sub_path(cr);
            if (r <= 0) {
                cairo_rectangle(cr, x, y, w, h);
                return;
            }
            cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
            cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
            cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
            cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr);
        };
        s.box = {rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]};
    } else {  // polygon
        const std::vector<std::array<double, 2>> points = Points(f, 3);
        s.path = [points](cairo_t* cr) { Polyline(cr, points, true); };
        s.box = {kC, kC, -kC, -kC};
        for (const auto& [x, y] : points)
            s.box = {std::min(s.box.x0, x), std::min(s.box.y0, y), std::max(s.box.x1, x),
                     std::max(s.box.y1, y)};
    }
    return s;
}

// Highlight and shade are radial glows clipped to the shape, placed in its box: "at" moves the centre
// from the box's middle in half-sizes, "size" scales the larger half-size into the glow's radius.
void Light(cairo_t* cr, const Closed& s, json_object* value, const std::string& where, bool highlight) {
    zvpack_json::Fields f(value, where);
    json_object* colourValue = f.Take("colour");
    const DrawColour c = colourValue ? Draw_ParseColour(colourValue, f.At("colour"))
                         : highlight ? DrawColour{1, 1, 1, 1}
                                     : DrawColour{0, 0, 0, 1};
    const double opacity = f.Number("opacity", highlight ? 0.5 : 0.35, 0.0, 1.0);
    std::vector<double> at = f.Numbers("at", 2, -2.0, 2.0);
    if (at.empty()) at = {-0.35, -0.35};
    const double size = f.Number("size", highlight ? 0.75 : 1.75, 0.01, 8.0);
    f.Finish();
    const double hw = (s.box.x1 - s.box.x0) / 2, hh = (s.box.y1 - s.box.y0) / 2;
    const double cx = s.box.x0 + hw + at[0] * hw, cy = s.box.y0 + hh + at[1] * hh;
    const double radius = std::max(size * std::max(hw, hh), 0.001);
    Pattern glow(cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius));
    cairo_pattern_set_extend(glow.get(), CAIRO_EXTEND_PAD);
    const double alpha = c.a * opacity;
    cairo_pattern_add_color_stop_rgba(glow.get(), 0, c.r, c.g, c.b, highlight ? alpha : 0.0);
    cairo_pattern_add_color_stop_rgba(glow.get(), 1, c.r, c.g, c.b, highlight ? 0.0 : alpha);
    cairo_save(cr);
    cairo_new_path(cr);
    s.path(cr);
    cairo_set_fill_rule(cr, s.rule);
    cairo_clip(cr);
    cairo_set_source(cr, glow.get());
    cairo_paint(cr);
    cairo_restore(cr);
}

Outline ReadOutline(zvpack_json::Fields& f) {
    Outline o;
    json_object* value = f.Object("outline");
    if (!value) return o;
    zvpack_json::Fields of(value, f.At("outline"));
    o.present = true;
    o.width = of.Number("width", 1.0, 0.01, 1000.0);
    json_object* colour = of.Take("colour");
    o.paint = colour ? Draw_ParsePaint(colour, of.At("colour")) : Pattern(cairo_pattern_create_rgb(0, 0, 0));
    of.Finish();
    return o;
}

void Stroke(cairo_t* cr, const std::function<void(cairo_t*)>& path, double width, cairo_pattern_t* paint) {
    cairo_new_path(cr);
    path(cr);
    cairo_set_line_width(cr, width);
    cairo_set_source(cr, paint);
    cairo_stroke(cr);
}

}  // namespace

void Draw_Shape(cairo_t* cr, json_object* shape, const std::string& where, int32_t width, int32_t height) {
    zvpack_json::Fields f(shape, where);
    const std::string type =
        f.Choice("type", nullptr, {"circle", "ellipse", "rectangle", "polygon", "ring", "line"});
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (type == "line") {
        const std::vector<std::array<double, 2>> points = Points(f, 2);
        const double lineWidth = f.Number("width", 1.0, 0.01, 1000.0);
        json_object* colour = f.Take("colour");
        if (!colour) zvpack_json::FailAt(f.At("colour"), "is missing");
        const Pattern paint = Draw_ParsePaint(colour, f.At("colour"));
        const std::string cap = f.Choice("cap", "butt", {"butt", "round", "square"});
        f.Finish();
        cairo_set_line_cap(cr, cap == "round"    ? CAIRO_LINE_CAP_ROUND
                               : cap == "square" ? CAIRO_LINE_CAP_SQUARE
                                                 : CAIRO_LINE_CAP_BUTT);
        Stroke(
            cr, [&](cairo_t* c) { Polyline(c, points, false); }, lineWidth, paint.get());
        cairo_restore(cr);
        return;
    }
    const Closed s = ReadClosed(type, f, width, height);
    json_object* fillValue = f.Take("fill");
    const Pattern fill = fillValue ? Draw_ParsePaint(fillValue, f.At("fill")) : Pattern();
    const Outline outline = ReadOutline(f);
    json_object* highlight = f.Object("highlight");
    json_object* shade = f.Object("shade");
    f.Finish();
    if (!fill && !outline.present) zvpack_json::FailAt(where, "has neither \"fill\" nor \"outline\"");
    if (fill) {
        cairo_new_path(cr);
        s.path(cr);
        cairo_set_fill_rule(cr, s.rule);
        cairo_set_source(cr, fill.get());
        cairo_fill(cr);
    }
    if (highlight) Light(cr, s, highlight, f.At("highlight"), true);
    if (shade) Light(cr, s, shade, f.At("shade"), false);
    if (outline.present) Stroke(cr, s.path, outline.width, outline.paint.get());
    cairo_restore(cr);
}
