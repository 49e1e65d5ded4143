// The current game shader: the pending one (asked for last) and the applied one (what the draws and
// the uniform setters use). Applying a shader sends it the built-in uniforms (matrices, lights, fog,
// alpha test) and makes its base texture stage the batch's. The batcher and the vertex buffers ask
// for the applied shader here.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"

struct ShaderRecord;

// record becomes pending when it differs from the pending one; nothing is flushed or applied.
void Shader_SetPending(ShaderRecord* record);
ShaderRecord* Shader_GetPending();
// The pending shader differs from the applied one.
bool Shader_PendingChanged();
// Flushes the batch, makes the pending shader the applied one and sends it the built-in uniforms.
void Shader_ApplyPending();
// Both back to the built-in shaders, without drawing (the shader table is being rebuilt).
void Shader_ForgetCurrent();

// Stores the built-in uniforms the record's shader declares from the renderer's current state.
void Shader_SendBuiltinUniforms(ShaderRecord* record);

// An applied shader is in force (a failed one included: draws then use the built-in choice).
bool Shader_UserShaderCurrent();
// The batcher's use of the applied shader: its objects for a vertex format (false when it has no
// slot in the shader table), and the five current matrices for its matrix uniform.
bool Shader_BindAppliedForFormat(uint32_t formatId, GpuInputLayout** layout, GpuVertexShader** vs,
                                 GpuPixelShader** ps);
void Shader_StoreAppliedMatrices(const float matrices[5][16]);

// Marks in the low bits of quad colours that tell a shader which corner a vertex is.
void Shader_SetCornerId(bool enabled);
bool Shader_CornerIdEnabled();

// The shader table as the asset queries, fonts and effects see it: null or -1 outside the table or
// for an empty slot.
ShaderRecord* Shader_GetRecord(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_FindByName(const char* name);
// Its name, "<undefined>" for an empty or missing slot.
const char* Shader_GetName(int32_t index);
// Appends the index of every non-empty slot, in order.
void Shader_ListIds(std::vector<int32_t>* list);

// The direct entries of compiled scripts.
int32_t KKC_ShaderCurrent();
void KKC_ShaderReset();
void KKC_ShaderSet(int32_t index);
