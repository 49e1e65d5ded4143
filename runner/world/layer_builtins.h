// The layer built-ins: their registration, the state they keep for the whole run, and the drawing
// services they reach through hooks (graphics sits beside the world, not below it).
#pragma once

#include <cstdint>

struct CLayerTilemapElement;
class CSequence;
struct RValue;

struct LayerDrawHooks {
    // Draws one tile word of a tileset, or a whole tilemap, at a position and depth.
    void (*drawTile)(int32_t tileset, uint32_t word, int32_t frame, float x, float y, float depth) = nullptr;
    void (*drawTilemap)(CLayerTilemapElement* map, float x, float y, float depth) = nullptr;
    // The depth drawing uses when no instance draws.
    float (*currentDrawDepth)() = nullptr;
};
extern LayerDrawHooks g_LayerDrawHooks;

// Resource counts of other areas the element built-ins check arguments against.
struct LayerResourceHooks {
    int32_t (*fontCount)() = nullptr;
};
extern LayerResourceHooks g_LayerResourceHooks;

// layer_force_draw_depth: tiles and tilemaps drawn by scripts use the forced depth while set.
struct ForcedDrawDepth {
    uint8_t forced = 0;
    float depth = 0;
};
extern ForcedDrawDepth forcedDrawDepth;

// Adds every layer, element, tilemap and tile built-in to the function table. The tileset queries
// live with the graphics: start-up passes their registration, which runs at their place among the
// tilemap rows (after tilemap_set_at_pixel); null leaves them out.
void Layer_RegisterBuiltins(void (*registerTilesetQueries)() = nullptr);

// The sequence elements' instances: made when an element starts, ended when it stops, advanced in
// the frame's sequence step; and the handlers of their sequences run in the frame's stages.
void Layer_InstallSequenceHooks();
// The frame's sequence stages: Begin Step handlers before the instances' Begin Step; the heads move
// (with their moments) and the Step handlers run before the instances' Step; End Step handlers
// before theirs.
void Layer_SequenceBeginStep();
void Layer_SequenceStep();
void Layer_SequenceEndStep();
// The sequence a built-in argument names; null when none.
const CSequence* Sequence_FindFromArg(RValue* args, int32_t i);
