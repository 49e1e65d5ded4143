// A soft coloured glow around what the layer draws: the coverage of the texels around each pixel,
// in g_GlowCol, under the layer's own pixels. Used by the walls and the death line.
#version 450 core
layout(std140, binding = 16) uniform Glow { vec4 g_GlowCol; float g_Radius; float zv_pTime; vec2 zv_pSurfaceTexelSize; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec4 c = texture(zv_BaseTexture, v_uv);
  float around = 0.0;
  for (int k = 0; k < 8; ++k) {
    float a = float(k) * 0.785398;
    around += texture(zv_BaseTexture, v_uv + vec2(cos(a), sin(a)) * g_Radius * zv_pSurfaceTexelSize).a;
  }
  float glow = around / 8.0 * g_GlowCol.a * (0.85 + 0.15 * sin(zv_pTime * 3.0));
  o_colour = c + vec4(g_GlowCol.rgb * glow, glow) * (1.0 - c.a);
}
