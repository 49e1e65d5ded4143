// Fonts (FONT) and their rasterisation with FreeType.
#include "tools/zvpack/lib/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>

#include "tools/zvpack/lib/content_file.h"
#include "tools/zvpack/lib/glsl.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/memo.h"
#include "zvpack_shader_sources.h"

void Zvpack_WriteFONT(DataFileWriter& writer, uint8_t version,
                      const std::vector<std::optional<FontInfo>>& fonts) {
    ChunkBuilder& c = writer.Chunk("FONT");
    c.U32(static_cast<uint32_t>(fonts.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < fonts.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (!fonts[i]) continue;
        const FontInfo& f = *fonts[i];
        c.SetLocal(slots[i], c.Size());
        c.Text(f.name);
        c.Text(f.faceName);
        if (version >= 17)
            c.F32(f.size);
        else
            c.I32(static_cast<int32_t>(f.size));
        c.U32(f.bold ? 1 : 0);
        c.U32(f.italic ? 1 : 0);
        c.U32(f.rangeWord);
        c.U32(f.last);
        const size_t entry = c.Reserve();
        if (!f.entry.chunk.empty()) c.SetCross(entry, f.entry.chunk, f.entry.offset);
        c.F32(f.xScale);
        c.F32(f.yScale);
        if (version >= 17) {
            c.I32(f.ascenderOffset);
            c.I32(f.ascender);
            c.I32(f.sdfSpread);
            c.I32(f.lineHeight);
        }
        c.U32(static_cast<uint32_t>(f.glyphs.size()));
        std::vector<size_t> glyphSlots;
        for (size_t g = 0; g < f.glyphs.size(); ++g) glyphSlots.push_back(c.Reserve());
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphInfo& info = f.glyphs[g];
            c.SetLocal(glyphSlots[g], c.U16(info.ch));
            for (int16_t v : {info.x, info.y, info.w, info.h, info.shift, info.offset}) c.I16(v);
            c.I16(static_cast<int16_t>(info.kerning.size()));
            for (const auto& [other, amount] : info.kerning) {
                c.U16(other);
                c.I16(amount);
            }
        }
    }
}

int Zvpack_OpenFace(FT_Library library, const FontFaceRef& faceRef, FT_Face* face, std::string* bytes,
                    std::string* why) {
    why->clear();
    if (!Zvpack_ReadContentFile(faceRef.file, bytes, why)) return -1;
    return FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes->data()),
                              static_cast<FT_Long>(bytes->size()), faceRef.index, face);
}

std::string Zvpack_FaceFault(const FontFaceRef& faceRef, const std::string& why, const char* otherwise) {
    return why.empty() ? faceRef.file + ": " + otherwise : Zvpack_ReadFault(faceRef.file, why);
}

namespace {

int32_t Ceil26(FT_Pos v) {
    return static_cast<int32_t>((v + 63) >> 6);
}

struct Bitmap {
    uint16_t ch;
    int32_t top, w, rows;
    std::vector<uint8_t> alpha;  // w x rows
    int32_t shift, offset;
};

// The rendered image of a slot into a bitmap record.
void CopyCoverage(const FT_Bitmap& image, Bitmap* b) {
    b->w = static_cast<int32_t>(image.width);
    b->rows = static_cast<int32_t>(image.rows);
    b->alpha.resize(static_cast<size_t>(b->w) * b->rows);
    for (int32_t r = 0; r < b->rows; ++r)
        std::copy_n(image.buffer + static_cast<ptrdiff_t>(r) * image.pitch, b->w,
                    b->alpha.begin() + static_cast<ptrdiff_t>(r) * b->w);
}

// How one rasterisation lays its glyphs out.
struct RasterPlan {
    std::vector<uint32_t> chars;
    uint32_t first = 32, last = 127;
    int32_t sdfSpread = 0;
    bool cells = false;
};

bool Rasterise(const FontFaceRef& faceRef, float size, const RasterPlan& plan, RasterisedFont* out,
               std::string* error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType could not start";
        return false;
    }
    std::string faceBytes, faceWhy;
    FT_Face face = nullptr;
    if (Zvpack_OpenFace(library, faceRef, &face, &faceBytes, &faceWhy) != 0 ||
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 96, 96) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        *error = Zvpack_FaceFault(faceRef, faceWhy, "not a font FreeType can render at that size");
        return false;
    }
    if (plan.sdfSpread > 0) {
        FT_Int spread = plan.sdfSpread;
        FT_Property_Set(library, "bsdf", "spread", &spread);
    }
    const std::vector<uint32_t>& chars = plan.chars;

    const FT_Size_Metrics& metrics = face->size->metrics;
    std::vector<Bitmap> bitmaps;
    for (uint32_t c : chars) {
        Bitmap b{static_cast<uint16_t>(c), 0, 0, 0, {}, 0, 0};
        FT_GlyphSlot slot = face->glyph;
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) {
            b.shift = Ceil26(slot->advance.x);
            b.offset = Ceil26(slot->metrics.horiBearingX);
            bool ok = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0;
            // Distance fields are made from the coverage image, as the runner makes its own.
            if (ok && plan.sdfSpread > 0) ok = FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) == 0;
            if (ok && slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
                b.top = std::max(0, Ceil26(metrics.ascender - slot->metrics.horiBearingY));
                CopyCoverage(slot->bitmap, &b);
            }
        }
        bitmaps.push_back(std::move(b));
    }

    // Cells span the whole line; a blank glyph's cell is as wide as its advance (at least a texel),
    // placed at the pen, so drawing it samples clear texels only.
    int32_t lineHeight = Ceil26(metrics.height);
    if (plan.cells)
        for (Bitmap& b : bitmaps) {
            lineHeight = std::max(lineHeight, b.top + b.rows);
            if (b.w == 0) {
                b.w = std::max(1, b.shift);
                b.offset = 0;
                b.alpha.clear();
            }
        }
    const auto cellHeight = [&](const Bitmap& b) { return plan.cells ? lineHeight : b.top + b.rows; };

    // Shelves of glyph images, each with two clear texels around it: quads sample one texel beyond
    // the image on every side.
    constexpr int32_t kGap = 2;
    int32_t width = 256;
    if (plan.cells) {
        double area = 0;
        for (const Bitmap& b : bitmaps) area += double(b.w + kGap) * (lineHeight + kGap);
        while (width < 4096 && double(width) * width < area * 1.25) width *= 2;
    }
    int32_t x = kGap, y = kGap, shelf = 0;
    std::vector<std::pair<int32_t, int32_t>> places(bitmaps.size(), {0, 0});
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const int32_t w = bitmaps[i].w, h = cellHeight(bitmaps[i]);
        if (w == 0) continue;
        if (x + w + kGap > width) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        places[i] = {x, y};
        x += w + kGap;
        shelf = std::max(shelf, h);
    }
    int32_t height = std::max(1, y + shelf + kGap);
    if (height > 16384) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        *error = faceRef.file + ": the glyphs do not fit one texture page";
        return false;
    }
    out->width = width;
    out->height = height;
    out->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (size_t p = 0; p < out->rgba.size(); p += 4) out->rgba[p] = out->rgba[p + 1] = out->rgba[p + 2] = 255;

    FontInfo& f = out->info;
    f = FontInfo{};
    f.faceName = face->family_name ? face->family_name : "";
    f.size = size;
    f.rangeWord = (plan.first & 0xFFFF) | (1u << 16) | (4u << 24);
    f.last = plan.last;
    f.ascender = Ceil26(metrics.ascender);
    f.lineHeight = lineHeight;
    f.sdfSpread = std::max(0, plan.sdfSpread);
    const bool kerning = FT_HAS_KERNING(face);
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        FontGlyphInfo g;
        g.ch = b.ch;
        g.x = static_cast<int16_t>(places[i].first);
        g.y = static_cast<int16_t>(places[i].second);
        g.w = static_cast<int16_t>(b.w);
        g.h = static_cast<int16_t>(b.w > 0 ? cellHeight(b) : 0);
        g.shift = static_cast<int16_t>(b.shift);
        g.offset = static_cast<int16_t>(b.offset);
        for (int32_t r = 0; r < b.rows && !b.alpha.empty(); ++r)
            for (int32_t c = 0; c < b.w; ++c)
                out->rgba[((static_cast<size_t>(g.y) + b.top + r) * width + g.x + c) * 4 + 3] =
                    b.alpha[static_cast<size_t>(r) * b.w + c];
        if (kerning) {
            const FT_UInt gi = FT_Get_Char_Index(face, b.ch);
            for (const Bitmap& d : bitmaps) {
                FT_Vector k;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, d.ch), gi, FT_KERNING_DEFAULT, &k) == 0 &&
                    k.x != 0)
                    g.kerning.emplace_back(d.ch, static_cast<int16_t>(Ceil26(k.x)));
            }
            std::sort(g.kerning.begin(), g.kerning.end());
        }
        f.glyphs.push_back(std::move(g));
    }
    std::sort(f.glyphs.begin(), f.glyphs.end(),
              [](const FontGlyphInfo& a, const FontGlyphInfo& b) { return a.ch < b.ch; });
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// The characters of the list the face maps (the space always), in order, without repeats.
std::vector<uint32_t> MappedChars(const FontFaceRef& faceRef, const std::vector<uint32_t>& wanted) {
    std::vector<uint32_t> chars;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return chars;
    std::string faceBytes, faceWhy;
    FT_Face face = nullptr;
    if (Zvpack_OpenFace(library, faceRef, &face, &faceBytes, &faceWhy) == 0 &&
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        for (uint32_t c : wanted)
            if (c < 0x10000 && (c == 32 || FT_Get_Char_Index(face, c) != 0)) chars.push_back(c);
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    return chars;
}

bool RasteriseCells(const FontFaceRef& face, float size, const std::vector<uint32_t>& chars,
                    RasterisedFont* out, std::string* error);
bool RasteriseStrip(const FontFaceRef& face, float size, const std::vector<uint32_t>& chars, GlyphStrip* out,
                    std::string* error);

}  // namespace

bool Zvpack_RasteriseFont(const std::string& fontFile, float size, uint32_t first, uint32_t last,
                          int32_t sdfSpread, RasterisedFont* out, std::string* error) {
    const FontFaceRef face{fontFile, 0};
    RasterPlan plan;
    std::vector<uint32_t> wanted;
    for (uint32_t c = first; c <= last && c < 0x10000; ++c) wanted.push_back(c);
    plan.chars = MappedChars(face, wanted);
    // U+25AF when the face has it and the range does not: the stand-in for missing characters.
    if ((0x25AF < first || 0x25AF > last) && MappedChars(face, {0x25AF}).size() == 2)
        plan.chars.push_back(0x25AF);  // the space and the stand-in
    plan.first = first;
    plan.last = last;
    plan.sdfSpread = sdfSpread;
    return Rasterise(face, size, plan, out, error);
}

bool Zvpack_RasteriseFontCells(const FontFaceRef& face, float size, const std::vector<uint32_t>& chars,
                               RasterisedFont* out, std::string* error) {
    const std::string key = face.file + "#" + std::to_string(face.index) + "@" + std::to_string(size) + ":" +
                            Zvpack_MemoChars(chars);
    return Zvpack_Memo(key, out, error, [&](RasterisedFont* made, std::string* why) {
        return RasteriseCells(face, size, chars, made, why);
    });
}

namespace {

bool RasteriseCells(const FontFaceRef& face, float size, const std::vector<uint32_t>& chars,
                    RasterisedFont* out, std::string* error) {
    RasterPlan plan;
    std::vector<uint32_t> wanted = chars;
    wanted.push_back(32);
    plan.chars = MappedChars(face, wanted);
    if (plan.chars.empty()) {
        *error = face.file + ": not a font FreeType can read";
        return false;
    }
    plan.first = plan.chars.front();
    plan.last = plan.chars.back();
    plan.cells = true;
    return Rasterise(face, size, plan, out, error);
}

}  // namespace

TexturePageInfo Zvpack_FontPage(const RasterisedFont& font) {
    TexturePageInfo page;
    page.width = static_cast<int16_t>(font.width);
    page.height = static_cast<int16_t>(font.height);
    page.data = Zvpack_EncodeQoif(font.rgba.data(), font.width, font.height, false);
    return page;
}

TexturePageEntry Zvpack_FontPageEntry(const RasterisedFont& font, int16_t pageIndex) {
    const auto w = static_cast<int16_t>(font.width), h = static_cast<int16_t>(font.height);
    return {0, 0, w, h, 0, 0, w, h, w, h, pageIndex};
}

bool Zvpack_SdfShaders(std::vector<ShaderInfo>* out, std::string* error) {
    const std::pair<const char*, const char*> shaders[] = {{"__kk_sdf_shader", kGlsl_sdf_frag},
                                                           {"__kk_sdf_effect_shader", kGlsl_sdf_effect_frag},
                                                           {"__kk_sdf_blur_shader", kGlsl_sdf_blur_frag}};
    for (const auto& [name, pixel] : shaders) {
        ShaderInfo info;
        if (!Zvpack_ShaderFromGlsl(name, kGlsl_sdf_vert, pixel, &info, error)) return false;
        out->push_back(std::move(info));
    }
    return true;
}

bool Zvpack_RasteriseGlyphStrip(const FontFaceRef& faceRef, float size, const std::vector<uint32_t>& chars,
                                GlyphStrip* out, std::string* error) {
    const std::string key = faceRef.file + "#" + std::to_string(faceRef.index) + "@" + std::to_string(size) +
                            ":" + Zvpack_MemoChars(chars);
    return Zvpack_Memo(key, out, error, [&](GlyphStrip* made, std::string* why) {
        return RasteriseStrip(faceRef, size, chars, made, why);
    });
}

namespace {

bool RasteriseStrip(const FontFaceRef& faceRef, float size, const std::vector<uint32_t>& chars,
                    GlyphStrip* out, std::string* error) {
    FT_Library library = nullptr;
    std::string faceBytes, faceWhy;
    FT_Face face = nullptr;
    const auto done = [&](bool ok) {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        return ok;
    };
    if (FT_Init_FreeType(&library) != 0 ||
        Zvpack_OpenFace(library, faceRef, &face, &faceBytes, &faceWhy) != 0 ||
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 96, 96) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        *error = Zvpack_FaceFault(faceRef, faceWhy, "not a font FreeType can render at that size");
        return done(false);
    }
    if (chars.empty()) {
        *error = "a glyph strip needs at least one character";
        return done(false);
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    const int32_t ascender = Ceil26(metrics.ascender);
    std::vector<Bitmap> bitmaps;
    int32_t cellWidth = 1, cellHeight = std::max(1, Ceil26(metrics.height));
    for (uint32_t c : chars) {
        Bitmap b{static_cast<uint16_t>(c), 0, 0, 0, {}, 0, 0};
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) {
            FT_GlyphSlot slot = face->glyph;
            b.shift = Ceil26(slot->advance.x);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0 &&
                slot->bitmap.rows > 0) {
                b.offset = slot->bitmap_left;
                b.top = ascender - slot->bitmap_top;
                CopyCoverage(slot->bitmap, &b);
            }
        }
        cellWidth = std::max({cellWidth, b.shift, b.offset + b.w});
        cellHeight = std::max(cellHeight, b.top + b.rows);
        bitmaps.push_back(std::move(b));
    }
    // Each frame's ink, clipped to its cell.
    struct Ink {
        int32_t l, t, r, b;  // cell pixels, r and b exclusive; empty when l == r
    };
    std::vector<Ink> inks;
    for (const Bitmap& b : bitmaps) {
        Ink ink{0, 0, 0, 0};
        for (int32_t y = 0; y < b.rows; ++y)
            for (int32_t x = 0; x < b.w; ++x) {
                const int32_t cx = b.offset + x, cy = b.top + y;
                if (!b.alpha[static_cast<size_t>(y) * b.w + x] || cx < 0 || cy < 0 || cx >= cellWidth ||
                    cy >= cellHeight)
                    continue;
                if (ink.l == ink.r) {
                    ink = {cx, cy, cx + 1, cy + 1};
                } else {
                    ink = {std::min(ink.l, cx), std::min(ink.t, cy), std::max(ink.r, cx + 1),
                           std::max(ink.b, cy + 1)};
                }
            }
        if (ink.l == ink.r) ink = {0, 0, 1, 1};
        inks.push_back(ink);
    }
    constexpr int32_t kGap = 2;
    int32_t width = 256;
    while (width < cellWidth + 2 * kGap) width *= 2;
    int32_t x = kGap, y = kGap, shelf = 0;
    out->frames.clear();
    for (const Ink& ink : inks) {
        const int32_t w = ink.r - ink.l, h = ink.b - ink.t;
        if (x + w + kGap > width) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        out->frames.push_back({x, y, w, h, ink.l, ink.t});
        x += w + kGap;
        shelf = std::max(shelf, h);
    }
    out->width = cellWidth;
    out->height = cellHeight;
    out->pageWidth = width;
    out->pageHeight = y + shelf + kGap;
    if (out->pageHeight > 4096 || out->width > 4096 || out->height > 4096) {
        *error = faceRef.file + ": the glyph strip does not fit a page";
        return done(false);
    }
    out->rgba.assign(static_cast<size_t>(out->pageWidth) * out->pageHeight * 4, 0);
    for (size_t p = 0; p < out->rgba.size(); p += 4) out->rgba[p] = out->rgba[p + 1] = out->rgba[p + 2] = 255;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        const GlyphStripFrame& f = out->frames[i];
        for (int32_t r = 0; r < f.h; ++r)
            for (int32_t c = 0; c < f.w; ++c) {
                const int32_t bx = f.xoffset + c - b.offset, by = f.yoffset + r - b.top;
                if (bx < 0 || by < 0 || bx >= b.w || by >= b.rows) continue;
                out->rgba[((static_cast<size_t>(f.y) + r) * out->pageWidth + f.x + c) * 4 + 3] =
                    b.alpha[static_cast<size_t>(by) * b.w + bx];
            }
    }
    return done(true);
}

}  // namespace
