#include "runner/graphics/batch/builtin_shaders.h"

// The sources live in content/shaders/; the build embeds them (cmake/zv_shaders.cmake). The three
// textured pairs share one pixel shader.
#include "zv_shader_sources.h"

const char* const kBuiltinVertexShaders[4] = {
    kGlsl_builtin_colour_vert,
    kGlsl_builtin_texture_vert,
    kGlsl_builtin_lit_mesh_vert,
    kGlsl_builtin_unlit_mesh_vert,
};

const char* const kBuiltinPixelShaders[4] = {
    kGlsl_builtin_colour_frag,
    kGlsl_builtin_texture_frag,
    kGlsl_builtin_texture_frag,
    kGlsl_builtin_texture_frag,
};

const char* const kBuiltinPlainPixelShaders[4] = {
    kGlsl_builtin_colour_plain_frag,
    kGlsl_builtin_texture_plain_frag,
    kGlsl_builtin_texture_plain_frag,
    kGlsl_builtin_texture_plain_frag,
};
