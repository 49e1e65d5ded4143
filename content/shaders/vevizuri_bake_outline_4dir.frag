// A one-pixel outline from the four edge neighbours: a clear texel next to a glyph texel takes the
// outline colour with that neighbour's coverage; the glyph is laid over it.
#version 450 core
layout(std140, binding = 16) uniform BakeOutline { vec2 u_vTexel; vec3 u_vOutlineColor; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec4 glyph = texture(zv_BaseTexture, v_uv);
  float edge = texture(zv_BaseTexture, v_uv + vec2(u_vTexel.x, 0.0)).a;
  edge = max(edge, texture(zv_BaseTexture, v_uv - vec2(u_vTexel.x, 0.0)).a);
  edge = max(edge, texture(zv_BaseTexture, v_uv + vec2(0.0, u_vTexel.y)).a);
  edge = max(edge, texture(zv_BaseTexture, v_uv - vec2(0.0, u_vTexel.y)).a);
  float alpha = glyph.a + edge * (1.0 - glyph.a);
  vec3 rgb = alpha > 0.0 ? (glyph.rgb * glyph.a + u_vOutlineColor * edge * (1.0 - glyph.a)) / alpha : vec3(0.0);
  o_colour = vec4(rgb, alpha);
}
