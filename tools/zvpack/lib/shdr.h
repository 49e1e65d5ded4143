// The SHDR chunk writer: the shader table, each entry a name, a kind, its vertex and pixel blobs and
// its vertex attribute names. A blob holds reflection lists and the stage's GLSL source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct ShaderBlobInfo {
    struct Buffer {
        std::string name;
        int32_t slot, size;
    };
    struct Uniform {
        std::string name;
        int32_t buffer, offset, size, type, columns, rows, elements;
    };
    struct Named {
        std::string name;
        int32_t value;  // sampler register, or input semantic index
    };
    std::vector<Buffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Named> samplers;
    std::vector<Named> inputs;
    std::string source;
};
// A blob: header, the lists, their names, then the source text (with its terminator) as the bytecode.
// Offsets inside are from the blob's start, so it can be placed anywhere.
std::vector<uint8_t> Zvpack_MakeShaderBlob(const ShaderBlobInfo& info);

struct ShaderInfo {
    std::string name;
    uint32_t kind = 1;
    // Blobs as written; empty: none. A plain text in place of one stands for the builder's error.
    std::vector<uint8_t> vertex, pixel;
    std::vector<std::string> attributes = {};
};
void Zvpack_WriteSHDR(DataFileWriter& writer, const std::vector<ShaderInfo>& shaders);
