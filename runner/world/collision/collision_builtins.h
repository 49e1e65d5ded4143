// The collision, place, position, distance and geometry built-ins, and what they need of other
// areas: tilemap tests (the layer area) and ds_lists (the library), both reached through hooks.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Tilemap side of the collision queries; unset entries hit nothing.
struct CollisionTilemapHooks {
    bool (*point)(int32_t tilemap, float x, float y) = nullptr;
    bool (*rectangle)(int32_t tilemap, float x1, float y1, float x2, float y2, bool precise) = nullptr;
    bool (*ellipse)(int32_t tilemap, float x1, float y1, float x2, float y2, bool precise) = nullptr;
    bool (*line)(int32_t tilemap, float x1, float y1, float x2, float y2, bool precise) = nullptr;
    // The instance's mask placed at (x, y) against the tilemap's non-empty tiles.
    bool (*instancePlace)(int32_t tilemap, CInstance* inst, float x, float y, bool precise) = nullptr;
    // The tilemap element's own position; false when it is not a tilemap with cells.
    bool (*position)(int32_t tilemap, float* x, float* y) = nullptr;
};
extern CollisionTilemapHooks g_CollisionTilemapHooks;

// The ds_lists the list variants append to; unset: no list exists.
struct CollisionListHooks {
    bool (*exists)(int32_t list) = nullptr;
    void (*append)(int32_t list, const RValue* value) = nullptr;
};
extern CollisionListHooks g_CollisionListHooks;

// The first instance or tilemap the calling instance, placed at (x, y), would touch: its reference
// value, or the real -1 when there is none. `target` may be rewritten (-1 and -2 become ids).
void Collision_PlaceQuery(RValue* out, CInstance* self, CInstance* other, float x, float y, RValue* target);

void Collision_RegisterBuiltins();
