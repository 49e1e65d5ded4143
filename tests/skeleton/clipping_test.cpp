// Clipping attachments in the kit: a concave clip polygon cuts the triangles of the slots up to its
// end slot; what is kept lies inside the polygon, covers exactly the overlap, and keeps texture
// coordinates that follow the position. The cuts one clip makes are bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// The clipped fixture with its mask made a circle of `corners` corners, radius 20.
std::string CircleMaskJson(int corners) {
    std::string vertices;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * 3.14159265358979 * i / corners;
        vertices +=
            (i ? ", " : "") + std::to_string(20 * std::cos(a)) + ", " + std::to_string(20 * std::sin(a));
    }
    return R"({"bones": [{"name": "root"}],
              "slots": [{"name": "mask", "bone": "root", "attachment": "mask"},
                        {"name": "body", "bone": "root", "attachment": "body"}],
              "skins": [{"name": "default", "attachments": {
                "mask": {"mask": {"type": "clipping", "end": "body", "vertexCount": )" +
           std::to_string(corners) + R"(, "vertices": [)" + vertices + R"(]}},
                "body": {"body": {"width": 40, "height": 40}}}}],
              "animations": {"still": {}}})";
}

TEST(SkeletonClipping, TheCutsOfOneClipAreBounded) {
    const std::string atlasText = HeroFixture("hero.atlas");
    std::string error;
    auto atlas = Atlas::Read(atlasText.data(), atlasText.size(), "", nullptr, &error);
    ASSERT_TRUE(atlas) << error;
    const std::string json = CircleMaskJson(kMaxClipCorners);
    auto data = ReadSkeletonJson(json.data(), json.size(), *atlas, &error);
    ASSERT_TRUE(data) << error;
    Skeleton skeleton(*data);
    skeleton.UpdateWorldTransform();
    const Slot& mask = *skeleton.slots[0];
    SkeletonClipping clipper;
    ASSERT_GE(clipper.ClipStart(skeleton, mask, static_cast<const ClippingAttachment*>(mask.attachment)),
              200);

    // A small triangle inside the circle is cut as before, with no sign of a spent budget.
    const float inside[] = {-1, -1, 1, -1, 0, 1};
    const uint16_t one[] = {0, 1, 2};
    clipper.ClipTriangles(inside, 6, one, 3, inside, 2);
    EXPECT_NEAR(Area(clipper.clippedVertices, clipper.clippedTriangles), 2, 1e-3);
    EXPECT_FALSE(clipper.cutsSpent);

    // A mesh of many triangles in the corner of the circle's box, outside the circle: each meets the
    // boxes of many pieces and is kept by none. The cuts stop at the budget, and say so.
    const float corner[] = {18, 18, 19, 18, 19, 19};
    std::vector<uint16_t> many;
    for (int t = 0; t < 60000; ++t) many.insert(many.end(), {0, 1, 2});
    clipper.ClipTriangles(corner, 6, many.data(), static_cast<int32_t>(many.size()), corner, 2);
    EXPECT_TRUE(clipper.clippedTriangles.empty());
    EXPECT_TRUE(clipper.cutsSpent);
}

}  // namespace

}  // namespace test_skeleton_clipping
