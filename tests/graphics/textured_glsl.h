// The vertex stage of a game shader for textured, coloured quads: positions through the built-in
// matrices (row vectors times the world-view-projection product), colour and texture coordinates
// passed on to the pixel stage as v_colour and v_uv.
#pragma once

inline constexpr char kTexturedVertexGlsl[] = R"(#version 450 core
layout(std140, binding = 3) uniform VertexGlobals { mat4 zv_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_POSITION0, 1.0) * zv_Matrices[4];
  v_colour = in_COLOR0;
  v_uv = in_TEXCOORD0;
}
)";

// The pixel stage that goes with it: the texture times the vertex colour.
inline constexpr char kTexturedPixelGlsl[] = R"(#version 450 core
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = texture(zv_BaseTexture, v_uv) * v_colour; }
)";
