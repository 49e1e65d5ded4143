// Clipping attachments in the kit: a concave clip polygon cuts the triangles of the slots up to its
// end slot; what is kept lies inside the polygon, covers exactly the overlap, and keeps texture
// coordinates that follow the position.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/skeleton/skeleton.h"
#include "tests/skeleton/hero_sprite.h"

namespace test_skeleton_clipping {

namespace {

using namespace skl;

float Area(const std::vector<float>& v, const std::vector<uint16_t>& t) {
    float a = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const float* p = &v[2 * t[i]];
        const float* q = &v[2 * t[i + 1]];
        const float* r = &v[2 * t[i + 2]];
        a += std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2;
    }
    return a;
}

struct Clipped {
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::string error;
    Clipped() {
        const std::string a = HeroFixture("hero.atlas"), j = HeroFixture("clipped.json");
        atlas = Atlas::Read(a.data(), a.size(), "", nullptr, &error);
        if (atlas) data = ReadSkeletonJson(j.data(), j.size(), *atlas, &error);
        if (data) {
            skeleton = std::make_unique<Skeleton>(*data);
            skeleton->UpdateWorldTransform();
        }
    }
};

TEST(SkeletonClipping, ConcavePolygonKeepsOnlyTheOverlap) {
    Clipped c;
    ASSERT_TRUE(c.skeleton) << c.error;
    const Slot& mask = *c.skeleton->slots[0];
    const Slot& body = *c.skeleton->slots[1];
    ASSERT_EQ(mask.attachment->type, AttachmentType::Clipping);
    SkeletonClipping clipper;
    // The L of three 20 x 20 squares: two triangles at least.
    EXPECT_GE(clipper.ClipStart(*c.skeleton, mask, static_cast<const ClippingAttachment*>(mask.attachment)),
              4);
    ASSERT_TRUE(clipper.IsClipping());

    // A 40 x 40 square over the whole L, uvs running 0..1 with x and y.
    const float verts[] = {-20, -20, 20, -20, 20, 20, -20, 20};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t tris[] = {0, 1, 2, 2, 3, 0};
    clipper.ClipTriangles(verts, 8, tris, 6, uvs, 2);
    EXPECT_NEAR(Area(clipper.clippedVertices, clipper.clippedTriangles), 1200, 0.01);
    for (size_t i = 0; i < clipper.clippedVertices.size(); i += 2) {
        const float x = clipper.clippedVertices[i], y = clipper.clippedVertices[i + 1];
        EXPECT_FALSE(x > 0.001f && y > 0.001f) << "a corner in the cut-out square at " << x << "," << y;
        EXPECT_NEAR(clipper.clippedUVs[i], (x + 20) / 40, 1e-5);
        EXPECT_NEAR(clipper.clippedUVs[i + 1], (y + 20) / 40, 1e-5);
    }

    // A triangle wholly in the cut-out square leaves nothing; one outside the polygon too.
    const float away[] = {5, 5, 15, 5, 15, 15, 30, 30, 40, 30, 40, 40};
    const uint16_t both[] = {0, 1, 2, 3, 4, 5};
    clipper.ClipTriangles(away, 12, both, 6, away, 2);
    EXPECT_TRUE(clipper.clippedTriangles.empty());
    // Indices past the vertices are skipped, not read.
    const uint16_t wild[] = {0, 1, 200};
    clipper.ClipTriangles(verts, 8, wild, 3, uvs, 2);
    EXPECT_TRUE(clipper.clippedTriangles.empty());

    // The body is the end slot: clipping stops after it, not after another slot.
    clipper.ClipEnd(*c.skeleton->slots[2]);
    EXPECT_TRUE(clipper.IsClipping());
    clipper.ClipEnd(body);
    EXPECT_FALSE(clipper.IsClipping());
}

}  // namespace

}  // namespace test_skeleton_clipping
