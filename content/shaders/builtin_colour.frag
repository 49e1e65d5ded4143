// Untextured primitives: vertex colour, then alpha test and fog.
#version 450 core
layout(std140, binding = 16) uniform Pixel { int fogOn; float fogR; float fogG; float fogB; int alphaTest; float alphaRef; };
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 2) in float v_fog;
layout(location = 0) out vec4 o_colour;
vec4 Finish(vec4 c) {
  if (alphaTest != 0 && c.a <= alphaRef) discard;
  if (fogOn != 0) c.rgb = mix(c.rgb, vec3(fogR, fogG, fogB), v_fog);
  return c;
}
void main() { o_colour = Finish(v_colour); }
