// What the layer and tilemap code needs of a tileset and of its sprite's collision mask. Both
// resources belong to other areas, which provide them at start-up; without a provider no tileset
// exists.
#pragma once

#include <cstdint>

class CInstance;

struct TilesetInfo {
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t framesPerTile = 1;
    int64_t frameTime = 0;  // microseconds per animation frame
    int32_t tileCount = 0;
    // For tile index t and animation frame f, entry t * framesPerTile + f is the tile shown.
    const int32_t* frameTable = nullptr;
    int32_t frameTableLength = 0;
    int32_t spriteIndex = -1;
};

// The collision side of a sprite: for a tileset's sprite, frame 0's mask holds the tiles side by
// side; for an instance, the mask of the frame it shows.
struct TileMaskInfo {
    bool precise = false;
    int32_t width = 0, height = 0;  // the sprite's size in pixels
    int32_t xorigin = 0, yorigin = 0;
    // One byte per pixel, row by row (non-zero: solid); null when the sprite has no mask bits.
    const uint8_t* bits = nullptr;
    bool Solid(int32_t x, int32_t y) const {
        return bits && x >= 0 && y >= 0 && x < width && y < height && bits[int64_t{y} * width + x] != 0;
    }
};

struct TilesetProviders {
    const TilesetInfo* (*tileset)(int32_t index) = nullptr;
    // False when the sprite is missing or has no collision masks.
    bool (*spriteMask)(int32_t sprite, int32_t frame, TileMaskInfo* out) = nullptr;
    // The sprites' tests of one tile, given its cell's room quad and its texture quad (corners
    // top-left, top-right, bottom-right, bottom-left): the tileset sprite's frame-0 mask against a
    // rectangle, the ellipse inscribed in one, or a segment (x1 <= x2); an instance's mask (its
    // collision sprite, placed as it stands) against that mask; and, without masks, whether the ellipse
    // inscribed in a box or a segment touches the cell's rectangle.
    bool (*tileRect)(int32_t tilesetSprite, const float room[8], const float tex[8], float x1, float y1,
                     float x2, float y2) = nullptr;
    bool (*tileEllipse)(int32_t tilesetSprite, const float room[8], const float tex[8], float x1, float y1,
                        float x2, float y2) = nullptr;
    bool (*tileLine)(int32_t tilesetSprite, const float room[8], const float tex[8], float x1, float y1,
                     float x2, float y2) = nullptr;
    bool (*tileInstance)(CInstance* inst, int32_t sprite, const float room[8], const float tex[8],
                         int32_t tilesetSprite) = nullptr;
    bool (*ellipseHitsRect)(float x1, float y1, float x2, float y2, const float quad[8]) = nullptr;
    bool (*lineHitsRect)(float x1, float y1, float x2, float y2, const float quad[8]) = nullptr;
    // Appends a value to a ds_list (collision queries that collect what they hit).
    void (*listAdd)(int32_t list, const struct RValue* value) = nullptr;
};
void Tileset_SetProviders(const TilesetProviders& providers);

// The tileset of an index, null when none exists.
const TilesetInfo* Tileset_Info(int32_t index);
bool Tileset_SpriteMask(int32_t sprite, int32_t frame, TileMaskInfo* out);
void Tileset_ListAdd(int32_t list, const struct RValue* value);
// The providers installed (tests of one tile go through them).
const TilesetProviders& Tileset_Providers();
