// One font of the font table: its glyph table, where the glyph images come from (a rectangle of a
// texture page for fonts of the game data, a least-recently-used glyph cache texture for fonts
// rendered at run time from a font file), its metrics and scales, its distance-field and effect
// settings, and the measuring and drawing of one line of text as textured quads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runner/graphics/page/texture_page.h"
struct BuiltinFontDesc;
struct GPUTexture;
struct RValue;
class KKObjectBase;

#pragma pack(push, 1)
// A character's record, as the game data lays it out (16 bytes, then the kerning pairs).
struct FontKerningPair {
    uint16_t other;
    int16_t amount;
};
struct FontGlyph {
    uint16_t ch;
    int16_t x, y;
    int16_t w, h;
    int16_t shift;
    int16_t offset;
    int16_t kerningCount;
    const FontKerningPair* Pairs() const { return reinterpret_cast<const FontKerningPair*>(this + 1); }
};
#pragma pack(pop)
static_assert(sizeof(FontGlyph) == 16, "glyph records are 16 bytes");
static_assert(sizeof(FontKerningPair) == 4, "kerning pairs are 4 bytes");

// The stand-in for every character a font lacks.
constexpr int32_t kFontMissingGlyph = 0x25AF;

struct FontEffectParams {
    bool enabled = false;
    float thickness = 0;
    uint32_t coreColour = 0xFFFFFFFFu;
    float coreAlpha = 1;
    bool glowEnable = false;
    float glowStart = 0, glowEnd = 32;
    uint32_t glowColour = 0xFFFFFFFFu;
    float glowAlpha = 1;
    bool outlineEnable = false;
    float outlineDistance = 1;
    uint32_t outlineColour = 0xFFFFFFFFu;
    float outlineAlpha = 1;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0;
    float dropShadowOffsetX = 0, dropShadowOffsetY = 0;
    uint32_t dropShadowColour = 0xFF000000u;
    float dropShadowAlpha = 1;
};

// Sets the effect settings that `member` finds by key (null: absent, the field kept), with the
// clamps the settings take from a struct.
using FontEffectLookup = RValue* (*)(const char* key, void* context);
void FontEffectParams_Read(FontEffectParams* e, FontEffectLookup member, void* context);

struct FontGlyphCacheSlot {
    FontGlyphCacheSlot* next = nullptr;
    FontGlyphCacheSlot* prev = nullptr;
    FontGlyph* glyph = nullptr;
    int32_t x = 0, y = 0;
    int32_t lastUsed = -1;
};

class CFontZV;

// What sprite fonts need of the sprites (installed at start-up by the sprite area).
struct FontSpriteInfo {
    int32_t frameCount = 0;
    int32_t width = 0, height = 0;
    int32_t originX = 0, originY = 0;
    const char* name = nullptr;
    bool hasFrames = false;  // frames with images to draw
};
struct FontSpriteHooks {
    // False when the sprite does not exist.
    bool (*describe)(int32_t sprite, FontSpriteInfo* out) = nullptr;
    // The horizontal extent of a frame's image in sprite pixels.
    void (*frameExtent)(int32_t sprite, int32_t frame, float* left, float* right) = nullptr;
    // Angles in degrees; draw places the frame by its origin, drawGeneral by its top-left corner.
    void (*draw)(int32_t sprite, int32_t frame, float x, float y, float xs, float ys, float angle, uint32_t colour,
                 float alpha) = nullptr;
    void (*drawGeneral)(int32_t sprite, int32_t frame, float x, float y, float xs, float ys, float angle,
                        const uint32_t colours[4], float alpha) = nullptr;
};
void Font_SetSpriteHooks(const FontSpriteHooks& hooks);
const FontSpriteHooks& Font_SpriteHooks();

struct FontGlyphCache {
    FontGlyphCacheSlot* head = nullptr;  // most recently used
    FontGlyphCacheSlot* tail = nullptr;  // least recently used
    GPUTexture* texture = nullptr;
    void* face = nullptr;  // the FreeType face
    int32_t textureId = -1;
    int32_t slotCount = 0;
    int32_t cellWidth = -1, cellHeight = -1;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t gutterX = 2, gutterY = 2;
    uint8_t sdf = 0;
    int32_t spread = 0;
    CFontZV* font = nullptr;

    void Rebuild();
    FontGlyphCacheSlot* RenderGlyph(FontGlyph* glyph, int32_t frame, bool antialiased);
    void FreeSlots();
};

class CFontZV {
  public:
    CFontZV();
    CFontZV(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
    // A sprite font: character j of the UTF-8 text is frame j of the sprite; proportional fonts
    // advance by each frame's image width, the others by the sprite's width; separation is added.
    CFontZV(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation);
    // The built-in default font the runner carries.
    explicit CFontZV(const BuiltinFontDesc& desc);
    virtual ~CFontZV();
    CFontZV(const CFontZV&) = delete;
    CFontZV& operator=(const CFontZV&) = delete;

    void Reset();
    // Fills a font made by the empty constructor from a FONT record (offset `at` of the image);
    // false (nothing kept) when the record does not fit the image.
    bool LoadFromChunkRecord(const uint8_t* image, size_t imageSize, size_t at, uint8_t version);

    FontGlyph* GetGlyph(int32_t ch, bool render);
    const FontKerningPair* FindKerning(int32_t prev, const FontGlyph* glyph) const;
    int32_t GetAdvance(int32_t ch);
    int32_t GetLineHeight() const;
    int32_t MeasureLine(const int32_t* text, float spacing);
    float MeasureRun(const int32_t* text, int32_t count, float spacing);

    void DrawLine(float x, float y, const int32_t* text, uint32_t colour, float alpha);
    void DrawLineColours(float x, float y, const int32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float alpha);
    // One line of a laid-out block: letter spacing after every character, space extra after spaces.
    void DrawLineSpaced(float x, float y, const int32_t* text, uint32_t colour, float alpha,
                        float letterSpacing, float spaceExtra, const FontEffectParams* effects,
                        bool baseline);
    void DrawLineTransformed(float x, float y, const int32_t* text, float xs, float ys, float angle,
                             uint32_t colour, float alpha);
    void DrawLineTransformedColours(float x, float y, const int32_t* text, float xs, float ys, float angle,
                                    uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    void SetSdfEnabled(bool on);
    void SetSdfSpread(int32_t spread);
    void SetEffectParams(const RValue* structValue);
    // A new struct in *result with every effect key except the enabled flag.
    void GetEffectParamsStruct(RValue* result) const;
    void ReleaseTexture();
    // The handle scripts see as the font's texture: the address of its page entry (its own, or one
    // over its cache texture), else its texture id (-1 for a sprite font, which has none).
    int64_t GetTexture() const {
        const TPageEntry* entry = pageEntry ? pageEntry : textureEntry_.get();
        return entry ? static_cast<int64_t>(reinterpret_cast<intptr_t>(entry)) : texture;
    }

    bool IsFreeType() const { return !cacheSlots.empty(); }
    bool IsSdfEnabled() const { return sdfEnabled; }
    int32_t GetSdfSpread() const { return sdfSpread; }
    const char* GetName() const { return name; }
    float GetSize() const { return size; }
    bool GetBold() const { return bold; }
    bool GetItalic() const { return italic; }
    int32_t GetFirst() const { return first; }
    int32_t GetLast() const { return last; }

    char* name = nullptr;
    TPageEntry* pageEntry = nullptr;
    std::vector<FontGlyph*> glyphs;
    uint8_t* fileData = nullptr;
    uint32_t fileSize = 0;
    FontGlyphCache cache;
    std::vector<FontGlyphCacheSlot*> cacheSlots;
    float size = 12;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t sdfSpread = 8;
    FontEffectParams effects;
    int32_t charset = 0;
    int32_t antialias = 0;
    int32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t pageWidth = 0, pageHeight = 0;
    int32_t lineHeight = 0;
    int32_t texture = -1;
    int32_t glyphCount = 0;
    float xScale = 1, yScale = 1;
    bool bold = false, italic = false;
    bool valid = true;
    bool sdfEnabled = false;

  private:
    // Records the font made itself (FreeType glyphs); resource glyphs live in the game data.
    std::vector<uint8_t*> ownedGlyphs_;
    // A page entry over the whole glyph cache texture: scripts get it in place of a bare texture id,
    // which must never pass for an address.
    std::unique_ptr<TPageEntry> textureEntry_;
    // The built-in font's description, whose image becomes the font's texture when first drawn.
    const BuiltinFontDesc* builtin_ = nullptr;
    bool MakeBuiltinTexture();
    bool LoadFreeType(const char* fileName);
    // A sprite font's line: the frames of the glyphs along the angle (degrees), one colour or four
    // blended across the line; letter spacing after every character, space extra after spaces.
    void DrawSpriteLine(float x, float y, const int32_t* text, float xs, float ys, float angle,
                        const uint32_t* colours, bool gradient, float alpha, float letterSpacing, float spaceExtra);
    // The page to draw from and the entry's place on it; false when there is none.
    bool DrawSource(GPUTexture** texture, float* invW, float* invH, int32_t* ex, int32_t* ey);
    void CornerColours(uint32_t colour, float alpha, uint32_t out[4]) const;
    // The quads of one line along the angle (degrees), with spacing after characters and spaces;
    // transformed: the images' one-texel margins scale with the glyphs.
    void DrawQuadLine(float x, float y, const int32_t* text, float angle, float xs, float ys, uint32_t colour,
                      float alpha, float letterSpacing, float spaceExtra, bool transformed);
    friend struct FontGlyphCache;
};

// The frame counter glyph cache cells are stamped with.
int32_t Font_CurrentFrame();
// Releases a FreeType face a font opened.
void Font_DoneFace(void* face);
