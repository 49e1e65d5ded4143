// The built-in default font: its glyph table copied into one block the font owns, its image made a
// texture the first time a line is drawn (the font may be measured before there is a device).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runner/graphics/font/builtin_font.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/page/texture_page.h"

CFontZV::CFontZV(const BuiltinFontDesc& desc) {
    sdfSpread = Font_DefaultSpread();
    Reset();
    builtin_ = &desc;
    name = strdup(desc.faceName ? desc.faceName : "");
    size = static_cast<float>(desc.size);
    bold = desc.bold;
    italic = desc.italic;
    first = static_cast<int32_t>(desc.rangeWord & 0xFFFF);
    if ((desc.rangeWord >> 16) & 0xFF) charset = static_cast<int32_t>((desc.rangeWord >> 16) & 0xFF);
    if ((desc.rangeWord >> 24) & 0xFF) antialias = static_cast<int32_t>((desc.rangeWord >> 24) & 0xFF) - 1;
    last = desc.last;
    ascender = desc.ascender;
    pageWidth = desc.width;
    pageHeight = desc.height;
    const int32_t count = std::max(desc.glyphCount, 0);
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(FontGlyph)));
    ownedGlyphs_.push_back(block);
    auto* records = reinterpret_cast<FontGlyph*>(block);
    for (int32_t i = 0; i < count; ++i) {
        const BuiltinFontGlyph& d = desc.glyphs[i];
        FontGlyph& g = records[i];
        g.ch = d.ch;
        g.x = d.x;
        g.y = d.y;
        g.w = d.w;
        g.h = d.h;
        g.shift = d.shift;
        g.offset = d.offset;
        g.kerningCount = 0;
        glyphs.push_back(&g);
        lineHeight = std::max<int32_t>(lineHeight, g.h);
    }
    glyphCount = count;
}

bool CFontZV::MakeBuiltinTexture() {
    if (!builtin_ || texture >= 0) return texture >= 0;
    texture = GR_Texture_AddFromAlpha(builtin_->width, builtin_->height, builtin_->coverage);
    return texture >= 0;
}
