// Film noise: every pixel lightened or darkened by up to g_Amount, changing every frame.
#version 450 core
layout(std140, binding = 16) uniform Noise { float g_Amount; float zv_pTime; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
  vec4 c = texture(zv_BaseTexture, v_uv);
  float n = Hash(v_uv * 1000.0 + floor(zv_pTime * 30.0)) - 0.5;
  o_colour = vec4(clamp(c.rgb + n * g_Amount * c.a, 0.0, 1.0), c.a);
}
