// GLSL source of the four built-in shader pairs (colour, texture, lit mesh, unlit mesh).
#pragma once

extern const char* const kBuiltinVertexShaders[4];
extern const char* const kBuiltinPixelShaders[4];
// The same pixel shaders without alpha test and fog, for draws that have neither on.
extern const char* const kBuiltinPlainPixelShaders[4];
