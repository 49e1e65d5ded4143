// Sprite fonts: fonts whose glyphs are the frames of a sprite.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/text.h"

namespace {

FontSpriteHooks g_spriteHooks;

}  // namespace

void Font_SetSpriteHooks(const FontSpriteHooks& hooks) {
    g_spriteHooks = hooks;
}

const FontSpriteHooks& Font_SpriteHooks() {
    return g_spriteHooks;
}

CFontZV::CFontZV(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation) {
    sdfSpread = Font_DefaultSpread();
    Reset();
    FontSpriteInfo info;
    if (!g_spriteHooks.describe || !g_spriteHooks.describe(spriteIndex, &info) || !info.hasFrames) {
        valid = false;
        return;
    }
    name = strdup(info.name ? info.name : "");
    sprite = spriteIndex;

    int32_t decoded = 0;
    int32_t* codes = Text_DecodeUtf8(characters, &decoded);
    std::vector<uint16_t> chars;
    const int32_t n = std::min(info.frameCount, decoded);
    for (int32_t j = 0; j < n; ++j) chars.push_back(static_cast<uint16_t>(codes[j]));
    // A space anywhere in the text, even past the last frame, means the font gets none of its own.
    bool addSpace = true;
    for (int32_t j = 0; j < decoded; ++j)
        if (static_cast<uint16_t>(codes[j]) == 32) addSpace = false;
    std::free(codes);
    if (addSpace) chars.push_back(32);

    int32_t widestLetter = -999;
    for (size_t j = 0; j < chars.size(); ++j) {
        auto* g = static_cast<FontGlyph*>(std::calloc(1, sizeof(FontGlyph)));
        ownedGlyphs_.push_back(reinterpret_cast<uint8_t*>(g));
        g->ch = chars[j];
        g->w = static_cast<int16_t>(j);  // the frame
        g->h = static_cast<int16_t>(info.height);
        float left = 0, right = static_cast<float>(info.width);
        if (proportional && static_cast<int32_t>(j) < info.frameCount && g_spriteHooks.frameExtent)
            g_spriteHooks.frameExtent(spriteIndex, static_cast<int32_t>(j), &left, &right);
        g->shift = static_cast<int16_t>(static_cast<int32_t>(right - left + static_cast<float>(separation)));
        g->offset = static_cast<int16_t>(static_cast<int32_t>(-left));
        lineHeight = std::max(lineHeight, static_cast<int32_t>(g->h));
        if (g->ch != 32) widestLetter = std::max(widestLetter, static_cast<int32_t>(g->shift));
        glyphs.push_back(g);
    }
    // An added space is as wide as the widest letter.
    if (addSpace) glyphs.back()->shift = static_cast<int16_t>(widestLetter);
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    glyphCount = static_cast<int32_t>(glyphs.size());
    first = glyphs.empty() ? 0 : glyphs.front()->ch;
    last = first + glyphCount;
}
