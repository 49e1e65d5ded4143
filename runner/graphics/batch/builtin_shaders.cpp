#include "runner/graphics/batch/builtin_shaders.h"

// Constant buffers as the device state layer fills them: vertex slots 0 (matrices), 1 (fog and
// lighting switches), 2 (lights); pixel slot 0 (fog colour, alpha test). Matrices arrive row-major for
// row vectors, which GLSL reads as the transpose, so M x v here is v x M there.
#define ZV_VS_COMMON                                                                  \
    "#version 450 core\n"                                                             \
    "layout(std140, binding = 0) uniform Matrices { mat4 world; mat4 worldView; "     \
    "mat4 worldViewProj; };\n"                                                        \
    "layout(std140, binding = 1) uniform Switches { int lighting; int fogOn; "        \
    "float fogStart; float fogRcp; };\n"                                              \
    "out vec4 v_colour;\nout vec2 v_uv;\nout float v_fog;\n"                          \
    "float FogOf(vec4 p) { return fogOn != 0 ? clamp(((worldView * p).z - fogStart) " \
    "* fogRcp, 0.0, 1.0) : 0.0; }\n"

#define ZV_PS_COMMON                                                                               \
    "#version 450 core\n"                                                                          \
    "layout(std140, binding = 16) uniform Pixel { int fogOn; float fogR; float fogG; float fogB; " \
    "int alphaTest; float alphaRef; };\n"                                                          \
    "in vec4 v_colour;\nin vec2 v_uv;\nin float v_fog;\nlayout(location = 0) out vec4 o_colour;\n" \
    "vec4 Finish(vec4 c) {\n"                                                                      \
    "  if (alphaTest != 0 && c.a <= alphaRef) discard;\n"                                          \
    "  if (fogOn != 0) c.rgb = mix(c.rgb, vec3(fogR, fogG, fogB), v_fog);\n"                       \
    "  return c;\n}\n"

#define ZV_LIGHTS                                                                                         \
    "layout(std140, binding = 2) uniform Lights { vec4 ambient; vec4 dirLights[16]; "                     \
    "vec4 pointLights[16]; };\n"                                                                          \
    "vec4 Light(vec3 worldPos, vec3 n) {\n"                                                               \
    "  vec3 sum = ambient.rgb;\n"                                                                         \
    "  for (int i = 0; i < 8; ++i) {\n"                                                                   \
    "    sum += dirLights[2 * i + 1].rgb * max(dot(n, -normalize(dirLights[2 * i].xyz + 1e-12)), 0.0);\n" \
    "    vec3 d = pointLights[2 * i].xyz - worldPos; float len = length(d);\n"                            \
    "    float range = pointLights[2 * i].w;\n"                                                           \
    "    if (range > 0.0 && len < range) sum += pointLights[2 * i + 1].rgb * "                            \
    "max(dot(n, d / max(len, 1e-6)), 0.0) * (1.0 - len / range);\n"                                       \
    "  }\n"                                                                                               \
    "  return vec4(clamp(sum, 0.0, 1.0), 1.0);\n}\n"

const char* const kBuiltinVertexShaders[4] = {
    ZV_VS_COMMON
    "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\n"
    "void main() { vec4 p = vec4(in_POSITION0, 1.0); gl_Position = worldViewProj * p;\n"
    "  v_colour = in_COLOR0; v_uv = vec2(0.0); v_fog = FogOf(p); }\n",

    ZV_VS_COMMON
    "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\nin vec2 in_TEXCOORD0;\n"
    "void main() { vec4 p = vec4(in_POSITION0, 1.0); gl_Position = worldViewProj * p;\n"
    "  v_colour = in_COLOR0; v_uv = in_TEXCOORD0; v_fog = FogOf(p); }\n",

    ZV_VS_COMMON ZV_LIGHTS
    "in vec3 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_COLOR0;\nin vec2 in_TEXCOORD0;\n"
    "void main() { vec4 p = vec4(in_POSITION0, 1.0); gl_Position = worldViewProj * p;\n"
    "  vec3 n = normalize((world * vec4(in_NORMAL0, 0.0)).xyz + 1e-12);\n"
    "  v_colour = in_COLOR0 * Light((world * p).xyz, n); v_uv = in_TEXCOORD0; v_fog = FogOf(p); }\n",

    ZV_VS_COMMON
    "in vec3 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_COLOR0;\nin vec2 in_TEXCOORD0;\n"
    "void main() { vec4 p = vec4(in_POSITION0, 1.0); gl_Position = worldViewProj * p;\n"
    "  v_colour = in_COLOR0; v_uv = in_TEXCOORD0; v_fog = FogOf(p); }\n",
};

const char* const kBuiltinPixelShaders[4] = {
    ZV_PS_COMMON "void main() { o_colour = Finish(v_colour); }\n",
    ZV_PS_COMMON
    "layout(binding = 0) uniform sampler2D tex0;\n"
    "void main() { o_colour = Finish(texture(tex0, v_uv) * v_colour); }\n",
    ZV_PS_COMMON
    "layout(binding = 0) uniform sampler2D tex0;\n"
    "void main() { o_colour = Finish(texture(tex0, v_uv) * v_colour); }\n",
    ZV_PS_COMMON
    "layout(binding = 0) uniform sampler2D tex0;\n"
    "void main() { o_colour = Finish(texture(tex0, v_uv) * v_colour); }\n",
};
