// Sprite frames drawn at build time from shapes (circle, ellipse, rectangle with rounded corners,
// polygon, ring, line), each filled with a colour or a linear or radial gradient, outlined, lit with
// a highlight and darkened with a shade; shapes are painted in list order. The keys are described in
// docs/content-drawing.md. The same description gives the same bytes on every build: no fonts, no
// clock, and the rasteriser's version is part of the cache key.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <vector>

class ContentCache;

// Bumped whenever a change here would draw any description differently (it keys the cache).
constexpr int32_t kZvpackDrawVersion = 1;

// One frame {"shapes": [...]} as width x height straight (not premultiplied) RGBA, rows top-down,
// transparent where nothing is drawn. False with the place and the fault (relative to the frame:
// "shapes[2].radius: is -3, outside 0 to 100000") on a bad description; an unknown key is a fault.
bool Zvpack_DrawFrame(json_object* frame, int32_t width, int32_t height, std::vector<uint8_t>* rgba,
                      std::string* error);

// Every frame of a list [{"shapes": ...}, ...] (at least one), errors placed as
// "frames[1].shapes[2].radius: ...".
bool Zvpack_DrawFrames(json_object* frames, int32_t width, int32_t height,
                       std::vector<std::vector<uint8_t>>* rgba, std::string* error);

// The same through a cache of drawn frames (null: always draws). A described list that was drawn
// before is read back; a missing or damaged entry is drawn and stored again.
bool Zvpack_DrawFramesCached(ContentCache* cache, json_object* frames, int32_t width, int32_t height,
                             std::vector<std::vector<uint8_t>>* rgba, std::string* error);
