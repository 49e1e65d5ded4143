// Distance-field text with a glow, an outline and a core, each cut from the field at its own
// threshold and laid over the one below it.
#version 450 core
layout(std140, binding = 16) uniform SdfEffect {
  vec4 zv_SDF_Glow_Col;
  vec4 zv_SDF_Outline_Col;
  vec4 zv_SDF_Core_Col;
  vec2 zv_SDF_Glow_MinMax;
  float zv_SDF_DrawGlow;
  float zv_SDF_DrawOutline;
  float zv_SDF_Outline_Thresh;
  float zv_SDF_Core_Thresh;
};
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
float Cut(float d, float threshold, float w) { return smoothstep(threshold - w, threshold + w, d); }
void main() {
  float d = texture(zv_BaseTexture, v_uv).a;
  float w = max(fwidth(d) * 0.7, 0.001);
  vec4 c = vec4(0.0);
  if (zv_SDF_DrawGlow > 0.5) {
    float g = smoothstep(zv_SDF_Glow_MinMax.x, zv_SDF_Glow_MinMax.y, d);
    c = vec4(zv_SDF_Glow_Col.rgb, zv_SDF_Glow_Col.a * g);
  }
  if (zv_SDF_DrawOutline > 0.5) {
    float o = Cut(d, zv_SDF_Outline_Thresh, w) * zv_SDF_Outline_Col.a;
    c = vec4(mix(c.rgb, zv_SDF_Outline_Col.rgb, o), o + c.a * (1.0 - o));
  }
  float k = Cut(d, zv_SDF_Core_Thresh, w) * zv_SDF_Core_Col.a;
  c = vec4(mix(c.rgb, zv_SDF_Core_Col.rgb * v_colour.rgb, k), k + c.a * (1.0 - k));
  o_colour = vec4(c.rgb, c.a * v_colour.a);
}
