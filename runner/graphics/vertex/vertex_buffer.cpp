#include "runner/graphics/vertex/vertex_buffer.h"

#include <algorithm>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/vertex/vertex_format.h"

namespace {

VertexBuffer** g_buffers = nullptr;
int32_t g_count = 0;
VertexBinaryLookup g_binaryLookup = nullptr;
// The binary buffer type that reads around its end.
constexpr int32_t kBinaryBufferWrap = 2;

// Reallocates the data to exactly bytes; false (nothing changed) beyond the cap.
bool SetCapacity(VertexBuffer* vb, uint64_t bytes) {
    if (bytes > kVertexBufferMaxBytes) return false;
    if (bytes == vb->capacity) return true;
    vb->data = static_cast<uint8_t*>(
        MemoryManager_Realloc(vb->data, std::max<uint64_t>(bytes, 1), __FILE__, __LINE__));
    if (bytes > vb->capacity) std::memset(vb->data + vb->capacity, 0, bytes - vb->capacity);
    vb->capacity = static_cast<uint32_t>(bytes);
    return true;
}

// Makes room for one more vertex (or element) of stride bytes the way writers grow.
bool Grow(VertexBuffer* vb, uint32_t stride) {
    if (static_cast<uint64_t>(vb->capacity) >= static_cast<uint64_t>(vb->length) + stride) return true;
    uint64_t next = static_cast<uint64_t>(vb->capacity) + vb->capacity / 2 + stride;
    return SetCapacity(vb, next);
}

void Warn(const char* name) {
    if (MainConsole)
        MainConsole->Output(
            "warning - %s - vertex buffer is being filled out of order, should be filled in same order as "
            "format "
            "declaration\n",
            name);
}

int32_t Divisor(int32_t primitive) {
    switch (primitive) {
        case kPrimLineList:
            return 2;
        case kPrimTriangleList:
            return 3;
        default:
            return 1;
    }
}

}  // namespace

int32_t VertexBuffer_Create(uint64_t size) {
    if (size > kVertexBufferMaxBytes) return -1;
    int32_t slot = -1;
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_buffers[i] == nullptr) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        int32_t grown = g_count == 0 ? 32 : g_count * 2;
        g_buffers = static_cast<VertexBuffer**>(MemoryManager_Realloc(
            g_buffers, static_cast<uint64_t>(grown) * sizeof(VertexBuffer*), __FILE__, __LINE__));
        for (int32_t i = g_count; i < grown; ++i) g_buffers[i] = nullptr;
        slot = g_count;
        g_count = grown;
    }
    auto* vb = new VertexBuffer();
    // A buffer is made at 32 KiB and a text's buffer seldom fills it: the pages not written stay free.
    vb->data = static_cast<uint8_t*>(
        MemoryManager_AllocZeroedPages(std::max<uint64_t>(size, 1), __FILE__, __LINE__));
    vb->capacity = static_cast<uint32_t>(size);
    g_buffers[slot] = vb;
    return slot;
}

VertexBuffer* VertexBuffer_Get(int32_t index) {
    if (index < 0 || index >= g_count) return nullptr;
    return g_buffers[index];
}

int32_t VertexBuffer_Count() {
    return g_count;
}

void VertexBuffer_SetBinaryBufferLookup(VertexBinaryLookup lookup) {
    g_binaryLookup = lookup;
}

bool VertexBuffer_FindBinaryBuffer(int32_t index, VertexBinarySource* out) {
    int32_t type = 0;
    VertexBinarySource s;
    if (g_binaryLookup == nullptr || !g_binaryLookup(index, &s.data, &s.size, &s.used, &type)) return false;
    if (s.used > s.size || (s.data == nullptr && s.size != 0)) return false;
    s.wraps = type == kBinaryBufferWrap;
    if (out) *out = s;
    return true;
}

bool VertexBuffer_FillFromBuffer(VertexBuffer* vb, const VertexBinarySource& source, int32_t formatId,
                                 int64_t offset, int64_t count) {
    VertexFormat* f = VertexFormat_Find(formatId);
    if (vb == nullptr || vb->frozen || f == nullptr || f->stride <= 0 || source.used > source.size ||
        (source.data == nullptr && source.size != 0))
        return false;
    uint64_t size;
    int64_t vertices;
    if (offset == 0 && count < 0) {
        size = source.used;
        vertices = static_cast<int64_t>(size / static_cast<uint64_t>(f->stride));
        if (!SetCapacity(vb, size)) return false;
        if (size) std::memcpy(vb->data, source.data, size);
    } else {
        if (count < 0) count = 0;
        size = static_cast<uint64_t>(f->stride) * static_cast<uint64_t>(count);
        if (size > kVertexBufferMaxBytes || !SetCapacity(vb, size)) return false;
        uint64_t copied = 0;
        if (source.size > 0 && source.wraps) {
            // Read around the end as often as the count asks.
            uint64_t at = static_cast<uint64_t>(offset % static_cast<int64_t>(source.size) +
                                                static_cast<int64_t>(source.size)) %
                          source.size;
            while (copied < size) {
                uint64_t n = std::min(size - copied, source.size - at);
                std::memcpy(vb->data + copied, source.data + at, n);
                copied += n;
                at = 0;
            }
        } else if (source.size > 0) {
            uint64_t from =
                static_cast<uint64_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(source.size) - 1));
            copied = std::min(size, source.size - from);
            if (copied) std::memcpy(vb->data, source.data + from, copied);
        }
        if (copied < size) std::memset(vb->data + copied, 0, size - copied);
        vertices = count;
    }
    vb->vertexCount = static_cast<int32_t>(vertices);
    vb->writtenMask = 0;
    vb->writingFormat = -1;
    vb->format = f->id;
    vb->length = static_cast<uint32_t>(size);
    vb->elementsWritten = 0;
    vb->elementsPerVertex = f->elementCount;
    vb->writingFormatRecord = nullptr;
    return true;
}

bool VertexBuffer_Resize(VertexBuffer* vb, uint64_t bytes) {
    return vb != nullptr && SetCapacity(vb, bytes);
}

int64_t VertexBuffer_HeldVertices(const VertexBuffer* vb, uint32_t stride) {
    if (vb == nullptr || stride == 0) return 0;
    return std::min<int64_t>(vb->vertexCount, vb->length / stride);
}

int32_t VertexBuffer_Freeze(VertexBuffer* vb) {
    if (vb == nullptr || vb->frozen) return -1;
    GpuBuffer* copy = GR_D3D_CreateVertexBuffer(static_cast<uint32_t>(vb->format),
                                                static_cast<uint32_t>(vb->vertexCount), 0);
    if (copy == nullptr) return -1;
    GR_D3D_UpdateVertexBuffer(copy, vb->data, vb->length);
    vb->gpuCopy = copy;
    MemoryManager_Free(vb->data, false);
    vb->data = nullptr;
    vb->frozen = true;
    return 0;
}

void VertexBuffer_Delete(int32_t index) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr) return;
    MemoryManager_Free(vb->data, false);
    if (vb->gpuCopy) GR_D3D_ReleaseVertexBuffer(vb->gpuCopy);
    delete vb;
    g_buffers[index] = nullptr;
}

void VertexBuffer_DeleteAll() {
    for (int32_t i = 0; i < g_count; ++i) VertexBuffer_Delete(i);
    MemoryManager_Free(g_buffers, false);
    g_buffers = nullptr;
    g_count = 0;
}

void VertexBuffer_ReleaseAllGPU() {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_buffers[i] != nullptr && g_buffers[i]->gpuCopy != nullptr)
            GR_D3D_ReleaseVertexBuffer(g_buffers[i]->gpuCopy);
}

bool VertexBuffer_Begin(int32_t index, int32_t formatId) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr || vb->frozen) {
        Error_Raise("Illegal vertex buffer specified");
        return false;
    }
    VertexFormat* f = VertexFormat_Find(formatId);
    if (f == nullptr) {
        Error_Raise("Illegal vertex format specified");
        return false;
    }
    vb->writtenMask = 0;
    vb->writingFormat = f->id;
    vb->length = 0;
    vb->vertexCount = 0;
    vb->elementsWritten = 0;
    vb->elementsPerVertex = f->elementCount;
    vb->writingFormatRecord = f;
    return true;
}

bool VertexBuffer_End(int32_t index) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr || vb->frozen) {
        Error_Raise("Illegal vertex buffer specified.");
        return false;
    }
    if (vb->writtenMask != 0) {
        Error_Raise("Must finish writing vertex before end.");
        return false;
    }
    vb->format = vb->writingFormat;
    vb->writingFormat = -1;
    vb->writingFormatRecord = nullptr;
    return true;
}

void VertexBuffer_WriteChecked(const char* name, int32_t index, int32_t usage, int32_t type,
                               const void* bytes, uint32_t size) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr || vb->frozen) {
        Error_Raise("VERTEX BUILDER: Illegal vertex buffer specified.");
        return;
    }
    if (vb->writingFormat == -1) {
        Error_Raise("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return;
    }
    // The record is looked up by id on every write: a format deleted meanwhile is never touched.
    VertexFormat* f = VertexFormat_Find(vb->writingFormat);
    if (f == nullptr) {
        Error_Raise("VERTEX BUILDER: vertex format invalid\n\n");
        return;
    }
    if (vb->writtenMask == 0 && !Grow(vb, static_cast<uint32_t>(f->stride))) {
        Error_Raise("VERTEX BUILDER: vertex buffer too large");
        return;
    }
    bool matchedWritten = false;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexFormatElement& e = f->elements[i];
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        if (vb->writtenMask & static_cast<int32_t>(e.bit)) {
            matchedWritten = true;
            continue;
        }
        if (usage != 0) {
            for (uint32_t lower = 1; lower < e.bit; lower <<= 1)
                if (!(vb->writtenMask & static_cast<int32_t>(lower))) Warn(name);
        }
        std::memcpy(vb->data + vb->length + e.offset, bytes,
                    std::min<uint32_t>(size, VertexFormat_TypeSize(type)));
        vb->writtenMask |= static_cast<int32_t>(e.bit);
        if (static_cast<uint32_t>(vb->writtenMask) == f->elementMask) {
            vb->writtenMask = 0;
            vb->vertexCount += 1;
            vb->length += static_cast<uint32_t>(f->stride);
        }
        return;
    }
    Error_Raise(matchedWritten
                    ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                    : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
}

void VertexBuffer_WriteUnchecked(int32_t index, const void* bytes, uint32_t size) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr || vb->frozen || vb->writingFormat == -1) return;
    VertexFormat* f = VertexFormat_Find(vb->writingFormat);
    if (f == nullptr) return;
    // Room for a whole vertex beyond the end, so a lone element never runs past the block.
    uint32_t room = std::max<uint32_t>(static_cast<uint32_t>(f->stride), size);
    if (!Grow(vb, room)) return;
    std::memcpy(vb->data + vb->length, bytes, size);
    vb->length += size;
    vb->elementsWritten += 1;
    if (vb->elementsWritten >= vb->elementsPerVertex) {
        vb->vertexCount += 1;
        vb->elementsWritten = 0;
    }
}

uint32_t VertexBuffer_ColourWord(uint32_t colour, double alpha) {
    int64_t a = static_cast<int64_t>(alpha * 255.0);
    if (a >= 256) a = 255;
    if (a < 0) a = 0;
    return (colour & 0xFFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

void VertexBuffer_Submit(int32_t index, int32_t primitive, const RValue* texture, int32_t first,
                         int32_t count) {
    VertexBuffer* vb = VertexBuffer_Get(index);
    if (vb == nullptr) {
        Error_Raise("Vertex Submit being passed an invalid buffer index");
        return;
    }
    int64_t n = count < 0 ? vb->vertexCount : count;
    if (static_cast<int64_t>(first) + n > vb->vertexCount) n = static_cast<int64_t>(vb->vertexCount) - first;
    if (n <= 0 || first < 0) return;

    GPUTexture* gpu = nullptr;
    if (texture != nullptr && RValue_Kind(texture) == VALUE_PTR) {
        auto* entry = static_cast<TPageEntry*>(texture->ptr);
        TexturePage* page =
            GR_TPE_IsKnown(entry) ? GR_Texture_GetForDraw(entry->page, false, false, false, true) : nullptr;
        if (page == nullptr) {
            Error_Raise("vertex_submit: trying to use a texture that does not exist");
            return;
        }
        gpu = page->texture;
    } else if (texture != nullptr) {
        double d = RValue_Kind(texture) == VALUE_REAL    ? texture->real
                   : RValue_Kind(texture) == VALUE_INT32 ? texture->i32
                   : RValue_Kind(texture) == VALUE_INT64 ? static_cast<double>(texture->i64)
                                                         : -1.0;
        int32_t id = d >= -2147483648.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : -2;
        if (id != -1) {
            if (!GR_Texture_EnsureLoaded(id, false, false, false, true)) {
                Error_Raise("vertex_submit: trying to use a texture that does not exist");
                return;
            }
            TexturePage* page = GR_Texture_GetForDraw(id, false, false, false, true);
            gpu = page ? page->texture : nullptr;
        }
    }

    VertexFormat* f = VertexFormat_Find(vb->format);
    if (f == nullptr) {
        Error_Raise("vertex_submit: vertex format invalid");
        return;
    }
    const uint32_t stride = static_cast<uint32_t>(f->stride);
    const int64_t held = VertexBuffer_HeldVertices(vb, stride);
    if (first + n > held) n = held - first;
    if (n <= 0) return;
    if (vb->frozen && primitive != kPrimTriangleFan) {
        if (vb->gpuCopy == nullptr) return;
        VertexBuilder_Flush();
        GR_D3D_SubmitVertexBuffer(primitive, static_cast<uint32_t>(n), static_cast<uint32_t>(first) * stride,
                                  static_cast<uint32_t>(vb->format), gpu, vb->gpuCopy);
        return;
    }
    if (vb->frozen) return;
    bool userShader = Shader_UserShaderCurrent();
    if (!userShader && ((f->usageMask & 0x6u) != 0x6u)) {
        Error_Raise(
            "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
            "position and colour)");
        return;
    }
    const uint8_t* src = vb->data + static_cast<uint64_t>(first) * stride;
    if (static_cast<uint64_t>(n) * stride < VertexBuilder_MinBufferBytes && n < VertexBuilder_MaxVerts) {
        void* dst = VertexBuilder_AllocVerts(primitive, gpu, static_cast<uint32_t>(vb->format),
                                             static_cast<int32_t>(n));
        if (dst) std::memcpy(dst, src, static_cast<size_t>(n) * stride);
        return;
    }
    if (primitive != kPrimPointList && primitive != kPrimLineList && primitive != kPrimTriangleList) {
        if (MainConsole) MainConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int64_t chunk = std::min<int64_t>(VertexBuilder_MaxVerts,
                                      VertexBuilder_MinBufferBytes / std::max<uint32_t>(stride, 1));
    chunk -= chunk % Divisor(primitive);
    if (chunk <= 0) return;
    for (int64_t done = 0; done < n; done += chunk) {
        int64_t part = std::min(chunk, n - done);
        void* dst = VertexBuilder_AllocVerts(primitive, gpu, static_cast<uint32_t>(vb->format),
                                             static_cast<int32_t>(part));
        if (dst == nullptr) return;
        std::memcpy(dst, src + done * stride, static_cast<size_t>(part) * stride);
    }
}

void KKC_VertexBegin(int32_t index, int32_t formatId) {
    VertexBuffer_Begin(index, formatId);
}
void KKC_VertexEnd(int32_t index) {
    VertexBuffer_End(index);
}
void KKC_VertexArgb(int32_t index, uint32_t argb) {
    VertexBuffer_WriteUnchecked(index, &argb, 4);
}
void KKC_VertexColour(int32_t index, uint32_t colour, double alpha) {
    uint32_t w = VertexBuffer_ColourWord(colour, alpha);
    VertexBuffer_WriteUnchecked(index, &w, 4);
}
void KKC_VertexPosition(int32_t index, float x, float y) {
    const float v[2] = {x, y};
    VertexBuffer_WriteUnchecked(index, v, 8);
}
void KKC_VertexFloat2(int32_t index, float a, float b) {
    KKC_VertexPosition(index, a, b);
}
void KKC_VertexTexcoord(int32_t index, float u, float v) {
    KKC_VertexPosition(index, u, v);
}
void KKC_VertexPosition3D(int32_t index, float x, float y, float z) {
    const float v[3] = {x, y, z};
    VertexBuffer_WriteUnchecked(index, v, 12);
}
void KKC_VertexNormal(int32_t index, float x, float y, float z) {
    KKC_VertexPosition3D(index, x, y, z);
}
