// Multi-channel distance-field glyphs: the edge lies where the median of the three channels crosses
// one half, sharpened by the field's range in screen pixels. The page's second draw (borders and
// shadows) adds nothing yet.
#version 450 core
layout(std140, binding = 16) uniform VevizuriMsdf {
  vec2 u_vTexel;
  float u_fMSDFRange;
  float u_fMSDFThicknessOffset;
  float u_fSecondDraw;
};
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
float Median(vec3 c) { return max(min(c.r, c.g), min(max(c.r, c.g), c.b)); }
void main() {
  if (u_fSecondDraw > 0.5) discard;
  float d = Median(texture(zv_BaseTexture, v_uv).rgb) - 0.5 + u_fMSDFThicknessOffset;
  vec2 perPixel = fwidth(v_uv);
  float screenRange = max(0.5 * dot(u_fMSDFRange * u_vTexel, 1.0 / max(perPixel, vec2(1e-6))), 1.0);
  o_colour = vec4(v_colour.rgb, v_colour.a * clamp(d * screenRange + 0.5, 0.0, 1.0));
}
