#include "tools/zvpack/lib/shdr.h"

#include <cstring>
#include <utility>

namespace {

class BlobBytes {
  public:
    size_t Size() const { return bytes.size(); }
    size_t U32(uint32_t v) {
        size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(&bytes[at], &v, 4);
        return at;
    }
    void Patch(size_t at, size_t v) {
        uint32_t w = static_cast<uint32_t>(v);
        std::memcpy(&bytes[at], &w, 4);
    }
    size_t Text(const std::string& s) {
        size_t at = bytes.size();
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return at;
    }
    std::vector<uint8_t> bytes;
};

// Header words of a blob.
enum : size_t {
    kBufferCount = 4,
    kUniformCount = 8,
    kSamplerCount = 12,
    kInputCount = 20,
    kSourceLength = 24,
    kBuffers = 28,
    kUniforms = 32,
    kSamplers = 36,
    kInputs = 44,
    kSource = 48,
    kHeaderWords = 13,
};

}  // namespace

std::vector<uint8_t> Zvpack_MakeShaderBlob(const ShaderBlobInfo& s) {
    BlobBytes w;
    for (size_t i = 0; i < kHeaderWords; ++i) w.U32(0);
    w.Patch(kBufferCount, s.buffers.size());
    w.Patch(kUniformCount, s.uniforms.size());
    w.Patch(kSamplerCount, s.samplers.size());
    w.Patch(kInputCount, s.inputs.size());
    // Names follow the lists; their fields are filled once the lists are down.
    std::vector<std::pair<size_t, const std::string*>> names;
    w.Patch(kBuffers, w.Size());
    for (const auto& b : s.buffers) {
        names.push_back({w.U32(0), &b.name});
        w.U32(static_cast<uint32_t>(b.slot));
        w.U32(0);
        w.U32(0);
        w.U32(static_cast<uint32_t>(b.size));
    }
    w.Patch(kUniforms, w.Size());
    for (const auto& u : s.uniforms) {
        names.push_back({w.U32(0), &u.name});
        for (int32_t v : {u.buffer, u.offset, u.size, u.type, u.columns, u.rows, u.elements})
            w.U32(static_cast<uint32_t>(v));
    }
    w.Patch(kSamplers, w.Size());
    for (const auto& sm : s.samplers) {
        names.push_back({w.U32(0), &sm.name});
        w.U32(static_cast<uint32_t>(sm.value));
        w.U32(0);
    }
    w.Patch(kInputs, w.Size());
    for (const auto& in : s.inputs) {
        names.push_back({w.U32(0), &in.name});
        w.U32(static_cast<uint32_t>(in.value));
        w.U32(0);
        w.U32(0);
        w.U32(0);
    }
    for (const auto& n : names) w.Patch(n.first, w.Text(*n.second));
    w.Patch(kSource, w.Size());
    w.Patch(kSourceLength, s.source.size() + 1);
    w.Text(s.source);
    return w.bytes;
}

void Zvpack_WriteSHDR(DataFileWriter& writer, const std::vector<ShaderInfo>& shaders) {
    ChunkBuilder& c = writer.Chunk("SHDR");
    c.U32(static_cast<uint32_t>(shaders.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < shaders.size(); ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < shaders.size(); ++i) {
        const ShaderInfo& e = shaders[i];
        c.Align4();
        c.SetLocal(slots[i], c.Size());
        c.Text(e.name);
        c.U32(e.kind);
        c.Zeros(6 * 4);  // the other targets' texts: none
        size_t vertexAt = c.Reserve(), pixelAt = c.Reserve();
        c.U32(static_cast<uint32_t>(e.attributes.size()));
        for (const auto& a : e.attributes) c.Text(a);
        if (!e.vertex.empty()) {
            c.Align4();
            c.SetLocal(vertexAt, c.Size());
            c.Bytes(e.vertex.data(), e.vertex.size());
        }
        if (!e.pixel.empty()) {
            c.Align4();
            c.SetLocal(pixelAt, c.Size());
            c.Bytes(e.pixel.data(), e.pixel.size());
        }
    }
}
