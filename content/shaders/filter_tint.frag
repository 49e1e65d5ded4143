// The tint filter: every pixel's colour times the tint colour; alpha is kept, so premultiplied
// colour stays premultiplied.
#version 450 core
layout(std140, binding = 16) uniform FilterTint { vec4 g_TintCol; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec4 c = texture(zv_BaseTexture, v_uv);
  o_colour = vec4(c.rgb * g_TintCol.rgb, c.a);
}
