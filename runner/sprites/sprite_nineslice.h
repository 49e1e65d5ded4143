// Nine-slice drawing of a bitmap sprite whose nine-slice settings are enabled.
#pragma once

#include <cstdint>

class CSprite;
struct SpriteNineSlice;

// Draws one frame into the destination whose top-left is (x, y) before the origin is applied; a
// negative width or height mirrors. Stretched draws ignore the origin.
void Sprite_NineSliceDraw(const CSprite& s, float x, float y, float destWidth, float destHeight, float angle,
                          uint32_t colour, float alpha, int32_t frame, bool stretched);
// The grid: source edges and destination edges of the columns (xs, xd) and rows (ys, yd).
void Sprite_NineSliceGeometry(const CSprite& s, const SpriteNineSlice& n, float destWidth, float destHeight,
                              float xs[4], float xd[4], float ys[4], float yd[4]);

// ---- the script-visible nine-slice struct ----

#include "runner/core/gc/object_base.h"
#include "runner/sprites/sprite.h"

// The struct "NineSlice" scripts read and edit (left, top, right, bottom, enabled, tilemode). A
// sprite drawing with it keeps it alive while attached.
class CNineSliceData : public KKObjectBase {
  public:
    CNineSliceData();
    SpriteNineSlice data;
    // The sprites it is attached to: it stays a collector root (or, with no collector, undeleted)
    // while any of them holds it.
    int32_t spriteHolders = 0;
};

// A new struct, registered with the collector.
CNineSliceData* NineSlice_New();
