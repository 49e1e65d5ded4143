// Font baking draws glyph quads onto a surface: 2-D position, colour and texture coordinate.
#version 450 core
layout(std140, binding = 3) uniform VertexGlobals { mat4 zv_Matrices[5]; };
in vec2 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = vec4(in_POSITION0, 0.0, 1.0) * zv_Matrices[4];
  v_colour = in_COLOR0;
  v_uv = in_TEXCOORD0;
}
