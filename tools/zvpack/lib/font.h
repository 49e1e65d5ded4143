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

// A face of a font file (collections hold several).
struct FontFaceRef {
    std::string file;
    int32_t index = 0;
};
// Opens the face from the font file's bytes, read whole through the bounded reader of regular files
// (a pipe or a device named as a font is refused unread); bytes keeps them for as long as the face
// lives. Zero when the face is open, else a FreeType error, or -1 when the file could not be read
// (why then says what it is, as the reader words it).
struct FT_LibraryRec_;
struct FT_FaceRec_;
int Zvpack_OpenFace(FT_LibraryRec_* library, const FontFaceRef& faceRef, FT_FaceRec_** face,
                    std::string* bytes, std::string* why);
// The line for a face that did not open: the reader's words, else what FreeType could not do.
std::string Zvpack_FaceFault(const FontFaceRef& faceRef, const std::string& why, const char* otherwise);
// The installed face of a family and style (fontconfig), e.g. ("DejaVu Sans", "Bold"); an empty style
// takes the family's regular face. False with a message naming the family when none is installed:
// fontconfig's nearest substitute is refused, since it would quietly change the game's look.
bool Zvpack_FindFontFace(const std::string& family, const std::string& style, FontFaceRef* out,
                         std::string* error);
// The characters of chars the face maps, rasterised as cells: every glyph (blank ones too, the space
// with its advance as width) spans the line from its top, h = the line height, so a reader that takes
// a glyph's height for the font's finds the line height. The page grows square as glyphs need.
bool Zvpack_RasteriseFontCells(const FontFaceRef& face, float size, const std::vector<uint32_t>& chars,
                               RasterisedFont* out, std::string* error);

// A whole texture page (QOIF) for the rasterised image and its entry (placed on page `pageIndex`).
TexturePageInfo Zvpack_FontPage(const RasterisedFont& font);
TexturePageEntry Zvpack_FontPageEntry(const RasterisedFont& font, int16_t pageIndex);

// The three distance-field text shaders the runner looks for by name ("__kk_sdf_shader",
// "__kk_sdf_effect_shader", "__kk_sdf_blur_shader"), from content/shaders/, validated and reflected
// for SHDR. False with the validator's message when one is refused.
bool Zvpack_SdfShaders(std::vector<ShaderInfo>* out, std::string* error);

// A sprite whose frame k draws character k of a list (a sprite font's source): every frame is a
// cell of the sprite's size with the glyph at the pen (x 0) and its baseline at the ascender,
// trimmed to the glyph's ink; a blank character keeps one clear texel.
struct GlyphStripFrame {
    int32_t x = 0, y = 0, w = 0, h = 0;  // the trimmed image on the page
    int32_t xoffset = 0, yoffset = 0;    // where it lies in the cell
};
struct GlyphStrip {
    int32_t width = 0, height = 0;  // the cell: the widest advance by the line height
    std::vector<GlyphStripFrame> frames;
    int32_t pageWidth = 0, pageHeight = 0;
    std::vector<uint8_t> rgba;  // the page, white with the coverage as alpha
};
bool Zvpack_RasteriseGlyphStrip(const FontFaceRef& face, float size, const std::vector<uint32_t>& chars,
                                GlyphStrip* out, std::string* error);
