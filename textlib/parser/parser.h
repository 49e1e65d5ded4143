// The markup parser's working state for one parse, shared by its three files: the character loop
// (parser.cpp), the command tags (tags.cpp) and the script rules (script_rules.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "textlib/support/library_script.h"

namespace zv::textlib {

// Glyph record fields the parser writes (the later stages read the same numbers).
inline constexpr int32_t PG_CODE = 0;
inline constexpr int32_t PG_BIDI = 1;
inline constexpr int32_t PG_XOFFSET = 2;
inline constexpr int32_t PG_YOFFSET = 3;
inline constexpr int32_t PG_WIDTH = 4;
inline constexpr int32_t PG_HEIGHT = 5;
inline constexpr int32_t PG_FONT_HEIGHT = 6;
inline constexpr int32_t PG_SEPARATION = 7;
inline constexpr int32_t PG_MINUS_XOFFSET = 8;
inline constexpr int32_t PG_SCALE = 9;
inline constexpr int32_t PG_TEXTURE = 10;
inline constexpr int32_t PG_U0 = 11;
inline constexpr int32_t PG_U1 = 12;
inline constexpr int32_t PG_V0 = 13;
inline constexpr int32_t PG_V1 = 14;
inline constexpr int32_t PG_FONT_16 = 15;
inline constexpr int32_t PG_FONT_18 = 17;
inline constexpr int32_t PG_CONTROLS = 18;
inline constexpr int32_t PG_SPRITE = 20;
inline constexpr int32_t PG_IMAGE = 21;
inline constexpr int32_t PG_IMAGE_SPEED = 22;

inline constexpr int32_t PC_EVENT = 0;
inline constexpr int32_t PC_HALIGN = 1;
inline constexpr int32_t PC_COLOUR = 2;
inline constexpr int32_t PC_EFFECTS = 3;
inline constexpr int32_t PC_CYCLE = 4;
inline constexpr int32_t PC_REGION = 5;
inline constexpr int32_t PC_FONT = 6;
inline constexpr int32_t PC_INDENT_START = 7;
inline constexpr int32_t PC_INDENT_END = 8;

// Macro output is bounded per parse: a macro that names itself would otherwise splice for ever.
inline constexpr int32_t kParserMacroDepth = 16;
inline constexpr int32_t kParserMacroSplices = 1000;

struct ParserRun {
    Value statics;  // the parser's statics
    Value model;    // self: the model being built
    Value state;    // the generator state
    Value element;
    Value glyphGrid, controlGrid;
    int32_t glyphWidth = 0, controlWidth = 0;  // the grids' widths, grown before every write

    Value startingFont, startingColour, startingValign, preScale;
    bool ignoreTags = false;

    Value fontName, font, glyphData, glyphsMap, kerningMap;
    Value spaceWidth, fontHeight;

    int32_t glyphCount = 0, controlCount = 0;
    int64_t last = 0, before = 0;  // the codes of the two most recent glyph records
    int64_t colour = 0, effects = 0;
    Value scale;
    int32_t scaleStart = 0;
    Value halign;
    bool arabicJoin = false, escape = false;

    Value buffer;          // _string_buffer: the text being read
    int64_t position = 0;  // its read position
    int64_t endOffset = 0;

    // The tag being dispatched.
    Value params;
    int32_t parts = 0;
    Value pendingHalign, pendingValign;

    // Where each open macro's output ends in the buffer, innermost last, and the splices so far.
    std::vector<int64_t> macroEnds;
    int32_t splices = 0;

    // Grid writes; each grows its grid (doubling) first so that no record is dropped.
    void Glyph(int32_t x, int32_t field, const Value& v);
    void EnsureGlyph(int32_t x);
    void Control(int32_t kind, const Value& v);
    Value GlyphField(int32_t x, int32_t field) const;

    // The steps of the character loop that tags and script rules use.
    bool LoadFont(const Value& name);
    void WriteGlyph(int64_t c);
    // A record the parser builds itself (line break, spaces, marks, page break).
    void WriteBuiltRecord(int64_t code, int32_t bidi, const Value& width, const Value& height);
    void CloseScaleRun();
    int64_t PeekUnicode(int64_t offset) const;
    void ClaimRecord(int64_t code);  // glyph count + 1, join state off, code becomes the last
};

// tags.cpp
void Parser_FillTagMap(const Value& map);
void Parser_DispatchTag(ParserRun& run);
void Parser_AfterTag(ParserRun& run);
// script_rules.cpp: writes the code point read (d) with the script's substitutions and flags.
void Parser_WritePrintable(ParserRun& run, int64_t d);

}  // namespace zv::textlib
