// Builds shader blobs and SHDR chunks in memory, laid out as the data file holds them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct BlobSpec {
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
        int32_t value;
    };
    std::vector<Buffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Named> samplers;
    std::vector<Named> inputs;
    std::string source;
};

class ByteWriter {
  public:
    size_t Size() const { return bytes.size(); }
    size_t U32(uint32_t v) {
        size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(&bytes[at], &v, 4);
        return at;
    }
    void Patch(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    size_t Text(const std::string& s) {
        size_t at = bytes.size();
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return at;
    }
    std::vector<uint8_t> bytes;
};

// A blob: header, lists, names, then the source text as the bytecode.
inline std::vector<uint8_t> MakeShaderBlob(const BlobSpec& s) {
    ByteWriter w;
    for (int i = 0; i < 13; ++i) w.U32(0);
    w.Patch(4, static_cast<uint32_t>(s.buffers.size()));
    w.Patch(8, static_cast<uint32_t>(s.uniforms.size()));
    w.Patch(12, static_cast<uint32_t>(s.samplers.size()));
    w.Patch(20, static_cast<uint32_t>(s.inputs.size()));
    std::vector<std::pair<size_t, std::string>> names;
    w.Patch(28, static_cast<uint32_t>(w.Size()));
    for (const auto& b : s.buffers) {
        names.push_back({w.U32(0), b.name});
        w.U32(static_cast<uint32_t>(b.slot));
        w.U32(0);
        w.U32(0);
        w.U32(static_cast<uint32_t>(b.size));
    }
    w.Patch(32, static_cast<uint32_t>(w.Size()));
    for (const auto& u : s.uniforms) {
        names.push_back({w.U32(0), u.name});
        for (int32_t v : {u.buffer, u.offset, u.size, u.type, u.columns, u.rows, u.elements})
            w.U32(static_cast<uint32_t>(v));
    }
    w.Patch(36, static_cast<uint32_t>(w.Size()));
    for (const auto& sm : s.samplers) {
        names.push_back({w.U32(0), sm.name});
        w.U32(static_cast<uint32_t>(sm.value));
        w.U32(0);
    }
    w.Patch(44, static_cast<uint32_t>(w.Size()));
    for (const auto& in : s.inputs) {
        names.push_back({w.U32(0), in.name});
        w.U32(static_cast<uint32_t>(in.value));
        w.U32(0);
        w.U32(0);
        w.U32(0);
    }
    for (const auto& n : names) w.Patch(n.first, static_cast<uint32_t>(w.Text(n.second)));
    w.Patch(48, static_cast<uint32_t>(w.Size()));
    w.Patch(24, static_cast<uint32_t>(s.source.size() + 1));
    w.Text(s.source);
    return w.bytes;
}

// A game-data image holding one SHDR chunk; the chunk payload starts at chunkOffset.
struct ShaderData {
    std::vector<uint8_t> data;
    size_t chunkOffset = 0, chunkLength = 0;
};
// Entries: name, kind, vertex blob and pixel blob (empty: none); a blob that is plain text stands for
// the builder's compile error.
struct ShaderEntrySpec {
    std::string name;
    uint32_t kind;
    std::vector<uint8_t> vertex, pixel;
};
inline ShaderData MakeShaderChunk(const std::vector<ShaderEntrySpec>& entries) {
    ByteWriter w;
    w.U32(0);  // data starts with a word so that no offset is 0
    size_t chunk = w.Size();
    w.U32(static_cast<uint32_t>(entries.size()));
    std::vector<size_t> slots;
    for (size_t i = 0; i < entries.size(); ++i) slots.push_back(w.U32(0));
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        size_t at = w.Size();
        w.Patch(slots[i], static_cast<uint32_t>(at));
        size_t nameAt = w.U32(0);
        w.U32(e.kind);
        for (int k = 0; k < 6; ++k) w.U32(0);
        size_t vAt = w.U32(0), pAt = w.U32(0);
        w.U32(0);  // no attributes
        w.Patch(nameAt, static_cast<uint32_t>(w.Text(e.name)));
        if (!e.vertex.empty()) {
            w.Patch(vAt, static_cast<uint32_t>(w.Size()));
            w.bytes.insert(w.bytes.end(), e.vertex.begin(), e.vertex.end());
        }
        if (!e.pixel.empty()) {
            w.Patch(pAt, static_cast<uint32_t>(w.Size()));
            w.bytes.insert(w.bytes.end(), e.pixel.begin(), e.pixel.end());
        }
    }
    ShaderData d;
    d.data = w.bytes;
    d.chunkOffset = chunk;
    d.chunkLength = 4 + 4 * entries.size();
    return d;
}
inline std::vector<uint8_t> TextBlob(const std::string& s) {
    return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size() + 1);
}
