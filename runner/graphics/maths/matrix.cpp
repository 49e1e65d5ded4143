#include "runner/graphics/maths/matrix.h"

#include <cmath>
#include <cstring>

void Matrix_Identity(float* out) {
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void Matrix_Multiply(float* out, const float* a, const float* b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = a[r * 4 + 0] * b[0 * 4 + c] + a[r * 4 + 1] * b[1 * 4 + c] +
                             a[r * 4 + 2] * b[2 * 4 + c] + a[r * 4 + 3] * b[3 * 4 + c];
}

void Matrix_MultiplyAliased(float* out, const float* a, const float* b) {
    float tmp[16];
    Matrix_Multiply(tmp, a, b);
    std::memcpy(out, tmp, sizeof tmp);
}

void Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (width == 0 || height == 0 || nearZ == farZ) return;
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = 1.0f / (farZ - nearZ);
    out[14] = nearZ / (nearZ - farZ);
    out[15] = 1.0f;
}

namespace {
// The depth part shared by both perspective builders.
void PerspectiveDepth(float* out, float nearZ, float farZ) {
    out[10] = farZ / (farZ - nearZ);
    out[11] = 1.0f;
    out[14] = -nearZ * farZ / (farZ - nearZ);
    out[15] = 0.0f;
}

void Normalise(float* v) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0) return;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

void Cross(float* out, const float* a, const float* b) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
}  // namespace

void Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (width == 0 || height == 0 || nearZ == farZ) return;
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f * nearZ / width;
    out[5] = 2.0f * nearZ / height;
    PerspectiveDepth(out, nearZ, farZ);
}

void Matrix_BuildPerspectiveFov(float* out, float fovY, float aspect, float nearZ, float farZ) {
    Matrix_Identity(out);
    if (fovY == 0 || aspect == 0 || nearZ == farZ) return;
    std::memset(out, 0, 16 * sizeof(float));
    float ys = 1.0f / std::tan(fovY / 2.0f);
    out[0] = ys / aspect;
    out[5] = ys;
    PerspectiveDepth(out, nearZ, farZ);
}

void Matrix_BuildRotationZ(float* out, float degrees) {
    float rad = degrees * 0.017453292f;
    float c = std::cos(rad), s = std::sin(rad);
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
    out[10] = out[15] = 1.0f;
}

void Matrix_BuildLookAt(float* out, const float* eye, const float* at, const float* up) {
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Normalise(z);
    float x[3], y[3];
    Cross(x, up, z);
    Normalise(x);
    Cross(y, z, x);
    Normalise(y);
    for (int r = 0; r < 3; ++r) {
        out[r * 4 + 0] = x[r];
        out[r * 4 + 1] = y[r];
        out[r * 4 + 2] = z[r];
        out[r * 4 + 3] = 0.0f;
    }
    out[12] = -Dot(x, eye);
    out[13] = -Dot(y, eye);
    out[14] = -Dot(z, eye);
    out[15] = 1.0f;
}

void Matrix_Build(float* out, float x, float y, float z, float xrot, float yrot, float zrot, float xs,
                  float ys, float zs) {
    float a = -xrot * 0.017453292f, b = -yrot * 0.017453292f, c = -zrot * 0.017453292f;
    float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
          cc = std::cos(c);
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = (cc * cb - sc * sa * sb) * xs;
    out[1] = (sc * cb + cc * sa * sb) * ys;
    out[2] = -sb * ca * zs;
    out[4] = -sc * ca * xs;
    out[5] = cc * ca * ys;
    out[6] = sa * zs;
    out[8] = (sc * sa * cb + cc * sb) * xs;
    out[9] = (sc * sb - cc * sa * cb) * ys;
    out[10] = cb * ca * zs;
    out[12] = x, out[13] = y, out[14] = z, out[15] = 1.0f;
}
