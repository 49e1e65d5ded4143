// Multi-channel signed distance fields of a face's glyphs, made from its unhinted outlines: an atlas
// image and its description (glyph rectangles and metrics, the layout the text library reads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/lib/font.h"

struct MsdfGlyph {
    uint32_t unicode = 0;
    double advance = 0;  // em
    // Blank glyphs (the space) have no rectangle.
    bool hasBounds = false;
    // The glyph's quad relative to the pen, em, y up; it covers the atlas rectangle texel for texel.
    double planeLeft = 0, planeBottom = 0, planeRight = 0, planeTop = 0;
    // The rectangle in the atlas image, texels, rows counted from the top.
    int32_t atlasX = 0, atlasY = 0, atlasWidth = 0, atlasHeight = 0;
};

struct MsdfKerning {
    uint32_t first = 0, second = 0;
    double advance = 0;  // em, added to the first character's advance when the second follows
};

struct MsdfAtlas {
    int32_t width = 0, height = 0;
    double size = 0;   // pixels per em
    double range = 0;  // the distance range of the field, pixels
    double lineHeight = 0, ascender = 0, descender = 0, underlineY = 0, underlineThickness = 0;  // em
    std::vector<MsdfGlyph> glyphs;  // in character order
    std::vector<MsdfKerning> kerning;
    // Rows top to bottom; red, green and blue hold the three fields (0.5 on the outline, more inside),
    // alpha is opaque.
    std::vector<uint8_t> rgba;
};

// The characters of chars the face maps (the space always) at emPixels pixels per em with a distance
// range of range pixels. Every glyph rectangle lies on whole pixels of the pen's grid. False with a
// message when the face cannot be read or the atlas would not fit a page. An atlas made once is
// reused for the same inputs for the rest of the process unless reuse is false.
bool Zvpack_MakeMsdfAtlas(const FontFaceRef& face, const std::vector<uint32_t>& chars, double emPixels,
                          double range, MsdfAtlas* out, std::string* error, bool reuse = true);

// One edge of an outline: a line (order 1), a quadratic (2) or a cubic (3) through points 0 to order.
struct MsdfSegment {
    int order = 1;
    double x[4] = {}, y[4] = {};
};
// The field of closed contours (pixel units, y up) into a w x h box of RGBA rows (stride in pixels)
// whose bottom-left corner lies at (left, bottom): the contours are coloured here; fillLeft says the
// filled side lies left of the edges' direction (PostScript's way; TrueType fills right). Inside and
// outside follow the non-zero rule.
void Zvpack_MsdfField(const std::vector<std::vector<MsdfSegment>>& contours, bool fillLeft, double left,
                      double bottom, int32_t w, int32_t h, double range, uint8_t* rgba, int32_t stride);

// The description as JSON text: "atlas" (type, distanceRange, size, width, height, yOrigin "bottom"),
// "metrics" (emSize 1, lineHeight, ascender, descender, underlineY, underlineThickness), "glyphs"
// (unicode, advance, and for glyphs with a rectangle planeBounds and atlasBounds, the latter in
// pixels measured up from the atlas's bottom edge) and "kerning" (unicode1, unicode2, advance).
std::string Zvpack_MsdfDescription(const MsdfAtlas& atlas);
