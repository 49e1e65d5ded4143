// The FONT chunk writer, and fonts rasterised with FreeType from a font file and a character range
// into one image (a texture page of their own) with their glyph records and kerning pairs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/shdr.h"

struct FontGlyphInfo {
    uint16_t ch = 0;
    int16_t x = 0, y = 0, w = 0, h = 0;  // x, y from the font's page entry
    int16_t shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;  // (preceding character, amount), ascending
};

struct FontInfo {
    std::string name;      // the table name
    std::string faceName;  // the face's name
    float size = 12;       // points (an integer size in records before version 17)
    bool bold = false, italic = false;
    uint32_t rangeWord = 32;  // bits 0-15 first character, 16-23 charset, 24-31 antialias level + 1
    uint32_t last = 127;
    ChunkPlace entry;  // the font's texture-page entry, usually in TPAG
    float xScale = 1, yScale = 1;
    int32_t ascenderOffset = 0, ascender = 0;
    int32_t sdfSpread = 0;              // above 0: a distance-field font
    int32_t lineHeight = 0;             // 0: the largest glyph height
    std::vector<FontGlyphInfo> glyphs;  // sorted by character
};

// version: the data file's format version (records of 17 and later carry the metrics block). A
// missing entry leaves an empty slot (offset 0).
void Zvpack_WriteFONT(DataFileWriter& writer, uint8_t version,
                      const std::vector<std::optional<FontInfo>>& fonts);

struct RasterisedFont {
    FontInfo info;  // everything but the name and the entry
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // white with the coverage (or distance) as alpha
};
// Renders the characters first..last the face maps (and U+25AF when it has one, the stand-in for
// missing characters) at `size` points (96 dots per inch). sdfSpread above 0 makes distance fields
// with that spread. False with a message when the file cannot be read as a font.
bool Zvpack_RasteriseFont(const std::string& fontFile, float size, uint32_t first, uint32_t last,
                          int32_t sdfSpread, RasterisedFont* out, std::string* error);

// A whole texture page (QOIF) for the rasterised image and its entry (placed on page `pageIndex`).
TexturePageInfo Zvpack_FontPage(const RasterisedFont& font);
std::array<int16_t, 11> Zvpack_FontPageEntry(const RasterisedFont& font, int16_t pageIndex);

// The three distance-field text shaders the runner looks for by name ("__kk_sdf_shader",
// "__kk_sdf_effect_shader", "__kk_sdf_blur_shader"), from content/shaders/, validated and reflected
// for SHDR. False with the validator's message when one is refused.
bool Zvpack_SdfShaders(std::vector<ShaderInfo>* out, std::string* error);
