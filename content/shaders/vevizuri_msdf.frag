// Multi-channel distance-field glyphs: the edge lies where the median of the three channels crosses
// one half, sharpened by the field's range in screen pixels. Behind the fill come the border (the
// outline pushed out by its thickness in pixels) and the shadow (the field sampled again at the
// shadow's offset). The page's second draw, for scripts whose glyphs overlap, lays the fills alone
// over the first draw so that no border covers a neighbouring stroke.
#version 450 core
layout(std140, binding = 16) uniform VevizuriMsdf {
  vec2 u_vTexel;
  float u_fMSDFRange;
  float u_fMSDFThicknessOffset;
  float u_fSecondDraw;
};
layout(std140, binding = 17) uniform VevizuriMsdfEffects {
  vec3 u_vShadowOffsetAndSoftness;
  vec4 u_vShadowColour;
  vec3 u_vBorderColour;
  float u_fBorderThickness;
  vec2 u_vOutputSize;
};
layout(binding = 0) uniform sampler2D zv_BaseTexture;
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;

float Median(vec3 c) { return max(min(c.r, c.g), min(max(c.r, c.g), c.b)); }

// Signed distance to the outline in field units (positive inside).
float Distance(vec2 uv) { return Median(texture(zv_BaseTexture, uv).rgb) - 0.5 + u_fMSDFThicknessOffset; }

// a over b, both with straight alpha.
vec4 Over(vec4 a, vec4 b) {
  float alpha = a.a + b.a * (1.0 - a.a);
  if (alpha <= 0.0) return vec4(0.0);
  return vec4((a.rgb * a.a + b.rgb * b.a * (1.0 - a.a)) / alpha, alpha);
}

void main() {
  // Screen pixels per field unit, from the field's range in texels and the texture's footprint.
  vec2 dx = dFdx(v_uv), dy = dFdy(v_uv);
  float screenRange = max(0.5 * dot(u_fMSDFRange * u_vTexel, 1.0 / max(abs(dx) + abs(dy), vec2(1e-6))), 1.0);
  float d = Distance(v_uv) * screenRange;  // in screen pixels
  // The texture coordinate the shadow's offset (target pixels) leads back to.
  vec2 shadowUv = v_uv - dx * u_vShadowOffsetAndSoftness.x - dy * u_vShadowOffsetAndSoftness.y;
  float s = Median(textureGrad(zv_BaseTexture, shadowUv, dx, dy).rgb) - 0.5 + u_fMSDFThicknessOffset;
  vec4 fill = vec4(v_colour.rgb, v_colour.a * clamp(d + 0.5, 0.0, 1.0));
  // The field holds distances only to half its range outside the outline, and the glyph's quad ends
  // about there: a border or a soft shadow edge reaching further would fill the whole quad, so both
  // stop where the field does.
  float reach = max((0.5 - u_fMSDFThicknessOffset) * screenRange - 0.5, 0.0);
  float thickness = min(u_fBorderThickness, reach);
  bool border = thickness > 0.0;
  bool shadow = u_vShadowColour.a > 0.0 && u_vOutputSize.x > 0.0 && u_vOutputSize.y > 0.0;
  if (u_fSecondDraw > 0.5) {
    if (!border && !shadow) discard;
    o_colour = fill;
    return;
  }
  vec4 c = vec4(0.0);
  if (shadow) {
    float edge = s * screenRange + (border ? thickness : 0.0);
    float soft = clamp(u_vShadowOffsetAndSoftness.z, 0.0, max(reach - (border ? thickness : 0.0), 0.0));
    c = vec4(u_vShadowColour.rgb,
             u_vShadowColour.a * v_colour.a * clamp((edge + 0.5 + soft) / (1.0 + 2.0 * soft), 0.0, 1.0));
  }
  if (border) c = Over(vec4(u_vBorderColour, v_colour.a * clamp(d + thickness + 0.5, 0.0, 1.0)), c);
  o_colour = Over(fill, c);
}
