// GLSL source of the four built-in shader pairs (colour, texture, lit mesh, unlit mesh).
#pragma once

extern const char* const kBuiltinVertexShaders[4];
extern const char* const kBuiltinPixelShaders[4];
