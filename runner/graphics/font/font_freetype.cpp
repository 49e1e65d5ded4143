// Fonts rendered at run time from a font file, and their glyph cache: a texture cut into cells that
// are recycled least recently used first.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/freetype_library.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/builtins/system_font.h"
#include "runner/shell/files/save_area.h"

namespace {

// The largest point size a run-time font may have.
constexpr float kMaxPointSize = 1024.0f;

// 26.6 fixed point rounded up to whole pixels.
int32_t Ceil26(FT_Pos v) {
    return static_cast<int32_t>((v + 63) >> 6);
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    if (MainConsole == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MainConsole->Output("%s", text);
}

uint8_t* ReadFontFile(const char* name, int32_t* size) {
    *size = 0;
    void* block = nullptr;
    if (LoadSave_SaveFileExists(name))
        block = LoadSave_ReadSaveFile(name, size);
    else if (LoadSave_BundleFileExists(name))
        block = LoadSave_ReadBundleFile(name, size);
    else if (File_SystemFontExists(name))
        block = File_ReadSystemFont(name, size);
    if (block == nullptr) return nullptr;
    // The block is the memory manager's; the font keeps a copy of its own.
    auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(*size, 1))));
    if (copy) std::memcpy(copy, block, static_cast<size_t>(*size));
    MemoryManager_Free(block, false);
    return copy;
}

uint8_t* NewGlyph(uint16_t ch, int16_t x, int16_t y, int16_t w, int16_t h, int16_t shift, int16_t offset,
                  const std::vector<FontKerningPair>& pairs) {
    auto* block =
        static_cast<uint8_t*>(std::calloc(1, sizeof(FontGlyph) + pairs.size() * sizeof(FontKerningPair)));
    auto* g = reinterpret_cast<FontGlyph*>(block);
    g->ch = ch;
    g->x = x;
    g->y = y;
    g->w = w;
    g->h = h;
    g->shift = shift;
    g->offset = offset;
    g->kerningCount = static_cast<int16_t>(pairs.size());
    if (!pairs.empty())
        std::memcpy(block + sizeof(FontGlyph), pairs.data(), pairs.size() * sizeof(FontKerningPair));
    return block;
}

int16_t Clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

}  // namespace

void Font_DoneFace(void* face) {
    // A face was made through the opened library.
    if (const FreeTypeLibrary* ft = FreeTypeLibrary_Opened(); face && ft)
        ft->FT_Done_Face(static_cast<FT_Face>(face));
}

CFontZV::CFontZV(const char* fileName, float pointSize, bool isBold, bool isItalic, int32_t firstChar,
                 int32_t lastChar) {
    sdfSpread = Font_DefaultSpread();
    Reset();
    name = strdup(fileName ? fileName : "");
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = std::max(0, firstChar);
    last = std::min(lastChar, 255);
    charset = 0;
    antialias = Font_GetAddAntialias() ? 3 : 0;
    valid = LoadFreeType(fileName);
}

bool CFontZV::LoadFreeType(const char* fileName) {
    int32_t bytes = 0;
    fileData = fileName ? ReadFontFile(fileName, &bytes) : nullptr;
    if (fileData == nullptr) {
        Say("FreeType :: unable to find font file %s\n", fileName ? fileName : "");
        return false;
    }
    fileSize = static_cast<uint32_t>(bytes);
    auto library = static_cast<FT_Library>(Font_FreeTypeLibrary());
    const FreeTypeLibrary* ft = FreeTypeLibrary_Opened();
    FT_Face face = nullptr;
    FT_Error error = library && ft ? ft->FT_New_Memory_Face(library, fileData, bytes, 0, &face)
                                   : FT_Err_Invalid_Library_Handle;
    if (error) {
        Say("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, fileName);
        return false;
    }
    cache.face = face;
    cache.font = this;
    // A size that is not a number or is out of all proportion would overflow the 26.6 value or ask
    // FreeType for glyph images of gigabytes: it is refused as FreeType refuses a size.
    error = size > 0 && size <= kMaxPointSize
                ? ft->FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 96, 96)
                : FT_Err_Invalid_Pixel_Size;
    if (error) {
        Say("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        return false;
    }
    error = ft->FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error) {
        Say("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error, error);
        return false;
    }
    std::vector<FT_ULong> chars;
    FT_UInt index = 0;
    size_t mapped = 0;
    for (FT_ULong c = ft->FT_Get_First_Char(face, &index); index != 0;
         c = ft->FT_Get_Next_Char(face, c, &index)) {
        ++mapped;
        if (c < 0x10000) chars.push_back(c);
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    std::vector<FontKerningPair> pairs;
    pairs.reserve(128);
    ft->FT_Load_Glyph(face, ft->FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT);
    ownedGlyphs_.push_back(NewGlyph(32, 0, 0, 0, 0, Clamp16(Ceil26(face->glyph->advance.x)), 0, pairs));
    const bool kerning = FT_HAS_KERNING(face);
    for (FT_ULong c : chars) {
        FT_UInt gi = ft->FT_Get_Char_Index(face, c);
        ft->FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        pairs.clear();
        if (kerning && static_cast<FT_ULong>(first) <= c && c <= static_cast<FT_ULong>(last)) {
            for (FT_ULong d : chars) {
                if (d < static_cast<FT_ULong>(first) || d > static_cast<FT_ULong>(last)) continue;
                FT_Vector k;
                if (ft->FT_Get_Kerning(face, ft->FT_Get_Char_Index(face, d), gi, FT_KERNING_DEFAULT, &k) ==
                        0 &&
                    k.x != 0)
                    pairs.push_back(FontKerningPair{static_cast<uint16_t>(d), Clamp16(Ceil26(k.x))});
            }
        }
        ownedGlyphs_.push_back(NewGlyph(static_cast<uint16_t>(c), -1, -1, Clamp16(Ceil26(m.width)),
                                        Clamp16(Ceil26(metrics.ascender + m.height - m.horiBearingY)),
                                        Clamp16(Ceil26(m.horiAdvance)), Clamp16(Ceil26(m.horiBearingX)),
                                        pairs));
    }
    for (uint8_t* g : ownedGlyphs_) glyphs.push_back(reinterpret_cast<FontGlyph*>(g));
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    glyphCount = static_cast<int32_t>(glyphs.size());
    lineHeight = Ceil26(metrics.height);

    // Small faces get a smaller cache: no more than four cells per character.
    int64_t s = Font_GlyphCacheSide();
    int64_t cellArea = int64_t{Ceil26(metrics.height) + 4} * (Ceil26(metrics.max_advance) + 4);
    if (cellArea <= 0) cellArea = 1;
    while (s > 1 && s * s / cellArea > 4 * static_cast<int64_t>(1 + mapped)) s /= 2;
    const auto side = static_cast<int32_t>(s);
    int32_t id = GR_Texture_AddEmpty(side, side, false, false, kFormatRGBA8);
    TexturePage* page = GR_Texture_GetForDraw(id, false, false, false, true);
    if (page == nullptr || page->texture == nullptr || page->texture->cpuCopy == nullptr) {
        if (id >= 0) GR_Texture_Free(id);
        Error_Raise("Couldn't initialise glyph cache due to missing texture");
    } else {
        cache.texture = page->texture;
        cache.textureId = id;
        cache.textureWidth = page->texture->width;
        cache.textureHeight = page->texture->height;
        cache.cellWidth = cache.cellHeight = -1;
        auto* px = reinterpret_cast<uint32_t*>(page->texture->cpuCopy);
        std::fill(px, px + static_cast<size_t>(side) * side, 0x00FFFFFFu);
        texture = id;
        const auto side16 = static_cast<int16_t>(side);
        textureEntry_ = std::make_unique<TPageEntry>(
            TPageEntry{0, 0, side16, side16, 0, 0, side16, side16, side16, side16, static_cast<int16_t>(id)});
        GR_TPE_Register(textureEntry_.get());
    }
    cache.spread = sdfSpread;
    cacheSlots.assign(glyphs.size(), nullptr);
    return true;
}

void FontGlyphCache::FreeSlots() {
    for (FontGlyphCacheSlot* s = head; s != nullptr;) {
        FontGlyphCacheSlot* next = s->next;
        if (s->glyph) s->glyph->x = s->glyph->y = -1;
        delete s;
        s = next;
    }
    head = tail = nullptr;
    slotCount = 0;
    if (font) std::fill(font->cacheSlots.begin(), font->cacheSlots.end(), nullptr);
}

void FontGlyphCache::Rebuild() {
    // Pending quads may sample cells that are about to change.
    VertexBuilder_Flush();
    FreeSlots();
    if (cellWidth <= 0 || cellHeight <= 0) return;
    const int32_t stepX = cellWidth + 2 * gutterX, stepY = cellHeight + 2 * gutterY;
    int32_t slots = std::max(1, (textureHeight / stepY) * (textureWidth / stepX));
    int32_t x = gutterX, y = gutterY;
    for (int32_t i = 0; i < slots; ++i) {
        auto* s = new FontGlyphCacheSlot;
        s->x = x;
        s->y = y;
        s->prev = tail;
        if (tail)
            tail->next = s;
        else
            head = s;
        tail = s;
        x += stepX;
        if (x > textureWidth - gutterX - cellWidth) {
            x = gutterX;
            y += stepY;
        }
    }
    slotCount = slots;
}

FontGlyphCacheSlot* FontGlyphCache::RenderGlyph(FontGlyph* glyph, int32_t frame, bool antialiased) {
    auto ftFace = static_cast<FT_Face>(face);
    const FreeTypeLibrary* ft = FreeTypeLibrary_Opened();
    if (ftFace == nullptr || ft == nullptr || texture == nullptr || texture->cpuCopy == nullptr)
        return nullptr;
    bool haveBitmap =
        ft->FT_Load_Glyph(ftFace, ft->FT_Get_Char_Index(ftFace, glyph->ch), FT_LOAD_DEFAULT) == 0 &&
        ft->FT_Render_Glyph(ftFace->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
    if (haveBitmap && sdf) haveBitmap = ft->FT_Render_Glyph(ftFace->glyph, FT_RENDER_MODE_SDF) == 0;
    const FT_GlyphSlot slotFt = ftFace->glyph;
    int32_t top = 0;
    if (haveBitmap) {
        top = std::max(0, Ceil26(ftFace->size->metrics.ascender - slotFt->metrics.horiBearingY));
        const auto needW = static_cast<int32_t>(slotFt->bitmap.width);
        const int32_t needH = top + static_cast<int32_t>(slotFt->bitmap.rows);
        if (cellWidth < needW || cellHeight < needH) {
            cellWidth = std::max(cellWidth, needW);
            cellHeight = std::max(cellHeight, needH);
            Rebuild();
        }
    }
    FontGlyphCacheSlot* s = tail;
    if (s == nullptr) return nullptr;
    if (s != head) {
        tail = s->prev;
        tail->next = nullptr;
        s->prev = nullptr;
        s->next = head;
        head->prev = s;
        head = s;
    }
    if (s->glyph) {
        // A cell drawn from this frame is still waiting in the batch.
        if (s->lastUsed == frame) VertexBuilder_Flush();
        s->glyph->x = s->glyph->y = -1;
    }
    s->glyph = glyph;
    glyph->x = static_cast<int16_t>(s->x);
    glyph->y = static_cast<int16_t>(s->y);
    const int32_t left = s->x - gutterX, topEdge = s->y - gutterY;
    const int32_t w = cellWidth + 2 * gutterX, h = cellHeight + 2 * gutterY;
    if (left < 0 || topEdge < 0 || left + w > textureWidth || topEdge + h > textureHeight) {
        if (MainConsole)
            MainConsole->Output(
                "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to "
                "%d,%d\n",
                textureWidth, textureHeight, left, topEdge, left + w, topEdge + h);
        glyph->x = glyph->y = -1;
        return s;
    }
    auto* px = reinterpret_cast<uint32_t*>(texture->cpuCopy);
    for (int32_t r = 0; r < h; ++r)
        std::fill_n(px + static_cast<size_t>(topEdge + r) * textureWidth + left, w, 0x00FFFFFFu);
    if (haveBitmap) {
        const FT_Bitmap& b = slotFt->bitmap;
        glyph->w = Clamp16(static_cast<int32_t>(b.width));
        glyph->h = Clamp16(top + static_cast<int32_t>(b.rows));
        glyph->shift = Clamp16(Ceil26(slotFt->advance.x));
        glyph->offset = Clamp16(Ceil26(slotFt->metrics.horiBearingX));
        const int32_t rows = std::min(static_cast<int32_t>(b.rows), cellHeight - top);
        const int32_t cols = std::min(static_cast<int32_t>(b.width), cellWidth);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
            uint32_t* dst = px + static_cast<size_t>(s->y + top + r) * textureWidth + s->x;
            for (int32_t c = 0; c < cols; ++c) {
                uint32_t coverage;
                switch (b.pixel_mode) {
                    case FT_PIXEL_MODE_MONO:
                        coverage = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                        break;
                    // Fewer levels are spread over the whole byte so full coverage stays opaque.
                    case FT_PIXEL_MODE_GRAY2:
                        coverage = ((src[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 85;
                        break;
                    case FT_PIXEL_MODE_GRAY4:
                        coverage = ((src[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 17;
                        break;
                    case FT_PIXEL_MODE_BGRA:
                        coverage = src[4 * c + 3];
                        break;
                    default:
                        coverage = src[c];
                        break;
                }
                dst[c] = 0x00FFFFFFu | (coverage << 24);
            }
        }
    }
    GR_D3D_UpdateTextureRect(texture, left, topEdge, w, h);
    return s;
}
