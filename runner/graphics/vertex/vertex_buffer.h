// Vertex buffers scripts fill vertex by vertex in a vertex format and submit for drawing, copied into
// the vertex batch or, once frozen, drawn from their GPU copy.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct VertexFormat;
struct RValue;

struct VertexBuffer {
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;
    int32_t elementsWritten = 0;
    int32_t elementsPerVertex = 0;
    int32_t writtenMask = 0;
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t writingFormat = -1;
    int32_t format = -1;
    VertexFormat* writingFormatRecord = nullptr;
    GpuBuffer* gpuCopy = nullptr;
};

// Largest data block a buffer may hold; sizes from scripts are checked against it before allocating.
constexpr uint64_t kVertexBufferMaxBytes = 0x40000000u;

int32_t VertexBuffer_Create(uint64_t size);
VertexBuffer* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_Count();
// A binary buffer as the vertex built-ins read it.
struct VertexBinarySource {
    const uint8_t* data = nullptr;
    uint64_t size = 0;  // bytes allocated
    uint64_t used = 0;  // bytes written
    bool wraps = false;
};
// Binary buffers live in the built-in library, beside the renderer; start-up installs the table's
// lookup (BufferManager_GetBytes). Without it no binary buffer exists for these built-ins.
using VertexBinaryLookup = bool (*)(int32_t index, const uint8_t** data, uint64_t* size, uint64_t* used,
                                    int32_t* type);
void VertexBuffer_SetBinaryBufferLookup(VertexBinaryLookup lookup);
bool VertexBuffer_FindBinaryBuffer(int32_t index, VertexBinarySource* out);

// Replaces the contents with vertices of a format from a binary buffer: its used bytes with offset 0
// and a negative count, else count vertices from offset (a wrapping source is read around its end,
// another one supplies what lies between the clamped offset and its size; the rest is zero). Sizes
// are checked in 64 bits against the cap; false (nothing changed) when refused.
bool VertexBuffer_FillFromBuffer(VertexBuffer* vb, const VertexBinarySource& source, int32_t formatId,
                                 int64_t offset, int64_t count);
bool VertexBuffer_Resize(VertexBuffer* vb, uint64_t bytes);
// Whole vertices of `stride` bytes that the written data holds. Between vertex_begin and vertex_end
// the count is of the new format's vertices while the contents keep the old format, so reads in the
// old stride are bounded by the bytes written, not by the count.
int64_t VertexBuffer_HeldVertices(const VertexBuffer* vb, uint32_t stride);
int32_t VertexBuffer_Freeze(VertexBuffer* vb);
// texture: a pointer value naming a known page entry, -1 for none, or a texture id.
void VertexBuffer_Submit(int32_t index, int32_t primitive, const RValue* texture, int32_t first,
                         int32_t count);
void VertexBuffer_Delete(int32_t index);
void VertexBuffer_DeleteAll();
void VertexBuffer_ReleaseAllGPU();

// Begin and end as scripts call them; false after raising the error.
bool VertexBuffer_Begin(int32_t index, int32_t formatId);
bool VertexBuffer_End(int32_t index);

// Validating element write: a usage (0 any) and type, the values already formed as bytes.
void VertexBuffer_WriteChecked(const char* name, int32_t index, int32_t usage, int32_t type,
                               const void* bytes, uint32_t size);
// Unchecked write: bytes land at the end of the data whatever the format says.
void VertexBuffer_WriteUnchecked(int32_t index, const void* bytes, uint32_t size);
uint32_t VertexBuffer_ColourWord(uint32_t colour, double alpha);

// The direct entries of compiled scripts.
void KKC_VertexBegin(int32_t index, int32_t formatId);
void KKC_VertexEnd(int32_t index);
void KKC_VertexArgb(int32_t index, uint32_t argb);
void KKC_VertexColour(int32_t index, uint32_t colour, double alpha);
void KKC_VertexPosition(int32_t index, float x, float y);
void KKC_VertexFloat2(int32_t index, float a, float b);
void KKC_VertexTexcoord(int32_t index, float u, float v);
void KKC_VertexPosition3D(int32_t index, float x, float y, float z);
void KKC_VertexNormal(int32_t index, float x, float y, float z);

void VertexBuffer_RegisterBuiltins();
void VertexBuffer_SetReleaseMode(bool checksWanted);
