// The built-in default font the runner carries, drawn whenever no font is selected: a monospaced bold
// face of 11 points, characters 32 to 127. The build generates its data (zv_builtin_font).
#pragma once

#include <cstdint>

struct BuiltinFontGlyph {
    uint16_t ch;
    int16_t x, y, w, h;  // the glyph's rectangle of the image
    int16_t shift, offset;
};

struct BuiltinFontDesc {
    const char* name;
    const char* faceName;
    int32_t size;
    bool bold, italic;
    uint32_t rangeWord;  // bits 0-15 first character, 16-23 charset, 24-31 antialias level + 1
    int32_t last;
    int32_t ascender;
    int32_t glyphCount;
    const BuiltinFontGlyph* glyphs;  // by ascending character
    int32_t width, height;
    const uint8_t* coverage;  // width x height, one byte a pixel: the glyphs are white with it as alpha
};

extern const BuiltinFontDesc g_BuiltinFont;
