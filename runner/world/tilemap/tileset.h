// What the layer and tilemap code needs of a tileset and of its sprite's collision mask. Both
// resources belong to other areas, which provide them at start-up; without a provider no tileset
// exists.
#pragma once

#include <cstdint>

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

// The collision side of a tileset's sprite: frame 0's mask holds the tiles side by side.
struct TileMaskInfo {
    bool precise = false;
    int32_t width = 0, height = 0;  // the sprite's size in pixels
    // One byte per pixel of frame 0, row by row (non-zero: solid).
    const uint8_t* bits = nullptr;
};

struct TilesetProviders {
    const TilesetInfo* (*tileset)(int32_t index) = nullptr;
    // False when the sprite is missing or has no collision masks.
    bool (*spriteMask)(int32_t sprite, TileMaskInfo* out) = nullptr;
};
void Tileset_SetProviders(const TilesetProviders& providers);

// The tileset of an index, null when none exists.
const TilesetInfo* Tileset_Data(int32_t index);
bool Tileset_SpriteMask(int32_t sprite, TileMaskInfo* out);
