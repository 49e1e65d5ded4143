#include "runner/graphics/batch/vertex_builder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/builtin_shaders.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/vertex/vertex_format.h"

bool g_GRMatricesChanged = true;

namespace {

constexpr int32_t kGrowthHintLimit = 16384;
// The first array is big enough for ordinary batches, so only large runs make it grow.
constexpr uint64_t kInitialArrayBytes = 0x10000;

struct DynamicVertexBuffer {
    GpuBuffer* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
    int64_t lastFrame = -1;
    uint32_t format = 0;
    uint32_t stride = 0;
};

struct VertexBuilder {
    uint8_t* vertexArray = nullptr;
    uint64_t capacityBytes = 0;
    int64_t capacityVertices = 0;
    int32_t count = 0;
    uint32_t stride = 0;
    int32_t pendingType = -1;
    GPUTexture* pendingTexture = nullptr;
    uint32_t pendingFormat = 0;
    bool noAppend = true;
    std::vector<DynamicVertexBuffer> ring;
    int32_t current = -1;
    int64_t frameCounter = 0;
    int32_t textureStage = 0;
    int32_t batchCount = 0;
    // The built-in shaders and layouts are made at their first draw: a game's frames use few of
    // them, and each shader costs the driver a compile. "made" marks a slot tried, failed or not.
    GpuVertexShader* vs[4] = {};
    GpuPixelShader* ps[4] = {};
    GpuPixelShader* plainPs[4] = {};  // without alpha test and fog
    GpuInputLayout* layouts[3] = {};  // formats 16, 24, 36
    bool vsMade[4] = {}, psMade[4] = {}, plainPsMade[4] = {}, layoutsMade[3] = {};
    // Each built-in vertex shader's layouts for custom formats, by format id. A layout that could
    // not be made keeps its entry, so it is not tried (and reported) again on every draw.
    std::vector<std::pair<uint32_t, GpuInputLayout*>> customLayouts[4];
    int32_t customLastHit[4] = {-1, -1, -1, -1};
    float matrices[5][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};
VertexBuilder g_vb;

// The last whole-target colour clear, and a count of every change to texture contents since start.
struct FreshClear {
    GPUTexture* target = nullptr;
    uint32_t colour = 0;
    uint64_t writes = 0;
};
FreshClear g_freshClear;
uint64_t g_textureWrites = 0;

// The watch over what drawing reaches: the bounds of the batches whose vertices it could place on
// the target, and how many texture writes those batches account for.
struct AreaWatch {
    bool on = false, unbounded = false;
    uint64_t startWrites = 0, placedWrites = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1 < x0: nothing yet
    int32_t target[4] = {};                // the viewport when the watch began, in target pixels
};
AreaWatch g_watch;

// Adds the pending batch's vertices, placed as the built-in vertex shaders place them, to the watch;
// a batch it cannot place (a user shader, a custom format, a point behind the eye) leaves the area
// unbounded.
void WatchPendingBatch() {
    const bool builtinFormat = g_vb.pendingFormat == kVertexFormatColour ||
                               g_vb.pendingFormat == kVertexFormatTextured ||
                               g_vb.pendingFormat == kVertexFormatMesh;
    if (!builtinFormat || Shader_UserShaderCurrent()) {
        g_watch.unbounded = true;
        return;
    }
    // Where the position lies in each built-in vertex.
    const size_t at = g_vb.pendingFormat == kVertexFormatTextured ? offsetof(VertexTextured, x) : 0;
    int32_t vp[4];
    GR_GetViewport(vp);
    const float* m = g_vb.matrices[kMatrixWorldViewProj];
    for (int32_t i = 0; i < g_vb.count; ++i) {
        float p[3];
        std::memcpy(p, g_vb.vertexArray + static_cast<uint64_t>(i) * g_vb.stride + at, sizeof p);
        const float cx = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
        const float cy = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
        const float cw = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
        if (!(cw > 1e-6f)) {
            g_watch.unbounded = true;
            return;
        }
        const float x = static_cast<float>(vp[0]) + (cx / cw + 1) * 0.5f * static_cast<float>(vp[2]);
        const float y = static_cast<float>(vp[1]) + (1 - cy / cw) * 0.5f * static_cast<float>(vp[3]);
        if (g_watch.x1 < g_watch.x0) {
            g_watch.x0 = g_watch.x1 = x;
            g_watch.y0 = g_watch.y1 = y;
        }
        g_watch.x0 = std::min(g_watch.x0, x);
        g_watch.x1 = std::max(g_watch.x1, x);
        g_watch.y0 = std::min(g_watch.y0, y);
        g_watch.y1 = std::max(g_watch.y1, y);
    }
    ++g_watch.placedWrites;
}

uint64_t NextPowerOfTwo(uint64_t v) {
    uint64_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

void EnsureCapacity(uint64_t bytes) {
    if (bytes <= g_vb.capacityBytes) return;
    uint64_t size = NextPowerOfTwo(bytes < kInitialArrayBytes ? kInitialArrayBytes : bytes);
    void* p = MemoryManager_Realloc(g_vb.vertexArray, size, __FILE__, __LINE__);
    if (!p) return;
    g_vb.vertexArray = static_cast<uint8_t*>(p);
    g_vb.capacityBytes = size;
}

void ComputeCombined() {
    Matrix_Multiply(g_vb.matrices[kMatrixWorldView], g_vb.matrices[kMatrixWorld], g_vb.matrices[kMatrixView]);
    Matrix_Multiply(g_vb.matrices[kMatrixWorldViewProj], g_vb.matrices[kMatrixWorldView],
                    g_vb.matrices[kMatrixProjection]);
}

void PublishMatrices() {
    if (Shader_UserShaderCurrent()) Shader_StoreAppliedMatrices(g_vb.matrices);
    GR_D3D_SetTransformMatrices(g_vb.matrices[kMatrixWorld], g_vb.matrices[kMatrixWorldView],
                                g_vb.matrices[kMatrixWorldViewProj]);
}

// Ring buffer that takes bytes of the pending batch, appending where it can.
DynamicVertexBuffer* ChooseRingBuffer(uint32_t bytes, uint32_t stride) {
    GpuDevice* dev = DisplayDevice.device;
    if (g_vb.current >= 0) {
        DynamicVertexBuffer& cur = g_vb.ring[g_vb.current];
        uint32_t aligned = (cur.used + stride - 1) / stride * stride;
        if (static_cast<uint64_t>(aligned) + bytes <= cur.capacity) {
            cur.used = aligned;
            return &cur;
        }
    }
    int32_t n = static_cast<int32_t>(g_vb.ring.size());
    for (int32_t k = 1; k <= n; ++k) {
        int32_t i = ((g_vb.current < 0 ? -1 : g_vb.current) + k) % n;
        if (i < 0) i += n;
        DynamicVertexBuffer& rb = g_vb.ring[i];
        if (rb.capacity >= bytes && rb.lastFrame + 1 <= g_vb.frameCounter) {
            rb.used = 0;
            g_vb.current = i;
            return &rb;
        }
    }
    uint32_t size =
        (bytes > VertexBuilder_MinBufferBytes ? bytes : VertexBuilder_MinBufferBytes) / stride * stride;
    GpuBufferDesc d;
    d.byteWidth = size;
    d.usage = GpuUsage::Dynamic;
    d.bindFlags = kGpuBindVertexBuffer;
    d.cpuAccess = kGpuCpuWrite;
    GpuBuffer* buffer = nullptr;
    GpuResult r = dev->CreateBuffer(d, nullptr, &buffer);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    if (Gpu_Failed(r) || !buffer) return nullptr;
    DynamicVertexBuffer rb;
    rb.buffer = buffer;
    rb.capacity = size;
    rb.format = g_vb.pendingFormat;
    rb.stride = stride;
    g_vb.ring.push_back(rb);
    g_vb.current = static_cast<int32_t>(g_vb.ring.size()) - 1;
    return &g_vb.ring.back();
}

GpuVertexShader* BuiltinVS(int32_t pair) {
    GpuDevice* dev = DisplayDevice.device;
    if (!g_vb.vsMade[pair] && dev) {
        g_vb.vsMade[pair] = true;
        const char* code = kBuiltinVertexShaders[pair];
        GpuResult r = dev->CreateVertexShader(code, std::strlen(code), &g_vb.vs[pair]);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CreateVertexShader", __FILE__, __LINE__);
    }
    return g_vb.vs[pair];
}

GpuPixelShader* BuiltinPS(int32_t pair, bool plain) {
    GpuDevice* dev = DisplayDevice.device;
    bool& made = plain ? g_vb.plainPsMade[pair] : g_vb.psMade[pair];
    GpuPixelShader*& slot = plain ? g_vb.plainPs[pair] : g_vb.ps[pair];
    if (!made && dev) {
        made = true;
        const char* code = plain ? kBuiltinPlainPixelShaders[pair] : kBuiltinPixelShaders[pair];
        GpuResult r = dev->CreatePixelShader(code, std::strlen(code), &slot);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CreatePixelShader", __FILE__, __LINE__);
    }
    return slot;
}

// Layouts 0, 1 and 2: the colour, textured and mesh formats, over their pair's vertex shader.
GpuInputLayout* BuiltinLayoutAt(int32_t i) {
    constexpr uint32_t kFormats[3] = {kVertexFormatColour, kVertexFormatTextured, kVertexFormatMesh};
    constexpr int32_t kPairs[3] = {BuiltinColourShader, BuiltinTextureShader, BuiltinLitMeshShader};
    GpuDevice* dev = DisplayDevice.device;
    if (!g_vb.layoutsMade[i] && dev) {
        g_vb.layoutsMade[i] = true;
        GpuVertexShader* vs = BuiltinVS(kPairs[i]);
        if (vs) {
            uint32_t n = 0;
            const GpuInputElement* elements = VertexBuilder_BuiltinElements(kFormats[i], &n);
            GpuResult r = dev->CreateInputLayout(elements, n, vs, &g_vb.layouts[i]);
            GR_D3D_CheckResult(r, "GR_D3D_Device->CreateInputLayout", __FILE__, __LINE__);
        }
    }
    return g_vb.layouts[i];
}

GpuInputLayout* BuiltinLayout(uint32_t formatId) {
    switch (formatId) {
        case kVertexFormatColour:
            return BuiltinLayoutAt(0);
        case kVertexFormatTextured:
            return BuiltinLayoutAt(1);
        case kVertexFormatMesh:
            return BuiltinLayoutAt(2);
        default:
            return nullptr;
    }
}

int32_t MeshPair() {
    return g_GRStateCache.second.lighting ? BuiltinLitMeshShader : BuiltinMeshShader;
}

// A custom format's layout for a built-in pair, made from the format's elements that the pair's
// vertex shader reads: (usage, index) of position 1, colour 2, normal 3, texture coordinate 4.
GpuInputLayout* CustomLayout(uint32_t formatId, int32_t pair) {
    static const std::vector<std::pair<int32_t, int32_t>> kColourInputs = {{1, 0}, {2, 0}};
    static const std::vector<std::pair<int32_t, int32_t>> kTextureInputs = {{1, 0}, {2, 0}, {4, 0}};
    static const std::vector<std::pair<int32_t, int32_t>> kMeshInputs = {{1, 0}, {3, 0}, {2, 0}, {4, 0}};
    const auto& inputs = pair == BuiltinColourShader    ? kColourInputs
                         : pair == BuiltinTextureShader ? kTextureInputs
                                                        : kMeshInputs;
    return GR_D3D_GetInputLayout(formatId, &g_vb.customLayouts[pair], &g_vb.customLastHit[pair], inputs,
                                 BuiltinVS(pair));
}

}  // namespace

const GpuInputElement* VertexBuilder_BuiltinElements(uint32_t formatId, uint32_t* count) {
    static const GpuInputElement kColour[] = {{"POSITION", 0, GpuFormat::R32G32B32_Float, 0, 0},
                                              {"COLOR", 0, GpuFormat::R8G8B8A8_UNorm, 0, 12}};
    static const GpuInputElement kTextured[] = {{"TEXCOORD", 0, GpuFormat::R32G32_Float, 0, 0},
                                                {"COLOR", 0, GpuFormat::R8G8B8A8_UNorm, 0, 8},
                                                {"POSITION", 0, GpuFormat::R32G32B32_Float, 0, 12}};
    static const GpuInputElement kMesh[] = {{"POSITION", 0, GpuFormat::R32G32B32_Float, 0, 0},
                                            {"NORMAL", 0, GpuFormat::R32G32B32_Float, 0, 12},
                                            {"COLOR", 0, GpuFormat::R8G8B8A8_UNorm, 0, 24},
                                            {"TEXCOORD", 0, GpuFormat::R32G32_Float, 0, 28}};
    static_assert(offsetof(VertexTextured, u) == 0 && offsetof(VertexTextured, colour) == 8 &&
                      offsetof(VertexTextured, x) == 12 && sizeof(VertexTextured) == kVertexFormatTextured,
                  "format 24 as its elements describe it");
    static_assert(offsetof(VertexColour, colour) == 12 && sizeof(VertexColour) == kVertexFormatColour,
                  "format 16 as its elements describe it");
    static_assert(offsetof(VertexMesh, colour) == 24 && offsetof(VertexMesh, u) == 28 &&
                      sizeof(VertexMesh) == kVertexFormatMesh,
                  "format 36 as its elements describe it");
    switch (formatId) {
        case kVertexFormatColour:
            *count = 2;
            return kColour;
        case kVertexFormatTextured:
            *count = 3;
            return kTextured;
        case kVertexFormatMesh:
            *count = 4;
            return kMesh;
        default:
            *count = 0;
            return nullptr;
    }
}

uint32_t VertexBuilder_ResolveStride(uint32_t formatId) {
    if (!(formatId & kVertexFormatCustomBit)) return formatId ? formatId : 1;
    uint32_t stride = 0, mask = 0;
    if (VertexFormat_BatcherFormat(formatId, &stride, &mask) && stride > 0) return stride;
    MainConsole->Output("Invalid vertex format: 0x%x\n", formatId);
    return 1;
}

void* VertexBuilder_AllocVerts(int32_t type, GPUTexture* texture, uint32_t formatId, int32_t n) {
    if (n < 0) n = 0;
    bool same = g_vb.pendingType == type && g_vb.pendingTexture == texture &&
                g_vb.pendingFormat == formatId && !RenderStateManager::AnyDirty() && !g_vb.noAppend &&
                static_cast<int64_t>(g_vb.count) + n <= g_vb.capacityVertices;
    int64_t needed = static_cast<int64_t>(g_vb.count) + n;
    if (!same) {
        int64_t flushed = g_vb.pendingType != -1 ? g_vb.count : 0;
        bool overflowed = g_vb.pendingType != -1 && flushed + n > g_vb.capacityVertices;
        VertexBuilder_Flush();
        g_vb.pendingType = type;
        g_vb.pendingTexture = texture;
        g_vb.pendingFormat = formatId;
        g_vb.stride = VertexBuilder_ResolveStride(formatId);
        g_vb.noAppend = type == kPrimLineStrip || type == kPrimTriangleStrip || type == kPrimTriangleFan;
        g_vb.capacityVertices = static_cast<int64_t>(g_vb.capacityBytes / g_vb.stride);
        // An overflowing batch sizes the array for itself plus this reservation, within a bound.
        needed = n;
        if (overflowed && flushed + n <= kGrowthHintLimit) needed = flushed + n;
    }
    EnsureCapacity(static_cast<uint64_t>(needed) * g_vb.stride);
    g_vb.capacityVertices = static_cast<int64_t>(g_vb.capacityBytes / g_vb.stride);
    uint8_t* p = g_vb.vertexArray + static_cast<uint64_t>(g_vb.count) * g_vb.stride;
    g_vb.count += n;
    return p;
}

void VertexBuilder_UnallocVerts(int32_t n) {
    if (g_vb.pendingType == -1 || n <= 0) return;
    g_vb.count = std::max(0, g_vb.count - n);
}

void VertexBuilder_Flush() {
    if (g_vb.pendingType != -1 && g_vb.count > 0 && DisplayDevice.device) {
        bool fan = g_vb.pendingType == kPrimTriangleFan;
        int32_t count = g_vb.count;
        uint32_t vertices = fan ? (count >= 3 ? static_cast<uint32_t>(count - 2) * 3 : 0) : count;
        uint32_t stride = g_vb.stride;
        uint64_t bytes64 = static_cast<uint64_t>(vertices) * stride;
        DynamicVertexBuffer* rb = vertices && bytes64 <= 0xFFFFFFFFu
                                      ? ChooseRingBuffer(static_cast<uint32_t>(bytes64), stride)
                                      : nullptr;
        if (rb) {
            uint32_t bytes = static_cast<uint32_t>(bytes64);
            GpuDevice* dev = DisplayDevice.device;
            GpuMapped mapped;
            GpuResult r =
                dev->Map(rb->buffer, 0, rb->used ? GpuMap::WriteNoOverwrite : GpuMap::WriteDiscard, &mapped);
            GR_D3D_CheckResult(r, "GR_D3D_Context->Map", __FILE__, __LINE__);
            rb->lastFrame = g_vb.frameCounter;
            if (!Gpu_Failed(r) && mapped.data) {
                uint8_t* out = static_cast<uint8_t*>(mapped.data) + rb->used;
                if (fan) {
                    for (int32_t i = 1; i <= count - 2; ++i) {
                        std::memcpy(out, g_vb.vertexArray, stride);
                        std::memcpy(out + stride, g_vb.vertexArray + static_cast<uint64_t>(i) * stride,
                                    2 * stride);
                        out += 3 * stride;
                    }
                } else {
                    std::memcpy(out, g_vb.vertexArray, bytes);
                }
                dev->Unmap(rb->buffer, 0);
                if (g_watch.on && !g_watch.unbounded) WatchPendingBatch();
                GR_D3D_SetTexture(g_vb.textureStage, g_vb.pendingTexture);
                GR_D3D_DrawPrimitive(fan ? kPrimTriangleList : g_vb.pendingType, vertices, rb->used,
                                     g_vb.pendingFormat, rb->buffer);
                rb->used += bytes;
                ++g_vb.batchCount;
            }
        }
    }
    if (g_vb.pendingType != -1) {
        g_vb.count = 0;
        g_vb.pendingType = -1;
        g_vb.noAppend = true;
    }
    RenderStateManager::Flush();
}

void VertexBuilder_EndFrame() {
    ++g_vb.frameCounter;
    g_vb.pendingType = -1;
    g_vb.count = 0;
}

void VertexBuilder_ForgetTexture(GPUTexture* texture) {
    if (g_vb.pendingTexture == texture) g_vb.pendingTexture = nullptr;
}

void VertexBuilder_SetTextureStage(int32_t stage) {
    g_vb.textureStage = stage;
}

void VertexBuilder_WatchDrawnArea() {
    VertexBuilder_Flush();
    g_watch = AreaWatch{};
    g_watch.on = true;
    g_watch.startWrites = g_textureWrites;
    g_watch.x1 = -1;
    GR_GetViewport(g_watch.target);
}

DrawnArea VertexBuilder_EndDrawnArea() {
    VertexBuilder_Flush();
    DrawnArea area;
    if (!g_watch.on) return area;
    g_watch.on = false;
    // A write the watch could not place (a clear, a copy, a frozen buffer) may reach anywhere.
    if (g_watch.unbounded || g_textureWrites - g_watch.startWrites != g_watch.placedWrites) return area;
    area.whole = false;
    area.any = false;
    const int32_t* t = g_watch.target;
    const float x0 = std::max(g_watch.x0, static_cast<float>(t[0])),
                x1 = std::min(g_watch.x1, static_cast<float>(t[0] + t[2])),
                y0 = std::max(g_watch.y0, static_cast<float>(t[1])),
                y1 = std::min(g_watch.y1, static_cast<float>(t[1] + t[3]));
    // A batch wholly off the target, or along its edge, covers no pixel.
    if (g_watch.x1 < g_watch.x0 || !(x0 < x1) || !(y0 < y1)) return area;
    area.any = true;
    area.x0 = static_cast<int32_t>(std::floor(x0));
    area.y0 = static_cast<int32_t>(std::floor(y0));
    area.x1 = static_cast<int32_t>(std::ceil(x1));
    area.y1 = static_cast<int32_t>(std::ceil(y1));
    return area;
}

int32_t VertexBuilder_BatchCount() {
    return g_vb.batchCount;
}

GpuVertexShader* VertexBuilder_BuiltinVS(int32_t pair) {
    return pair >= 0 && pair < 4 ? BuiltinVS(pair) : nullptr;
}

void VertexBuilder_Shutdown() {
    for (auto& rb : g_vb.ring) Gpu_SafeRelease(rb.buffer);
    g_vb.ring.clear();
    g_vb.current = -1;
    for (int i = 0; i < 4; ++i) {
        Gpu_SafeRelease(g_vb.vs[i]);
        Gpu_SafeRelease(g_vb.ps[i]);
        Gpu_SafeRelease(g_vb.plainPs[i]);
        g_vb.vsMade[i] = g_vb.psMade[i] = g_vb.plainPsMade[i] = false;
    }
    for (auto*& l : g_vb.layouts) Gpu_SafeRelease(l);
    for (bool& made : g_vb.layoutsMade) made = false;
    for (int i = 0; i < 4; ++i) {
        for (auto& entry : g_vb.customLayouts[i]) Gpu_SafeRelease(entry.second);
        g_vb.customLayouts[i].clear();
        g_vb.customLastHit[i] = -1;
    }
    g_vb.pendingType = -1;
    g_vb.pendingTexture = nullptr;
    g_vb.count = 0;
}

// The shaders and layouts of the device before are released; the new device's are made as draws
// first need them.
void VertexBuilder_Init() {
    VertexBuilder_Shutdown();
}

void GR_D3D_DrawPrimitive(int32_t type, uint32_t vertexCount, uint32_t byteOffset, uint32_t formatId,
                          GpuBuffer* buffer) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !buffer) return;
    uint32_t stride = VertexBuilder_ResolveStride(formatId);
    // The mesh layout is the one a draw no branch below chooses for takes; it is made (with the lit
    // mesh vertex shader under it) only for such a draw.
    GpuInputLayout* layout = nullptr;
    bool chosen = true;
    int32_t pair = BuiltinColourShader;
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    bool builtin = true;
    bool custom = (formatId & kVertexFormatCustomBit) != 0;
    if (Shader_UserShaderCurrent()) {
        builtin = false;
        GpuInputLayout* userLayout = nullptr;
        if (Shader_BindAppliedForFormat(formatId, &userLayout, &vs, &ps)) {
            layout = userLayout;
            StateManager_DirtyGroups |= 0x7001;
        } else {
            vs = nullptr;
            ps = nullptr;
            chosen = false;
        }
    } else if (custom) {
        chosen = false;
        uint32_t stride2 = 0, mask = 0;
        if (VertexFormat_BatcherFormat(formatId, &stride2, &mask)) {
            int32_t p = -1;
            if (mask == kUsageMaskPosColour)
                p = BuiltinColourShader;
            else if (mask == kUsageMaskPosColourTex)
                p = BuiltinTextureShader;
            else if (mask == kUsageMaskPosColourNormalTex)
                p = MeshPair();
            if (p >= 0) {
                pair = p;
                layout = CustomLayout(formatId, p);
                chosen = true;
            }
        }
    } else if (formatId == kVertexFormatColour) {
        layout = BuiltinLayout(formatId);
        pair = BuiltinColourShader;
    } else if (formatId == kVertexFormatTextured) {
        layout = BuiltinLayout(formatId);
        pair = BuiltinTextureShader;
    } else if (formatId == kVertexFormatMesh) {
        layout = BuiltinLayout(formatId);
        pair = MeshPair();
    } else {
        chosen = false;
    }
    if (!chosen) layout = BuiltinLayoutAt(2);
    const bool builtinShaders = !vs;
    if (builtinShaders) vs = BuiltinVS(pair);
    if (!layout) {
        MainConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    StateManager_Apply(builtin);
    // The states just applied decide whether the built-in pixel shader may skip alpha test and fog.
    if (builtinShaders) {
        ps = nullptr;
        if (builtin && !g_GRStateCache.shadow.alphaTest && !g_GRStateCache.shadow.fogEnable)
            ps = BuiltinPS(pair, true);
        if (!ps) ps = BuiltinPS(pair, false);
    }
    dev->IASetVertexBuffers(0, 1, &buffer, &stride, &byteOffset);
    GpuTopology topology = GpuTopology::PointList;
    if (type >= kPrimLineList && type <= kPrimTriangleStrip) topology = static_cast<GpuTopology>(type);
    dev->IASetPrimitiveTopology(topology);
    dev->IASetInputLayout(layout);
    dev->VSSetShader(vs);
    dev->PSSetShader(ps);
    dev->Draw(vertexCount, 0);
    ++g_textureWrites;
}

void GR_D3D_NoteTextureWrite() {
    ++g_textureWrites;
}

uint64_t GR_D3D_TextureWriteCount() {
    return g_textureWrites;
}

namespace {
bool HoldsFreshClear() {
    VertexBuilder_Flush();
    const RenderTargetLevel& level = GR_D3D_CurrentRenderTargets();
    return level.colour[0] && level.colour[0] == g_freshClear.target && !level.colour[1] &&
           !level.colour[2] && !level.colour[3] && g_freshClear.writes == g_textureWrites;
}
}  // namespace

bool GR_D3D_TargetHoldsClear(uint32_t colour) {
    return HoldsFreshClear() && g_freshClear.colour == colour;
}

bool GR_D3D_DiscardFreshClear() {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !HoldsFreshClear()) return false;
    GPUTexture* target = g_freshClear.target;
    if (!target->objects || !target->objects->rtv) return false;
    dev->DiscardView(target->objects->rtv);
    g_freshClear = FreshClear{};
    return true;
}

GpuBuffer* GR_D3D_CreateVertexBuffer(uint32_t formatId, uint32_t vertexCount, uint32_t flags) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev) return nullptr;
    uint64_t size = static_cast<uint64_t>(vertexCount) * VertexBuilder_ResolveStride(formatId);
    if (size == 0 || size > 0x7FFFFFFFu) return nullptr;
    GpuBufferDesc d;
    d.byteWidth = static_cast<uint32_t>(size);
    d.bindFlags = kGpuBindVertexBuffer;
    if (flags & 2) {
        d.usage = GpuUsage::Dynamic;
        d.cpuAccess = kGpuCpuWrite;
    }
    GpuBuffer* buffer = nullptr;
    GpuResult r = dev->CreateBuffer(d, nullptr, &buffer);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    return Gpu_Failed(r) ? nullptr : buffer;
}

void GR_D3D_UpdateVertexBuffer(GpuBuffer* buffer, const void* bytes, uint32_t byteCount) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !buffer || !bytes) return;
    uint32_t n = byteCount < buffer->Desc().byteWidth ? byteCount : buffer->Desc().byteWidth;
    GpuBox box;
    box.right = n;
    box.bottom = 1;
    dev->UpdateSubresource(buffer, 0, &box, bytes, 0, 0);
}

void GR_D3D_ReleaseVertexBuffer(GpuBuffer*& buffer) {
    Gpu_SafeRelease(buffer);
}

void GR_D3D_SubmitVertexBuffer(int32_t type, uint32_t vertexCount, uint32_t byteOffset, uint32_t formatId,
                               GPUTexture* texture, GpuBuffer* buffer) {
    VertexBuilder_Flush();
    if (!DisplayDevice.device) return;
    GR_D3D_SetTexture(g_vb.textureStage, texture);
    GR_D3D_DrawPrimitive(type, vertexCount, byteOffset, formatId, buffer);
    ++g_vb.batchCount;
}

// ---- clearing ----

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !(flags & 7)) return;
    const RenderTargetLevel& level = GR_D3D_CurrentRenderTargets();
    GPUTexture* targets[4] = {};
    int32_t nTargets = 0;
    for (GPUTexture* t : level.colour) {
        if (!t) continue;
        GR_D3D_PrepareTexture(t, false, -1);
        if (t->objects && t->objects->rtv) targets[nTargets++] = t;
    }
    GpuDepthStencilView* dsv = nullptr;
    if (level.depth) {
        GR_D3D_PrepareTexture(level.depth, false, -1);
        if (level.depth->objects) dsv = level.depth->objects->dsv;
    }
    int32_t w = nTargets ? targets[0]->width : DisplayDevice.backBufferWidth;
    int32_t h = nTargets ? targets[0]->height : DisplayDevice.backBufferHeight;
    int32_t vp[4];
    GR_GetViewport(vp);
    if (vp[0] == 0 && vp[1] == 0 && vp[2] == w && vp[3] == h) {
        VertexBuilder_Flush();
        ++g_textureWrites;
        if ((flags & 1) && nTargets == 1 && !level.colour[1] && !level.colour[2] && !level.colour[3])
            g_freshClear = FreshClear{targets[0], colour, g_textureWrites};
        if (flags & 1) {
            const float rgba[4] = {(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                                   ((colour >> 16) & 0xFF) / 255.0f, ((colour >> 24) & 0xFF) / 255.0f};
            if (nTargets == 0) {
                dev->ClearRenderTargetView(DisplayDevice.backBufferView, rgba);
            } else {
                for (int32_t i = 0; i < nTargets; ++i)
                    dev->ClearRenderTargetView(targets[i]->objects->rtv, rgba);
            }
        }
        if ((flags & 6) && dsv) {
            uint32_t f = ((flags & 2) ? uint32_t{kGpuClearDepth} : 0u) |
                         ((flags & 4) ? uint32_t{kGpuClearStencil} : 0u);
            dev->ClearDepthStencilView(dsv, f, depth, static_cast<uint8_t>(stencil));
        }
        return;
    }
    // Through the viewport: a full-screen strip drawn with states that write exactly what is cleared.
    float saved[3][16];
    std::memcpy(saved, g_vb.matrices, sizeof saved);
    float identity[16];
    Matrix_Identity(identity);
    GR_SetViewProjMatrices(identity, identity, identity);
    StateManager_SaveRenderStates();
    StateManager_SetRenderState(kRS_CullMode, 0);
    StateManager_SetRenderState(kRS_AlphaTestEnable, 0);
    StateManager_SetRenderState(kRS_AlphaBlendEnable, 0);
    StateManager_SetRenderState(kRS_ColourWriteEnable, (flags & 1) ? 15 : 0);
    StateManager_SetRenderState(kRS_ZEnable, (flags & 2) ? 1 : 0);
    StateManager_SetRenderState(kRS_ZFunc, 8);
    StateManager_SetRenderState(kRS_ZWriteEnable, (flags & 2) ? 1 : 0);
    StateManager_SetRenderState(kRS_StencilEnable, (flags & 4) ? 1 : 0);
    StateManager_SetRenderState(kRS_StencilFunc, 8);
    StateManager_SetRenderState(kRS_StencilReadMask, 0xFFFFFFFFu);
    StateManager_SetRenderState(kRS_StencilWriteMask, 0xFFFFFFFFu);
    StateManager_SetRenderState(kRS_StencilPass, 3);
    StateManager_SetRenderState(kRS_StencilRef, stencil);
    bool pushed = nTargets > 1 && GR_D3D_PushRenderTarget();
    // The clear draws with the built-in shaders; the applied shader comes back after it.
    ShaderRecord* shader = Shader_GetApplied();
    Shader_SetApplied(nullptr);
    int32_t passes = nTargets > 1 ? nTargets : 1;
    for (int32_t i = 0; i < passes; ++i) {
        if (pushed) {
            for (int s = 1; s < 4; ++s) GR_D3D_SetRenderTarget(s, nullptr, nullptr);
            GR_D3D_SetRenderTarget(0, targets[i], level.depth);
        }
        auto* v = static_cast<VertexColour*>(
            VertexBuilder_AllocVerts(kPrimTriangleStrip, nullptr, kVertexFormatColour, 4));
        const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int k = 0; k < 4; ++k) v[k] = {xy[k][0], xy[k][1], depth, colour};
        VertexBuilder_Flush();
    }
    if (pushed) GR_D3D_PopRenderTarget();
    GR_SetViewProjMatrices(saved[kMatrixWorld], saved[kMatrixView], saved[kMatrixProjection]);
    StateManager_RestoreRenderStates();
    Shader_SetApplied(shader);
}

// ---- matrices ----

void GR_GetMatrix(int32_t index, float out[16]) {
    if (index < 0 || index > 4) return;
    std::memcpy(out, g_vb.matrices[index], 64);
}

void GR_SetMatrix(int32_t index, const float m[16]) {
    if (!DisplayDevice.device || index < 0 || index > 2 || !m) return;
    VertexBuilder_Flush();
    std::memcpy(g_vb.matrices[index], m, 64);
    ComputeCombined();
    PublishMatrices();
    if (index == kMatrixView || index == kMatrixProjection) g_GRMatricesChanged = true;
}

ClipSpaceMatrices::ClipSpaceMatrices() {
    float identity[16];
    Matrix_Identity(identity);
    for (int32_t i = 0; i < 3; ++i) {
        GR_GetMatrix(i, saved_[i]);
        GR_SetMatrix(i, identity);
    }
}

void ClipSpaceMatrices::Restore() {
    if (restored_) return;
    restored_ = true;
    for (int32_t i = 0; i < 3; ++i) GR_SetMatrix(i, saved_[i]);
}

void GR_SetViewProjMatrices(const float* world, const float* view, const float* projection) {
    if (!DisplayDevice.device) return;
    VertexBuilder_Flush();
    if (world) std::memcpy(g_vb.matrices[kMatrixWorld], world, 64);
    if (view) std::memcpy(g_vb.matrices[kMatrixView], view, 64);
    if (projection) std::memcpy(g_vb.matrices[kMatrixProjection], projection, 64);
    if (view || projection) g_GRMatricesChanged = true;
    ComputeCombined();
    PublishMatrices();
}
