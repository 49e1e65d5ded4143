// Collision tests against the non-empty tiles of one tilemap element: a point, rectangle, ellipse,
// line or an instance placed at a position. A tile collides by its cell, or for precise tests by the
// mask of its tileset's sprite with the tile's mirror, flip and rotation applied. On a hit with a
// list (a ds_list index, -1 for none) the tilemap's reference is appended once.
#pragma once

#include <cstdint>

class CInstance;

bool Tilemap_PointPlace(float x, float y, int32_t tilemap, int32_t list);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t tilemap, int32_t list,
                           bool precise);
// The ellipse inscribed in the box.
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t tilemap, int32_t list,
                              bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t tilemap, int32_t list,
                           bool precise);
// The instance's mask placed at (x, y); its position and box are put back afterwards.
bool Tilemap_InstancePlace(CInstance* inst, float x, float y, int32_t tilemap, int32_t list, bool precise);

// The tile's rectangle in the tileset sprite as four corners (x, y pairs) in the order the
// destination corners (left top, right top, right bottom, left bottom) map to, after mirror, flip
// and the two-bit rotation field of the word.
void Tile_SourceQuad(float quad[8], int32_t row, int32_t column, int32_t w, int32_t h, uint32_t word);
