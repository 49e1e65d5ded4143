// The collision, place, position, distance and geometry built-ins, and what they need of other
// areas: tilemap tests (the layer area) and ds_lists (the library), both reached through hooks.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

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
