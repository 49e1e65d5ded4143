// The graphics device layer: the device and immediate-context calls the renderer makes, in the shape
// of the renderer's own terms (textures with views, buffers, input layouts, state objects, shader
// pairs, map, copy, resolve, draw, present). One interface, two drivers: the OpenGL 4.5 driver draws
// through an SDL2 window's context, and the recording driver keeps every call in memory and draws
// nothing (tests of batching and state logic).
//
// Conventions that hold for every driver:
// - Rows are top to bottom: texture row 0 is the top row, viewport and scissor origins are the
//   top-left corner, clip-space y = +1 is the top, depth runs 0 to 1. Matrices and read-backs therefore
//   stay as the renderer computes them.
// - Results are 32-bit codes; negative values are failures (kGpu_* below).
// - Objects are reference counted: creation hands out one reference, Release drops one. A view keeps
//   its texture alive. Objects belong to the device that made them and die before it.
// - Shader "bytecode" is GLSL 4.50 source text for one stage. Vertex inputs are named
//   "in_" + semantic + semantic index ("in_POSITION0", "in_COLOR0", "in_TEXCOORD0"); constant buffer
//   slot s of the vertex stage is uniform-buffer binding s, of the pixel stage binding
//   kGpuPixelBufferBase + s; texture and sampler slot n is binding n. Shaders reflect nothing: the
//   engine's shader blobs carry their reflection.
//
// Main thread only, like the context it stands for, but for CreateTextureAway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using GpuResult = int32_t;
constexpr GpuResult kGpu_Ok = 0;
constexpr GpuResult kGpu_False = 1;
constexpr GpuResult kGpu_Fail = static_cast<int32_t>(0x80004005u);
constexpr GpuResult kGpu_InvalidArg = static_cast<int32_t>(0x80070057u);
constexpr GpuResult kGpu_OutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr GpuResult kGpu_DeviceRemoved = static_cast<int32_t>(0x887A0005u);
constexpr GpuResult kGpu_DeviceReset = static_cast<int32_t>(0x887A0007u);
constexpr GpuResult kGpu_InvalidCall = static_cast<int32_t>(0x887A0001u);
constexpr GpuResult kGpu_NotFound = static_cast<int32_t>(0x887A0002u);
inline bool Gpu_Failed(GpuResult r) {
    return r < 0;
}

constexpr int kGpuMaxRenderTargets = 4;
constexpr int kGpuMaxTextureSlots = 16;
constexpr int kGpuMaxBufferSlots = 14;
constexpr int kGpuPixelBufferBase = 16;  // uniform-buffer binding of pixel constant buffer slot 0
constexpr int kGpuMaxVertexBuffers = 4;
constexpr uint32_t kGpuMaxTextureSize = 16384;

// Pixel and vertex-element formats.
enum class GpuFormat : uint32_t {
    Unknown,
    R8G8B8A8_UNorm,
    B8G8R8A8_UNorm,
    R8G8B8A8_UInt,
    B4G4R4A4_UNorm,
    R8_UNorm,
    R8G8_UNorm,
    R16_Float,
    R32_Float,
    R16G16B16A16_Float,
    R32G32_Float,
    R32G32B32_Float,
    R32G32B32A32_Float,
    R24G8_Typeless,         // depth buffers: 24-bit depth in the low bits, stencil in the top byte
    D24_UNorm_S8_UInt,      // depth-stencil view of an R24G8 texture
    R24_UNorm_X8_Typeless,  // shader view of the depth of an R24G8 texture
    R16_UInt,               // index buffers
    R32_UInt,
    BC1_UNorm,
    BC2_UNorm,
    BC3_UNorm,
    BC7_UNorm,
    // One byte a texel, sampled as white with that byte as alpha (glyph sheets: a quarter of the
    // memory of the same picture in R8G8B8A8); it reads back and copies as its one byte.
    A8_White,
    Count
};
// Bytes per pixel (per 4 x 4 block for the block-compressed formats).
uint32_t GpuFormat_Bytes(GpuFormat f);
bool GpuFormat_IsCompressed(GpuFormat f);
// Row pitch of a tightly packed level (block rows for the compressed formats).
uint32_t GpuFormat_RowPitch(GpuFormat f, uint32_t width);
uint32_t GpuFormat_Rows(GpuFormat f, uint32_t height);

enum class GpuUsage : uint32_t { Default, Immutable, Dynamic, Staging };
enum GpuBindFlags : uint32_t {
    kGpuBindVertexBuffer = 0x1,
    kGpuBindIndexBuffer = 0x2,
    kGpuBindConstantBuffer = 0x4,
    kGpuBindShaderResource = 0x8,
    kGpuBindRenderTarget = 0x20,
    kGpuBindDepthStencil = 0x40,
};
enum GpuCpuAccessFlags : uint32_t { kGpuCpuWrite = 0x10000, kGpuCpuRead = 0x20000 };
enum class GpuMap : uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

// Support bits of CheckFormatSupport (the combinations the renderer asks about).
enum GpuFormatSupport : uint32_t {
    kGpuSupportBuffer = 0x1,
    kGpuSupportVertexBuffer = 0x4,
    kGpuSupportTexture2D = 0x20,
    kGpuSupportShaderSample = 0x200,
    kGpuSupportRenderTarget = 0x4000,
    kGpuSupportBlendable = 0x8000,
    kGpuSupportDepthStencil = 0x10000,
    kGpuSupportMultisampleRenderTarget = 0x200000,
};

struct GpuTextureDesc {
    uint32_t width = 0, height = 0;
    uint32_t mipLevels = 1;  // 0: the full chain
    uint32_t arraySize = 1;
    GpuFormat format = GpuFormat::R8G8B8A8_UNorm;
    uint32_t sampleCount = 1, sampleQuality = 0;
    GpuUsage usage = GpuUsage::Default;
    uint32_t bindFlags = kGpuBindShaderResource;
    uint32_t cpuAccess = 0;
};

struct GpuBufferDesc {
    uint32_t byteWidth = 0;
    GpuUsage usage = GpuUsage::Default;
    uint32_t bindFlags = kGpuBindVertexBuffer;
    uint32_t cpuAccess = 0;
};

// Initial contents of one subresource (mip level).
struct GpuSubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
};

struct GpuBox {
    uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

struct GpuMapped {
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

// Views: format Unknown takes the texture's own format.
struct GpuSrvDesc {
    GpuFormat format = GpuFormat::Unknown;
    uint32_t mostDetailedMip = 0;
    uint32_t mipLevels = ~0u;  // ~0: all from mostDetailedMip
};
struct GpuRtvDesc {
    GpuFormat format = GpuFormat::Unknown;
    uint32_t mipSlice = 0;
};
struct GpuDsvDesc {
    GpuFormat format = GpuFormat::D24_UNorm_S8_UInt;
    uint32_t mipSlice = 0;
};

enum class GpuInputClass : uint32_t { PerVertex, PerInstance };
struct GpuInputElement {
    const char* semantic = "";  // "POSITION", "COLOR", "TEXCOORD", ...
    uint32_t semanticIndex = 0;
    GpuFormat format = GpuFormat::R32G32B32_Float;
    uint32_t inputSlot = 0;
    uint32_t byteOffset = 0;
    GpuInputClass inputClass = GpuInputClass::PerVertex;
    uint32_t instanceStep = 0;
};

// Blend factors and operations, depth and stencil functions, with the numbering of the renderer's
// render states (the values the state layer maps into).
enum class GpuBlend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BlendFactor = 14,
    InvBlendFactor = 15,
};
enum class GpuBlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class GpuComparison : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8
};
enum class GpuStencilOp : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8
};
enum class GpuFill : uint32_t { Wireframe = 2, Solid = 3 };
enum class GpuCull : uint32_t { None = 1, Front = 2, Back = 3 };
enum class GpuAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
enum class GpuTopology : uint32_t {
    Undefined = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5
};

struct GpuBlendDesc {
    bool alphaToCoverage = false;
    bool enable = false;
    GpuBlend srcBlend = GpuBlend::One, destBlend = GpuBlend::Zero;
    GpuBlendOp blendOp = GpuBlendOp::Add;
    GpuBlend srcBlendAlpha = GpuBlend::One, destBlendAlpha = GpuBlend::Zero;
    GpuBlendOp blendOpAlpha = GpuBlendOp::Add;
    uint8_t writeMask = 0xF;  // bit 0 red, 1 green, 2 blue, 3 alpha
};

struct GpuStencilFace {
    GpuStencilOp failOp = GpuStencilOp::Keep;
    GpuStencilOp depthFailOp = GpuStencilOp::Keep;
    GpuStencilOp passOp = GpuStencilOp::Keep;
    GpuComparison func = GpuComparison::Always;
};
struct GpuDepthStencilDesc {
    bool depthEnable = true;
    bool depthWrite = true;
    GpuComparison depthFunc = GpuComparison::Less;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    GpuStencilFace front, back;
};

struct GpuRasterizerDesc {
    GpuFill fill = GpuFill::Solid;
    GpuCull cull = GpuCull::Back;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0, slopeScaledDepthBias = 0;
    bool depthClip = true;
    bool scissor = false;
    bool multisample = false, antialiasedLines = false;
};

// Filters: each of minification, magnification and mip is point or linear; anisotropic overrides.
struct GpuSamplerDesc {
    bool minLinear = true, magLinear = true, mipLinear = true;
    bool anisotropic = false;
    GpuAddress addressU = GpuAddress::Clamp, addressV = GpuAddress::Clamp, addressW = GpuAddress::Clamp;
    float mipLodBias = 0;
    uint32_t maxAnisotropy = 1;
    GpuComparison comparison = GpuComparison::Never;
    float border[4] = {0, 0, 0, 0};
    float minLod = 0, maxLod = 3.402823466e+38f;
};

struct GpuViewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};
struct GpuRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum GpuClearFlags : uint32_t { kGpuClearDepth = 1, kGpuClearStencil = 2 };

// ---- objects --------------------------------------------------------------------------

class GpuDevice;

class GpuObject {
  public:
    GpuObject(const GpuObject&) = delete;
    GpuObject& operator=(const GpuObject&) = delete;
    void AddRef() { ++refs_; }
    // Drops one reference; the object goes with the last one.
    void Release();
    int RefCount() const { return refs_; }

  protected:
    GpuObject() = default;
    virtual ~GpuObject() = default;

  private:
    int refs_ = 1;
};

// Releases p when set and clears it.
template <class T>
inline void Gpu_SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

enum class GpuResourceKind { Texture2D, Buffer };
class GpuResource : public GpuObject {
  public:
    GpuResourceKind Kind() const { return kind_; }

  protected:
    explicit GpuResource(GpuResourceKind k) : kind_(k) {}

  private:
    GpuResourceKind kind_;
};

class GpuTexture2D : public GpuResource {
  public:
    const GpuTextureDesc& Desc() const { return desc_; }

  protected:
    explicit GpuTexture2D(const GpuTextureDesc& d) : GpuResource(GpuResourceKind::Texture2D), desc_(d) {}
    GpuTextureDesc desc_;
};

class GpuBuffer : public GpuResource {
  public:
    const GpuBufferDesc& Desc() const { return desc_; }

  protected:
    explicit GpuBuffer(const GpuBufferDesc& d) : GpuResource(GpuResourceKind::Buffer), desc_(d) {}
    GpuBufferDesc desc_;
};

// A view holds a reference to its texture for its whole life.
template <class D>
class GpuView : public GpuObject {
  public:
    GpuTexture2D* Texture() const { return texture_; }
    const D& Desc() const { return desc_; }

  protected:
    GpuView(GpuTexture2D* t, const D& d) : texture_(t), desc_(d) { texture_->AddRef(); }
    ~GpuView() override { texture_->Release(); }
    GpuTexture2D* texture_;
    D desc_;
};
using GpuShaderResourceView = GpuView<GpuSrvDesc>;
using GpuRenderTargetView = GpuView<GpuRtvDesc>;
using GpuDepthStencilView = GpuView<GpuDsvDesc>;

template <class D>
class GpuStateObject : public GpuObject {
  public:
    const D& Desc() const { return desc_; }

  protected:
    explicit GpuStateObject(const D& d) : desc_(d) {}
    D desc_;
};
using GpuBlendState = GpuStateObject<GpuBlendDesc>;
using GpuDepthStencilState = GpuStateObject<GpuDepthStencilDesc>;
using GpuRasterizerState = GpuStateObject<GpuRasterizerDesc>;
using GpuSamplerState = GpuStateObject<GpuSamplerDesc>;

class GpuInputLayout : public GpuObject {
  public:
    const std::vector<GpuInputElement>& Elements() const { return elements_; }

  protected:
    GpuInputLayout(const GpuInputElement* e, uint32_t n);
    std::vector<GpuInputElement> elements_;
    std::vector<std::string> semantics_;  // owned copies of the semantic names
};

enum class GpuStage { Vertex, Pixel };
class GpuShader : public GpuObject {
  public:
    GpuStage Stage() const { return stage_; }
    const std::string& Source() const { return source_; }

  protected:
    GpuShader(GpuStage s, std::string src) : stage_(s), source_(std::move(src)) {}
    GpuStage stage_;
    std::string source_;
};
using GpuVertexShader = GpuShader;
using GpuPixelShader = GpuShader;

struct GpuSwapChainDesc {
    void* window = nullptr;  // the SDL_Window the frames are shown in
    uint32_t width = 0, height = 0;
    GpuFormat format = GpuFormat::B8G8R8A8_UNorm;
    uint32_t bufferCount = 1;
    bool windowed = true;
};

class GpuSwapChain : public GpuObject {
  public:
    const GpuSwapChainDesc& Desc() const { return desc_; }
    // A new reference to buffer 0, shared by the drivers.
    GpuResult GetBuffer(GpuTexture2D** out);
    GpuTexture2D* Buffer() const { return buffer_; }

  protected:
    explicit GpuSwapChain(const GpuSwapChainDesc& d) : desc_(d) {}
    ~GpuSwapChain() override { Gpu_SafeRelease(buffer_); }
    // The first half of a resize: refused while the buffer is held elsewhere; otherwise the new
    // description and the description of the new buffer (sizes at least 1, zero keeps the count,
    // Unknown keeps the format).
    GpuResult PrepareResize(uint32_t count, uint32_t width, uint32_t height, GpuFormat format,
                            GpuSwapChainDesc* d, GpuTextureDesc* buffer) const;
    // The second half: the new buffer replaces the old one.
    void SetBuffer(GpuTexture2D* buffer, const GpuSwapChainDesc& d);

    GpuSwapChainDesc desc_;
    GpuTexture2D* buffer_ = nullptr;
};

// ---- the device -----------------------------------------------------------------------

struct GpuAdapterInfo {
    std::string description;  // the renderer string
    uint64_t dedicatedVideoMemory = 0;
    int32_t outputWidth = 0, outputHeight = 0;  // desktop size of the first display; 0 when unknown
};

// Pixels written into one render target (a texture, or a window's buffer) while counting was on:
// fragments that draws wrote (those the depth and stencil tests kept), pixels cleared and pixels
// copied in.
struct GpuPixelCount {
    const GpuTexture2D* target = nullptr;
    uint32_t width = 0, height = 0;
    uint64_t drawn = 0, cleared = 0, copied = 0;
    uint32_t draws = 0, clears = 0, copies = 0;
    uint64_t Total() const { return drawn + cleared + copied; }
};

class GpuDevice {
  public:
    virtual ~GpuDevice() = default;

    virtual const char* DriverName() const = 0;
    // Feature level in the renderer's numbering (0xb000 for 11_0).
    virtual uint32_t FeatureLevel() const = 0;
    virtual uint32_t MaxTextureSize() const = 0;
    virtual GpuAdapterInfo AdapterInfo() const = 0;
    // kGpu_Ok while the device works; the reason it stopped otherwise.
    virtual GpuResult DeviceRemovedReason() const = 0;
    // Text of the last failure (shader compile log, context error), empty when none.
    virtual const std::string& LastErrorText() const = 0;

    // Creation. initial: one entry per mip level (may be null).
    virtual GpuResult CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                                      GpuTexture2D** out) = 0;
    virtual GpuResult CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial,
                                   GpuBuffer** out) = 0;
    virtual GpuResult CreateShaderResourceView(GpuTexture2D* t, const GpuSrvDesc* desc,
                                               GpuShaderResourceView** out) = 0;
    virtual GpuResult CreateRenderTargetView(GpuTexture2D* t, const GpuRtvDesc* desc,
                                             GpuRenderTargetView** out) = 0;
    virtual GpuResult CreateDepthStencilView(GpuTexture2D* t, const GpuDsvDesc* desc,
                                             GpuDepthStencilView** out) = 0;
    // The layout is matched against the inputs of vs; an input the elements lack fails the call.
    virtual GpuResult CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vs,
                                        GpuInputLayout** out) = 0;
    virtual GpuResult CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) = 0;
    virtual GpuResult CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) = 0;
    virtual GpuResult CreateBlendState(const GpuBlendDesc& d, GpuBlendState** out) = 0;
    virtual GpuResult CreateDepthStencilState(const GpuDepthStencilDesc& d, GpuDepthStencilState** out) = 0;
    virtual GpuResult CreateRasterizerState(const GpuRasterizerDesc& d, GpuRasterizerState** out) = 0;
    virtual GpuResult CreateSamplerState(const GpuSamplerDesc& d, GpuSamplerState** out) = 0;
    virtual GpuResult CheckMultisampleQualityLevels(GpuFormat f, uint32_t samples, uint32_t* levels) = 0;
    virtual GpuResult CheckFormatSupport(GpuFormat f, uint32_t* support) = 0;
    // Sampled textures made away from the drawing thread: a texture of Default usage, bound only as a
    // shader resource, of one sample, with the contents of each of its levels, made as CreateTexture2D
    // makes it but on the calling thread (any thread) while the drawing thread goes on, complete for
    // the drawing thread once the call returns. The texture is used and released on the drawing thread
    // only, and the device is not destroyed while a call is under way. A failure leaves LastErrorText
    // as it was: the caller makes the texture with CreateTexture2D instead. MakesTexturesAway, asked on
    // the drawing thread, tells whether the device offers it; the first ask readies it. A device that
    // cannot answers false to the first and kGpu_InvalidCall to the second.
    virtual bool MakesTexturesAway() { return false; }
    virtual GpuResult CreateTextureAway(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                                        GpuTexture2D** out) {
        (void)desc;
        (void)initial;
        *out = nullptr;
        return kGpu_InvalidCall;
    }

    // Pipeline state. Null objects select the defaults.
    virtual void IASetInputLayout(GpuInputLayout* layout) = 0;
    virtual void IASetPrimitiveTopology(GpuTopology t) = 0;
    virtual void IASetVertexBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers,
                                    const uint32_t* strides, const uint32_t* offsets) = 0;
    virtual void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) = 0;
    virtual void VSSetShader(GpuVertexShader* vs) = 0;
    virtual void PSSetShader(GpuPixelShader* ps) = 0;
    virtual void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) = 0;
    virtual void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) = 0;
    virtual void PSSetShaderResources(uint32_t slot, uint32_t count, GpuShaderResourceView* const* views) = 0;
    virtual void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) = 0;
    virtual void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                                    GpuDepthStencilView* depth) = 0;
    virtual void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) = 0;
    virtual void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) = 0;
    virtual void RSSetState(GpuRasterizerState* state) = 0;
    virtual void RSSetViewports(uint32_t count, const GpuViewport* viewports) = 0;
    virtual void RSSetScissorRects(uint32_t count, const GpuRect* rects) = 0;

    // Drawing and clearing.
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) = 0;
    virtual void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                                       uint8_t stencil) = 0;

    // Transfers. Subresource = mip level.
    virtual GpuResult Map(GpuResource* r, uint32_t subresource, GpuMap type, GpuMapped* out) = 0;
    virtual void Unmap(GpuResource* r, uint32_t subresource) = 0;
    virtual void UpdateSubresource(GpuResource* r, uint32_t subresource, const GpuBox* box, const void* data,
                                   uint32_t rowPitch, uint32_t depthPitch) = 0;
    virtual void CopyResource(GpuResource* dst, GpuResource* src) = 0;
    virtual void CopySubresourceRegion(GpuResource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t z,
                                       GpuResource* src, uint32_t srcSub, const GpuBox* box) = 0;
    virtual void ResolveSubresource(GpuResource* dst, uint32_t dstSub, GpuResource* src, uint32_t srcSub,
                                    GpuFormat format) = 0;
    virtual void Flush() = 0;

    // Presentation.
    virtual GpuResult CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** out) = 0;
    // A new reference to buffer 0.
    virtual GpuResult SwapChainGetBuffer(GpuSwapChain* sc, GpuTexture2D** out) = 0;
    // Fails while a reference to the old buffer is still held elsewhere.
    virtual GpuResult SwapChainResizeBuffers(GpuSwapChain* sc, uint32_t count, uint32_t width,
                                             uint32_t height, GpuFormat format) = 0;
    virtual GpuResult SwapChainSetFullscreenState(GpuSwapChain* sc, bool fullscreen) = 0;
    virtual GpuResult SwapChainPresent(GpuSwapChain* sc, uint32_t syncInterval) = 0;
    // A new reference to the window's own depth-stencil buffer, for a window whose buffer can be drawn
    // into as an ordinary colour target: one that keeps its pixels between presents and has alpha, a
    // 24-bit depth and an 8-bit stencil, at the swap chain's size. kGpu_NotFound for any other window.
    virtual GpuResult SwapChainGetDepthBuffer(GpuSwapChain* sc, GpuTexture2D** out) {
        (void)sc;
        *out = nullptr;
        return kGpu_NotFound;
    }

    // The view's contents are about to be overwritten whole: a clear of it still put off need not be
    // made. Devices that make clears at once ignore it.
    virtual void DiscardView(GpuRenderTargetView* view) { (void)view; }

    // Overdraw measurement: while on, every draw, clear and copy is counted by the target it writes.
    // A device that cannot count answers false and an empty list.
    virtual bool SetPixelCounting(bool on) {
        (void)on;
        return false;
    }
    // What was counted since counting began or since the last call, one entry per target, in the
    // order the targets were first written.
    virtual std::vector<GpuPixelCount> TakePixelCounts() { return {}; }
};

// The OpenGL 4.5 core driver over SDL2. window: an SDL_Window made with SDL_WINDOW_OPENGL, or null for a
// hidden window of the device's own (off-screen use). Null, with the reason in *error, when no context
// can be made.
GpuDevice* GpuDevice_CreateGL(void* window, std::string* error);
