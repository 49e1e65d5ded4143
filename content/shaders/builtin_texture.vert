// Textured primitives (sprites, text, surfaces).
#version 450 core
layout(std140, binding = 0) uniform Matrices { mat4 world; mat4 worldView; mat4 worldViewProj; };
layout(std140, binding = 1) uniform Switches { int lighting; int fogOn; float fogStart; float fogRcp; };
layout(location = 0) out vec4 v_colour;
layout(location = 1) out vec2 v_uv;
layout(location = 2) out float v_fog;
float FogOf(vec4 p) { return fogOn != 0 ? clamp(((worldView * p).z - fogStart) * fogRcp, 0.0, 1.0) : 0.0; }
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
void main() { vec4 p = vec4(in_POSITION0, 1.0); gl_Position = worldViewProj * p;
  v_colour = in_COLOR0; v_uv = in_TEXCOORD0; v_fog = FogOf(p); }
