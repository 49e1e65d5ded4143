// The script built-ins that choose the game shader, set its uniforms and bind textures to extra
// sampler stages.
#pragma once

#include <cstdint>

struct RValue;

// Registers the shader_* built-ins and texture_set_stage, texture_get_texel_width and _height.
void Shader_RegisterBuiltins();
// shader_enable_corner_id, registered with the drawing built-ins.
void Shader_RegisterCornerIdBuiltin();

// The direct entries of compiled scripts for the uniform setters: args[0] the handle, then the values.
void KKC_ShaderSetUniformF(int32_t argc, const RValue* args);
void KKC_ShaderSetUniformI(int32_t argc, const RValue* args);
