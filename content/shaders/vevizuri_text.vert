// The text library's text vertex (44 bytes): position with the glyph's animation value as z, normal
// (centre offset x, sprite animation word, effect flags), packed colour, texture coordinate, and a
// custom pair (glyph scale, centre offset y). z carries data, not depth, so the quad is placed flat.
#version 450 core
layout(std140, binding = 3) uniform VertexGlobals { mat4 zv_Matrices[5]; };
in vec3 in_POSITION0;
in vec3 in_NORMAL0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
in vec2 in_COLOR1;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0) * zv_Matrices[4];
  v_colour = in_COLOR0;
  v_uv = in_TEXCOORD0;
}
