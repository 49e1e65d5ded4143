// Vector sprite payloads: the bitmap items, then one shape item per shape (a solid, gradient or
// bitmap fill and an optional outline), a timeline whose frames show the shapes one at a time, and
// optional run-length masks.
#include <cstring>

#include "tools/zvpack/lib/chunks.h"

namespace {

constexpr float kTwips = 20.0f;

struct Words {
    std::vector<uint8_t> bytes;
    void I32(int32_t v) { Put(&v); }
    void F32(float v) { Put(&v); }
    void Put(const void* v) {
        const auto* p = static_cast<const uint8_t*>(v);
        bytes.insert(bytes.end(), p, p + 4);
    }
    // A 3 x 3 matrix, row by row, that moves by (x, y).
    void Translation(float x, float y) {
        for (float v : {1.0f, 0.0f, x, 0.0f, 1.0f, y, 0.0f, 0.0f, 1.0f}) F32(v);
    }
    void Points(const std::vector<std::pair<float, float>>& points) {
        for (const auto& [x, y] : points) F32(x * kTwips), F32(y * kTwips);
    }
    void Triangles(const std::vector<std::array<uint16_t, 3>>& triangles) {
        for (const auto& t : triangles)
            for (uint16_t k : t) I32(k);
    }
};

void WriteFill(Words& w, const VectorSolidShape& s, int32_t version, int32_t bitmapCount) {
    w.I32(s.fillType);
    if (s.fillType == 1) {
        w.I32(static_cast<int32_t>(s.colour));
        return;
    }
    if (s.fillType != 2 && s.fillType != 3) return;
    w.I32(s.fillKind);
    if (s.fillType == 3)  // bitmap ids start at 1: -1 names none
        w.I32(s.bitmap >= 0 && s.bitmap < bitmapCount ? s.bitmap + 1 : -1);
    else if (version >= 8)
        w.I32(s.gradientFrame);
    for (float v : s.fillMatrix) w.F32(v);
    for (float v : {0.0f, 0.0f, 1.0f}) w.F32(v);
    if (s.fillType == 3) return;
    w.I32(static_cast<int32_t>(s.stops.size()));
    for (const auto& [ratio, colour] : s.stops) w.I32(ratio), w.I32(static_cast<int32_t>(colour));
}

}  // namespace

std::vector<uint8_t> Zvpack_VectorPayload(const VectorPayloadInfo& info) {
    Words w;
    // The shared tables' length with the top bit set: the version follows, then the tables.
    w.I32(static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(info.jpegTables.size())));
    w.I32(info.version);
    w.bytes.insert(w.bytes.end(), info.jpegTables.begin(), info.jpegTables.end());
    while (w.bytes.size() % 4) w.bytes.push_back(0);
    const auto bitmapCount = static_cast<int32_t>(info.bitmaps.size());
    w.I32(static_cast<int32_t>(info.shapes.size()) + bitmapCount);
    // Bitmaps come first so that the shapes' bitmap fills can name them; their ids are 1, 2, ...
    for (size_t i = 0; i < info.bitmaps.size(); ++i) {
        const VectorInlineBitmap& b = info.bitmaps[i];
        w.I32(2);
        w.I32(static_cast<int32_t>(i + 1));
        w.I32(b.kind);
        w.I32(b.width);
        w.I32(b.height);
        if (info.version >= 8) {
            w.I32(b.frame);
            continue;
        }
        for (const auto* blob : {&b.image, &b.alpha, &b.palette}) w.I32(static_cast<int32_t>(blob->size()));
        for (const auto* blob : {&b.image, &b.alpha, &b.palette})
            w.bytes.insert(w.bytes.end(), blob->begin(), blob->end());
        while (w.bytes.size() % 4) w.bytes.push_back(0);
    }
    for (size_t i = 0; i < info.shapes.size(); ++i) {
        const VectorSolidShape& s = info.shapes[i];
        w.I32(1);
        w.I32(bitmapCount + static_cast<int32_t>(i + 1));
        for (float b : {info.left, info.right, info.top, info.bottom}) w.F32(b * kTwips);
        const bool outline = !s.lineTriangles.empty();
        w.I32(1);  // one style group: one fill, at most one line style, one subshape
        w.I32(1);
        w.I32(outline ? 1 : 0);
        w.I32(1);
        WriteFill(w, s, info.version, bitmapCount);
        if (outline) w.I32(static_cast<int32_t>(s.lineColour));
        w.I32(0);
        w.I32(0);                 // fill style 0
        w.I32(outline ? 0 : -1);  // line style 0, or none
        w.I32(static_cast<int32_t>(s.vertices.size()));
        w.I32(0);
        w.I32(static_cast<int32_t>(s.triangles.size()));
        w.I32(static_cast<int32_t>(s.lineVertices.size()));
        w.I32(static_cast<int32_t>(s.lineTriangles.size()));
        const bool fringe = info.version >= 5;
        if (fringe) {
            w.I32(static_cast<int32_t>(s.fringeEdges.size()));
            w.I32(static_cast<int32_t>(s.fringeNormals.size()));
        }
        if (info.version >= 6) w.I32(0), w.I32(0);
        w.Points(s.vertices);
        w.Triangles(s.triangles);
        w.Points(s.lineVertices);
        w.Triangles(s.lineTriangles);
        if (!fringe) continue;
        for (const auto& e : s.fringeEdges)
            for (uint16_t k : e) w.I32(k);
        for (const auto& [x, y] : s.fringeNormals) w.F32(x), w.F32(y);
    }
    w.I32(0);
    w.I32(info.frameCount);
    for (float b : {info.left, info.right, info.top, info.bottom}) w.F32(b * kTwips);
    w.I32(static_cast<int32_t>(info.maskCodes.size()));
    w.I32(info.maskWidth);
    w.I32(info.maskHeight);
    for (int32_t f = 0; f < info.frameCount; ++f) {
        std::vector<VectorPlacement> objects;
        if (size_t(f) < info.frameObjects.size())
            objects = info.frameObjects[size_t(f)];
        else if (!info.shapes.empty())
            objects = {VectorPlacement{static_cast<int32_t>(size_t(f) % info.shapes.size())}};
        w.I32(static_cast<int32_t>(objects.size()));
        for (float b : {info.left, info.right, info.top, info.bottom}) w.F32(b * kTwips);
        for (const VectorPlacement& o : objects) {
            w.I32(1);  // shown
            w.I32(bitmapCount + o.shape);
            w.I32(o.depth);
            w.I32(o.clipDepth);
            for (int k = 0; k < 4; ++k) w.I32(256);
            for (int k = 0; k < 4; ++k) w.I32(0);
            for (float b : {info.left, info.right, info.top, info.bottom}) w.F32(b * kTwips);
            w.Translation(o.dx * kTwips, o.dy * kTwips);
        }
    }
    for (const auto& code : info.maskCodes) {
        w.I32(static_cast<int32_t>(code.size()));
        w.bytes.insert(w.bytes.end(), code.begin(), code.end());
        while (w.bytes.size() % 4) w.bytes.push_back(0);
    }
    return w.bytes;
}
