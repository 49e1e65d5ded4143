// Tilemaps and single tiles drawn from a tileset. When texture coordinates can be worked out from
// the tileset's own texture or an untrimmed page entry, the cells go straight into the vertex batch
// as quads (one batch for the whole map); otherwise each tile is drawn as a part of the image.
#pragma once

#include <cstdint>

struct RoomDrawRect;

// What a tilemap drawing reads: its tileset, size in cells, row-major cells, the mask its cells
// are ANDed with (its own and the global one) and the animation frame.
struct TilemapDrawSource {
    int32_t tileset = -1;
    int32_t width = 0, height = 0;
    const uint32_t* cells = nullptr;
    uint32_t mask = 0xFFFFFFFF;
    int32_t frame = 0;
};

// A tilemap with its top-left corner at (x, y) and depth `depth`, in opaque white; only the cells
// the view shows unless sprite culling is off or the camera is turned.
void Layer_DrawTilemap(const RoomDrawRect& view, const TilemapDrawSource& map, float x, float y, float depth);
// One tile word (index bits 0-18, mirror bit 28, flip bit 29, rotate bit 30) of a tileset at (x, y)
// in the draw colour and alpha, unculled (draw_tile); false when nothing was drawn.
bool Tileset_DrawTile(int32_t tileset, uint32_t word, int32_t frame, float x, float y, float depth);
// A rectangle of a tileset's image drawn as a textured quad (the per-tile path).
bool Tileset_DrawPart(int32_t tileset, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float angleDegrees, uint32_t colour, float alpha);
