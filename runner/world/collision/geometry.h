// Instance geometry: the bounding box of an instance's mask and the tests of an instance against a
// point, a rectangle, an ellipse, a segment and another instance, refined by the rotated mask
// rectangle and by the sprite area's per-pixel masks (reached through CollisionMaskHooks, since
// the world does not see sprites).
#pragma once

#include <cstdint>

class CInstance;

// Rotated rectangle: four corners in order around it.
struct OrientedBox {
    float x[4];
    float y[4];

    bool Overlaps(const OrientedBox& other) const;
    bool OverlapsEllipse(float cx, float cy, float halfWidth, float halfHeight) const;
    bool OverlapsSegment(float x1, float y1, float x2, float y2) const;
    bool ContainsPoint(float px, float py) const;
};

// What the collision code needs of a mask sprite.
struct CollisionMask {
    // The sprite's own box in sprite pixels, inclusive.
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t xorigin = 0, yorigin = 0;
    int32_t frameCount = 0;
    int32_t kind = 0;  // one of the kCollisionMask kinds below
    bool nineSlice = false;
};
// A mask's kinds: an axis-aligned rectangle, per-pixel, a rotated rectangle, skeleton shapes.
constexpr int32_t kCollisionMaskRectangle = 0;
constexpr int32_t kCollisionMaskPrecise = 1;
constexpr int32_t kCollisionMaskRotated = 2;
constexpr int32_t kCollisionMaskSkeleton = 3;

// The sprite area's answers. Unset: no sprite has a mask (instances have the point box); unset
// precise tests leave the box or rotated-rectangle answer standing.
struct CollisionMaskHooks {
    bool (*mask)(int32_t sprite, CollisionMask* out) = nullptr;
    // The nine-slice box (left, top, right, bottom, relative to the origin) for the scales.
    bool (*nineSliceBox)(int32_t sprite, float xscale, float yscale, float box[4]) = nullptr;
    bool (*precisePoint)(CInstance* inst, int32_t sprite, float px, float py) = nullptr;
    bool (*preciseRectangle)(CInstance* inst, int32_t sprite, float x1, float y1, float x2,
                             float y2) = nullptr;
    // The ellipse inscribed in the rounded box (left, top, right, bottom).
    bool (*preciseEllipse)(CInstance* inst, int32_t sprite, float left, float top, float right,
                           float bottom) = nullptr;
    bool (*preciseLine)(CInstance* inst, int32_t sprite, float x1, float y1, float x2, float y2) = nullptr;
    bool (*precisePair)(CInstance* a, int32_t spriteA, CInstance* b, int32_t spriteB) = nullptr;
    // Whether the instance collides by a skeleton's shapes: its mask's skeleton when the mask sprite
    // collides so, else its sprite's when that one does.
    bool (*usesSkeleton)(CInstance* inst) = nullptr;
    // The room box (left, top, right, bottom) of that skeleton's current pose; false when the pose
    // has no bounding polygon (the instance is then a point).
    bool (*skeletonBox)(CInstance* inst, float box[4]) = nullptr;
};
extern CollisionMaskHooks g_CollisionMaskHooks;

// The mask sprite: mask_index when set, else sprite_index; false when it has no mask.
bool Instance_GetMask(const CInstance* inst, int32_t* sprite, CollisionMask* mask);

// Recomputes the box (raising the invalid-bound error for a NaN or infinite edge); with
// updateTree, moves the instance's collision-tree entry.
void Instance_ComputeBoundingBox(CInstance* inst, bool updateTree);
void Instance_EnsureBoundingBox(CInstance* inst, bool updateTree);
OrientedBox Instance_GetOrientedBox(const CInstance* inst, const CollisionMask& mask, int32_t sprite);

bool Instance_CollidesWithPoint(CInstance* inst, float px, float py, bool precise);
bool Instance_CollidesWithRectangle(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollidesWithEllipse(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollidesWithLine(CInstance* inst, float x1, float y1, float x2, float y2, bool precise);
bool Instance_CollidesWithInstance(CInstance* inst, CInstance* other, bool refreshBoxes);
// The pair test of an instance whose mask is a skeleton's shapes against any other instance.
bool Instance_CollidesWithSkeleton(CInstance* inst, CInstance* other, bool precise);
