// One shape of a frame painted onto a cairo context.
#pragma once

#include <cairo.h>
#include <json-c/json.h>

#include <cstdint>
#include <string>

// Paints shape (at where) on cr, a width x height frame; throws zvpack_json::FieldError on a bad description.
void Draw_Shape(cairo_t* cr, json_object* shape, const std::string& where, int32_t width, int32_t height);
