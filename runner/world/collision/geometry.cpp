#include "runner/core/code/profile_sections.h"
#include "runner/world/collision/geometry.h"

#include <algorithm>
#include <cmath>

#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/world/collision/trees.h"

CollisionMaskHooks g_CollisionMaskHooks;

namespace {

constexpr float kPi = 3.1415927f;
constexpr uint32_t kGone = InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending;

float Nearest(float v) {
    return std::nearbyint(v);
}

float Margin() {
    return g_InstanceIntegerBounds ? 1.0f : 0.0f;
}

// Local mask rectangle before rotation, relative to the instance position.
void LocalBox(const CInstance* inst, const CollisionMask& m, int32_t sprite, float box[4]) {
    if (m.nineSlice && g_CollisionMaskHooks.nineSliceBox &&
        g_CollisionMaskHooks.nineSliceBox(sprite, inst->imageXScale, inst->imageYScale, box))
        return;
    const float xs = inst->imageXScale, ys = inst->imageYScale;
    const float ox = static_cast<float>(m.xorigin), oy = static_cast<float>(m.yorigin);
    box[0] = xs * (std::min(m.left, m.right) - ox);
    box[2] = xs * (std::max(m.left, m.right) - ox + 1.0f);
    box[1] = ys * (std::min(m.top, m.bottom) - oy);
    box[3] = ys * (std::max(m.top, m.bottom) - oy + 1.0f);
}

// Projections of the four corners on an axis.
void Project(const float* xs, const float* ys, int32_t n, float ax, float ay, float* lo, float* hi) {
    *lo = *hi = xs[0] * ax + ys[0] * ay;
    for (int32_t i = 1; i < n; ++i) {
        const float p = xs[i] * ax + ys[i] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

// Unit normal of the box's edge from corner i to corner i + 1.
void EdgeNormal(const OrientedBox& b, int32_t i, float* nx, float* ny) {
    const float dx = b.x[i + 1] - b.x[i], dy = b.y[i + 1] - b.y[i];
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) {
        *nx = 0.0f;
        *ny = 0.0f;
        return;
    }
    *nx = -dy / len;
    *ny = dx / len;
}

OrientedBox RectangleBox(float x1, float y1, float x2, float y2) {
    return OrientedBox{{x1, x2, x2, x1}, {y1, y1, y2, y2}};
}

bool UsesSkeleton(CInstance* inst) {
    return g_CollisionMaskHooks.usesSkeleton && g_CollisionMaskHooks.usesSkeleton(inst);
}

bool MaskWithFrames(const CInstance* inst, int32_t* sprite, CollisionMask* mask) {
    return Instance_GetMask(inst, sprite, mask) && mask->frameCount > 0;
}

void SetBox(CInstance* inst, float l, float t, float r, float b) {
    inst->bboxLeft = l;
    inst->bboxTop = t;
    inst->bboxRight = r;
    inst->bboxBottom = b;
}

}  // namespace

// ---- oriented boxes ------------------------------------------------------------------------

bool OrientedBox::Overlaps(const OrientedBox& other) const {
    const OrientedBox* boxes[2] = {this, &other};
    for (const OrientedBox* owner : boxes) {
        for (int32_t e = 0; e < 2; ++e) {
            float nx, ny;
            EdgeNormal(*owner, e, &nx, &ny);
            float aLo, aHi, bLo, bHi;
            Project(x, y, 4, nx, ny, &aLo, &aHi);
            Project(other.x, other.y, 4, nx, ny, &bLo, &bHi);
            if (aHi < bLo || bHi < aLo) return false;
        }
    }
    return true;
}

bool OrientedBox::OverlapsEllipse(float cx, float cy, float halfWidth, float halfHeight) const {
    // Squeezing x by hh / hw turns the ellipse into a circle of radius |hh|.
    const float k = halfWidth != 0.0f ? std::fabs(halfHeight / halfWidth) : 1.0f;
    OrientedBox squeezed = *this;
    for (float& v : squeezed.x) v *= k;
    const float scx = cx * k, radius = std::fabs(halfHeight);
    for (int32_t e = 0; e < 2; ++e) {
        float nx, ny;
        EdgeNormal(squeezed, e, &nx, &ny);
        float lo, hi;
        Project(squeezed.x, squeezed.y, 4, nx, ny, &lo, &hi);
        const float c = scx * nx + cy * ny;
        if (c - radius > hi || lo > c + radius) return false;
    }
    return true;
}

bool OrientedBox::OverlapsSegment(float x1, float y1, float x2, float y2) const {
    const float sx[2] = {x1, x2}, sy[2] = {y1, y2};
    float axes[3][2];
    EdgeNormal(*this, 0, &axes[0][0], &axes[0][1]);
    EdgeNormal(*this, 1, &axes[1][0], &axes[1][1]);
    axes[2][0] = -(y2 - y1);
    axes[2][1] = x2 - x1;
    for (const auto& a : axes) {
        float lo, hi, sLo, sHi;
        Project(x, y, 4, a[0], a[1], &lo, &hi);
        Project(sx, sy, 2, a[0], a[1], &sLo, &sHi);
        if (hi < sLo || sHi < lo) return false;
    }
    return true;
}

bool OrientedBox::ContainsPoint(float px, float py) const {
    for (int32_t e = 0; e < 2; ++e) {
        float nx, ny;
        EdgeNormal(*this, e, &nx, &ny);
        float lo, hi;
        Project(x, y, 4, nx, ny, &lo, &hi);
        const float p = px * nx + py * ny;
        if (p < lo || p > hi) return false;
    }
    return true;
}

// ---- boxes ---------------------------------------------------------------------------------

bool Instance_GetMask(const CInstance* inst, int32_t* sprite, CollisionMask* mask) {
    *sprite = inst->maskIndex >= 0 ? inst->maskIndex : inst->spriteIndex;
    *mask = CollisionMask{};
    return g_CollisionMaskHooks.mask && g_CollisionMaskHooks.mask(*sprite, mask);
}

OrientedBox Instance_GetOrientedBox(const CInstance* inst, const CollisionMask& mask, int32_t sprite) {
    float b[4];
    LocalBox(inst, mask, sprite, b);
    const float a = -inst->imageAngle * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float us[4] = {b[0], b[2], b[2], b[0]}, vs[4] = {b[1], b[1], b[3], b[3]};
    OrientedBox box;
    for (int32_t i = 0; i < 4; ++i) {
        box.x[i] = inst->x + c * us[i] - s * vs[i];
        box.y[i] = inst->y + c * vs[i] + s * us[i];
    }
    return box;
}

void Instance_ComputeBoundingBox(CInstance* inst, bool updateTree) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_COMPUTE_BOUNDING_BOX);
    const CollisionBox old{inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
    const bool ib = g_InstanceIntegerBounds;
    const float x = inst->x, y = inst->y, xs = inst->imageXScale, ys = inst->imageYScale;
    int32_t sprite = -1;
    CollisionMask m;
    const bool skeleton = UsesSkeleton(inst);
    float pose[4];
    // A skeleton is as large as its shapes, whatever the mask sprite's box; without a mask, or a
    // skeleton without shapes, the instance is a point, which never enters a tree through an update.
    if (skeleton ? !g_CollisionMaskHooks.skeletonBox || !g_CollisionMaskHooks.skeletonBox(inst, pose)
                 : !Instance_GetMask(inst, &sprite, &m)) {
        SetBox(inst, x, y, x, y);
        inst->instFlags &= ~(InstanceFlags::PreciseMask | InstanceFlags::BBoxDirty);
        return;
    }
    float l, t, r, b;
    if (skeleton) {
        l = pose[0];
        t = pose[1];
        r = pose[2];
        b = pose[3];
    } else if (inst->imageAngle == 0.0f) {
        float nine[4];
        if (m.nineSlice && g_CollisionMaskHooks.nineSliceBox &&
            g_CollisionMaskHooks.nineSliceBox(sprite, xs, ys, nine)) {
            l = nine[0] + x;
            t = nine[1] + y;
            r = nine[2] + x;
            b = nine[3] + y;
        } else {
            l = (m.left - static_cast<float>(m.xorigin)) * xs + x;
            r = l + xs * (m.right - m.left + 1.0f);
            t = (m.top - static_cast<float>(m.yorigin)) * ys + y;
            b = t + ys * (m.bottom - m.top + 1.0f);
            if (ib) {
                l = Nearest(l);
                r = Nearest(r);
                t = Nearest(t);
                b = Nearest(b);
            }
            if (l > r) std::swap(l, r);
            if (t > b) std::swap(t, b);
            if (ib) {
                r -= 1.0f;
                b -= 1.0f;
            }
        }
    } else {
        float lb[4];
        LocalBox(inst, m, sprite, lb);
        if (m.nineSlice && ib) {
            lb[2] += 1.0f;
            lb[3] += 1.0f;
        }
        const float a = inst->imageAngle * kPi / 180.0f;
        const float c = std::cos(a), s = std::sin(a);
        l = x + std::min(c * lb[0], c * lb[2]) + std::min(s * lb[1], s * lb[3]);
        r = x + std::max(c * lb[0], c * lb[2]) + std::max(s * lb[1], s * lb[3]);
        t = y + std::min(c * lb[1], c * lb[3]) - std::max(s * lb[0], s * lb[2]);
        b = y + std::max(c * lb[1], c * lb[3]) - std::min(s * lb[0], s * lb[2]);
        if (ib) {
            l = Nearest(l);
            t = Nearest(t);
            r = Nearest(r) - 1.0f;
            b = Nearest(b) - 1.0f;
        }
    }
    SetBox(inst, l, t, r, b);
    if (skeleton || m.kind == kCollisionMaskPrecise)
        inst->instFlags |= InstanceFlags::PreciseMask;
    else
        inst->instFlags &= ~InstanceFlags::PreciseMask;
    inst->instFlags &= ~InstanceFlags::BBoxDirty;
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) {
        if (inst->object && inst->object->name)
            Error_Raise(
                "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f "
                "bottom %f left %f right %f\n",
                inst->id, inst->objectIndex, inst->object->name, static_cast<double>(t),
                static_cast<double>(b), static_cast<double>(l), static_cast<double>(r));
        else
            Error_Raise(
                "Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom "
                "%f left %f right %f\n",
                inst->id, inst->objectIndex, static_cast<double>(t), static_cast<double>(b),
                static_cast<double>(l), static_cast<double>(r));
        return;
    }
    if (updateTree) Collision_UpdateTreeEntry(inst, old);
}

void Instance_EnsureBoundingBox(CInstance* inst, bool updateTree) {
    inst->GetMaskSkeleton();
    if (inst->instFlags & InstanceFlags::BBoxDirty) {
        Instance_ComputeBoundingBox(inst, updateTree);
        return;
    }
    // A skeleton's pose follows its animation, which moves without making the box stale: pose it
    // again, and move the tree entry only when the box changed.
    if (!UsesSkeleton(inst)) return;
    const CollisionBox old{inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
    Instance_ComputeBoundingBox(inst, false);
    if (updateTree && (old.left != inst->bboxLeft || old.top != inst->bboxTop ||
                       old.right != inst->bboxRight || old.bottom != inst->bboxBottom))
        Collision_UpdateTreeEntry(inst, old);
}

// ---- shape tests ---------------------------------------------------------------------------

bool Instance_CollidesWithPoint(CInstance* inst, float px, float py, bool precise) {
    if (inst->instFlags & kGone) return false;
    Instance_EnsureBoundingBox(inst, true);
    const float e = Margin();
    if (!(inst->bboxLeft <= px && px < inst->bboxRight + e && inst->bboxTop <= py &&
          py < inst->bboxBottom + e))
        return false;
    int32_t sprite;
    CollisionMask m;
    if (!MaskWithFrames(inst, &sprite, &m)) return false;
    if (m.kind == kCollisionMaskRotated && !Instance_GetOrientedBox(inst, m, sprite).ContainsPoint(px, py))
        return false;
    if (!precise || (!UsesSkeleton(inst) && m.kind != kCollisionMaskPrecise) ||
        !g_CollisionMaskHooks.precisePoint)
        return true;
    // The per-pixel test snaps the point itself in integer-bounds mode; shapes take it as it is.
    return g_CollisionMaskHooks.precisePoint(inst, sprite, px, py);
}

bool Instance_CollidesWithRectangle(CInstance* inst, float x1, float y1, float x2, float y2, bool precise) {
    if (inst->instFlags & kGone) return false;
    Instance_EnsureBoundingBox(inst, true);
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const float e = Margin();
    if (minX >= inst->bboxRight + e || inst->bboxLeft > maxX || minY >= inst->bboxBottom + e ||
        inst->bboxTop > maxY)
        return false;
    int32_t sprite;
    CollisionMask m;
    if (!MaskWithFrames(inst, &sprite, &m)) return false;
    if (m.kind == kCollisionMaskRotated &&
        !Instance_GetOrientedBox(inst, m, sprite).Overlaps(RectangleBox(x1, y1, x2, y2)))
        return false;
    if (precise && (inst->instFlags & InstanceFlags::PreciseMask) && g_CollisionMaskHooks.preciseRectangle) {
        // Shapes take the corners as given (their diagonal is one of the tested segments); the
        // per-pixel test takes the clip rectangle.
        if (UsesSkeleton(inst)) return g_CollisionMaskHooks.preciseRectangle(inst, sprite, x1, y1, x2, y2);
        return g_CollisionMaskHooks.preciseRectangle(inst, sprite, minX, minY, maxX, maxY);
    }
    if (g_InstanceIntegerBounds) return true;
    // The overlap must cover a pixel centre on both axes.
    const float ox1 = std::max(minX, inst->bboxLeft), ox2 = std::min(maxX, inst->bboxRight);
    if (std::floor(ox1 + 0.5f) == std::floor(ox2 + 0.5f)) return false;
    const float oy1 = std::max(minY, inst->bboxTop), oy2 = std::min(maxY, inst->bboxBottom);
    return std::floor(oy1 + 0.5f) != std::floor(oy2 + 0.5f);
}

bool Instance_CollidesWithEllipse(CInstance* inst, float x1, float y1, float x2, float y2, bool precise) {
    if (inst->instFlags & kGone) return false;
    Instance_EnsureBoundingBox(inst, true);
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const float mg = g_InstanceIntegerBounds ? 1.0f : -0.00001f;
    const float left = inst->bboxLeft, top = inst->bboxTop, right = inst->bboxRight,
                bottom = inst->bboxBottom;
    if (minX >= right + mg || left > maxX || minY >= bottom + mg || top > maxY) return false;
    if (Nearest(x1) == Nearest(x2) || Nearest(y1) == Nearest(y2))
        return Instance_CollidesWithRectangle(inst, x1, y1, x2, y2, precise);
    const float L = Nearest(minX), T = Nearest(minY), R = Nearest(maxX), B = Nearest(maxY);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    if (!((left <= cx && cx <= right) || (top <= cy && cy <= bottom))) {
        // Only a corner of the box can reach the ellipse.
        const double ax = (double{R} + L) / 2, rx = (double{R} - L) / 2;
        const double ay = (double{B} + T) / 2, ry = (double{B} - T) / 2;
        const float cornersX[4] = {left, left, right, right}, cornersY[4] = {top, bottom, top, bottom};
        bool inside = false;
        for (int32_t i = 0; i < 4 && !inside; ++i) {
            const double u = (cornersX[i] - ax) / rx, v = (cornersY[i] - ay) / ry;
            inside = u * u + v * v <= 1.0;
        }
        if (!inside) return false;
    }
    int32_t sprite;
    CollisionMask m;
    if (!MaskWithFrames(inst, &sprite, &m)) return false;
    if (m.kind == kCollisionMaskRotated &&
        !Instance_GetOrientedBox(inst, m, sprite)
             .OverlapsEllipse(cx, cy, std::fabs(x1 - x2) * 0.5f, std::fabs(y2 - y1) * 0.5f))
        return false;
    if (!precise || !(inst->instFlags & InstanceFlags::PreciseMask) || !g_CollisionMaskHooks.preciseEllipse)
        return true;
    return g_CollisionMaskHooks.preciseEllipse(inst, sprite, L, T, R, B);
}

bool Instance_CollidesWithLine(CInstance* inst, float x1, float y1, float x2, float y2, bool precise) {
    if (inst->instFlags & kGone) return false;
    Instance_EnsureBoundingBox(inst, true);
    const bool ib = g_InstanceIntegerBounds;
    const float m = ib ? 1.0f : -0.00001f;
    const float left = inst->bboxLeft, top = inst->bboxTop, right = inst->bboxRight,
                bottom = inst->bboxBottom;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2),
                maxY = std::max(y1, y2);
    const float e = ib ? 1.0f : 0.0f;
    if (minX >= right + e || left > maxX || minY >= bottom + e || top > maxY) return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (left > x1) {
        y1 += (left - x1) * (y2 - y1) / (x2 - x1);
        x1 = left;
    }
    const float r = right + m;
    if (x2 > r) {
        y2 += (r - x2) * (y2 - y1) / (x2 - x1);
        x2 = r;
    }
    if (top > y1 && top > y2) return false;
    if (ib ? (y1 >= bottom + 1.0f && y2 >= bottom + 1.0f) : (y1 > bottom && y2 > bottom)) return false;
    int32_t sprite;
    CollisionMask mk;
    if (!MaskWithFrames(inst, &sprite, &mk)) return false;
    if (mk.kind == kCollisionMaskRotated && !Instance_GetOrientedBox(inst, mk, sprite).OverlapsSegment(x1, y1, x2, y2))
        return false;
    if (!precise || !(inst->instFlags & InstanceFlags::PreciseMask) || !g_CollisionMaskHooks.preciseLine)
        return true;
    // As for the point: the per-pixel test snaps the end points in integer-bounds mode.
    return g_CollisionMaskHooks.preciseLine(inst, sprite, x1, y1, x2, y2);
}

bool Instance_CollidesWithSkeleton(CInstance* inst, CInstance* other, bool precise) {
    Instance_EnsureBoundingBox(inst, true);
    Instance_EnsureBoundingBox(other, true);
    const float e = g_InstanceIntegerBounds ? 1.0f : -0.00001f;
    if (other->bboxLeft >= inst->bboxRight + e || inst->bboxLeft >= other->bboxRight + e ||
        other->bboxTop >= inst->bboxBottom + e || inst->bboxTop >= other->bboxBottom + e)
        return false;
    int32_t sa, sb;
    CollisionMask ma, mb;
    if (!MaskWithFrames(other, &sb, &mb)) return false;
    if (!precise) return true;
    // Shapes meet shapes and per-pixel masks; any other mask is its box, which met them already.
    if (!UsesSkeleton(other) && mb.kind != kCollisionMaskPrecise) return true;
    Instance_GetMask(inst, &sa, &ma);
    return g_CollisionMaskHooks.precisePair && g_CollisionMaskHooks.precisePair(inst, sa, other, sb);
}

bool Instance_CollidesWithInstance(CInstance* inst, CInstance* other, bool refreshBoxes) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_COLLISION_INSTANCE);
    if (inst == other || !other || (inst->instFlags & kGone) || (other->instFlags & kGone)) return false;
    int32_t sa, sb;
    CollisionMask ma, mb;
    const bool hasA = Instance_GetMask(inst, &sa, &ma), hasB = Instance_GetMask(other, &sb, &mb);
    if (UsesSkeleton(inst)) return Instance_CollidesWithSkeleton(inst, other, true);
    if (UsesSkeleton(other)) return Instance_CollidesWithSkeleton(other, inst, true);
    if (refreshBoxes) {
        Instance_EnsureBoundingBox(other, true);
        Instance_EnsureBoundingBox(inst, true);
    }
    const float e = Margin();
    if (other->bboxLeft >= inst->bboxRight + e || inst->bboxLeft >= other->bboxRight + e ||
        other->bboxTop >= inst->bboxBottom + e || inst->bboxTop >= other->bboxBottom + e)
        return false;
    if (!hasA || ma.frameCount <= 0 || !hasB || mb.frameCount <= 0) return false;
    const bool anyPrecise = ma.kind == kCollisionMaskPrecise || mb.kind == kCollisionMaskPrecise;
    const bool rotated = inst->imageAngle != 0.0f || other->imageAngle != 0.0f;
    if (ma.kind == kCollisionMaskRotated || mb.kind == kCollisionMaskRotated || (anyPrecise && rotated)) {
        if (!Instance_GetOrientedBox(inst, ma, sa).Overlaps(Instance_GetOrientedBox(other, mb, sb)))
            return false;
    }
    if (anyPrecise && g_CollisionMaskHooks.precisePair)
        return g_CollisionMaskHooks.precisePair(inst, sa, other, sb);
    if (g_InstanceIntegerBounds) return true;
    const float maxLeft = std::max(inst->bboxLeft, other->bboxLeft);
    const float maxTop = std::max(inst->bboxTop, other->bboxTop);
    const float minRight = std::min(inst->bboxRight, other->bboxRight);
    const float minBottom = std::min(inst->bboxBottom, other->bboxBottom);
    if (std::floor(maxLeft + 0.49999f) == std::floor(minRight + 0.5f)) return false;
    return std::floor(maxTop + 0.49999f) != std::floor(minBottom + 0.5f);
}
