// The matrix, matrix-stack and light built-ins.
#pragma once

#include <cstdint>

// Registers the matrix built-ins, the flushes, the gpu_* built-ins and the light built-ins, in that
// order, as one group.
void MatrixLights_RegisterBuiltins();

// The eight lights as game shaders receive them, four floats per light: a directional light's
// negated unit direction and 1, a point light's position and range, each colour scaled by the
// light's enabled value; then the ambient colour's four bytes (lowest first) over 255 and the
// lighting switch draw_set_lighting last set.
struct ShaderLights {
    float direction[8][4];
    float posRange[8][4];
    float colour[8][4];
    float ambient[4];
    int32_t lighting;
};
void MatrixLights_ShaderLights(ShaderLights* out);
