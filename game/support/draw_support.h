// Drawing for the game's Draw handlers, straight into the renderer's vertex batch, until the
// primitive-drawing and sprite built-ins exist.
#pragma once

#include <cstdint>

struct TPageEntry;

// A filled rectangle between two corners, colour 0xBBGGRR.
void Draw_FilledRectangle(float x1, float y1, float x2, float y2, uint32_t colour, float alpha);

// Texture-page entry `index` of the loaded game data (its page field already the page id), or null
// when the game has no such entry.
TPageEntry* Game_TexturePageEntry(int32_t index);
