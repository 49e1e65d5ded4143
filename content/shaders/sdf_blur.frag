// The drop shadow of distance-field text: the field between two thresholds becomes a soft edge.
#version 450 core
layout(std140, binding = 16) uniform SdfBlur {
  vec4 zv_SDF_Blur_Col;
  vec2 zv_SDF_Blur_MinMax;
};
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  float d = texture(zv_BaseTexture, v_uv).a;
  float a = smoothstep(zv_SDF_Blur_MinMax.x, max(zv_SDF_Blur_MinMax.y, zv_SDF_Blur_MinMax.x + 0.001), d);
  o_colour = vec4(zv_SDF_Blur_Col.rgb, zv_SDF_Blur_Col.a * a * v_colour.a);
}
