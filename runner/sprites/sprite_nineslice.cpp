// Nine-slice drawing: the four insets cut a frame into a 3 x 3 grid whose corners keep their size
// while the edges and the centre fill the rest of the destination, each non-corner cell stretched,
// repeated, mirrored, drawn once or hidden.
#include "runner/sprites/sprite_nineslice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/sprite.h"

namespace {

constexpr int32_t kStretch = 0, kRepeat = 1, kMirror = 2, kHidden = 4;
// The most pieces one repeated or mirrored cell is drawn with.
constexpr int32_t kMaxTilesPerCell = 16384;

// One quad of the grid: a destination rectangle relative to the destination's top-left and the frame
// rectangle it shows (reversed on an axis when mirrored).
struct Piece {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

// Where the frame lies on its texture.
struct FramePlacement {
    GPUTexture* texture = nullptr;
    float pageX = 0, pageY = 0;
    float trimX = 0, trimY = 0, trimW = 0, trimH = 0;  // the trimmed area in frame pixels
    float su = 1, sv = 1;
    float invW = 1, invH = 1;
    float U(float fx) const { return (pageX + (fx - trimX) / su) * invW; }
    float V(float fy) const { return (pageY + (fy - trimY) / sv) * invH; }
};

bool Placement(const CSprite& s, int32_t frame, FramePlacement* out) {
    if (const TPageEntry* e = s.GetTPE(frame)) {
        TexturePage* p = GR_Texture_GetForDraw(e->page, false, false, false, true);
        if (!p || !p->texture || e->width <= 0 || e->height <= 0) return false;
        out->texture = p->texture;
        out->pageX = e->x;
        out->pageY = e->y;
        out->trimX = e->xOffset;
        out->trimY = e->yOffset;
        out->trimW = e->cropWidth;
        out->trimH = e->cropHeight;
        out->su = static_cast<float>(e->cropWidth) / static_cast<float>(e->width);
        out->sv = static_cast<float>(e->cropHeight) / static_cast<float>(e->height);
        out->invW = p->invTextureWidth;
        out->invH = p->invTextureHeight;
        return true;
    }
    const int32_t id = s.GetTexture(frame);
    if (!GR_Texture_EnsureLoaded(id, false, false, false, true)) return false;
    TexturePage* p = GR_Texture_GetForDraw(id, false, false, false, true);
    if (!p || !p->texture) return false;
    out->texture = p->texture;
    out->trimW = static_cast<float>(s.width);
    out->trimH = static_cast<float>(s.height);
    out->invW = p->invTextureWidth;
    out->invH = p->invTextureHeight;
    return true;
}

// Clips one axis of a piece to the frame range [lo, hi], moving the destination proportionally.
bool ClipAxis(float* d0, float* d1, float* s0, float* s1, float lo, float hi) {
    if (*s1 == *s0) return false;
    const float ta = (lo - *s0) / (*s1 - *s0), tb = (hi - *s0) / (*s1 - *s0);
    const float t0 = std::max(0.0f, std::min(ta, tb)), t1 = std::min(1.0f, std::max(ta, tb));
    if (t1 <= t0) return false;
    const float nd0 = *d0 + (*d1 - *d0) * t0, nd1 = *d0 + (*d1 - *d0) * t1;
    const float ns0 = *s0 + (*s1 - *s0) * t0, ns1 = *s0 + (*s1 - *s0) * t1;
    *d0 = nd0;
    *d1 = nd1;
    *s0 = ns0;
    *s1 = ns1;
    return true;
}

void AddPiece(std::vector<Piece>* out, Piece p, const FramePlacement& f) {
    if (!ClipAxis(&p.x0, &p.x1, &p.s0, &p.s1, f.trimX, f.trimX + f.trimW)) return;
    if (!ClipAxis(&p.y0, &p.y1, &p.t0, &p.t1, f.trimY, f.trimY + f.trimH)) return;
    out->push_back(p);
}

// The grid's edges on one axis: source edges xs and destination edges xd for insets lo, hi over a
// frame of `size` drawn `dest` wide.
void Axis(int32_t lo, int32_t hi, int32_t size, float dest, float xs[4], float xd[4]) {
    const float L = static_cast<float>(lo), R = static_cast<float>(hi);
    // Negative when the insets overlap: the right slice then starts inside the left one, so that it
    // still shows the frame's own right-hand pixels.
    const float centre = static_cast<float>(size) - L - R;
    float l2, r2;
    bool fill = false;
    if (L > dest) {
        l2 = dest;
        r2 = 0;
    } else if (dest < L + R) {
        l2 = L;
        r2 = dest - L;
    } else {
        l2 = L;
        r2 = R;
        fill = true;
    }
    xs[0] = 0;
    xs[1] = l2;
    xs[2] = l2 + centre;
    xs[3] = l2 + centre + r2;
    xd[0] = xs[0];
    xd[1] = xs[1];
    // The centre stretches by (dest - L - R) / centre, which puts the right slice at the destination's
    // right edge; a centre of no width has nothing to stretch, and the right slice goes there directly.
    xd[2] = !fill ? xs[1] : centre != 0 ? xs[1] + centre * ((dest - L - R) / centre) : dest - R;
    xd[3] = xd[2] + (xs[3] - xs[2]);
}

// The pieces of one cell in its mode.
void Cell(std::vector<Piece>* out, int32_t mode, const float xs[2], const float xd[2], const float ys[2],
          const float yd[2], const FramePlacement& f) {
    if (mode == kHidden) return;
    const float sw = xs[1] - xs[0], sh = ys[1] - ys[0];
    if (sw <= 0 || sh <= 0) return;
    if (xs[1] <= f.trimX || ys[1] <= f.trimY) return;
    const float dw = xd[1] - xd[0], dh = yd[1] - yd[0];
    if (dw <= 0 || dh <= 0) return;
    if (mode == kStretch) {
        AddPiece(out, Piece{xd[0], yd[0], xd[1], yd[1], xs[0], ys[0], xs[1], ys[1]}, f);
        return;
    }
    // Repeat and mirror fill the cell; once (and any other stored mode) places the source one time.
    const bool fill = mode == kRepeat || mode == kMirror;
    const double acrossTiles = fill ? std::ceil(static_cast<double>(dw) / sw) : 1;
    const double downTiles = fill ? std::ceil(static_cast<double>(dh) / sh) : 1;
    // A cell drawn huge over a tiny source would take a piece per tile without bound: past the cap it
    // is stretched, once said.
    if (!(acrossTiles * downTiles <= kMaxTilesPerCell)) {
        static bool said = false;
        if (!said && MainConsole)
            MainConsole->Output("nine-slice: a cell of %.0f x %.0f tiles is past %d and is stretched\n",
                                acrossTiles, downTiles, kMaxTilesPerCell);
        said = true;
        AddPiece(out, Piece{xd[0], yd[0], xd[1], yd[1], xs[0], ys[0], xs[1], ys[1]}, f);
        return;
    }
    const auto across = static_cast<int64_t>(acrossTiles);
    const auto down = static_cast<int64_t>(downTiles);
    for (int64_t r = 0; r < down; ++r)
        for (int64_t c = 0; c < across; ++c) {
            const float tx = xd[0] + static_cast<float>(c) * sw, ty = yd[0] + static_cast<float>(r) * sh;
            if (tx >= xd[1] || ty >= yd[1]) continue;
            float s0 = xs[0], s1 = xs[1], t0 = ys[0], t1 = ys[1];
            if (mode == kMirror && (c & 1)) std::swap(s0, s1);
            if (mode == kMirror && (r & 1)) std::swap(t0, t1);
            float x1 = tx + sw, y1 = ty + sh;
            if (x1 > xd[1]) {
                s1 = s0 + (s1 - s0) * (xd[1] - tx) / sw;
                x1 = xd[1];
            }
            if (y1 > yd[1]) {
                t1 = t0 + (t1 - t0) * (yd[1] - ty) / sh;
                y1 = yd[1];
            }
            AddPiece(out, Piece{tx, ty, x1, y1, s0, t0, s1, t1}, f);
        }
}

}  // namespace

void Sprite_NineSliceGeometry(const CSprite& s, const SpriteNineSlice& n, float destWidth, float destHeight,
                              float xs[4], float xd[4], float ys[4], float yd[4]) {
    Axis(n.left, n.right, s.width, std::fabs(destWidth), xs, xd);
    Axis(n.top, n.bottom, s.height, std::fabs(destHeight), ys, yd);
}

void Sprite_NineSliceDraw(const CSprite& s, float x, float y, float destWidth, float destHeight, float angle,
                          uint32_t colour, float alpha, int32_t frame, bool stretched) {
    if (!s.nineSlice || s.kind != kSpriteBitmap || s.frameCount <= 0 || s.width <= 0 || s.height <= 0) return;
    const SpriteNineSlice& n = *s.nineSlice;
    FramePlacement f;
    if (!Placement(s, s.WrapFrame(frame), &f)) return;
    float xs[4], xd[4], ys[4], yd[4];
    Sprite_NineSliceGeometry(s, n, destWidth, destHeight, xs, xd, ys, yd);
    // Cell modes by row and column: corners stretch; edges and centre take their own mode.
    const int32_t modes[3][3] = {{kStretch, n.tileModes[1], kStretch},
                                 {n.tileModes[0], n.tileModes[4], n.tileModes[2]},
                                 {kStretch, n.tileModes[3], kStretch}};
    std::vector<Piece> pieces;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Cell(&pieces, modes[r][c], xs + c, xd + c, ys + r, yd + r, f);
    if (pieces.empty()) return;

    const float sx = destWidth < 0 ? -1.0f : 1.0f, sy = destHeight < 0 ? -1.0f : 1.0f;
    float ox = 0, oy = 0;
    if (!stretched) {
        ox = std::fabs(destWidth) / static_cast<float>(s.width) * static_cast<float>(s.originX) * sx;
        oy = std::fabs(destHeight) / static_cast<float>(s.height) * static_cast<float>(s.originY) * sy;
    }
    float m[16];
    const bool rotate = angle != 0;
    if (rotate) Matrix_BuildRotationZ(m, angle);
    auto place = [&](float px, float py, float* outX, float* outY) {
        px = px * sx - ox;
        py = py * sy - oy;
        if (rotate) {
            const float rx = px * m[0] + py * m[4], ry = px * m[1] + py * m[5];
            px = rx;
            py = ry;
        }
        *outX = x + px;
        *outY = y + py;
    };
    const uint32_t word =
        (colour & 0xFFFFFFu) |
        (static_cast<uint32_t>(std::clamp(static_cast<int32_t>(alpha * 255.0f), 0, 255)) << 24);
    const float z = GR_GetDepth();
    // Mirrored on one axis only, the triangles are written the other way round to keep their winding.
    const bool flipWinding = (destWidth < 0) != (destHeight < 0);
    for (const Piece& p : pieces) {
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_AllocVerts(kPrimTriangleList, f.texture, kVertexFormatTextured, 6));
        if (!v) return;
        float cx[4], cy[4];
        place(p.x0, p.y0, &cx[0], &cy[0]);
        place(p.x1, p.y0, &cx[1], &cy[1]);
        place(p.x1, p.y1, &cx[2], &cy[2]);
        place(p.x0, p.y1, &cx[3], &cy[3]);
        const float u[4] = {f.U(p.s0), f.U(p.s1), f.U(p.s1), f.U(p.s0)};
        const float w[4] = {f.V(p.t0), f.V(p.t0), f.V(p.t1), f.V(p.t1)};
        static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
        static const int kReversed[6] = {0, 3, 2, 2, 1, 0};
        const int* order = flipWinding ? kReversed : kOrder;
        for (int i = 0; i < 6; ++i) {
            const int k = order[i];
            v[i] = VertexTextured_At(cx[k], cy[k], z, word, u[k], w[k]);
        }
    }
}
