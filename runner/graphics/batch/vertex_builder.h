// The vertex batcher: every draw reserves vertices here. Runs of reservations with the same texture,
// primitive type and format, and no state change between them, reach the device as one draw. Also
// the renderer's current matrices, clearing, and the frozen vertex buffers' device side.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GPUTexture;

// Primitive types.
enum PrimitiveType : int32_t {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};
// Built-in formats, named by their stride: position + colour; + texture coordinate; + normal.
constexpr uint32_t kVertexFormatColour = 16;
constexpr uint32_t kVertexFormatTextured = 24;
constexpr uint32_t kVertexFormatMesh = 36;
// A format id with this bit is a custom vertex format.
constexpr uint32_t kVertexFormatCustomBit = 0x1000000;

// The smallest vertex ring the batcher keeps, and the most vertices one reservation takes; larger
// submissions are cut into reservations within both.
constexpr uint32_t VertexBuilder_MinBufferBytes = 0x90000;
constexpr int32_t VertexBuilder_MaxVerts = 16384;

struct VertexColour {  // format 16
    float x, y, z;
    uint32_t colour;
};
struct VertexTextured {  // format 24: texture coordinate, colour, position
    float u, v;
    uint32_t colour;
    float x, y, z;
};
inline VertexTextured VertexTextured_At(float x, float y, float z, uint32_t colour, float u, float v) {
    return VertexTextured{u, v, colour, x, y, z};
}
struct VertexMesh {  // format 36
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// The input elements of a built-in format (16, 24 or 36; null and 0 for any other id), each at
// semantic index 0 in slot 0. The batcher's own layouts and the user shaders' layouts are both made
// from this one description, so the two always agree with the vertex structs above.
const GpuInputElement* VertexBuilder_BuiltinElements(uint32_t formatId, uint32_t* count);

// Built-in shader pairs.
enum BuiltinShaderPair : int32_t {
    BuiltinColourShader = 0,
    BuiltinTextureShader = 1,
    BuiltinLitMeshShader = 2,
    BuiltinMeshShader = 3,  // lighting off
};

// Usage-mask bits of custom formats: bit per usage code (1 position, 2 colour, 3 normal, 4 texcoord).
constexpr uint32_t kUsageMaskPosColour = 6;
constexpr uint32_t kUsageMaskPosColourTex = 22;
constexpr uint32_t kUsageMaskPosColourNormalTex = 30;

// Reserves n vertices of a format for a primitive type with a texture (null: none); the memory is
// valid until the next batcher call.
void* VertexBuilder_AllocVerts(int32_t type, GPUTexture* texture, uint32_t formatId, int32_t n);
// Gives back the last n vertices of the latest reservation, left unused.
void VertexBuilder_UnallocVerts(int32_t n);
void VertexBuilder_Flush();
void VertexBuilder_EndFrame();
void VertexBuilder_Init();
void VertexBuilder_Shutdown();
// Forgets the pending texture when it is this one (the texture is being freed).
void VertexBuilder_ForgetTexture(GPUTexture* texture);
void VertexBuilder_SetTextureStage(int32_t stage);
int32_t VertexBuilder_BatchCount();

// What the drawing between a watch's start and end reached on the target: nothing, a rectangle of
// target pixels (x1, y1 beyond the last), or possibly the whole target where some of it could not be
// placed (user shaders, custom formats, frozen buffers, clears and copies).
struct DrawnArea {
    bool whole = true;
    bool any = true;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Starts the watch over the current viewport. One watch at a time: a new one replaces the last.
void VertexBuilder_WatchDrawnArea();
DrawnArea VertexBuilder_EndDrawnArea();
GpuVertexShader* VertexBuilder_BuiltinVS(int32_t pair);
// Stride of a format id, 1 (with the console line) for a custom id that names nothing.
uint32_t VertexBuilder_ResolveStride(uint32_t formatId);

void GR_D3D_DrawPrimitive(int32_t type, uint32_t vertexCount, uint32_t byteOffset, uint32_t formatId,
                          GpuBuffer* buffer);

// Frozen vertex buffers.
GpuBuffer* GR_D3D_CreateVertexBuffer(uint32_t formatId, uint32_t vertexCount, uint32_t flags);
void GR_D3D_UpdateVertexBuffer(GpuBuffer* buffer, const void* bytes, uint32_t byteCount);
void GR_D3D_ReleaseVertexBuffer(GpuBuffer*& buffer);
void GR_D3D_SubmitVertexBuffer(int32_t type, uint32_t vertexCount, uint32_t byteOffset, uint32_t formatId,
                               GPUTexture* texture, GpuBuffer* buffer);

// flags: bit 0 colour, bit 1 depth, bit 2 stencil. colour 0xAABBGGRR.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
// Whether the current target still holds just what a whole-target clear to colour (0xAABBGGRR) left
// in it: one colour target, cleared so, and nothing drawn, copied or written into any texture since.
bool GR_D3D_TargetHoldsClear(uint32_t colour);
// For a draw about to cover the whole current target with opaque pixels: when the target holds just
// a clear, that clear is not made. Answers whether the target held one.
bool GR_D3D_DiscardFreshClear();
// Told of texture contents changed other than by a draw or a clear (uploads, copies, freeing).
void GR_D3D_NoteTextureWrite();
// How many draws and texture writes there have been: unchanged between two readings, nothing was drawn.
uint64_t GR_D3D_TextureWriteCount();

// Matrices: 0 view, 1 projection, 2 world, 3 world x view, 4 world x view x projection.
enum MatrixIndex : int32_t {
    kMatrixView = 0,
    kMatrixProjection = 1,
    kMatrixWorld = 2,
    kMatrixWorldView = 3,
    kMatrixWorldViewProj = 4
};
void GR_GetMatrix(int32_t index, float out[16]);
void GR_SetMatrix(int32_t index, const float m[16]);
void GR_SetViewProjMatrices(const float* world, const float* view, const float* projection);
// Drawing straight in clip space: world, view and projection are identity from construction until
// Restore (or the end of the scope), which puts the previous three back.
class ClipSpaceMatrices {
  public:
    ClipSpaceMatrices();
    ~ClipSpaceMatrices() { Restore(); }
    ClipSpaceMatrices(const ClipSpaceMatrices&) = delete;
    ClipSpaceMatrices& operator=(const ClipSpaceMatrices&) = delete;
    void Restore();

  private:
    float saved_[3][16];
    bool restored_ = false;
};
// Set when the view or projection changed; the frustum planes are rebuilt from it.
extern bool g_GRMatricesChanged;
