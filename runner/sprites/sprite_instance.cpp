// What instances need of their sprite: the frame count and kind, and the room bounding box from the
// mask sprite's box placed by the instance's scale, angle and position.
#include "runner/sprites/sprite_instance.h"

#include <algorithm>
#include <cmath>

#include "runner/objects/instance/instance.h"
#include "runner/sprites/sprite.h"

int32_t Sprite_FrameCountOf(int32_t index) {
    const CSprite* s = Sprite_Data(index);
    return s ? s->frameCount : 0;
}

bool Sprite_IsSkeleton(int32_t index) {
    const CSprite* s = Sprite_Data(index);
    return s && s->kind == kSpriteSkeleton;
}

void Sprite_ComputeInstanceBBox(CInstance* inst) {
    inst->instFlags &= ~InstanceFlags::BBoxDirty;
    const CSprite* s = Sprite_Data(inst->maskIndex >= 0 ? inst->maskIndex : inst->spriteIndex);
    if (!s || s->frameCount <= 0) {
        // Without a mask sprite the box is the position alone.
        inst->bboxLeft = inst->bboxRight = inst->x;
        inst->bboxTop = inst->bboxBottom = inst->y;
        return;
    }
    float b[4];
    s->GetTransformedBBox(b, inst->imageXScale, inst->imageYScale);
    float l = b[0], t = b[1], r = b[2], btm = b[3];
    if (std::fabs(inst->imageAngle) > 0.0001f) {
        const float a = -inst->imageAngle * 3.1415927f / 180.0f;
        const float c = std::cos(a), sn = std::sin(a);
        const float xs[4] = {b[0], b[2], b[2], b[0]}, ys[4] = {b[1], b[1], b[3], b[3]};
        l = t = INFINITY;
        r = btm = -INFINITY;
        for (int i = 0; i < 4; ++i) {
            const float px = xs[i] * c - ys[i] * sn, py = xs[i] * sn + ys[i] * c;
            l = std::min(l, px);
            r = std::max(r, px);
            t = std::min(t, py);
            btm = std::max(btm, py);
        }
    }
    inst->bboxLeft = inst->x + l;
    inst->bboxTop = inst->y + t;
    inst->bboxRight = inst->x + r;
    inst->bboxBottom = inst->y + btm;
}
