// Clipping attachments: the polygon is cut into triangles (ear clipping), and each drawn triangle is
// clipped against every one of them (Sutherland-Hodgman against a convex piece), its texture
// coordinates carried over by barycentric weights.
#include <algorithm>
#include <cmath>

#include "platform/skeleton/skeleton.h"

namespace skl {

namespace {

float Cross(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

float SignedArea(const std::vector<float>& p) {
    double area = 0;
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        area += double(p[2 * i]) * p[2 * j + 1] - double(p[2 * j]) * p[2 * i + 1];
    }
    return static_cast<float>(area / 2);
}

bool InTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py) {
    return Cross(ax, ay, bx, by, px, py) >= 0 && Cross(bx, by, cx, cy, px, py) >= 0 &&
           Cross(cx, cy, ax, ay, px, py) >= 0;
}

// The triangles of a simple polygon as corner indices, three a triangle, each counter-clockwise.
std::vector<uint32_t> Triangulate(const std::vector<float>& polygon) {
    std::vector<uint32_t> out;
    std::vector<size_t> idx(polygon.size() / 2);
    // Walked counter-clockwise, so that the inside lies to the left of every edge.
    const bool reversed = SignedArea(polygon) < 0;
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = reversed ? idx.size() - 1 - i : i;
    auto emit = [&](size_t a, size_t b, size_t c) {
        out.insert(out.end(), {static_cast<uint32_t>(idx[a]), static_cast<uint32_t>(idx[b]),
                               static_cast<uint32_t>(idx[c])});
    };
    auto X = [&](size_t k) { return polygon[2 * idx[k]]; };
    auto Y = [&](size_t k) { return polygon[2 * idx[k] + 1]; };
    while (idx.size() > 3) {
        const size_t n = idx.size();
        size_t ear = n;
        for (size_t i = 0; i < n && ear == n; ++i) {
            const size_t a = (i + n - 1) % n, c = (i + 1) % n;
            if (Cross(X(a), Y(a), X(i), Y(i), X(c), Y(c)) <= 0) continue;  // reflex or flat
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k)
                if (k != a && k != i && k != c && InTriangle(X(a), Y(a), X(i), Y(i), X(c), Y(c), X(k), Y(k)))
                    empty = false;
            if (empty) ear = i;
        }
        // A self-crossing polygon may have no ear: cutting any corner still ends the loop.
        if (ear == n) ear = 0;
        const size_t a = (ear + n - 1) % n, c = (ear + 1) % n;
        if (Cross(X(a), Y(a), X(ear), Y(ear), X(c), Y(c)) > 0) emit(a, ear, c);
        idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    if (idx.size() == 3 && Cross(X(0), Y(0), X(1), Y(1), X(2), Y(2)) > 0) emit(0, 1, 2);
    return out;
}

// The part of the polygon (x, y pairs) inside the convex counter-clockwise triangle piece.
void ClipConvex(std::vector<float>* poly, const float* piece, std::vector<float>* scratch) {
    const size_t m = 3;
    for (size_t e = 0; e < m && poly->size() >= 6; ++e) {
        const float ax = piece[2 * e], ay = piece[2 * e + 1];
        const float bx = piece[2 * ((e + 1) % m)], by = piece[2 * ((e + 1) % m) + 1];
        scratch->clear();
        const size_t n = poly->size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const float px = (*poly)[2 * i], py = (*poly)[2 * i + 1];
            const float qx = (*poly)[2 * ((i + 1) % n)], qy = (*poly)[2 * ((i + 1) % n) + 1];
            const float dp = Cross(ax, ay, bx, by, px, py), dq = Cross(ax, ay, bx, by, qx, qy);
            if (dp >= 0) scratch->insert(scratch->end(), {px, py});
            if ((dp >= 0) != (dq >= 0)) {
                const float t = dp / (dp - dq);
                scratch->insert(scratch->end(), {px + (qx - px) * t, py + (qy - py) * t});
            }
        }
        poly->swap(*scratch);
    }
}

}  // namespace

int32_t SkeletonClipping::ClipStart(const Skeleton& skeleton, const Slot& slot,
                                    const ClippingAttachment* clip) {
    if (clip_ || !clip) return 0;
    const int32_t length = clip->worldVerticesLength;
    if (length < 6) return 0;
    std::vector<float> polygon(static_cast<size_t>(length));
    clip->ComputeWorldVertices(skeleton, slot, 0, length, polygon.data(), 0, 2);
    // Cut once, at the first draw: the cut of a polygon of thousands of corners takes far longer than a
    // draw. The bones move the corners together, so later draws only turn a piece whose winding a
    // mirroring bone flipped.
    if (!clip->triangulated) {
        clip->triangles = Triangulate(polygon);
        clip->triangulated = true;
    }
    pieces_.clear();
    const std::vector<uint32_t>& t = clip->triangles;
    auto add = [this](const float* a, const float* b, const float* c) {
        Piece p{{a[0], a[1], b[0], b[1], c[0], c[1]},
                std::min({a[0], b[0], c[0]}),
                std::min({a[1], b[1], c[1]}),
                std::max({a[0], b[0], c[0]}),
                std::max({a[1], b[1], c[1]})};
        pieces_.push_back(p);
    };
    for (size_t k = 0; k + 2 < t.size(); k += 3) {
        const float* a = &polygon[2 * size_t{t[k]}];
        const float* b = &polygon[2 * size_t{t[k + 1]}];
        const float* c = &polygon[2 * size_t{t[k + 2]}];
        const float turn = Cross(a[0], a[1], b[0], b[1], c[0], c[1]);
        if (turn > 0)
            add(a, b, c);
        else if (turn < 0)
            add(a, c, b);
    }
    clip_ = clip;
    cutsLeft_ = kMaxClipCuts;
    return static_cast<int32_t>(pieces_.size());
}

void SkeletonClipping::ClipEnd(const Slot& slot) {
    if (clip_ && clip_->endSlot == slot.data.index) ClipEnd();
}

void SkeletonClipping::ClipEnd() {
    clip_ = nullptr;
    pieces_.clear();
    clippedVertices.clear();
    clippedUVs.clear();
    clippedTriangles.clear();
}

void SkeletonClipping::ClipTriangles(const float* vertices, int32_t verticesLength, const uint16_t* triangles,
                                     int32_t trianglesLength, const float* uvs, int32_t stride) {
    clippedVertices.clear();
    clippedUVs.clear();
    clippedTriangles.clear();
    if (!vertices || !triangles || !uvs || stride < 2) return;
    const int32_t vertexCount = verticesLength / stride;
    std::vector<float> poly, scratch;
    for (int32_t t = 0; t + 2 < trianglesLength; t += 3) {
        const int32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const float* p0 = vertices + i0 * stride;
        const float* p1 = vertices + i1 * stride;
        const float* p2 = vertices + i2 * stride;
        const float area = Cross(p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]);
        if (std::fabs(area) < 1e-12f) continue;
        const float minX = std::min({p0[0], p1[0], p2[0]}), maxX = std::max({p0[0], p1[0], p2[0]});
        const float minY = std::min({p0[1], p1[1], p2[1]}), maxY = std::max({p0[1], p1[1], p2[1]});
        for (const Piece& piece : pieces_) {
            if (piece.minX > maxX || piece.maxX < minX || piece.minY > maxY || piece.maxY < minY) continue;
            if (cutsLeft_ <= 0) {
                cutsSpent = true;
                return;
            }
            --cutsLeft_;
            poly.assign({p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]});
            ClipConvex(&poly, piece.corners, &scratch);
            const size_t n = poly.size() / 2;
            if (n < 3) continue;
            // Indices are 16-bit: what would overflow them is left out.
            if (clippedVertices.size() / 2 + n > 65535) return;
            const auto base = static_cast<uint16_t>(clippedVertices.size() / 2);
            for (size_t k = 0; k < n; ++k) {
                const float x = poly[2 * k], y = poly[2 * k + 1];
                const float w0 = Cross(p1[0], p1[1], p2[0], p2[1], x, y) / area;
                const float w1 = Cross(p2[0], p2[1], p0[0], p0[1], x, y) / area;
                const float w2 = 1 - w0 - w1;
                const float* u0 = uvs + i0 * stride;
                const float* u1 = uvs + i1 * stride;
                const float* u2 = uvs + i2 * stride;
                clippedVertices.insert(clippedVertices.end(), {x, y});
                clippedUVs.insert(clippedUVs.end(), {u0[0] * w0 + u1[0] * w1 + u2[0] * w2,
                                                     u0[1] * w0 + u1[1] * w1 + u2[1] * w2});
            }
            for (size_t k = 1; k + 1 < n; ++k)
                clippedTriangles.insert(clippedTriangles.end(), {base, static_cast<uint16_t>(base + k),
                                                                 static_cast<uint16_t>(base + k + 1)});
        }
    }
}

}  // namespace skl
