// Shared by the font loaders: the glyph grid's rows and the bidirectional class of a code point.
#pragma once

#include "runner/core/compiled/script_value.h"

namespace zv::textlib {

enum GlyphRow : int32_t {
    GLYPH_CHARACTER = 0,
    GLYPH_CODE_POINT,
    GLYPH_BIDI,
    GLYPH_X_OFFSET,
    GLYPH_Y_OFFSET,
    GLYPH_WIDTH,
    GLYPH_HEIGHT,
    GLYPH_FONT_HEIGHT,
    GLYPH_ADVANCE,
    GLYPH_LEFT_OFFSET,
    GLYPH_SCALE,
    GLYPH_TEXTURE,
    GLYPH_U0,
    GLYPH_U1,
    GLYPH_V0,
    GLYPH_V1,
    GLYPH_MSDF_RANGE,
    GLYPH_MSDF_THICKNESS_OFFSET,
    GLYPH_BILINEAR,
    GLYPH_ROW_COUNT
};

enum BidiClass : int64_t {
    BIDI_WHITESPACE = 0,
    BIDI_SYMBOL = 1,
    BIDI_ISOLATED = 2,
    BIDI_ISOLATED_CJK = 3,
    BIDI_L2R = 4,
    BIDI_L2R_DEVANAGARI = 5,
    BIDI_R2L = 6,
    BIDI_R2L_ARABIC = 7,
};

// The six code-point ranges first, then the global bidi map, L2R when it has no entry; a 64-bit
// integer.
Value Font_BidiClassOf(const Value& code, const Value& bidiMap);

// The font data map kept in a script's static `_font_data_map`, fetched on the script's first call.
// The library's own scripts see only the fonts registered so far: a project font waiting for its
// first use is registered by Font_LoadPending before its name is looked up.
Value Font_DataMapStatic(Value& statics);
// The font data map itself, without registering the fonts that wait.
Value Font_DataMap();

// Project fonts are registered at their first use, not at start-up: the start only notes each
// font's name and asset. Registering one builds its glyph records, the larger part of the text
// library's start-up time and memory for a project of many fonts.
void Font_DeferFromProject(const Value& name, const Value& asset);
// Registers the project font of that name if it still waits; nothing otherwise.
void Font_LoadPending(const Value& name);
// Registers every font that still waits, in the project's order.
void Font_LoadAllPending();

// grid[# column, row] = value
void Font_GridSet(const Value& grid, int32_t column, int32_t row, const Value& value);

}  // namespace zv::textlib
