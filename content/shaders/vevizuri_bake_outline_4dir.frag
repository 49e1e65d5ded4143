// A one-pixel outline from the four edge neighbours: a clear texel next to a glyph texel takes the
// outline colour with that neighbour's coverage; the glyph is laid over it.
#version 450 core
layout(std140, binding = 16) uniform BakeOutline { vec2 u_vTexel; vec3 u_vOutlineColor; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
// Texels beyond the surface's edges are clear (not the edge texel repeated), so cells on the
// first row or column do not read their own ink back.
float CoverageAt(vec2 uv) {
  return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))) ? texture(zv_BaseTexture, uv).a : 0.0;
}
void main() {
  vec4 glyph = texture(zv_BaseTexture, v_uv);
  float edge = CoverageAt(v_uv + vec2(u_vTexel.x, 0.0));
  edge = max(edge, CoverageAt(v_uv - vec2(u_vTexel.x, 0.0)));
  edge = max(edge, CoverageAt(v_uv + vec2(0.0, u_vTexel.y)));
  edge = max(edge, CoverageAt(v_uv - vec2(0.0, u_vTexel.y)));
  float alpha = glyph.a + edge * (1.0 - glyph.a);
  vec3 rgb = alpha > 0.0 ? (glyph.rgb * glyph.a + u_vOutlineColor * edge * (1.0 - glyph.a)) / alpha : vec3(0.0);
  o_colour = vec4(rgb, alpha);
}
