// The geometry of vector sprites' anti-aliasing fringe: the triangles built from an edge list, and
// the scale that makes the fringe a given number of screen pixels wide.
#include <gtest/gtest.h>

#include <vector>

#include "runner/graphics/maths/matrix.h"
#include "runner/sprites/sprite_vector.h"

namespace test_sprites_vector_fringe {

namespace {

TEST(VectorFringe, EachEdgeBecomesTwoTrianglesOutToItsNormals) {
    // A 10 x 10 square (vertex pairs) with diagonal corner normals; two of its four edges listed.
    const std::vector<float> verts = {0, 0, 10, 0, 10, 10, 0, 10};
    const std::vector<float> normals = {-1, -1, 1, -1, 1, 1, -1, 1};
    const std::vector<uint16_t> edges = {0, 1, 1, 2};
    std::vector<VectorCorner> out = {VectorCorner{7, 7, false}};  // corners are added after what is there
    VectorFringe_Corners(verts, normals, edges, 2, &out);
    ASSERT_EQ(out.size(), 13u);
    struct Want {
        float x, y;
        bool outer;
    };
    // (a, b, a*) then (a*, b, b*) for the edge 0-1, then the edge 1-2.
    const Want want[12] = {{0, 0, false},  {10, 0, false}, {-2, -2, true},  {-2, -2, true},
                           {10, 0, false}, {12, -2, true}, {10, 0, false},  {10, 10, false},
                           {12, -2, true}, {12, -2, true}, {10, 10, false}, {12, 12, true}};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(out[i + 1].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(out[i + 1].y, want[i].y) << i;
        EXPECT_EQ(out[i + 1].outer, want[i].outer) << i;
    }
    // Without one normal per vertex there is no fringe.
    out.clear();
    VectorFringe_Corners(verts, {}, edges, 2, &out);
    VectorFringe_Corners(verts, {1, 0}, edges, 2, &out);
    EXPECT_TRUE(out.empty());
}

TEST(VectorFringe, ScaleMakesTheFringeLevelPixelsWide) {
    // Shapes in twips; the projection takes a 200 x 100 viewport to -1..1.
    const float toClip[16] = {2.0f / 200, 0, 0, 0, 0, -2.0f / 100, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    auto scaled = [](float sx, float sy, float w) {
        std::vector<float> m = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 3, 4, 0, w};
        return m;
    };
    struct Case {
        std::vector<float> shape;
        float level, want;
        const char* what;
    };
    const Case cases[] = {
        {scaled(0.1f, 0.1f, 1), 0.5f, 5, "one twip over 0.1 pixels, half a pixel wide: 5 twips"},
        {scaled(0.05f, 0.05f, 1), 1, 20, "unscaled: a pixel is 20 twips"},
        {scaled(0.05f, 0.2f, 1), 1, 5, "stretched: the longer axis decides"},
        {scaled(0.1f, 0.1f, 2), 1, 20, "the perspective divide halves the step"},
        {scaled(0, 0, 1), 0.75f, 0.75f, "a shape drawn to a point keeps the level"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VectorFringe_Scale(c.shape.data(), toClip, 200, 100, c.level), c.want, c.want * 1e-3f)
            << c.what;
    // A turned shape measures the same.
    float turn[16], shape[16];
    Matrix_BuildRotationZ(turn, 30);
    const std::vector<float> s = scaled(0.1f, 0.1f, 1);
    Matrix_Multiply(shape, s.data(), turn);
    EXPECT_NEAR(VectorFringe_Scale(shape, toClip, 200, 100, 0.5f), 5, 1e-3f);
}

}  // namespace

}  // namespace test_sprites_vector_fringe
