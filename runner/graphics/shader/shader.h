// The game's own shaders: the shader table read from the SHDR chunk, each pair of stage blobs (GLSL
// source plus reflection lists) turned into device shaders with CPU copies of their constant buffers,
// uniform stores, constant-buffer binding at draw time, and input layouts matched to vertex formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

struct ShaderBlobList {
    struct ConstantBuffer {
        std::string name;
        int32_t slot, size;
    };
    struct Uniform {
        std::string name;
        int32_t buffer, offset, size, type, columns, rows, elements;
    };
    struct Sampler {
        std::string name;
        int32_t reg;
    };
    struct Input {
        std::string name;
        int32_t index;
    };
    uint32_t kind = 0;
    std::vector<ConstantBuffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Sampler> samplers;
    std::vector<Input> inputs;
    std::vector<uint8_t> bytecode;
};
// Reads a blob of at most `available` bytes; false when any count, offset or name lies outside it.
bool ShaderBlob_Parse(const uint8_t* blob, size_t available, ShaderBlobList* out);

struct ShaderConstantBuffer {
    int32_t slot, size, stage;
    std::vector<uint8_t> cpu;
    GpuBuffer* buffer = nullptr;
    bool dirty = false;
};
struct ShaderUniform {
    std::string name;
    int32_t buffer, offset, size, type, columns, rows, elements;
};
struct ShaderSampler {
    std::string name;
    int32_t reg, stage;
};
struct CompiledShader {
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    ShaderBlobList vertexBlob, pixelBlob;
    std::vector<ShaderConstantBuffer> buffers;
    std::vector<ShaderSampler> samplers;
    std::vector<ShaderUniform> uniforms;
    std::vector<std::pair<int32_t, int32_t>> inputs;  // usage code, semantic index
    std::vector<std::pair<uint32_t, GpuInputLayout*>> layoutCache;
    int32_t lastHit = -1;
};

enum ShaderBuiltinUniform : int32_t {
    kUniformMatrices,
    kUniformLightsDirection,
    kUniformLightsPosRange,
    kUniformLightsColour,
    kUniformAmbientColour,
    kUniformLightingEnabled,
    kUniformVSFogEnabled,
    kUniformPSFogEnabled,
    kUniformFogStart,
    kUniformRcpFogRange,
    kUniformFogColour,
    kUniformAlphaTestEnabled,
    kUniformAlphaRefValue,
    kUniformBuiltinCount
};

struct ShaderRecord {
    int32_t index = 0;
    const char* name = nullptr;
    int32_t kind = 0;
    const uint8_t* texts[8] = {};  // six other targets, then the vertex and pixel blobs
    size_t vertexAvailable = 0, pixelAvailable = 0;
    const uint8_t* extra[4] = {};
    int32_t extraLength[4] = {};
    char* errorText = nullptr;
    uint8_t failingStage = 0;
    int32_t attributeCount = 0;
    const char** attributes = nullptr;
    int32_t compiled = -1;
    // Read from the data file and not compiled yet: Shader_Get compiles it.
    bool pending = false;
    int32_t baseTextureStage = -1;
    int32_t handles[kUniformBuiltinCount];
};

// Reads the chunk (payload of `length` bytes inside the game data base..base+dataLength).
bool Shader_LoadChunk(const uint8_t* chunk, size_t length, const uint8_t* base, size_t dataLength);
int32_t Shader_Count();
// The record, compiled first when it has not been yet (a data file's shaders are compiled at their
// first use, not when the file is read: a game has many and its first room uses few).
ShaderRecord* Shader_Get(int32_t index);
// The record as read, compiled or not: for its name and whether it exists.
ShaderRecord* Shader_Peek(int32_t index);
void Shader_FreeAll();
bool Shader_Prepare(ShaderRecord* record);
bool Shader_Compile(ShaderRecord* record);
int32_t CompiledShader_Create(const uint8_t* vertexBlob, size_t vertexAvailable, const uint8_t* pixelBlob,
                              size_t pixelAvailable);
CompiledShader* CompiledShader_Get(int32_t index);
int32_t Shader_GetSamplerIndex(const ShaderRecord* record, const char* name);
int32_t Shader_GetUniform(const ShaderRecord* record, const char* name);

// The applied shader (kept by the current-shader logic); uniform setters act on it.
void Shader_SetApplied(ShaderRecord* record);
ShaderRecord* Shader_GetApplied();
bool Shader_SetUniformFloats(int32_t handle, int32_t count, const float* values);
bool Shader_SetUniformInts(int32_t handle, int32_t count, const double* values);
bool Shader_SetUniformFloatArray(int32_t handle, int32_t count, const float* values);
bool Shader_SetUniformIntArray(int32_t handle, int32_t count, const int32_t* values);
bool Shader_SetUniformMatrices(int32_t handle, int32_t count, const float* matrices);
void CompiledShader_SetUniformData(CompiledShader* shader, int32_t handle, const void* bytes,
                                   size_t byteCount);

void CompiledShader_BindConstantBuffers(CompiledShader* shader);
GpuInputLayout* CompiledShader_GetInputLayout(CompiledShader* shader, uint32_t formatId);
GpuInputLayout* GR_D3D_GetInputLayout(uint32_t formatId,
                                      std::vector<std::pair<uint32_t, GpuInputLayout*>>* cache,
                                      int32_t* lastHit,
                                      const std::vector<std::pair<int32_t, int32_t>>& inputs,
                                      GpuVertexShader* vs);
int32_t Shader_UsageOfSemantic(const char* semantic);

void Shader_ReleaseAll();
void Shader_RecreateAll();
// Raises a record's stored compile error as a runtime error whose header names the shader.
void Shader_ReportError(ShaderRecord* record);
// The error context's shader while its error is raised (installed as the error hooks' shader name):
// its name ("" when none) and whether its fragment stage failed.
const char* Shader_ErrorName(bool* fragment);
