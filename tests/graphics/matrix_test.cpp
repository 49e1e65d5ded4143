// Matrix maths against a table computed once, independently, in double precision: projections solved
// from the points they must map, look-at as the inverse of the camera's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runner/graphics/maths/matrix.h"

namespace test_graphics_matrix {

namespace {

struct Reference {
    const char* name;
    float m[16];
};

const Reference kReference[] = {
    {"ortho 640x480 0..32000",
     {0.003125f, 0.0f, 0.0f, 0.0f, 0.0f, 0.00416666667f, 0.0f, 0.0f, 0.0f, 0.0f, 3.125e-05f, 0.0f, 0.0f, 0.0f,
      0.0f, 1.0f}},
    {"ortho gui signed height",
     {0.0015625f, 0.0f, 0.0f, 0.0f, 0.0f, -0.00277777778f, 0.0f, 0.0f, 0.0f, 0.0f, 3.12509766e-05f, 0.0f,
      0.0f, 0.0f, -3.12509766e-05f, 1.0f}},
    {"perspective 1x-0.75 1..32000",
     {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, -2.66666667f, 0.0f, 0.0f, 0.0f, 0.0f, 1.00003125f, 1.0f, 0.0f, 0.0f,
      -1.00003125f, 0.0f}},
    {"perspective fov 60 16:9",
     {0.974278579f, 0.0f, 0.0f, 0.0f, 0.0f, 1.73205081f, 0.0f, 0.0f, 0.0f, 0.0f, 1.001001f, 1.0f, 0.0f, 0.0f,
      -0.1001001f, 0.0f}},
    {"look-at rotated view",
     {0.866025404f, -0.5f, 0.0f, 0.0f, 0.5f, 0.866025404f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -198.564065f,
      -23.9230485f, 320.0f, 1.0f}},
    {"look-at oblique",
     {0.624695048f, -0.178105069f, -0.760285921f, 0.0f, 0.0f, 0.973641042f, -0.228085776f, 0.0f, 0.780868809f,
      0.142484055f, 0.608228737f, 0.0f, -2.96730148f, -2.19662918f, -0.608228737f, 1.0f}},
    {"product",
     {20.0f, 3.0f, 4.0f, 1.25f, 0.0f, 5.0f, 1.5f, -1.875f, -2.0f, 7.0f, -3.0f, -2.25f, 4.0f, -2.0f, 0.5f,
      1.0f}},
    {"rotation 30",
     {0.866025404f, -0.5f, 0.0f, 0.0f, 0.5f, 0.866025404f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
      0.0f, 1.0f}},
};

void Build(const char* name, float* out) {
    const float kA[16] = {1, 2, 3, 4, 0.5f, -1, 2, 0, 3, 0, 1, -2, 0, 0, 0, 1};
    const float kB[16] = {2, 0, -1, 0.25f, 1, 1, 0, 0, 0, 3, 1, -1, 4, -2, 0.5f, 1};
    const float angle = -30.0f * 3.14159265f / 180.0f;
    if (!strcmp(name, "ortho 640x480 0..32000")) Matrix_BuildOrtho(out, 640, 480, 0, 32000);
    if (!strcmp(name, "ortho gui signed height")) Matrix_BuildOrtho(out, 1280, -720, 1, 32000);
    if (!strcmp(name, "perspective 1x-0.75 1..32000")) Matrix_BuildPerspective(out, 1, -0.75f, 1, 32000);
    if (!strcmp(name, "perspective fov 60 16:9"))
        Matrix_BuildPerspectiveFov(out, 3.14159265f / 3, 16.0f / 9.0f, 0.1f, 100);
    if (!strcmp(name, "look-at rotated view")) {
        const float eye[3] = {160, 120, -320}, at[3] = {160, 120, 0},
                    up[3] = {std::sin(angle), std::cos(angle), 0};
        Matrix_BuildLookAt(out, eye, at, up);
    }
    if (!strcmp(name, "look-at oblique")) {
        const float eye[3] = {1, 2, 3}, at[3] = {-4, 0.5f, 7}, up[3] = {0, 1, 0};
        Matrix_BuildLookAt(out, eye, at, up);
    }
    if (!strcmp(name, "product")) Matrix_Multiply(out, kA, kB);
    if (!strcmp(name, "rotation 30")) Matrix_BuildRotationZ(out, 30);
}

TEST(Matrix, MatchesTheIndependentReference) {
    for (const Reference& r : kReference) {
        float got[16];
        std::memset(got, 0xCD, sizeof got);
        Build(r.name, got);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(got[i], r.m[i], 2e-5 * std::fmax(1.0, std::fabs(r.m[i])))
                << r.name << " element " << i;
    }
}

TEST(Matrix, DegenerateProjectionsGiveIdentity) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m[16];
    Matrix_BuildOrtho(m, 0, 480, 0, 1);
    EXPECT_EQ(0, memcmp(m, identity, sizeof m));
    Matrix_BuildPerspective(m, 640, 0, 1, 100);
    EXPECT_EQ(0, memcmp(m, identity, sizeof m));
    Matrix_BuildPerspectiveFov(m, 1, 1, 5, 5);
    EXPECT_EQ(0, memcmp(m, identity, sizeof m));
}

TEST(Matrix, AliasedProductMayOverwriteAnInput) {
    float a[16], b[16], expected[16];
    Matrix_BuildRotationZ(a, 30);
    Matrix_BuildOrtho(b, 640, 480, 0, 1);
    b[12] = 5;
    Matrix_Multiply(expected, a, b);
    Matrix_MultiplyAliased(a, a, b);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a[i], expected[i]);
    Matrix_BuildRotationZ(a, 30);
    Matrix_Multiply(expected, a, b);
    Matrix_MultiplyAliased(b, a, b);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(b[i], expected[i]);
}

}  // namespace

}  // namespace test_graphics_matrix
