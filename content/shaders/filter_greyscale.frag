// The greyscale filter: each pixel moves toward its luminance by the intensity (0 none, 1 grey).
#version 450 core
layout(std140, binding = 16) uniform FilterGreyscale { float g_Intensity; };
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  vec4 c = texture(zv_BaseTexture, v_uv);
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  o_colour = vec4(mix(c.rgb, vec3(grey), clamp(g_Intensity, 0.0, 1.0)), c.a);
}
