// What the item pieces share: the families' helpers and the blast's rules.
#pragma once

#include "game/pieces/families/families.h"
#include "game/pieces/items/items_functions.h"

namespace items {

// The explosions' orange red: red in the low byte.
inline constexpr int32_t kExplosionColour = 0x092BFF;

// Whether a blast leaves the piece of this object alone: other blasting items, the evil wheel,
// passive items, medals, and bricks while Triangle39 guards them.
bool SparedByBlast(const zv::Value& object);

}  // namespace items
