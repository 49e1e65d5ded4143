#include "runner/graphics/shader/shader.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "runner/core/containers/byte_view.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/vertex/vertex_format.h"
#include "runner/objects/event/dispatch.h"
#include "runner/shell/datafile/game_data.h"

namespace {

std::vector<ShaderRecord*> g_shaders;
std::vector<CompiledShader*> g_compiled;
ShaderRecord* g_applied = nullptr;

const char* const kBuiltinNames[kUniformBuiltinCount] = {
    "zv_Matrices",        "zv_Lights_Direction", "zv_Lights_PosRange", "zv_Lights_Colour", "zv_AmbientColour",
    "zv_LightingEnabled", "zv_VS_FogEnabled",    "zv_PS_FogEnabled",   "zv_FogStart",      "zv_RcpFogRange",
    "zv_FogColour",       "zv_AlphaTestEnabled", "zv_AlphaRefValue"};

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A zero-terminated text at offset within the first `available` bytes; false when it runs out.
bool TextAt(const uint8_t* base, size_t available, uint32_t offset, std::string* out) {
    if (offset == 0 || offset >= available) return false;
    const void* end = std::memchr(base + offset, 0, available - offset);
    if (end == nullptr) return false;
    out->assign(reinterpret_cast<const char*>(base + offset));
    return true;
}

// The list of count records of size bytes at offset lies inside the blob.
bool ListFits(size_t available, uint32_t offset, uint32_t count, uint32_t size) {
    if (count == 0) return true;
    uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * size;
    return offset != 0 && end <= available;
}

void ReleaseObjects(CompiledShader* s) {
    Gpu_SafeRelease(s->vs);
    Gpu_SafeRelease(s->ps);
    for (auto& b : s->buffers) Gpu_SafeRelease(b.buffer);
    for (auto& l : s->layoutCache) Gpu_SafeRelease(l.second);
    s->layoutCache.clear();
    s->lastHit = -1;
}

// Device objects and tables from the parsed blobs: 0, or -1 / -2 for a refused stage.
int32_t MakeObjects(CompiledShader* s) {
    GpuDevice* dev = DisplayDevice.device;
    if (dev == nullptr) return -1;
    const auto& vb = s->vertexBlob.bytecode;
    const auto& pb = s->pixelBlob.bytecode;
    if (Gpu_Failed(dev->CreateVertexShader(vb.data(), vb.size(), &s->vs))) return -1;
    if (Gpu_Failed(dev->CreatePixelShader(pb.data(), pb.size(), &s->ps))) return -2;
    for (auto& b : s->buffers) {
        GpuBufferDesc d;
        d.byteWidth = static_cast<uint32_t>(b.size);
        d.bindFlags = kGpuBindConstantBuffer;
        GR_D3D_CheckResult(dev->CreateBuffer(d, nullptr, &b.buffer), "GR_D3D_Device->CreateBuffer", __FILE__,
                           __LINE__);
        b.dirty = true;
    }
    s->samplers.clear();
    s->uniforms.clear();
    s->inputs.clear();
    const ShaderBlobList* blobs[2] = {&s->vertexBlob, &s->pixelBlob};
    for (int32_t stage = 0; stage < 2; ++stage)
        for (const auto& sm : blobs[stage]->samplers) s->samplers.push_back({sm.name, sm.reg, stage});
    int32_t shift = 0;
    for (int32_t stage = 0; stage < 2; ++stage) {
        for (const auto& u : blobs[stage]->uniforms) {
            int32_t buffer = u.buffer + shift;
            if (u.buffer < 0 || buffer >= static_cast<int32_t>(s->buffers.size())) continue;
            // Only a uniform lying inside its buffer is kept: stores never reach past the CPU copy.
            if (u.offset < 0 || u.size < 0 ||
                static_cast<int64_t>(u.offset) + u.size > static_cast<int64_t>(s->buffers[buffer].cpu.size()))
                continue;
            s->uniforms.push_back({u.name, buffer, u.offset, u.size, u.type, u.columns, u.rows, u.elements});
        }
        shift += static_cast<int32_t>(blobs[stage]->buffers.size());
    }
    for (const auto& in : s->vertexBlob.inputs)
        s->inputs.push_back({Shader_UsageOfSemantic(in.name.c_str()), in.index});
    return 0;
}

void SetError(ShaderRecord* r, const char* text, uint8_t stage) {
    MemoryManager_Free(r->errorText, false);
    r->errorText = MemoryManager_StrDup(text);
    r->failingStage = stage;
    r->compiled = -1;
}

// Uniform of the applied shader, or null.
CompiledShader* AppliedCompiled(int32_t handle, ShaderUniform** uniform) {
    if (g_applied == nullptr) return nullptr;
    CompiledShader* s = CompiledShader_Get(g_applied->compiled);
    if (s == nullptr || handle < 0 || handle >= static_cast<int32_t>(s->uniforms.size())) return nullptr;
    *uniform = &s->uniforms[handle];
    return s;
}

void FreeRecord(ShaderRecord* r) {
    if (!r) return;
    MemoryManager_Free(r->errorText, false);
    delete[] r->attributes;
    delete r;
}

}  // namespace

int32_t Shader_UsageOfSemantic(const char* semantic) {
    for (int32_t code = 1; code <= 12; ++code)
        if (strcasecmp(semantic, VertexFormat_UsageSemantic(code)) == 0) return code;
    return 4;
}

bool ShaderBlob_Parse(const uint8_t* blob, size_t available, ShaderBlobList* out) {
    if (blob == nullptr || available < 52) return false;
    uint32_t h[13];
    for (int i = 0; i < 13; ++i) h[i] = U32(blob + 4 * i);
    out->kind = h[0];
    if (!ListFits(available, h[7], h[1], 20) || !ListFits(available, h[8], h[2], 32) ||
        !ListFits(available, h[9], h[3], 12) || !ListFits(available, h[11], h[5], 20) ||
        static_cast<uint64_t>(h[12]) + h[6] > available || (h[6] != 0 && h[12] == 0))
        return false;
    out->buffers.clear();
    out->uniforms.clear();
    out->samplers.clear();
    out->inputs.clear();
    for (uint32_t i = 0; i < h[1]; ++i) {
        const uint8_t* p = blob + h[7] + 20 * i;
        ShaderBlobList::ConstantBuffer b;
        if (!TextAt(blob, available, U32(p), &b.name)) return false;
        b.slot = static_cast<int32_t>(U32(p + 4));
        b.size = static_cast<int32_t>(U32(p + 16));
        // Constant buffers are small; a size beyond the device's limit is damage.
        if (b.size < 0 || b.size > 65536 || b.slot < 0 || b.slot >= kGpuMaxBufferSlots) return false;
        out->buffers.push_back(b);
    }
    for (uint32_t i = 0; i < h[2]; ++i) {
        const uint8_t* p = blob + h[8] + 32 * i;
        ShaderBlobList::Uniform u;
        if (!TextAt(blob, available, U32(p), &u.name)) return false;
        u.buffer = static_cast<int32_t>(U32(p + 4));
        u.offset = static_cast<int32_t>(U32(p + 8));
        u.size = static_cast<int32_t>(U32(p + 12));
        u.type = static_cast<int32_t>(U32(p + 16));
        u.columns = static_cast<int32_t>(U32(p + 20));
        u.rows = static_cast<int32_t>(U32(p + 24));
        u.elements = static_cast<int32_t>(U32(p + 28));
        out->uniforms.push_back(u);
    }
    for (uint32_t i = 0; i < h[3]; ++i) {
        const uint8_t* p = blob + h[9] + 12 * i;
        ShaderBlobList::Sampler s;
        if (!TextAt(blob, available, U32(p), &s.name)) return false;
        s.reg = static_cast<int32_t>(U32(p + 4));
        out->samplers.push_back(s);
    }
    for (uint32_t i = 0; i < h[5]; ++i) {
        const uint8_t* p = blob + h[11] + 20 * i;
        ShaderBlobList::Input in;
        if (!TextAt(blob, available, U32(p), &in.name)) return false;
        in.index = static_cast<int32_t>(U32(p + 4));
        out->inputs.push_back(in);
    }
    out->bytecode.assign(blob + h[12], blob + h[12] + h[6]);
    return true;
}

CompiledShader* CompiledShader_Get(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(g_compiled.size()) ? g_compiled[index] : nullptr;
}

int32_t CompiledShader_Create(const uint8_t* vertexBlob, size_t vertexAvailable, const uint8_t* pixelBlob,
                              size_t pixelAvailable) {
    auto* s = new CompiledShader();
    if (!ShaderBlob_Parse(vertexBlob, vertexAvailable, &s->vertexBlob)) {
        delete s;
        return -1;
    }
    if (!ShaderBlob_Parse(pixelBlob, pixelAvailable, &s->pixelBlob)) {
        delete s;
        return -2;
    }
    const ShaderBlobList* blobs[2] = {&s->vertexBlob, &s->pixelBlob};
    for (int32_t stage = 0; stage < 2; ++stage) {
        for (const auto& b : blobs[stage]->buffers) {
            ShaderConstantBuffer cb;
            cb.slot = b.slot;
            cb.size = b.size;
            cb.stage = stage;
            cb.cpu.assign(static_cast<size_t>(b.size), 0);
            s->buffers.push_back(std::move(cb));
        }
    }
    int32_t r = MakeObjects(s);
    if (r < 0) {
        ReleaseObjects(s);
        delete s;
        return r;
    }
    g_compiled.push_back(s);
    return static_cast<int32_t>(g_compiled.size()) - 1;
}

bool Shader_Compile(ShaderRecord* record) {
    const uint8_t* v = record->texts[6];
    const uint8_t* p = record->texts[7];
    if (v == nullptr && p == nullptr) {
        record->compiled = -1;
        return false;
    }
    if (v == nullptr || p == nullptr) {
        const uint8_t* text = v ? v : p;
        size_t available = v ? record->vertexAvailable : record->pixelAvailable;
        const void* end = std::memchr(text, 0, available);
        std::string copy(reinterpret_cast<const char*>(text),
                         end ? static_cast<const uint8_t*>(end) - text : available);
        SetError(record, copy.c_str(), v ? 0 : 1);
        return false;
    }
    int32_t r = CompiledShader_Create(v, record->vertexAvailable, p, record->pixelAvailable);
    if (r >= 0) {
        record->compiled = r;
        return true;
    }
    SetError(record,
             r == -1 ? "Vertex shader not compatible with this device"
                     : "Pixel shader not compatible with this device",
             r == -1 ? 0 : 1);
    return false;
}

bool Shader_Prepare(ShaderRecord* record) {
    bool ok = Shader_Compile(record);
    if (ok) {
        record->baseTextureStage = Shader_GetSamplerIndex(record, "zv_BaseTexture");
        for (int32_t i = 0; i < kUniformBuiltinCount; ++i)
            record->handles[i] = Shader_GetUniform(record, kBuiltinNames[i]);
    }
    return ok;
}

void Shader_FreeAll() {
    for (ShaderRecord* r : g_shaders) FreeRecord(r);
    g_shaders.clear();
    Shader_ForgetCurrent();
    // The records referring to compiled shaders are gone, so are the shaders.
    for (CompiledShader* c : g_compiled) {
        ReleaseObjects(c);
        delete c;
    }
    g_compiled.clear();
}

namespace {

// One shader entry at `at`: its fields, texts and blobs inside the file; false, with why, when any
// of them is not.
bool ReadShader(const ByteView& file, uint32_t at, ShaderRecord* r, const char** why) {
    ByteCursor e(file, at);
    const auto refuse = [&e, why](const char* reason) {
        e.Fail(reason);
        *why = e.failure;
        return false;
    };
    const uint32_t nameAt = e.U32();
    const uint32_t kindWord = e.U32();
    uint32_t textAt[8];
    for (uint32_t& off : textAt) off = e.U32();
    const int32_t attributes = e.I32();
    if (!e.ok) return refuse("lies outside the file");
    r->name = nameAt ? file.Text(nameAt) : "";
    if (!r->name) return refuse("has a name outside the file");
    r->kind = static_cast<int32_t>(kindWord & 0x7FFFFFFFu);
    for (int k = 0; k < 8; ++k) {
        if (textAt[k] != 0 && textAt[k] >= file.Size()) return refuse("has a shader text outside the file");
        r->texts[k] = textAt[k] ? file.Image() + textAt[k] : nullptr;
    }
    r->vertexAvailable = r->texts[6] ? file.Size() - textAt[6] : 0;
    r->pixelAvailable = r->texts[7] ? file.Size() - textAt[7] : 0;
    if (attributes < 0 || static_cast<uint64_t>(attributes) > (file.Size() - e.at) / 4)
        return refuse("has more attributes than the file holds");
    r->attributeCount = attributes;
    r->attributes = new const char*[attributes > 0 ? attributes : 1];
    for (int32_t k = 0; k < attributes; ++k) {
        r->attributes[k] = e.Text();
        if (!r->attributes[k]) return refuse("has an attribute name outside the file");
    }
    if (kindWord & 0x80000000u) {
        const int32_t version = e.I32();
        if (version >= 1)
            for (int k = 0; k < 4; ++k) {
                const uint32_t off = e.U32();
                r->extraLength[k] = e.I32();
                if (off != 0 && off >= file.Size()) return refuse("has a further blob outside the file");
                r->extra[k] = off ? file.Image() + off : nullptr;
            }
        if (!e.ok) return refuse("has its further blobs outside the file");
    }
    return true;
}

}  // namespace

bool Shader_LoadChunk(const uint8_t* chunk, size_t length, const uint8_t* base, size_t dataLength) {
    Shader_FreeAll();
    if (chunk == nullptr || length < 4) return true;
    const ByteView file{base, dataLength};
    ByteCursor table(ByteView{chunk, length}, 0);
    const uint32_t count = table.U32();
    if (!table.ok || count > (length - 4) / 4)
        return GameData_Fail("Damaged SHDR chunk: %u shaders do not fit", count);
    // Every entry is read before the table takes one, so a damaged chunk leaves the table empty.
    std::vector<ShaderRecord*> read(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = table.U32();
        if (at == 0) continue;  // an empty slot
        auto* r = new ShaderRecord();
        read[i] = r;
        r->index = static_cast<int32_t>(i);
        for (int32_t& h : r->handles) h = -1;
        const char* why = nullptr;
        if (!ReadShader(file, at, r, &why)) {
            const std::string name = r->name && *r->name ? r->name : "without a name";
            for (ShaderRecord* made : read) FreeRecord(made);
            return GameData_Fail("Damaged SHDR chunk: shader %u (%s) %s", i, name.c_str(), why);
        }
        r->pending = true;
    }
    g_shaders = std::move(read);
    return true;
}

int32_t Shader_Count() {
    return static_cast<int32_t>(g_shaders.size());
}

ShaderRecord* Shader_Peek(int32_t index) {
    return index >= 0 && index < Shader_Count() ? g_shaders[index] : nullptr;
}

ShaderRecord* Shader_Get(int32_t index) {
    ShaderRecord* r = Shader_Peek(index);
    if (r == nullptr || !r->pending) return r;
    r->pending = false;
    if (!Shader_Prepare(r) && r->errorText == nullptr) {
        if (MainConsole)
            MainConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                r->name);
        r->errorText = MemoryManager_StrDup("Invalid shader");
    }
    return r;
}

int32_t Shader_GetSamplerIndex(const ShaderRecord* record, const char* name) {
    if (record == nullptr || name == nullptr) return -1;
    CompiledShader* s = CompiledShader_Get(record->compiled);
    if (s == nullptr) return -1;
    std::string prefixed = std::string("sampler__") + name;
    for (const auto& sm : s->samplers)
        if (sm.name == name || sm.name == prefixed) return sm.reg;
    return -1;
}

int32_t Shader_GetUniform(const ShaderRecord* record, const char* name) {
    if (record == nullptr || name == nullptr) return -1;
    CompiledShader* s = CompiledShader_Get(record->compiled);
    if (s == nullptr) return -1;
    std::string prefixed = std::string("_") + name;
    for (size_t i = 0; i < s->uniforms.size(); ++i)
        if (s->uniforms[i].name == name || s->uniforms[i].name == prefixed) return static_cast<int32_t>(i);
    return -1;
}

void Shader_SetApplied(ShaderRecord* record) {
    g_applied = record;
}
ShaderRecord* Shader_GetApplied() {
    return g_applied;
}

void CompiledShader_SetUniformData(CompiledShader* shader, int32_t handle, const void* bytes,
                                   size_t byteCount) {
    if (shader == nullptr || handle < 0 || handle >= static_cast<int32_t>(shader->uniforms.size())) return;
    const ShaderUniform& u = shader->uniforms[handle];
    ShaderConstantBuffer& cb = shader->buffers[u.buffer];
    uint8_t* dst = cb.cpu.data() + u.offset;
    const auto* src = static_cast<const uint8_t*>(bytes);
    const size_t s = static_cast<size_t>(u.size);
    const int32_t c = u.columns, r = u.rows;
    if (c != 4 && u.elements != 0 && r == 1 && c > 0) {
        size_t k = byteCount / (4u * c);
        if (k < 1) {
            if (MainConsole)
                MainConsole->Output("Trying to set too little data for shader uniform %s...\n",
                                    u.name.c_str());
            return;
        }
        if (16 * (k - 1) + 4u * c > s) {
            if (MainConsole)
                MainConsole->Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return;
        }
        for (size_t i = 0; i < k; ++i) std::memcpy(dst + 16 * i, src + 4u * c * i, 4u * c);
        size_t rest = byteCount - 4u * c * k;
        if (rest > 0 && 16 * k < s) std::memcpy(dst + 16 * k, src + 4u * c * k, std::min(rest, s - 16 * k));
    } else if (g_applied != nullptr && g_applied->kind == 1 && u.type == 5 && c == r && c >= 2 && c <= 4) {
        const size_t given = byteCount / (4u * c * c), stored = c == 4 ? 64 : 16u * c;
        const size_t n = std::min(given, s / stored);
        const auto* m = reinterpret_cast<const float*>(src);
        for (size_t i = 0; i < n; ++i) {
            float out[16] = {};
            for (int32_t row = 0; row < c; ++row)
                for (int32_t col = 0; col < c; ++col) {
                    float v;
                    std::memcpy(&v, m + i * c * c + col * c + row, 4);
                    out[row * 4 + col] = v;
                }
            std::memcpy(dst + i * stored, out, stored);
        }
    } else {
        std::memcpy(dst, src, std::min(byteCount, s));
    }
    cb.dirty = true;
}

bool Shader_SetUniformFloats(int32_t handle, int32_t count, const float* values) {
    ShaderUniform* u;
    CompiledShader* s = AppliedCompiled(handle, &u);
    if (s == nullptr) return false;
    count = std::clamp(count, 0, 4);
    CompiledShader_SetUniformData(s, handle, values, static_cast<size_t>(count) * 4);
    return true;
}

bool Shader_SetUniformInts(int32_t handle, int32_t count, const double* values) {
    ShaderUniform* u;
    CompiledShader* s = AppliedCompiled(handle, &u);
    if (s == nullptr) return false;
    count = std::clamp(count, 0, 4);
    int32_t ints[4] = {};
    for (int32_t i = 0; i < count; ++i) {
        double v = values[i];
        ints[i] = v > -2147483649.0 && v < 2147483648.0 ? static_cast<int32_t>(v) : 0;
    }
    CompiledShader_SetUniformData(s, handle, ints, static_cast<size_t>(count) * 4);
    return true;
}

namespace {
bool SetArray(const char* name, int32_t handle, int32_t count, const void* values) {
    ShaderUniform* u;
    CompiledShader* s = AppliedCompiled(handle, &u);
    if (s == nullptr || count < 0) return false;
    int64_t cap = static_cast<int64_t>(u->rows) * u->columns * std::max(u->elements, 1);
    if (count > cap) Error_Raise("%s: Array too large for shader", name);
    CompiledShader_SetUniformData(s, handle, values, static_cast<size_t>(count) * 4);
    return true;
}
}  // namespace

bool Shader_SetUniformFloatArray(int32_t handle, int32_t count, const float* values) {
    return SetArray("shader_set_uniform_f_array", handle, count, values);
}
bool Shader_SetUniformIntArray(int32_t handle, int32_t count, const int32_t* values) {
    return SetArray("shader_set_uniform_i_array", handle, count, values);
}
bool Shader_SetUniformMatrices(int32_t handle, int32_t count, const float* matrices) {
    ShaderUniform* u;
    CompiledShader* s = AppliedCompiled(handle, &u);
    if (s == nullptr || count < 0) return false;
    CompiledShader_SetUniformData(s, handle, matrices, static_cast<size_t>(count) * 64);
    return true;
}

void CompiledShader_BindConstantBuffers(CompiledShader* shader) {
    GpuDevice* dev = DisplayDevice.device;
    if (shader == nullptr || dev == nullptr) return;
    for (auto& b : shader->buffers) {
        if (b.buffer == nullptr) continue;
        if (b.dirty) {
            dev->UpdateSubresource(b.buffer, 0, nullptr, b.cpu.data(), 0, 0);
            b.dirty = false;
        }
        GpuBuffer* one = b.buffer;
        if (b.stage == 0)
            dev->VSSetConstantBuffers(static_cast<uint32_t>(b.slot), 1, &one);
        else
            dev->PSSetConstantBuffers(static_cast<uint32_t>(b.slot), 1, &one);
    }
}

GpuInputLayout* GR_D3D_GetInputLayout(uint32_t formatId,
                                      std::vector<std::pair<uint32_t, GpuInputLayout*>>* cache,
                                      int32_t* lastHit,
                                      const std::vector<std::pair<int32_t, int32_t>>& inputs,
                                      GpuVertexShader* vs) {
    if (*lastHit >= 0 && (*cache)[*lastHit].first == formatId) return (*cache)[*lastHit].second;
    for (size_t i = 0; i < cache->size(); ++i) {
        if ((*cache)[i].first == formatId) {
            *lastHit = static_cast<int32_t>(i);
            return (*cache)[i].second;
        }
    }
    std::vector<GpuInputElement> elements;
    VertexFormat* custom =
        (formatId & 0x1000000u) ? VertexFormat_Find(static_cast<int32_t>(formatId)) : nullptr;
    for (const auto& in : inputs) {
        GpuInputElement e;
        e.semantic = VertexFormat_UsageSemantic(in.first);
        e.semanticIndex = static_cast<uint32_t>(in.second);
        bool found = false;
        if (custom != nullptr && custom->inputElements != nullptr) {
            for (const auto& f : *custom->inputElements) {
                if (std::strcmp(f.semantic, e.semantic) == 0 && f.semanticIndex == e.semanticIndex) {
                    e.format = f.format;
                    e.byteOffset = f.byteOffset;
                    found = true;
                    break;
                }
            }
        } else {
            uint32_t n = 0;
            const GpuInputElement* table = VertexBuilder_BuiltinElements(formatId, &n);
            for (uint32_t k = 0; k < n; ++k) {
                if (std::strcmp(table[k].semantic, e.semantic) == 0) {
                    e.format = table[k].format;
                    e.byteOffset = table[k].byteOffset;
                    found = true;
                    break;
                }
            }
        }
        if (found) elements.push_back(e);
    }
    GpuInputLayout* layout = nullptr;
    GpuDevice* dev = DisplayDevice.device;
    if (!elements.empty() && dev != nullptr) {
        if (Gpu_Failed(dev->CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()), vs,
                                              &layout))) {
            layout = nullptr;
            if (MainConsole)
                MainConsole->Output(
                    "Could not generate input layout (is there a mismatch between your shader and vertex "
                    "format?)\n");
        }
    }
    cache->push_back({formatId, layout});
    *lastHit = static_cast<int32_t>(cache->size()) - 1;
    return layout;
}

GpuInputLayout* CompiledShader_GetInputLayout(CompiledShader* shader, uint32_t formatId) {
    if (shader == nullptr) return nullptr;
    return GR_D3D_GetInputLayout(formatId, &shader->layoutCache, &shader->lastHit, shader->inputs,
                                 shader->vs);
}

void Shader_ReleaseAll() {
    for (CompiledShader* s : g_compiled) {
        ReleaseObjects(s);
        s->samplers.clear();
        s->uniforms.clear();
        s->inputs.clear();
    }
}

void Shader_RecreateAll() {
    for (CompiledShader* s : g_compiled) {
        ReleaseObjects(s);
        if (MakeObjects(s) < 0) ReleaseObjects(s);
    }
}

namespace {

// The shader whose stored error is being raised: the error's header names it and its stage.
const ShaderRecord* g_reportedShader = nullptr;

}  // namespace

const char* Shader_ErrorName(bool* fragment) {
    *fragment = g_reportedShader && g_reportedShader->failingStage != 0;
    return g_reportedShader && g_reportedShader->name ? g_reportedShader->name : "";
}

void Shader_ReportError(ShaderRecord* record) {
    if (record == nullptr || record->errorText == nullptr) return;
    // Event type -1 gives the error the shader's header; the event that drew keeps its own type
    // afterwards, whether the error returns or unwinds.
    struct Context {
        int32_t type = event_type;
        ~Context() {
            event_type = type;
            g_reportedShader = nullptr;
        }
    } context;
    g_reportedShader = record;
    event_type = -1;
    Error_Raise("%s", record->errorText);
}
