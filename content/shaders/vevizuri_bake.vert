// Font baking: the glyph surface drawn once, unscaled, through one of the four baking pixel shaders;
// positions through the built-in matrices.
#version 450 core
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
