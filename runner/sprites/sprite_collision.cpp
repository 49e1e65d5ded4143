// Pixel-exact collision: a placed frame mask against another placed mask, a point, a rectangle, a
// line or an ellipse. Room samples are mapped back into the frame through the instance's placement.
// The snapped form samples whole pixels (positions rounded); the float form samples pixel centres.
#include <algorithm>
#include <cmath>

#include "runner/core/code/profile_sections.h"
#include "runner/library/maths/maths.h"
#include "runner/sprites/sprite.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kAngleThreshold = 0.0001f;

int32_t Trunc(float v) {
    return static_cast<int32_t>(v);
}
int32_t Floor(float v) {
    return static_cast<int32_t>(std::floor(v));
}
int32_t RoundEven(float v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

// The rotation of one placement, computed once per call.
struct Rotation {
    float s = 0, c = 1;
    explicit Rotation(float angle) {
        const float a = -angle * kPi / 180.0f;
        s = std::sin(a);
        c = std::cos(a);
    }
};

// Float-form sample grid over [lo, hi]: pixel centres from floor(lo) + 0.5 below ceil(hi).
float GridStart(float lo) {
    return static_cast<float>(static_cast<int32_t>(lo + 32768.0f) - 32768) + 0.5f;
}
float GridEnd(float hi) {
    return static_cast<float>(32768 - static_cast<int32_t>(32768.0f - hi));
}

bool BeyondEpsilon(float angle) {
    const double e = Math_GetEpsilon();
    return static_cast<double>(angle) > e || static_cast<double>(angle) < -e;
}

// One placed sprite of a sprite-sprite test.
struct Placed {
    const CSprite* sprite;
    const uint8_t* mask;
    float x, y, ix, iy;  // anchor, reciprocal scales
    bool rotated;
    Rotation rot;
    Placed(const CSprite* s, int32_t frame, float px, float py, float xs, float ys, float angle, bool rotate)
        : sprite(s),
          mask(s->GetCollisionMask(frame)),
          x(px),
          y(py),
          ix(1.0f / xs),
          iy(1.0f / ys),
          rotated(rotate),
          rot(angle) {}
    void Local(float sx, float sy, float* lx, float* ly) const {
        const float dx = sx - x, dy = sy - y;
        if (rotated) {
            *lx = (dx * rot.c + dy * rot.s) * ix + static_cast<float>(sprite->originX);
            *ly = (dy * rot.c - dx * rot.s) * iy + static_cast<float>(sprite->originY);
        } else {
            *lx = dx * ix + static_cast<float>(sprite->originX);
            *ly = dy * iy + static_cast<float>(sprite->originY);
        }
    }
    // The float form's test of one sample against the bounding box and the mask.
    bool HitsBox(float sx, float sy) const {
        float lx, ly;
        Local(sx, sy, &lx, &ly);
        const CSprite& s = *sprite;
        if (lx < s.bboxLeft || lx >= s.bboxRight + 1 || ly < s.bboxTop || ly >= s.bboxBottom + 1)
            return false;
        return !mask || s.TestMaskPoint(Trunc(lx), Trunc(ly), mask);
    }
};

// Maps a room sample through a single placement, dividing by the scales (the non-sprite tests).
void MapDividing(const CSprite& s, float sx, float sy, float ax, float ay, float xscale, float yscale,
                 const Rotation& r, bool rotated, int32_t* px, int32_t* py) {
    const float dx = sx - ax, dy = sy - ay;
    float lx, ly;
    if (rotated) {
        lx = (dx * r.c + dy * r.s) / xscale + static_cast<float>(s.originX);
        ly = (dy * r.c - dx * r.s) / yscale + static_cast<float>(s.originY);
    } else {
        lx = dx / xscale + static_cast<float>(s.originX);
        ly = dy / yscale + static_cast<float>(s.originY);
    }
    *px = Floor(lx);
    *py = Floor(ly);
}

}  // namespace

bool CSprite::CollideSpriteSnapped(int32_t frame, const SpriteBox& box, float x, float y, float xscale,
                                   float yscale, float angle, const CSprite* other, int32_t otherFrame,
                                   const SpriteBox& otherBox, float ox, float oy, float oxscale,
                                   float oyscale, float oangle) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    if (!other || frameCount <= 0 || other->frameCount <= 0) return false;
    if (xscale == 0 || yscale == 0 || oxscale == 0 || oyscale == 0) return false;
    const int32_t L = Trunc(std::max(box.left, otherBox.left)),
                  R = Trunc(std::min(box.right, otherBox.right));
    const int32_t T = Trunc(std::max(box.top, otherBox.top)),
                  B = Trunc(std::min(box.bottom, otherBox.bottom));
    if (L > R || T > B) return false;
    const double e = Math_GetEpsilon();
    const auto lo = static_cast<float>(1.0 - e), hi = static_cast<float>(1.0 + e);
    auto unit = [&](float s) { return s >= lo && s <= hi; };
    const bool unitScaled = unit(xscale) && unit(yscale) && unit(oxscale) && unit(oyscale);
    const bool rotated = BeyondEpsilon(angle) || BeyondEpsilon(oangle);
    const uint8_t* m1 = GetCollisionMask(frame);
    const uint8_t* m2 = other->GetCollisionMask(otherFrame);
    if (unitScaled && !rotated) {
        const int32_t rx1 = RoundEven(x), ry1 = RoundEven(y), rx2 = RoundEven(ox), ry2 = RoundEven(oy);
        for (int32_t i = L; i <= R; ++i)
            for (int32_t j = T; j <= B; ++j) {
                if (m1 && !TestMaskPoint(i - rx1 + originX, j - ry1 + originY, m1)) continue;
                if (!m2 || other->TestMaskPoint(i - rx2 + other->originX, j - ry2 + other->originY, m2))
                    return true;
            }
        return false;
    }
    // A mirrored placement is shifted by one pixel so that its mirrored pixels land on the same cells.
    const float x1 = xscale < 0 ? x - 1 : x, y1 = yscale < 0 ? y - 1 : y;
    const float x2 = oxscale < 0 ? ox - 1 : ox, y2 = oyscale < 0 ? oy - 1 : oy;
    if (!rotated) {
        const float ix1 = 1.0f / xscale, iy1 = 1.0f / yscale, ix2 = 1.0f / oxscale, iy2 = 1.0f / oyscale;
        for (int32_t i = L; i <= R; ++i)
            for (int32_t j = T; j <= B; ++j) {
                const int32_t px1 = Trunc((static_cast<float>(i) - x1) * ix1 + static_cast<float>(originX));
                const int32_t py1 = Trunc((static_cast<float>(j) - y1) * iy1 + static_cast<float>(originY));
                if (m1 && !TestMaskPoint(px1, py1, m1)) continue;
                const int32_t px2 =
                    Trunc((static_cast<float>(i) - x2) * ix2 + static_cast<float>(other->originX));
                const int32_t py2 =
                    Trunc((static_cast<float>(j) - y2) * iy2 + static_cast<float>(other->originY));
                if (!m2 || other->TestMaskPoint(px2, py2, m2)) return true;
            }
        return false;
    }
    const Placed p1(this, frame, x1, y1, xscale, yscale, angle, true);
    const Placed p2(other, otherFrame, x2, y2, oxscale, oyscale, oangle, true);
    auto passes = [](const Placed& p, float sx, float sy) {
        float lx, ly;
        p.Local(sx, sy, &lx, &ly);
        const CSprite& s = *p.sprite;
        if (!(lx >= 0 && lx < static_cast<float>(s.width) && ly >= 0 && ly < static_cast<float>(s.height)))
            return false;
        return !p.mask || s.TestMaskPoint(Trunc(lx), Trunc(ly), p.mask);
    };
    for (int32_t i = L; i <= R; ++i)
        for (int32_t j = T; j <= B; ++j) {
            const auto sx = static_cast<float>(i), sy = static_cast<float>(j);
            if (!passes(p1, sx, sy)) continue;
            if (passes(p2, sx, sy)) return true;
        }
    return false;
}

bool CSprite::CollideSprite(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                            float angle, const CSprite* other, int32_t otherFrame, const SpriteBox& otherBox,
                            float ox, float oy, float oxscale, float oyscale, float oangle) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    if (!other || xscale == 0 || yscale == 0 || oxscale == 0 || oyscale == 0) return false;
    if (frameCount <= 0 || other->frameCount <= 0) return false;
    const Placed p1(this, frame, x, y, xscale, yscale, angle, BeyondEpsilon(angle));
    const Placed p2(other, otherFrame, ox, oy, oxscale, oyscale, oangle, BeyondEpsilon(oangle));
    const float xs = GridStart(std::max(box.left, otherBox.left)),
                xe = GridEnd(std::min(box.right, otherBox.right));
    const float ys = GridStart(std::max(box.top, otherBox.top)),
                ye = GridEnd(std::min(box.bottom, otherBox.bottom));
    for (float sx = xs; sx < xe; sx += 1.0f)
        for (float sy = ys; sy < ye; sy += 1.0f)
            if (p1.HitsBox(sx, sy) && p2.HitsBox(sx, sy)) return true;
    return false;
}

bool CSprite::CollidePointSnapped(int32_t frame, int32_t x, int32_t y, float xscale, float yscale,
                                  float angle, int32_t px, int32_t py) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    if (frameCount <= 0) return false;
    const Rotation r(angle);
    int32_t lx, ly;
    MapDividing(*this, static_cast<float>(px), static_cast<float>(py), static_cast<float>(x) - 0.5f,
                static_cast<float>(y) - 0.5f, xscale, yscale, r, std::fabs(angle) >= kAngleThreshold, &lx,
                &ly);
    return TestMaskPoint(lx, ly, GetCollisionMask(frame));
}

bool CSprite::CollidePoint(int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle,
                           float px, float py) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    if (frameCount <= 0) return false;
    const Rotation r(angle);
    int32_t lx, ly;
    MapDividing(*this, px, py, static_cast<float>(x), static_cast<float>(y), xscale, yscale, r,
                std::fabs(angle) >= kAngleThreshold, &lx, &ly);
    return TestMaskPoint(lx, ly, GetCollisionMask(frame));
}

bool CSprite::CollideRectangleSnapped(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale,
                                      float yscale, float angle, const SpriteBox& rect) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    const int32_t L = Trunc(std::max(box.left, rect.left)), R = Trunc(std::min(box.right, rect.right));
    const int32_t T = Trunc(std::max(box.top, rect.top)), B = Trunc(std::min(box.bottom, rect.bottom));
    const bool plain = xscale == 1 && yscale == 1 && std::fabs(angle) < kAngleThreshold;
    const Rotation r(angle);
    const float ax = static_cast<float>(x) - 0.5f, ay = static_cast<float>(y) - 0.5f;
    for (int32_t i = L; i <= R; ++i)
        for (int32_t j = T; j <= B; ++j) {
            int32_t lx, ly;
            if (plain) {
                lx = Trunc(static_cast<float>(i) - ax + static_cast<float>(originX));
                ly = Trunc(static_cast<float>(j) - ay + static_cast<float>(originY));
            } else {
                MapDividing(*this, static_cast<float>(i), static_cast<float>(j), ax, ay, xscale, yscale, r,
                            true, &lx, &ly);
            }
            if (TestMaskPoint(lx, ly, mask)) return true;
        }
    return false;
}

bool CSprite::CollideRectangle(int32_t frame, const SpriteBox& box, float x, float y, float xscale,
                               float yscale, float angle, const SpriteBox& rect) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    if (!GetCollisionMask(frame)) return true;
    if (frameCount <= 0) return false;
    const Placed p(this, frame, x, y, xscale, yscale, angle, BeyondEpsilon(angle));
    const float xs = GridStart(std::max(box.left, rect.left)), xe = GridEnd(std::min(box.right, rect.right));
    const float ys = GridStart(std::max(box.top, rect.top)), ye = GridEnd(std::min(box.bottom, rect.bottom));
    for (float sx = xs; sx < xe; sx += 1.0f) {
        if (sx < rect.left || sx > rect.right) continue;
        for (float sy = ys; sy < ye; sy += 1.0f)
            if (sy >= rect.top && sy <= rect.bottom && p.HitsBox(sx, sy)) return true;
    }
    return false;
}

bool CSprite::CollideLineSnapped(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale,
                                 float yscale, float angle, int32_t x1, int32_t y1, int32_t x2,
                                 int32_t y2) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    if (x1 == x2 || y1 == y2) {
        SpriteBox rect{static_cast<float>(x1), static_cast<float>(std::min(y1, y2)), static_cast<float>(x2),
                       static_cast<float>(std::max(y1, y2))};
        return CollideRectangleSnapped(frame, box, x, y, xscale, yscale, angle, rect);
    }
    const Rotation r(angle);
    const float ax = static_cast<float>(x) - 0.5f, ay = static_cast<float>(y) - 0.5f;
    auto hit = [&](float sx, float sy) {
        int32_t lx, ly;
        MapDividing(*this, sx, sy, ax, ay, xscale, yscale, r, true, &lx, &ly);
        return TestMaskPoint(lx, ly, mask);
    };
    float xa = static_cast<float>(x1), ya = static_cast<float>(y1), xb = static_cast<float>(x2),
          yb = static_cast<float>(y2);
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        if (xa > xb) std::swap(xa, xb), std::swap(ya, yb);
        const float slope = (yb - ya) / (xb - xa);
        for (int32_t i = Trunc(std::max(box.left, xa)); i <= Trunc(std::min(box.right, xb)); ++i)
            if (hit(static_cast<float>(i), ya + (static_cast<float>(i) - xa) * slope)) return true;
    } else {
        if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
        const float slope = (xb - xa) / (yb - ya);
        for (int32_t j = Trunc(std::max(box.top, ya)); j <= Trunc(std::min(box.bottom, yb)); ++j)
            if (hit(xa + (static_cast<float>(j) - ya) * slope, static_cast<float>(j))) return true;
    }
    return false;
}

bool CSprite::CollideLine(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                          float angle, float x1, float y1, float x2, float y2) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    const Rotation r(angle);
    if (x1 == x2 && y1 == y2) {
        int32_t lx, ly;
        MapDividing(*this, x1, y1, static_cast<float>(Trunc(x)), static_cast<float>(Trunc(y)), xscale, yscale,
                    r, std::fabs(angle) >= kAngleThreshold, &lx, &ly);
        return TestMaskPoint(lx, ly, mask);
    }
    auto hit = [&](float sx, float sy) {
        int32_t lx, ly;
        MapDividing(*this, sx, sy, x, y, xscale, yscale, r, true, &lx, &ly);
        return TestMaskPoint(lx, ly, mask);
    };
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = (y2 - y1) / (x2 - x1);
        for (float sx = std::max(box.left, x1); sx <= std::min(box.right, x2); sx += 1.0f)
            if (hit(sx, (sx - x1) * slope + y1)) return true;
    } else {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = (x2 - x1) / (y2 - y1);
        for (float sy = std::max(box.top, y1); sy <= std::min(box.bottom, y2); sy += 1.0f)
            if (hit((sy - y1) * slope + x1, sy)) return true;
    }
    return false;
}

bool CSprite::CollideEllipse(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale,
                             float yscale, float angle, const SpriteBox& rect) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const uint8_t* mask = GetCollisionMask(frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    const float cx = (rect.left + rect.right) * 0.5f, rx = (rect.right - rect.left) * 0.5f;
    const float cy = (rect.top + rect.bottom) * 0.5f, ry = (rect.bottom - rect.top) * 0.5f;
    const bool plain = xscale == 1 && yscale == 1 && std::fabs(angle) < kAngleThreshold;
    const Rotation r(angle);
    const float ax = static_cast<float>(x) - 0.5f, ay = static_cast<float>(y) - 0.5f;
    for (int32_t i = Trunc(std::max(box.left, rect.left)); i <= Trunc(std::min(box.right, rect.right)); ++i)
        for (int32_t j = Trunc(std::max(box.top, rect.top)); j <= Trunc(std::min(box.bottom, rect.bottom));
             ++j) {
            const float u = (static_cast<float>(i) - cx) / rx, v = (static_cast<float>(j) - cy) / ry;
            if (u * u + v * v > 1.0f) continue;
            int32_t lx, ly;
            if (plain) {
                lx = i - x + originX;
                ly = j - y + originY;
            } else {
                MapDividing(*this, static_cast<float>(i), static_cast<float>(j), ax, ay, xscale, yscale, r,
                            true, &lx, &ly);
            }
            if (TestMaskPoint(lx, ly, mask)) return true;
        }
    return false;
}

// ---- tiles ----------------------------------------------------------------------------------------

namespace {

// The affine map of room positions inside a tile cell onto the tileset image, through the cell's
// room quad and its texture quad (corners top-left, top-right, bottom-right, bottom-left).
struct TileMapping {
    float rx0, ry0, tx0, ty0, ax, ay, bx, by;
    float minX, maxX, minY, maxY;  // the texture ranges: corners 0, 1 and 2
    TileMapping(const float room[8], const float tex[8]) {
        rx0 = room[0];
        ry0 = room[1];
        tx0 = tex[0];
        ty0 = tex[1];
        ax = (tex[2] - tex[0]) / (room[2] - room[0]);
        ay = (tex[3] - tex[1]) / (room[2] - room[0]);
        bx = (tex[6] - tex[0]) / (room[7] - room[1]);
        by = (tex[7] - tex[1]) / (room[7] - room[1]);
        minX = std::min({tex[0], tex[2], tex[4]});
        maxX = std::max({tex[0], tex[2], tex[4]});
        minY = std::min({tex[1], tex[3], tex[5]});
        maxY = std::max({tex[1], tex[3], tex[5]});
    }
    void Texture(float sx, float sy, float* u, float* v) const {
        *u = tx0 + (sx - rx0) * ax + (sy - ry0) * bx;
        *v = ty0 + (sx - rx0) * ay + (sy - ry0) * by;
    }
    bool InRange(float u, float v) const { return u >= minX && u < maxX && v >= minY && v < maxY; }
    bool InClosedRange(float u, float v) const { return u >= minX && u <= maxX && v >= minY && v <= maxY; }
};

// The tile side of a sample of the rectangle and ellipse tests: inside the texture ranges and, with
// a mask, on a solid pixel.
bool TileSampleHits(const CSprite& tileset, const uint8_t* mask, const TileMapping& m, float sx, float sy) {
    float u, v;
    m.Texture(sx, sy, &u, &v);
    return m.InRange(u, v) && (!mask || tileset.TestMaskPoint(Trunc(u), Trunc(v), mask));
}

// The pixel a line sample uses: a value on the far edge of the range is the last pixel inside it.
int32_t ClampedPixel(float value, float max) {
    return Trunc(value) == Trunc(max) ? Trunc(max - 1) : Trunc(value);
}

}  // namespace

bool CSprite::CollideTile(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                          float angle, const float room[8], const float tex[8], const uint8_t* tileMask,
                          const CSprite* tileset) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const bool rotated = BeyondEpsilon(angle);
    const Placed p(this, frame, x, y, xscale, yscale, angle, rotated);
    float left = bboxLeft, right = bboxRight + 1, top = bboxTop, bottom = bboxBottom + 1;
    if (collisionKind == kCollisionPrecise) {
        left = std::max(0.0f, left);
        right = std::min(static_cast<float>(width), right);
        top = std::max(0.0f, top);
        bottom = std::min(static_cast<float>(height), bottom);
    }
    const TileMapping m(room, tex);
    const float xs = GridStart(std::max(box.left, room[0])), xe = GridEnd(std::min(box.right, room[4]));
    const float ys = GridStart(std::max(box.top, room[1])), ye = GridEnd(std::min(box.bottom, room[5]));
    auto tileSide = [&](float sx, float sy) {
        if (!tileMask && !rotated) return true;
        float u, v;
        m.Texture(sx, sy, &u, &v);
        if (!m.InRange(u, v)) return false;
        return !tileMask || (tileset && tileset->TestMaskPoint(Trunc(u), Trunc(v), tileMask));
    };
    for (float sx = xs; sx < xe; sx += 1.0f) {
        if (!rotated) {
            // Unrotated, the instance's x is the column's alone.
            const float lx = (sx - x) * p.ix + static_cast<float>(originX);
            if (lx < left || lx >= right) continue;
            for (float sy = ys; sy < ye; sy += 1.0f) {
                if (p.mask) {
                    const float ly = (sy - y) * p.iy + static_cast<float>(originY);
                    if (ly < top || ly >= bottom || !TestMaskPoint(Trunc(lx), Trunc(ly), p.mask)) continue;
                }
                if (tileSide(sx, sy)) return true;
            }
            continue;
        }
        for (float sy = ys; sy < ye; sy += 1.0f) {
            float lx, ly;
            p.Local(sx, sy, &lx, &ly);
            if (lx < left || lx >= right || ly < top || ly >= bottom) continue;
            if (p.mask && !TestMaskPoint(Trunc(lx), Trunc(ly), p.mask)) continue;
            if (tileSide(sx, sy)) return true;
        }
    }
    return false;
}

bool CSprite::TileCollideRectangle(const uint8_t* mask, const float room[8], const float tex[8], float x1,
                                   float y1, float x2, float y2) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const TileMapping m(room, tex);
    const float xs = GridStart(std::max(x1, room[0])), xe = GridEnd(std::min(x2, room[4]));
    const float ys = GridStart(std::max(y1, room[1])), ye = GridEnd(std::min(y2, room[5]));
    for (float sx = xs; sx < xe; sx += 1.0f)
        for (float sy = ys; sy < ye; sy += 1.0f)
            if (TileSampleHits(*this, mask, m, sx, sy)) return true;
    return false;
}

bool CSprite::TileCollideEllipse(const uint8_t* mask, const float room[8], const float tex[8], float x1,
                                 float y1, float x2, float y2) const {
    ProfileScope section(PROFILE_RUNNER, PROFILE_PRECISE_COLLISION);
    const TileMapping m(room, tex);
    const float cx = (x1 + x2) * 0.5f, rx = (x2 - x1) * 0.5f, cy = (y1 + y2) * 0.5f, ry = (y2 - y1) * 0.5f;
    // The ellipse's grid ends at the ceiling of its range, inclusive.
    const float xs = GridStart(std::max(x1, room[0])), xe = std::ceil(std::min(x2, room[4]));
    const float ys = GridStart(std::max(y1, room[1])), ye = std::ceil(std::min(y2, room[5]));
    for (float sx = xs; sx <= xe; sx += 1.0f)
        for (float sy = ys; sy <= ye; sy += 1.0f) {
            const float u = (sx - cx) / rx, v = (sy - cy) / ry;
            if (u * u + v * v > 1.0f) continue;
            if (TileSampleHits(*this, mask, m, sx, sy)) return true;
        }
    return false;
}

bool CSprite::TileCollideLine(const uint8_t* mask, const float room[8], const float tex[8], float x1,
                              float y1, float x2, float y2) const {
    const TileMapping m(room, tex);
    auto sample = [&](float sx, float sy) {
        float u, v;
        m.Texture(sx, sy, &u, &v);
        if (!m.InClosedRange(u, v)) return false;
        return !mask || TestMaskPoint(ClampedPixel(u, m.maxX), ClampedPixel(v, m.maxY), mask);
    };
    if (x1 == x2 && y1 == y2) return sample(x1, y1);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const int32_t start = Trunc(std::max(room[0], x1)), end = Trunc(std::min(room[2], x2));
        float sy = y1 + (static_cast<float>(start) - x1) / (x2 - x1) * (y2 - y1);
        const float step = (y1 - y2) / (x1 - x2);
        for (int32_t i = start; i <= end; ++i, sy += step)
            if (sample(static_cast<float>(i), sy)) return true;
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float step = (x2 - x1) / (y2 - y1);
    float sy = std::max(room[1], y1);
    float sx = (sy - y1) / (y2 - y1) * (x2 - x1) + x1;
    for (; sy <= std::min(room[5], y2); sy += 1.0f, sx += step)
        if (sample(sx, sy)) return true;
    return false;
}
