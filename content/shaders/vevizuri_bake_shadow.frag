// A drop shadow: the glyph's own coverage read from u_vShadowDelta pixels back, in the shadow colour
// and alpha, with the glyph laid over it.
#version 450 core
layout(std140, binding = 16) uniform BakeShadow { vec2 u_vTexel; vec2 u_vShadowDelta; vec4 u_vShadowColor; };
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
  float shadow = CoverageAt(v_uv - u_vShadowDelta * u_vTexel) * u_vShadowColor.a;
  float alpha = glyph.a + shadow * (1.0 - glyph.a);
  vec3 rgb = alpha > 0.0 ? (glyph.rgb * glyph.a + u_vShadowColor.rgb * shadow * (1.0 - glyph.a)) / alpha : vec3(0.0);
  o_colour = vec4(rgb, alpha);
}
