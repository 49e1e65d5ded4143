// Drifting clouds: the picture lit and shaded by three octaves of smooth noise, by up to g_Amount.
#version 450 core
layout(std140, binding = 16) uniform FractalNoise { float g_Amount; float g_Scale; float zv_pTime; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Smooth(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);
}
void main() {
  vec2 p = v_uv * g_Scale + vec2(zv_pTime * 0.03, zv_pTime * 0.02);
  float n = 0.5 * Smooth(p) + 0.25 * Smooth(p * 2.0) + 0.125 * Smooth(p * 4.0);
  vec4 c = texture(zv_BaseTexture, v_uv);
  o_colour = vec4(c.rgb * (1.0 + (n - 0.44) * 2.0 * g_Amount), c.a);
}
