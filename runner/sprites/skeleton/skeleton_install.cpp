// Start-up wiring of skeleton sprites: the kit's page hooks, the instances' skeleton states, and the
// skeleton shapes in the instance collision tests.
#include <algorithm>
#include <cmath>

#include "runner/objects/instance/instance.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_instance.h"
#include "runner/world/collision/geometry.h"

void Skeleton_InstallAtlasHooks();

namespace {

CollisionMaskHooks g_previous;

// A sprite of the skeleton collision kind collides by its skeleton's shapes; a skeleton sprite of
// another kind collides as that kind (its box for a rectangle).
constexpr int32_t kCollisionShapes = 3;

bool CollidesByShapes(int32_t sprite) {
    const CSprite* s = Sprite_Data(sprite);
    return s && s->collisionKind == kCollisionShapes;
}

// The instance's collision skeleton: its mask's when mask_index names a sprite colliding by shapes,
// else its own when its sprite collides so (even under a mask of another kind); else none.
CSkeletonInstance* CollisionSkeleton(CInstance* inst) {
    if (inst->maskIndex >= 0 && CollidesByShapes(inst->maskIndex)) return inst->GetMaskSkeleton();
    if (CollidesByShapes(inst->spriteIndex)) return Skeleton_OfInstance(inst);
    return nullptr;
}

// The collision skeleton when it can be posed; one whose data did not load has no shapes.
CSkeletonInstance* Posed(CInstance* inst) {
    CSkeletonInstance* st = CollisionSkeleton(inst);
    return st && st->skeleton ? st : nullptr;
}

// The frames the image index wrapped past are taken by whichever pose comes first (box, test or
// draw), so that one wrap steps the animation once. A mask skeleton stays at its first frame.
float Frame(CInstance* inst, const CSkeletonInstance* st) {
    if (st && st == inst->maskSkeleton) return 0.0f;
    const float frame = inst->GetImageIndex() + inst->wrapCarry;
    inst->wrapCarry = 0;
    return frame;
}

// The instance is the skeleton's owner while its pose is worked out.
struct Owner {
    CInstance* saved;
    explicit Owner(CInstance* inst) : saved(g_CurrentDrawInstance) { g_CurrentDrawInstance = inst; }
    ~Owner() { g_CurrentDrawInstance = saved; }
};

bool SkeletonBox(CInstance* inst, float box[4]) {
    CSkeletonInstance* st = Posed(inst);
    if (!st) return false;
    Owner o(st == inst->maskSkeleton ? nullptr : inst);
    skl::SetYDown(true);
    return st->GetBoundingBox(Frame(inst, st), inst->x, inst->y, inst->imageXScale, inst->imageYScale,
                              inst->imageAngle, box);
}

bool UsesSkeleton(CInstance* inst) {
    return CollisionSkeleton(inst) != nullptr;
}

bool Point(CInstance* inst, int32_t sprite, float px, float py) {
    if (CSkeletonInstance* st = Posed(inst)) {
        Owner o(inst);
        return st->CollidesWithPoint(Frame(inst, st), inst->x, inst->y, inst->imageXScale, inst->imageYScale,
                                     inst->imageAngle, px, py);
    }
    return g_previous.precisePoint && g_previous.precisePoint(inst, sprite, px, py);
}

// A posed skeleton's test against a shape of four numbers (rectangle, ellipse box, segment): 1 or 0,
// or -1 when the instance shows no skeleton.
using ShapeTest = bool (CSkeletonInstance::*)(float, float, float, float, float, float, float, float, float,
                                              float);
// The ellipse test places the skeleton at the instance's whole-pixel position, as it does the box.
int PosedTest(CInstance* inst, ShapeTest test, float a, float b, float c, float d, bool wholePixels = false) {
    CSkeletonInstance* st = Posed(inst);
    if (!st) return -1;
    Owner o(inst);
    const float x = wholePixels ? std::nearbyint(inst->x) : inst->x;
    const float y = wholePixels ? std::nearbyint(inst->y) : inst->y;
    return (st->*test)(Frame(inst, st), x, y, inst->imageXScale, inst->imageYScale, inst->imageAngle, a, b, c, d)
               ? 1
               : 0;
}

bool Rectangle(CInstance* inst, int32_t sprite, float x1, float y1, float x2, float y2) {
    const int r = PosedTest(inst, &CSkeletonInstance::CollidesWithRectangle, x1, y1, x2, y2);
    if (r >= 0) return r == 1;
    return g_previous.preciseRectangle && g_previous.preciseRectangle(inst, sprite, x1, y1, x2, y2);
}

bool Ellipse(CInstance* inst, int32_t sprite, float l, float t, float r, float b) {
    const int hit = PosedTest(inst, &CSkeletonInstance::CollidesWithEllipse, l, t, r, b, true);
    if (hit >= 0) return hit == 1;
    return g_previous.preciseEllipse && g_previous.preciseEllipse(inst, sprite, l, t, r, b);
}

bool Line(CInstance* inst, int32_t sprite, float x1, float y1, float x2, float y2) {
    const int r = PosedTest(inst, &CSkeletonInstance::CollidesWithLine, x1, y1, x2, y2);
    if (r >= 0) return r == 1;
    return g_previous.preciseLine && g_previous.preciseLine(inst, sprite, x1, y1, x2, y2);
}

bool SkeletonAgainst(CInstance* a, CSkeletonInstance* st, CInstance* b, int32_t spriteB) {
    Owner o(a);
    const float frame = Frame(a, st);
    if (CSkeletonInstance* other = Posed(b))
        return st->CollidesWithSkeleton(frame, a->x, a->y, a->imageXScale, a->imageYScale, a->imageAngle,
                                        other, Frame(b, other), b->x, b->y, b->imageXScale, b->imageYScale,
                                        b->imageAngle);
    const CSprite* s = Sprite_Data(spriteB);
    // A skeleton sprite has no per-pixel masks to meet.
    if (!s || s->kind == kSpriteSkeleton) return false;
    const int32_t n = s->frameCount > 0 ? s->frameCount : 1;
    const int32_t f = ((static_cast<int32_t>(std::floor(b->imageIndex)) % n) + n) % n;
    const float box[4] = {b->bboxLeft, b->bboxTop, b->bboxRight, b->bboxBottom};
    return st->CollidesWithMask(frame, a->x, a->y, a->imageXScale, a->imageYScale, a->imageAngle, s, f, box,
                                b->x, b->y, b->imageXScale, b->imageYScale, b->imageAngle);
}

bool Pair(CInstance* a, int32_t spriteA, CInstance* b, int32_t spriteB) {
    skl::SetYDown(true);
    if (CSkeletonInstance* st = Posed(a)) return SkeletonAgainst(a, st, b, spriteB);
    if (CSkeletonInstance* st = Posed(b)) return SkeletonAgainst(b, st, a, spriteA);
    return g_previous.precisePair && g_previous.precisePair(a, spriteA, b, spriteB);
}

}  // namespace

CSkeletonInstance* Skeleton_OfInstance(CInstance* inst) {
    return inst ? inst->GetSkeleton() : nullptr;
}

int32_t Skeleton_SpriteFrameCount(int32_t sprite) {
    CSprite* s = Sprite_Data(sprite);
    if (!s || s->kind != kSpriteSkeleton) return Sprite_FrameCountOf(sprite);
    if (!s->skeleton || !s->skeleton->data) return 1;
    // A state of its own: the default animation, whatever any instance shows.
    CSkeletonInstance probe(s->skeleton);
    const double n = std::trunc(probe.GetTrackFrameCount(s, 0));
    return static_cast<int32_t>(std::clamp(n, 0.0, 2147483647.0));
}

void Skeleton_Install() {
    Skeleton_InstallAtlasHooks();
    InstanceWorldHooks& w = g_InstanceWorldHooks;
    w.skeletonCreate = [](int32_t sprite) -> CSkeletonInstance* {
        CSprite* s = Sprite_Data(sprite);
        if (!s || !s->skeleton) return nullptr;
        skl::SetYDown(true);
        auto* st = new CSkeletonInstance(s->skeleton);
        st->spriteIndex = sprite;
        return st;
    };
    w.skeletonDelete = [](CSkeletonInstance* st) { delete st; };
    w.skeletonIsCurrent = [](CSkeletonInstance* st, int32_t sprite) {
        const CSprite* s = Sprite_Data(sprite);
        return s && s->skeleton && st->sprite == s->skeleton && st->spriteSerial == s->skeleton->serial;
    };
    w.skeletonFrameCount = [](CSkeletonInstance* st) {
        const double n = st->GetTrackFrameCount(Sprite_Data(st->spriteIndex), 0);
        return static_cast<int32_t>(std::clamp(n, 0.0, 2147483647.0));
    };
    w.skeletonScaleFrame = [](CSkeletonInstance* st, float ratio) { st->lastFrame *= ratio; };
    // Installed over the sprites' own mask hooks, which it falls back to for every other sprite.
    if (g_CollisionMaskHooks.skeletonBox) return;
    g_previous = g_CollisionMaskHooks;
    g_CollisionMaskHooks.usesSkeleton = UsesSkeleton;
    g_CollisionMaskHooks.skeletonBox = SkeletonBox;
    g_CollisionMaskHooks.precisePoint = Point;
    g_CollisionMaskHooks.preciseRectangle = Rectangle;
    g_CollisionMaskHooks.preciseEllipse = Ellipse;
    g_CollisionMaskHooks.preciseLine = Line;
    g_CollisionMaskHooks.precisePair = Pair;
}
