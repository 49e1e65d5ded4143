// 4 x 4 matrices: 16 floats, row-major, for row vectors (v x M, translation in elements 12 to 14),
// left-handed, depth 0 to 1.
#pragma once

// out = a x b; out must not be a or b.
void Matrix_Multiply(float* out, const float* a, const float* b);
// The same product, correct when out is a or b.
void Matrix_MultiplyAliased(float* out, const float* a, const float* b);
// Identity when width, height or the depth range is zero.
void Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ);
void Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ);
// Identity when the field of view, the aspect or the depth range is zero.
void Matrix_BuildPerspectiveFov(float* out, float fovY, float aspect, float nearZ, float farZ);
void Matrix_BuildRotationZ(float* out, float degrees);
void Matrix_BuildLookAt(float* out, const float* eye, const float* at, const float* up);
void Matrix_Identity(float* out);
// World matrix of a translation, rotations in degrees about x, y and z, and scales.
void Matrix_Build(float* out, float x, float y, float z, float xrot, float yrot, float zrot, float xs,
                  float ys, float zs);
