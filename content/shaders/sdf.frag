// Distance-field text without effects: the glyph's edge lies where the field crosses one half.
#version 450 core
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  float d = texture(zv_BaseTexture, v_uv).a;
  float w = max(fwidth(d) * 0.7, 0.001);
  o_colour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, d));
}
