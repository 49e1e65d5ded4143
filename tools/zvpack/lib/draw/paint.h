// What fills or strokes a shape: a plain colour or a gradient, read from the content's description.
#pragma once

#include <cairo.h>
#include <json-c/json.h>

#include <memory>
#include <string>

struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

struct DrawColour {
    double r = 0, g = 0, b = 0, a = 1;
};

// "#RRGGBB" or "#RRGGBBAA".
DrawColour Draw_ParseColour(json_object* value, const std::string& where);
// A colour, or {"gradient": "linear", "from", "to", "stops"} / {"gradient": "radial", "centre",
// "radius", "inner", "stops"} with stops [[offset, colour], ...].
Pattern Draw_ParsePaint(json_object* value, const std::string& where);
