// Builds shader blobs and SHDR chunks in memory through the data-file builder's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zvpack/lib/shdr.h"
#include "tools/zvpack/lib/writer.h"

using BlobSpec = ShaderBlobInfo;
using ShaderEntrySpec = ShaderInfo;

inline std::vector<uint8_t> MakeShaderBlob(const BlobSpec& s) {
    return Zvpack_MakeShaderBlob(s);
}

// A game-data image holding one SHDR chunk; the chunk payload starts at chunkOffset.
struct ShaderData {
    std::vector<uint8_t> data;
    size_t chunkOffset = 0, chunkLength = 0;
};
inline ShaderData MakeShaderChunk(const std::vector<ShaderEntrySpec>& entries) {
    DataFileWriter w;
    Zvpack_WriteSHDR(w, entries);
    ShaderData d;
    d.data = w.Build();
    d.chunkOffset = w.PayloadOffset("SHDR");
    d.chunkLength = w.Chunk("SHDR").Size();
    return d;
}
inline std::vector<uint8_t> TextBlob(const std::string& s) {
    return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size() + 1);
}
