// The matrix, matrix-stack and light built-ins.
#pragma once

// Registers the matrix built-ins, the flushes, the gpu_* built-ins and the light built-ins, in that
// order, as one group.
void MatrixLights_RegisterBuiltins();
