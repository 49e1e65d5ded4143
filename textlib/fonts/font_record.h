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
Value Font_DataMapStatic(Value& statics);

// A loader's first steps: a font already under `name` is traced ("<lead>\"name\"<tail>") and
// destroyed, and `name` becomes the default font while none is set.
void Font_ReplaceOldAndDefault(const Value& fontMap, const Value& name, const Value& lead, const Value& tail);

// A project image font's record is made at start-up with its containers empty and the runner's font
// index in `__pending_font`; its glyph rows, kerning and height are read the first time the library
// hands the record out. Does nothing for any other value.
void Font_EnsureGlyphs(const Value& record);

// grid[# column, row] = value
void Font_GridSet(const Value& grid, int32_t column, int32_t row, const Value& value);

}  // namespace zv::textlib
