#include "runner/graphics/font/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runner/core/containers/byte_view.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/property/property.h"
#include "runner/core/value/value.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/frame/frame_driver.h"

namespace {

float Clamp(float v, float lo, float hi) {
    if (std::isnan(v) || v >= hi) return hi;
    if (v <= lo) return lo;
    return v;
}

}  // namespace

int32_t Font_CurrentFrame() {
    return static_cast<int32_t>(g_FrameDriver.frameCounter);
}

CFontZV::CFontZV() {
    sdfSpread = Font_DefaultSpread();
    Reset();
}

CFontZV::~CFontZV() {
    Reset();
    cache.FreeSlots();
}

void CFontZV::Reset() {
    std::free(name);
    name = nullptr;
    xScale = yScale = 1;
    std::free(fileData);
    fileData = nullptr;
    fileSize = 0;
    if (cache.face != nullptr) {
        // The cache slots point at the records freed below.
        cache.FreeSlots();
        Font_DoneFace(cache.face);
        cache.face = nullptr;
    }
    for (uint8_t* g : ownedGlyphs_) std::free(g);
    ownedGlyphs_.clear();
    glyphs.clear();
    glyphCount = 0;
    cacheSlots.clear();
    ReleaseTexture();
    lineHeight = 0;
    effects.outlineColour = 0xFFFFFFFFu;
}

bool CFontZV::LoadFromChunkRecord(const uint8_t* image, size_t imageSize, size_t at, uint8_t version) {
    Reset();
    const bool modern = version >= 17;
    const size_t fixed = modern ? 60 : 44;
    const ByteView file(image, imageSize);
    if (!file.Has(at, fixed)) return false;
    // The fixed part is checked whole here, so its reads below cannot fail.
    ByteCursor record(file, at);
    const uint32_t faceAt = record.At<uint32_t>(at + 4);
    const uint32_t entryAt = record.At<uint32_t>(at + 28);
    const uint32_t count = record.At<uint32_t>(at + (modern ? 56 : 40));
    const char* face = file.Text(faceAt);
    if (faceAt != 0 && !face) return false;
    if (entryAt != 0 && !file.Has(entryAt, sizeof(TPageEntry))) return false;
    if (!file.Has(at + fixed, size_t{count} * 4)) return false;
    std::vector<FontGlyph*> table;
    table.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t g = record.At<uint32_t>(at + fixed + 4 * size_t{i});
        int16_t pairs = 0;
        if (!file.Has(g, sizeof(FontGlyph)) || !file.Read(size_t{g} + 14, &pairs)) return false;
        if (pairs < 0 || !file.Has(g + sizeof(FontGlyph), static_cast<size_t>(pairs) * 4)) return false;
        // Records are read in place; the game data's image lives for the whole run.
        table.push_back(reinterpret_cast<FontGlyph*>(const_cast<uint8_t*>(image) + g));
    }
    // Lookups are binary searches: a table written out of order still finds every glyph.
    std::stable_sort(table.begin(), table.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });

    pageEntry = entryAt ? reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(image) + entryAt) : nullptr;
    if (pageEntry) GR_TPE_Register(pageEntry);
    if (modern) {
        size = std::fabs(record.At<float>(at + 8));
        ascenderOffset = record.At<int32_t>(at + 40);
        ascender = record.At<int32_t>(at + 44);
        int32_t spread = record.At<int32_t>(at + 48);
        sdfSpread = spread;
        sdfEnabled = spread > 0;
        lineHeight = record.At<int32_t>(at + 52);
    } else {
        size = static_cast<float>(record.At<int32_t>(at + 8));
        ascenderOffset = ascender = 0;
        sdfEnabled = false;
        lineHeight = 0;
    }
    bold = record.At<uint32_t>(at + 12) != 0;
    italic = record.At<uint32_t>(at + 16) != 0;
    uint32_t range = record.At<uint32_t>(at + 20);
    first = static_cast<int32_t>(range & 0xFFFF);
    if ((range >> 16) & 0xFF) charset = static_cast<int32_t>((range >> 16) & 0xFF);
    if ((range >> 24) & 0xFF) antialias = static_cast<int32_t>((range >> 24) & 0xFF) - 1;
    last = record.At<int32_t>(at + 24);
    pageWidth = pageEntry ? pageEntry->width : 0;
    pageHeight = pageEntry ? pageEntry->height : 0;
    xScale = record.At<float>(at + 32);
    yScale = record.At<float>(at + 36);
    glyphs = std::move(table);
    glyphCount = static_cast<int32_t>(glyphs.size());
    name = face ? strdup(face) : nullptr;
    if (lineHeight == 0)
        for (const FontGlyph* g : glyphs) lineHeight = std::max<int32_t>(lineHeight, g->h);
    return true;
}

FontGlyph* CFontZV::GetGlyph(int32_t ch, bool render) {
    FontGlyph* found = nullptr;
    // Characters beyond the 16-bit table never have glyphs.
    if (ch >= 0 && ch <= 0xFFFF) {
        int32_t low = 0, high = static_cast<int32_t>(glyphs.size()) - 1;
        while (low <= high) {
            int32_t mid = low + (high - low) / 2;
            uint16_t c = glyphs[mid]->ch;
            if (c == ch) {
                found = glyphs[mid];
                break;
            }
            if (c < ch)
                low = mid + 1;
            else
                high = mid - 1;
        }
    }
    if (found == nullptr) return ch == kFontMissingGlyph ? nullptr : GetGlyph(kFontMissingGlyph, render);
    if (render && IsFreeType() && found->w > 0 && found->h > 0) {
        size_t index = static_cast<size_t>(
            std::lower_bound(glyphs.begin(), glyphs.end(), found,
                             [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; }) -
            glyphs.begin());
        // Two records may share a character (the face's own space beside the leading one).
        while (index < glyphs.size() && glyphs[index] != found) ++index;
        if (index < cacheSlots.size()) {
            int32_t frame = Font_CurrentFrame();
            if (found->x == -1 && found->y == -1)
                cacheSlots[index] = cache.RenderGlyph(found, frame, antialias != 0);
            if (cacheSlots[index] != nullptr && cacheSlots[index]->glyph == found)
                cacheSlots[index]->lastUsed = frame;
        }
    }
    return found;
}

const FontKerningPair* CFontZV::FindKerning(int32_t prev, const FontGlyph* glyph) const {
    if (glyph == nullptr || glyph->kerningCount <= 0) return nullptr;
    const FontKerningPair* pairs = glyph->Pairs();
    int32_t low = 0, high = glyph->kerningCount - 1;
    uint16_t want = static_cast<uint16_t>(prev);
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        uint16_t other = pairs[mid].other;
        if (other == want) return &pairs[mid];
        if (other < want)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

int32_t CFontZV::GetAdvance(int32_t ch) {
    const FontGlyph* g = GetGlyph(ch, false);
    return g ? g->shift : 0;
}

int32_t CFontZV::GetLineHeight() const {
    return static_cast<int32_t>(static_cast<float>(lineHeight) * yScale);
}

int32_t CFontZV::MeasureLine(const int32_t* text, float spacing) {
    if (text == nullptr || text[0] == 0) return 0;
    int32_t w = 0;
    for (const int32_t* c = text; *c != 0; ++c) {
        float a = static_cast<float>(GetAdvance(*c));
        w = static_cast<int32_t>(a * xScale + static_cast<float>(w));
        if (c[1] != 0) w = static_cast<int32_t>(static_cast<float>(w) + spacing);
    }
    return w;
}

float CFontZV::MeasureRun(const int32_t* text, int32_t count, float spacing) {
    if (text == nullptr || count <= 0) return 0;
    float sum = 0;
    for (int32_t i = 0; i < count && text[i] != 0; ++i) {
        sum += static_cast<float>(GetAdvance(text[i])) * xScale;
        if (text[i + 1] != 0) sum += spacing;
    }
    return sum;
}

void CFontZV::SetSdfEnabled(bool on) {
    if (!IsFreeType()) return;
    sdfEnabled = on;
    if ((cache.sdf != 0) != on) {
        cache.sdf = on ? 1 : 0;
        cache.Rebuild();
    }
}

void CFontZV::SetSdfSpread(int32_t spread) {
    if (!IsFreeType()) return;
    sdfSpread = spread;
    if (spread != cache.spread) {
        cache.spread = spread;
        if (cache.sdf) cache.Rebuild();
    }
}

void CFontZV::SetEffectParams(const RValue* structValue) {
    KKObjectBase* s = ValueAsObject(structValue);
    if (s == nullptr) return;
    FontEffectParams_Read(
        &effects, [](const char* key, void* object) { return static_cast<KKObjectBase*>(object)->FindMember(key); },
        s);
}

void FontEffectParams_Read(FontEffectParams* params, FontEffectLookup lookup, void* context) {
    auto member = [&](const char* key) -> RValue* { return lookup(key, context); };
    auto real = [&](const char* key, float* field, float lo, float hi, bool clamp) {
        if (RValue* v = member(key)) *field = clamp ? Clamp(Arg_GetFloat(v, 0), lo, hi) : Arg_GetFloat(v, 0);
    };
    auto colour = [&](const char* key, const char* alternative, uint32_t* field) {
        RValue* v = member(key);
        if (v == nullptr) v = member(alternative);
        if (v) *field = Arg_GetUInt32(v, 0);
    };
    auto flag = [&](const char* key, bool* field) {
        if (RValue* v = member(key)) *field = Arg_GetBool(v, 0);
    };
    FontEffectParams& e = *params;
    real("thickness", &e.thickness, -32, 32, true);
    colour("coreColour", "coreColor", &e.coreColour);
    real("coreAlpha", &e.coreAlpha, 0, 1, true);
    flag("glowEnable", &e.glowEnable);
    real("glowStart", &e.glowStart, 0, 64, true);
    real("glowEnd", &e.glowEnd, 0, 64, true);
    colour("glowColour", "glowColor", &e.glowColour);
    real("glowAlpha", &e.glowAlpha, 0, 1, true);
    flag("outlineEnable", &e.outlineEnable);
    real("outlineDistance", &e.outlineDistance, 0, 64, true);
    colour("outlineColour", "outlineColor", &e.outlineColour);
    real("outlineAlpha", &e.outlineAlpha, 0, 1, true);
    flag("dropShadowEnable", &e.dropShadowEnable);
    real("dropShadowSoftness", &e.dropShadowSoftness, 0, 64, true);
    real("dropShadowOffsetX", &e.dropShadowOffsetX, 0, 0, false);
    real("dropShadowOffsetY", &e.dropShadowOffsetY, 0, 0, false);
    colour("dropShadowColour", "dropShadowColor", &e.dropShadowColour);
    real("dropShadowAlpha", &e.dropShadowAlpha, 0, 1, true);
}

void CFontZV::GetEffectParamsStruct(RValue* result) const {
    FreeValueIfCounted(result);
    Object_NewPlain(result);
    KKObjectBase* s = result->obj;
    const uint32_t f = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
    const FontEffectParams& e = effects;
    s->AddNumber("thickness", e.thickness, f);
    s->AddNumber("coreColour", e.coreColour, f);
    s->AddNumber("coreAlpha", e.coreAlpha, f);
    s->AddBool("glowEnable", e.glowEnable, f);
    s->AddNumber("glowStart", e.glowStart, f);
    s->AddNumber("glowEnd", e.glowEnd, f);
    s->AddNumber("glowColour", e.glowColour, f);
    s->AddNumber("glowAlpha", e.glowAlpha, f);
    s->AddBool("outlineEnable", e.outlineEnable, f);
    s->AddNumber("outlineDistance", e.outlineDistance, f);
    s->AddNumber("outlineColour", e.outlineColour, f);
    s->AddNumber("outlineAlpha", e.outlineAlpha, f);
    s->AddBool("dropShadowEnable", e.dropShadowEnable, f);
    s->AddNumber("dropShadowSoftness", e.dropShadowSoftness, f);
    s->AddNumber("dropShadowOffsetX", e.dropShadowOffsetX, f);
    s->AddNumber("dropShadowOffsetY", e.dropShadowOffsetY, f);
    s->AddNumber("dropShadowColour", e.dropShadowColour, f);
    s->AddNumber("dropShadowAlpha", e.dropShadowAlpha, f);
}

void CFontZV::ReleaseTexture() {
    if (textureEntry_) GR_TPE_Unregister(textureEntry_.get());
    textureEntry_.reset();
    if (texture >= 0) GR_Texture_Free(texture);
    texture = -1;
    cache.texture = nullptr;
    cache.textureId = -1;
}
