// The font and text built-ins, and the direct entries compiled scripts call for the text state.
#pragma once

#include <cstdint>
#include <vector>

struct FontKerningPair;
struct RValue;

// The font table's built-ins (the resource group's).
void Font_RegisterBuiltins();
// Text drawing and measuring, the draw font and alignment, and the glyph and SDF built-ins (the
// graphic group's).
void Font_RegisterDrawBuiltins();

// One glyph of an image font as font_get_info's struct for it holds it: the numbers of its members
// and its kerning pairs (other, amount) in order.
struct FontInfoGlyph {
    double ch, x, y, w, h, shift, offset;
    const FontKerningPair* pairs;
    int32_t pairCount;
};

// font_get_info(font) for a reader of every glyph, without a struct made for each: result receives
// the info struct without its "glyphs" member, and glyphs the glyphs in the order a walk of that
// member's names meets them (variable names made as font_get_info makes them). False, with nothing
// done, when font does not plainly name an existing image font: font_get_info answers those.
bool KKC_FontGetInfoGlyphs(RValue& result, RValue* font, std::vector<FontInfoGlyph>* glyphs);

// What start-up needs of an image font before its glyphs are read: how many glyphs
// KKC_FontGetInfoGlyphs lists (one a character), the font's size and its space's height. False when
// font does not plainly name an existing image font, or the font has no space or a glyph of code 0:
// such a font is read whole.
bool KKC_FontGlyphSummary(RValue* font, int32_t* count, double* size, double* spaceHeight);

void KKC_DrawSetFont(int32_t index);
void KKC_DrawSetHalign(int32_t value);
void KKC_DrawSetValign(int32_t value);
