// Posterize: each colour channel rounded to g_Levels steps (colours are premultiplied, so the steps
// are taken on the straight colour).
#version 450 core
layout(std140, binding = 16) uniform Posterize { float g_Levels; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec4 c = texture(zv_BaseTexture, v_uv);
  vec3 straight = c.a > 0.0 ? c.rgb / c.a : c.rgb;
  straight = floor(straight * g_Levels + 0.5) / g_Levels;
  o_colour = vec4(straight * c.a, c.a);
}
