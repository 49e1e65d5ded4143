// A one-pixel outline from all eight neighbours (edges and corners); the glyph is laid over it.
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
  float edge = 0.0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      edge = max(edge, CoverageAt(v_uv + vec2(dx, dy) * u_vTexel));
  float alpha = glyph.a + edge * (1.0 - glyph.a);
  vec3 rgb = alpha > 0.0 ? (glyph.rgb * glyph.a + u_vOutlineColor * edge * (1.0 - glyph.a)) / alpha : vec3(0.0);
  o_colour = vec4(rgb, alpha);
}
