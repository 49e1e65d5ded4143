// A one-glyph font for pixel tests: the glyph a solid 4 x 8 block at (1, 1) of an 8 x 12 page, the
// rest of the page clear, so every drawn row and column of it can be told from the background.
#pragma once

#include <cstddef>

#include "tools/zvpack/lib/font.h"

inline RasterisedFont BlockFont_Make(int32_t ch) {
    RasterisedFont block;
    block.width = 8;
    block.height = 12;
    block.rgba.assign(8 * 12 * 4, 0);
    for (int y = 1; y <= 8; ++y)
        for (int x = 1; x <= 4; ++x)
            for (int k = 0; k < 4; ++k) block.rgba[static_cast<size_t>((y * 8 + x) * 4 + k)] = 0xFF;
    block.info.faceName = "Block";
    block.info.size = 8;
    FontGlyphInfo glyph;
    glyph.ch = ch;
    glyph.x = glyph.y = 1;
    glyph.w = 4;
    glyph.h = 8;
    glyph.shift = 6;
    block.info.glyphs = {glyph};
    return block;
}
