// Ripples: the picture bent by two slow crossing waves of g_Strength texels.
#version 450 core
layout(std140, binding = 16) uniform Ripples { float g_Strength; float zv_pTime; vec2 zv_pSurfaceTexelSize; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec2 wave = vec2(sin(v_uv.y * 24.0 + zv_pTime * 1.3), cos(v_uv.x * 18.0 + zv_pTime * 1.1));
  o_colour = texture(zv_BaseTexture, v_uv + wave * g_Strength * zv_pSurfaceTexelSize);
}
