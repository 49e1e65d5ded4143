// The screen shake: the picture moved by a jitter that changes g_ShakeSpeed times a frame's worth
// per second, up to g_Magnitude pixels.
#version 450 core
layout(std140, binding = 16) uniform Shake { float g_ShakeSpeed; float g_Magnitude; float zv_pTime; vec2 zv_pSurfaceTexelSize; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
float Hash(float n) { return fract(sin(n) * 43758.5453); }
void main() {
  float step = floor(zv_pTime * 60.0 * g_ShakeSpeed);
  vec2 jitter = vec2(Hash(step) - 0.5, Hash(step + 17.0) - 0.5) * 2.0 * g_Magnitude;
  o_colour = texture(zv_BaseTexture, v_uv + jitter * zv_pSurfaceTexelSize);
}
