// Meshes with normals, lit by the ambient, directional and point lights.
#version 450 core
layout(std140, binding = 0) uniform Matrices { mat4 world; mat4 worldView; mat4 worldViewProj; };
layout(std140, binding = 1) uniform Switches { int lighting; int fogOn; float fogStart; float fogRcp; };
layout(location = 0) out vec4 v_colour;
layout(location = 1) out vec2 v_uv;
layout(location = 2) out float v_fog;
float FogOf(vec4 p) { return fogOn != 0 ? clamp(((worldView * p).z - fogStart) * fogRcp, 0.0, 1.0) : 0.0; }
layout(std140, binding = 2) uniform Lights { vec4 ambient; vec4 dirLights[16]; vec4 pointLights[16]; };
// Lights scale the vertex colour; the ambient is added after, and point lights end at their range.
vec3 Light(vec3 worldPos, vec3 n) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    sum += dirLights[2 * i + 1].rgb * max(dot(n, -normalize(dirLights[2 * i].xyz + 1e-12)), 0.0);
    vec3 d = pointLights[2 * i].xyz - worldPos; float len = length(d);
    float range = pointLights[2 * i].w;
    if (range > 0.0 && len < range) sum += pointLights[2 * i + 1].rgb * max(dot(n, d / max(len, 1e-6)), 0.0);
  }
  return sum;
}
in vec3 in_POSITION0;
in vec3 in_NORMAL0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
void main() { vec4 p = vec4(in_POSITION0, 1.0); gl_Position = worldViewProj * p;
  vec3 n = normalize((world * vec4(in_NORMAL0, 0.0)).xyz + 1e-12);
  v_colour = in_COLOR0;
  if (lighting != 0) v_colour.rgb = min(in_COLOR0.rgb * Light((world * p).xyz, n) + ambient.rgb, vec3(1.0));
  v_uv = in_TEXCOORD0; v_fog = FogOf(p); }
