// The OpenGL 4.5 core driver. Pipeline setters only record; Draw sends what changed, so the GL state
// seen by a draw is always the one the renderer asked for, whatever clears and copies did meanwhile.
// glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE) keeps row 0 at the top and depth 0 to 1 in every texture.
// The swap chain's buffer is the window's own framebuffer, whose row 0 is the bottom: drawing into it
// turns the clip origin round (and the viewport and scissor with it), so what is drawn there shows the
// right way up and the present only swaps.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <strings.h>

#include "platform/gpu/gl/gl_functions.h"
#include "platform/gpu/gpu.h"

using namespace zvgl;

namespace {

#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

struct GlFormat {
    GLenum internal, format, type;
};

GlFormat GlFormatOf(GpuFormat f) {
    switch (f) {
        case GpuFormat::R8G8B8A8_UNorm:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case GpuFormat::B8G8R8A8_UNorm:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        case GpuFormat::R8G8B8A8_UInt:
            return {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE};
        case GpuFormat::B4G4R4A4_UNorm:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case GpuFormat::R8_UNorm:
        case GpuFormat::A8_White:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case GpuFormat::R8G8_UNorm:
            return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case GpuFormat::R16_Float:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT};
        case GpuFormat::R32_Float:
            return {GL_R32F, GL_RED, GL_FLOAT};
        case GpuFormat::R16G16B16A16_Float:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
        case GpuFormat::R32G32_Float:
            return {GL_RG32F, GL_RG, GL_FLOAT};
        case GpuFormat::R32G32B32_Float:
            return {GL_RGB32F, GL_RGB, GL_FLOAT};
        case GpuFormat::R32G32B32A32_Float:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case GpuFormat::R24G8_Typeless:
        case GpuFormat::D24_UNorm_S8_UInt:
        case GpuFormat::R24_UNorm_X8_Typeless:
            return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
        case GpuFormat::BC1_UNorm:
            return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
        case GpuFormat::BC2_UNorm:
            return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
        case GpuFormat::BC3_UNorm:
            return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
        case GpuFormat::BC7_UNorm:
            return {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0};
        default:
            return {0, 0, 0};
    }
}

// The one channel becomes alpha over white.
void SampleAsWhite(GLuint name) {
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

bool IsDepth(GpuFormat f) {
    return f == GpuFormat::R24G8_Typeless || f == GpuFormat::D24_UNorm_S8_UInt ||
           f == GpuFormat::R24_UNorm_X8_Typeless;
}

// Depth texels: the renderer's layout keeps depth in the low 24 bits and stencil in the top byte,
// GL's packed layout the other way round.
uint32_t DepthToGl(uint32_t v) {
    return (v << 8) | (v >> 24);
}
uint32_t DepthFromGl(uint32_t v) {
    return (v >> 8) | (v << 24);
}

GLenum GlBlend(GpuBlend b) {
    switch (b) {
        case GpuBlend::Zero:
            return GL_ZERO;
        case GpuBlend::One:
            return GL_ONE;
        case GpuBlend::SrcColor:
            return GL_SRC_COLOR;
        case GpuBlend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case GpuBlend::SrcAlpha:
            return GL_SRC_ALPHA;
        case GpuBlend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case GpuBlend::DestAlpha:
            return GL_DST_ALPHA;
        case GpuBlend::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case GpuBlend::DestColor:
            return GL_DST_COLOR;
        case GpuBlend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case GpuBlend::SrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        case GpuBlend::BlendFactor:
            return GL_CONSTANT_COLOR;
        case GpuBlend::InvBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ZERO;
}

GLenum GlBlendOp(GpuBlendOp o) {
    switch (o) {
        case GpuBlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case GpuBlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case GpuBlendOp::Min:
            return GL_MIN;
        case GpuBlendOp::Max:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum GlCompare(GpuComparison c) {
    switch (c) {
        case GpuComparison::Never:
            return GL_NEVER;
        case GpuComparison::Less:
            return GL_LESS;
        case GpuComparison::Equal:
            return GL_EQUAL;
        case GpuComparison::LessEqual:
            return GL_LEQUAL;
        case GpuComparison::Greater:
            return GL_GREATER;
        case GpuComparison::NotEqual:
            return GL_NOTEQUAL;
        case GpuComparison::GreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum GlStencilOp(GpuStencilOp o) {
    switch (o) {
        case GpuStencilOp::Zero:
            return GL_ZERO;
        case GpuStencilOp::Replace:
            return GL_REPLACE;
        case GpuStencilOp::IncrSat:
            return GL_INCR;
        case GpuStencilOp::DecrSat:
            return GL_DECR;
        case GpuStencilOp::Invert:
            return GL_INVERT;
        case GpuStencilOp::Incr:
            return GL_INCR_WRAP;
        case GpuStencilOp::Decr:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLenum GlAddress(GpuAddress a) {
    switch (a) {
        case GpuAddress::Wrap:
            return GL_REPEAT;
        case GpuAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case GpuAddress::Border:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_CLAMP_TO_EDGE;
    }
}

GLenum GlTopology(GpuTopology t) {
    switch (t) {
        case GpuTopology::LineList:
            return GL_LINES;
        case GpuTopology::LineStrip:
            return GL_LINE_STRIP;
        case GpuTopology::TriangleList:
            return GL_TRIANGLES;
        case GpuTopology::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_POINTS;
    }
}

uint32_t MipCount(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    for (uint32_t s = std::max(w, h); s > 1; s /= 2) ++n;
    return n;
}

class GlDevice;

constexpr uint32_t kPendingColour = 0x100;

// Counts the GL names given back. A freed name may come back for a new object, so a change makes the
// device forget which names it left bound.
uint64_t g_namesFreed = 0;

// ---- objects ----------------------------------------------------------------------------

class GlTexture final : public GpuTexture2D {
  public:
    GlTexture(GlDevice* dev, const GpuTextureDesc& d) : GpuTexture2D(d), dev_(dev) {}
    ~GlTexture() override;
    GlDevice* dev_;
    GLuint name = 0;                        // 0 for staging textures and the window
    std::vector<std::vector<uint8_t>> cpu;  // staging and dynamic textures: one tight block per level
    SDL_Window* window = nullptr;           // set for a swap chain's buffer: the window's framebuffer
    // Kept in the window's byte order (B, G, R, A), so that copies between such textures and into the
    // window are plain memory copies where the driver can make them so.
    bool windowOrder = false;
    // A clear not yet made: it waits until a draw writes the texture (for depth and stencil, a draw
    // that tests them) or its texels are read, and a copy over all of it makes it needless, so a
    // buffer a frame never uses, or wholly replaces, costs nothing.
    uint32_t pendingClear = 0;  // kGpuClearDepth | kGpuClearStencil, or kPendingColour
    uint32_t pendingLevel = 0;
    float pendingDepth = 1;
    uint8_t pendingStencil = 0;
    float pendingColour[4] = {};
    void SetDesc(const GpuTextureDesc& d) { desc_ = d; }
};

class GlBuffer final : public GpuBuffer {
  public:
    GlBuffer(GlDevice* dev, const GpuBufferDesc& d) : GpuBuffer(d), dev_(dev) {}
    ~GlBuffer() override {
        if (name) {
            glDeleteBuffers(1, &name);
            ++g_namesFreed;
        }
    }
    GlDevice* dev_;
    GLuint name = 0;
    std::vector<uint8_t> cpu;  // staging buffers
    bool mapped = false;
};

template <class D>
class GlView final : public GpuView<D> {
  public:
    GlView(GpuTexture2D* t, const D& d, GLuint viewName) : GpuView<D>(t, d), name(viewName) {}
    ~GlView() override {
        if (name) {
            glDeleteTextures(1, &name);
            ++g_namesFreed;
        }
    }
    GLuint name;  // a texture view of its own, or 0 to use the texture's name
};

template <class D>
class GlState final : public GpuStateObject<D> {
  public:
    GlState(const D& d, GLuint n = 0) : GpuStateObject<D>(d), name(n) {}
    ~GlState() override {
        if (name) {
            glDeleteSamplers(1, &name);
            ++g_namesFreed;
        }
    }
    GLuint name;
};

// A program never changes once linked (uniforms live in buffers bound at the draw), so one program
// serves every request for the same stage and text: the device hands out the one object again.
class GlShader final : public GpuShader {
  public:
    GlShader(GlDevice* dev, GpuStage s, std::string src, GLuint prog)
        : GpuShader(s, std::move(src)), dev_(dev), program(prog) {}
    ~GlShader() override;
    GlDevice* dev_;
    GLuint program;
};

class GlInputLayout final : public GpuInputLayout {
  public:
    GlInputLayout(const GpuInputElement* e, uint32_t n) : GpuInputLayout(e, n) {}
    ~GlInputLayout() override {
        if (vao) {
            glDeleteVertexArrays(1, &vao);
            ++g_namesFreed;
        }
    }
    struct Binding {
        GLuint buffer = 0;
        uint32_t offset = 0, stride = 0;
        bool operator==(const Binding&) const = default;
    };
    GLuint vao = 0;
    // What the vertex array holds now, as of namesFreed.
    Binding bound[kGpuMaxVertexBuffers];
    GLuint boundIndex = 0;
    uint64_t namesFreed = 0;
};

class GlSwapChain final : public GpuSwapChain {
  public:
    explicit GlSwapChain(const GpuSwapChainDesc& d) : GpuSwapChain(d) {}
    using GpuSwapChain::PrepareResize;
    using GpuSwapChain::SetBuffer;
    int interval = -1;
};

GLuint TexName(GpuTexture2D* t) {
    return t ? static_cast<GlTexture*>(t)->name : 0;
}

SDL_Window* WindowOf(GpuTexture2D* t) {
    return t ? static_cast<GlTexture*>(t)->window : nullptr;
}

// The context keeps what is bound alive, as the renderer may let go of an object it left bound.
template <class T>
void Hold(T*& slot, T* object) {
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

// ---- the device -------------------------------------------------------------------------

class GlDevice final : public GpuDevice {
  public:
    ~GlDevice() override;
    bool Init(void* window, std::string* error);

    const char* DriverName() const override { return "opengl"; }
    uint32_t FeatureLevel() const override { return 0xb000; }
    uint32_t MaxTextureSize() const override { return maxTexture_; }
    GpuAdapterInfo AdapterInfo() const override { return adapter_; }
    GpuResult DeviceRemovedReason() const override { return kGpu_Ok; }
    const std::string& LastErrorText() const override { return lastError_; }

    GpuResult CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                              GpuTexture2D** out) override;
    GpuResult CreateBuffer(const GpuBufferDesc& desc, const GpuSubresourceData* initial,
                           GpuBuffer** out) override;
    GpuResult CreateShaderResourceView(GpuTexture2D* t, const GpuSrvDesc* desc,
                                       GpuShaderResourceView** out) override;
    GpuResult CreateRenderTargetView(GpuTexture2D* t, const GpuRtvDesc* desc,
                                     GpuRenderTargetView** out) override;
    GpuResult CreateDepthStencilView(GpuTexture2D* t, const GpuDsvDesc* desc,
                                     GpuDepthStencilView** out) override;
    GpuResult CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vs,
                                GpuInputLayout** out) override;
    GpuResult CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) override {
        return CreateShader(GpuStage::Vertex, code, size, out);
    }
    GpuResult CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) override {
        return CreateShader(GpuStage::Pixel, code, size, out);
    }
    GpuResult CreateBlendState(const GpuBlendDesc& d, GpuBlendState** out) override {
        *out = new GlState<GpuBlendDesc>(d);
        return kGpu_Ok;
    }
    GpuResult CreateDepthStencilState(const GpuDepthStencilDesc& d, GpuDepthStencilState** out) override {
        *out = new GlState<GpuDepthStencilDesc>(d);
        return kGpu_Ok;
    }
    GpuResult CreateRasterizerState(const GpuRasterizerDesc& d, GpuRasterizerState** out) override {
        *out = new GlState<GpuRasterizerDesc>(d);
        return kGpu_Ok;
    }
    GpuResult CreateSamplerState(const GpuSamplerDesc& d, GpuSamplerState** out) override;
    GpuResult CheckMultisampleQualityLevels(GpuFormat f, uint32_t samples, uint32_t* levels) override;
    GpuResult CheckFormatSupport(GpuFormat f, uint32_t* support) override;
    bool MakesTexturesAway() override {
        if (!awayTried_) StartAway();
        return awayContext_ != nullptr;
    }
    GpuResult CreateTextureAway(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                                GpuTexture2D** out) override;

    void IASetInputLayout(GpuInputLayout* layout) override {
        Hold(layout_, static_cast<GlInputLayout*>(layout));
        dirtyInput_ = true;
    }
    void IASetPrimitiveTopology(GpuTopology t) override { topology_ = t; }
    void IASetVertexBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets) override {
        for (uint32_t i = 0; i < count && slot + i < kGpuMaxVertexBuffers; ++i) {
            Hold(vb_[slot + i], static_cast<GlBuffer*>(buffers[i]));
            vbStride_[slot + i] = strides[i];
            vbOffset_[slot + i] = offsets[i];
        }
        dirtyInput_ = true;
    }
    void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) override {
        Hold(ib_, static_cast<GlBuffer*>(buffer));
        ibFormat_ = format;
        ibOffset_ = offset;
        dirtyInput_ = true;
    }
    void VSSetShader(GpuVertexShader* vs) override {
        Hold(vs_, static_cast<GlShader*>(vs));
        dirtyShaders_ = true;
    }
    void PSSetShader(GpuPixelShader* ps) override {
        Hold(ps_, static_cast<GlShader*>(ps));
        dirtyShaders_ = true;
    }
    void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
        SetBuffers(0, slot, count, buffers);
    }
    void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
        SetBuffers(kGpuPixelBufferBase, slot, count, buffers);
    }
    void PSSetShaderResources(uint32_t slot, uint32_t count, GpuShaderResourceView* const* views) override {
        for (uint32_t i = 0; i < count && slot + i < kGpuMaxTextureSlots; ++i) Hold(srv_[slot + i], views[i]);
        dirtyTextures_ = true;
    }
    void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) override {
        for (uint32_t i = 0; i < count && slot + i < kGpuMaxTextureSlots; ++i)
            Hold(sampler_[slot + i], samplers[i]);
        dirtyTextures_ = true;
    }
    void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                            GpuDepthStencilView* depth) override {
        for (int i = 0; i < kGpuMaxRenderTargets; ++i)
            Hold(rtv_[i], (i < static_cast<int>(count) && views) ? views[i] : nullptr);
        Hold(dsv_, depth);
        dirtyTargets_ = true;
    }
    void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) override {
        blend_ = state ? state->Desc() : GpuBlendDesc();
        for (int i = 0; i < 4; ++i) blendFactor_[i] = factor ? factor[i] : 1.0f;
        sampleMask_ = sampleMask;
        dirtyBlend_ = true;
    }
    void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override {
        depth_ = state ? state->Desc() : GpuDepthStencilDesc();
        stencilRef_ = stencilRef;
        dirtyDepth_ = true;
    }
    void RSSetState(GpuRasterizerState* state) override {
        raster_ = state ? state->Desc() : GpuRasterizerDesc();
        dirtyRaster_ = true;
    }
    void RSSetViewports(uint32_t count, const GpuViewport* viewports) override {
        if (count) viewport_ = viewports[0];
        dirtyViewport_ = true;
    }
    void RSSetScissorRects(uint32_t count, const GpuRect* rects) override {
        scissor_ = count ? rects[0] : GpuRect();
        dirtyViewport_ = true;
    }

    void Draw(uint32_t vertexCount, uint32_t startVertex) override;
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    void ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) override;
    void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                               uint8_t stencil) override;

    GpuResult Map(GpuResource* r, uint32_t subresource, GpuMap type, GpuMapped* out) override;
    void Unmap(GpuResource* r, uint32_t subresource) override;
    void UpdateSubresource(GpuResource* r, uint32_t subresource, const GpuBox* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch) override;
    void CopyResource(GpuResource* dst, GpuResource* src) override;
    void CopySubresourceRegion(GpuResource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t z,
                               GpuResource* src, uint32_t srcSub, const GpuBox* box) override;
    // Makes a put-off clear of the window's colour, or of its depth and stencil, on its framebuffer.
    void ClearWindow(GlTexture* t, uint32_t flags);
    // A texture's rectangle into the window's buffer, the rows turned round for the window and scaled
    // to its size when the player has resized it.
    void CopyIntoWindow(GlTexture* window, uint32_t x, uint32_t y, GlTexture* src, uint32_t srcSub,
                        const GpuBox* box);
    void ResolveSubresource(GpuResource* dst, uint32_t dstSub, GpuResource* src, uint32_t srcSub,
                            GpuFormat format) override;
    void Flush() override { glFlush(); }

    GpuResult CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** out) override;
    GpuResult SwapChainGetBuffer(GpuSwapChain* sc, GpuTexture2D** out) override;
    GpuResult SwapChainResizeBuffers(GpuSwapChain* sc, uint32_t count, uint32_t width, uint32_t height,
                                     GpuFormat format) override;
    GpuResult SwapChainSetFullscreenState(GpuSwapChain* sc, bool fullscreen) override;
    GpuResult SwapChainPresent(GpuSwapChain* sc, uint32_t syncInterval) override;
    GpuResult SwapChainGetDepthBuffer(GpuSwapChain* sc, GpuTexture2D** out) override;

    void DiscardView(GpuRenderTargetView* view) override;
    bool SetPixelCounting(bool on) override;
    std::vector<GpuPixelCount> TakePixelCounts() override;

    // A texture is going: forget the framebuffers that use it.
    void ForgetTexture(GLuint name);
    // A shader going: no later request is handed it.
    void ForgetShader(GlShader* s);
    // Gives a new single-level colour target its storage in the window's byte order; false leaves it
    // to the usual storage.
    bool InWindowOrder(GlTexture* t);
    // Makes a clear that was put off.
    void MakePendingClear(GlTexture* t);
    // The same for a texture the bound draw framebuffer holds at `drawBuffer` (depth and stencil: any),
    // cleared there: a clear of the framebuffer about to be drawn into is one the driver can fold into
    // the drawing.
    void MakePendingClearBound(GlTexture* t, GLint drawBuffer, uint32_t level);

  private:
    GpuResult CreateShader(GpuStage stage, const void* code, size_t size, GpuShader** out);
    // The texture of CreateTexture2D, in whichever of the device's contexts is current: a failure is
    // its code and *why. A render target's storage is chosen through the drawing context's bindings
    // (InWindowOrder); a sampled texture's making touches nothing of the device's.
    GpuResult MakeTexture(const GpuTextureDesc& desc, const GpuSubresourceData* initial, GpuTexture2D** out,
                          const char** why);
    // The context of CreateTextureAway and its thread, made when first asked for (a context costs the
    // drawing thread some milliseconds); nothing when the driver cannot share names between contexts.
    void StartAway();
    void ServeAway();
    void StopAway();
    // The entry of a target level in the counts, made on its first write.
    GpuPixelCount& CountOf(const GlTexture* t, uint32_t level);
    void CountClear(const GlTexture* t, uint32_t level);
    void CountCopy(const GlTexture* t, uint32_t level, uint64_t pixels);
    // Draws are counted by an occlusion query each, begun here, ended after the draw and read back
    // when the counts are taken; 0 when there is no target.
    GLuint BeginCountedDraw();
    void SetBuffers(uint32_t base, uint32_t slot, uint32_t count, GpuBuffer* const* buffers) {
        for (uint32_t i = 0; i < count && slot + i < kGpuMaxBufferSlots; ++i)
            Hold(cb_[base + slot + i], static_cast<GlBuffer*>(buffers[i]));
        dirtyBuffers_ = true;
    }
    bool ApplyState();  // false when there is nothing to draw into
    GLuint TargetFramebuffer();
    void ApplyViewport();
    // Copies a rectangle of colour texels between textures whose storage differs, through the scratch
    // framebuffers; a destination of 0 is the window, drawn into at (dx0, dy0)-(dx1, dy1) of its rows.
    void BlitColour(GlTexture* src, uint32_t srcLevel, const GpuBox& box, GLuint dst, uint32_t dstLevel,
                    GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLenum filter);
    // The window's pixels, top row first, in the byte order of `as` (the window's own when Unknown).
    void ReadWindow(GlTexture* src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, void* dst,
                    uint32_t dstRowPitch, GpuFormat as = GpuFormat::Unknown);
    void TextureRead(GlTexture* src, uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                     void* dst, uint32_t dstRowPitch);
    void TextureWrite(GlTexture* dst, uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                      const void* src, uint32_t srcRowPitch);
    void MarkAllDirty() {
        dirtyInput_ = dirtyShaders_ = dirtyBuffers_ = dirtyTextures_ = dirtyTargets_ = true;
        dirtyBlend_ = dirtyDepth_ = dirtyRaster_ = dirtyViewport_ = true;
    }
    GpuResult Fail(GpuResult r, const std::string& text) {
        lastError_ = text;
        return r;
    }

    SDL_Window* window_ = nullptr;
    bool ownWindow_ = false;
    bool videoInit_ = false;
    SDL_GLContext context_ = nullptr;
    uint32_t maxTexture_ = 2048;
    GpuAdapterInfo adapter_;
    std::string lastError_;
    GLuint pipeline_ = 0, scratchRead_ = 0, scratchDraw_ = 0;
    GLsync lastFrame_ = nullptr;  // passed once the frame last presented has been drawn
    std::map<std::vector<GLuint>, GLuint> framebuffers_;
    // The live shaders by stage and text (see GlShader); each entry goes with its shader.
    std::map<std::string, GlShader*> shaders_;

    // Recorded pipeline state.
    GlInputLayout* layout_ = nullptr;
    GpuTopology topology_ = GpuTopology::Undefined;
    GlBuffer* vb_[kGpuMaxVertexBuffers] = {};
    uint32_t vbStride_[kGpuMaxVertexBuffers] = {}, vbOffset_[kGpuMaxVertexBuffers] = {};
    GlBuffer* ib_ = nullptr;
    GpuFormat ibFormat_ = GpuFormat::R16_UInt;
    uint32_t ibOffset_ = 0;
    GlShader *vs_ = nullptr, *ps_ = nullptr;
    GlBuffer* cb_[kGpuPixelBufferBase + kGpuMaxBufferSlots] = {};
    GpuShaderResourceView* srv_[kGpuMaxTextureSlots] = {};
    GpuSamplerState* sampler_[kGpuMaxTextureSlots] = {};
    GpuRenderTargetView* rtv_[kGpuMaxRenderTargets] = {};
    GpuDepthStencilView* dsv_ = nullptr;
    GpuBlendDesc blend_;
    float blendFactor_[4] = {1, 1, 1, 1};
    uint32_t sampleMask_ = 0xFFFFFFFF;
    GpuDepthStencilDesc depth_;
    uint32_t stencilRef_ = 0;
    GpuRasterizerDesc raster_;
    GpuViewport viewport_;
    GpuRect scissor_;
    bool dirtyInput_ = true, dirtyShaders_ = true, dirtyBuffers_ = true, dirtyTextures_ = true;
    bool dirtyTargets_ = true, dirtyBlend_ = true, dirtyDepth_ = true, dirtyRaster_ = true;
    bool dirtyViewport_ = true;
    bool haveTarget_ = false;
    SDL_Window* targetWindow_ = nullptr;  // drawing into this window's framebuffer (origin lower left)
    GlTexture* targetWindowBuffer_ = nullptr;
    // The names bound in the context now.
    GLuint appliedVs_ = 0, appliedPs_ = 0, appliedVao_ = 0;
    GLuint appliedCb_[kGpuPixelBufferBase + kGpuMaxBufferSlots] = {};
    GLuint appliedTexture_[kGpuMaxTextureSlots] = {}, appliedSampler_[kGpuMaxTextureSlots] = {};
    uint64_t namesFreed_ = 0;
    // Overdraw measurement.
    bool counting_ = false;
    std::vector<GpuPixelCount> counts_;
    std::map<std::pair<const GlTexture*, uint32_t>, size_t> countIndex_;
    std::vector<std::pair<GLuint, size_t>> countQueries_;
    // Textures made away from the drawing thread: a context sharing its names with context_, current
    // on a thread of the device's own, on a hidden window of its own (a surface is current in one
    // thread at a time). The callers wait for their requests, served one at a time.
    struct AwayRequest {
        const GpuTextureDesc* desc;
        const GpuSubresourceData* initial;
        GpuTexture2D* made = nullptr;
        GpuResult result = kGpu_Fail;
        bool done = false;
    };
    SDL_Window* awayWindow_ = nullptr;
    SDL_GLContext awayContext_ = nullptr;
    std::thread awayThread_;
    std::mutex awayLock_;
    std::condition_variable awayWake_, awayDone_;
    std::deque<AwayRequest*> awayQueue_;  // under awayLock_, with awayStop_
    bool awayStop_ = false;
    bool awayTried_ = false;
};

GlTexture::~GlTexture() {
    if (name) {
        dev_->ForgetTexture(name);
        glDeleteTextures(1, &name);
        ++g_namesFreed;
    }
}

GlShader::~GlShader() {
    dev_->ForgetShader(this);
    glDeleteProgram(program);
    ++g_namesFreed;
}

GlDevice::~GlDevice() {
    StopAway();
    // Bound objects go first, while the context that owns their names still exists.
    Hold<GlInputLayout>(layout_, nullptr);
    for (auto*& b : vb_) Hold<GlBuffer>(b, nullptr);
    Hold<GlBuffer>(ib_, nullptr);
    Hold<GlShader>(vs_, nullptr);
    Hold<GlShader>(ps_, nullptr);
    for (auto*& b : cb_) Hold<GlBuffer>(b, nullptr);
    for (auto*& v : srv_) Hold<GpuShaderResourceView>(v, nullptr);
    for (auto*& v : sampler_) Hold<GpuSamplerState>(v, nullptr);
    for (auto*& v : rtv_) Hold<GpuRenderTargetView>(v, nullptr);
    Hold<GpuDepthStencilView>(dsv_, nullptr);
    if (context_) {
        for (auto& [key, fbo] : framebuffers_) glDeleteFramebuffers(1, &fbo);
        if (scratchRead_) glDeleteFramebuffers(1, &scratchRead_);
        if (scratchDraw_) glDeleteFramebuffers(1, &scratchDraw_);
        if (pipeline_) glDeleteProgramPipelines(1, &pipeline_);
        if (lastFrame_) glDeleteSync(lastFrame_);
        SDL_GL_DeleteContext(context_);
    }
    if (ownWindow_ && window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlDevice::Init(void* window, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("the video system could not start: ") + SDL_GetError();
        return false;
    }
    videoInit_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    window_ = static_cast<SDL_Window*>(window);
    if (!window_) {
        window_ = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ownWindow_ = true;
        if (!window_) {
            *error = std::string("no window for the OpenGL context: ") + SDL_GetError();
            return false;
        }
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        *error = std::string("no OpenGL 4.5 core context could be made: ") + SDL_GetError();
        return false;
    }
    const char* missing = nullptr;
    if (!zvgl::Load(&missing)) {
        *error = std::string("the OpenGL driver lacks ") + missing;
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 45) {
        *error =
            "OpenGL 4.5 is needed, the driver offers " + std::to_string(major) + "." + std::to_string(minor);
        return false;
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    GLint maxTex = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    maxTexture_ = std::min<uint32_t>(static_cast<uint32_t>(maxTex), kGpuMaxTextureSize);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    adapter_.description = renderer ? reinterpret_cast<const char*>(renderer) : "";
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        adapter_.outputWidth = mode.w;
        adapter_.outputHeight = mode.h;
    }
    glCreateProgramPipelines(1, &pipeline_);
    glBindProgramPipeline(pipeline_);
    glCreateFramebuffers(1, &scratchRead_);
    glCreateFramebuffers(1, &scratchDraw_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGetError();
    return true;
}

void GlDevice::StartAway() {
    awayTried_ = true;
    awayWindow_ = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!awayWindow_) return;
    int shared = 0;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &shared);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    awayContext_ = SDL_GL_CreateContext(awayWindow_);  // made current here: the drawing context comes back
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shared);
    SDL_GL_MakeCurrent(window_, context_);
    if (!awayContext_) {
        SDL_DestroyWindow(awayWindow_);
        awayWindow_ = nullptr;
        return;
    }
    awayThread_ = std::thread([this] { ServeAway(); });
}

void GlDevice::ServeAway() {
    const bool current = SDL_GL_MakeCurrent(awayWindow_, awayContext_) == 0;
    if (current) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // as the drawing context's
        glGetError();
    }
    std::unique_lock<std::mutex> held(awayLock_);
    for (;;) {
        awayWake_.wait(held, [&] { return awayStop_ || !awayQueue_.empty(); });
        if (awayQueue_.empty()) break;
        AwayRequest* r = awayQueue_.front();
        awayQueue_.pop_front();
        held.unlock();
        const char* why = nullptr;
        if (current) r->result = MakeTexture(*r->desc, r->initial, &r->made, &why);
        // The drawing context sees the texels once they are all written.
        if (r->made) glFinish();
        held.lock();
        r->done = true;
        awayDone_.notify_all();
    }
    held.unlock();
    SDL_GL_MakeCurrent(awayWindow_, nullptr);
    SDL_TLSCleanup();  // the window library's state of this thread
}

void GlDevice::StopAway() {
    if (!awayContext_) return;
    {
        std::lock_guard<std::mutex> held(awayLock_);
        awayStop_ = true;
    }
    awayWake_.notify_all();
    awayThread_.join();
    SDL_GL_DeleteContext(awayContext_);
    SDL_DestroyWindow(awayWindow_);
    awayContext_ = nullptr;
    awayWindow_ = nullptr;
}

GpuResult GlDevice::CreateTextureAway(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                                      GpuTexture2D** out) {
    *out = nullptr;
    if (desc.usage != GpuUsage::Default || desc.bindFlags != kGpuBindShaderResource || desc.cpuAccess != 0 ||
        desc.sampleCount != 1 || !initial)
        return kGpu_InvalidArg;
    AwayRequest r{&desc, initial};
    std::unique_lock<std::mutex> held(awayLock_);
    if (!awayContext_ || awayStop_) return kGpu_InvalidCall;
    awayQueue_.push_back(&r);
    awayWake_.notify_one();
    awayDone_.wait(held, [&] { return r.done; });
    *out = r.made;
    return r.result;
}

// ---- creation -----------------------------------------------------------------------------

GpuResult GlDevice::CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                                    GpuTexture2D** out) {
    const char* why = nullptr;
    GpuResult r = MakeTexture(desc, initial, out, &why);
    return Gpu_Failed(r) ? Fail(r, why) : r;
}

GpuResult GlDevice::MakeTexture(const GpuTextureDesc& in, const GpuSubresourceData* initial,
                                GpuTexture2D** out, const char** why) {
    *out = nullptr;
    GpuTextureDesc d = in;
    GlFormat gf = GlFormatOf(d.format);
    if (d.width == 0 || d.height == 0 || d.width > maxTexture_ || d.height > maxTexture_ || !gf.internal ||
        d.arraySize != 1 || d.sampleCount == 0) {
        *why = "texture description refused";
        return kGpu_InvalidArg;
    }
    uint32_t fullChain = MipCount(d.width, d.height);
    if (d.mipLevels == 0 || d.mipLevels > fullChain) d.mipLevels = fullChain;
    if (d.sampleCount > 1) d.mipLevels = 1;
    auto* t = new GlTexture(this, d);
    if (d.usage == GpuUsage::Staging || d.usage == GpuUsage::Dynamic) {
        t->cpu.resize(d.mipLevels);
        for (uint32_t l = 0; l < d.mipLevels; ++l) {
            uint32_t w = std::max(1u, d.width >> l), h = std::max(1u, d.height >> l);
            t->cpu[l].assign(
                static_cast<size_t>(GpuFormat_RowPitch(d.format, w)) * GpuFormat_Rows(d.format, h), 0);
        }
    }
    if (d.usage != GpuUsage::Staging) {
        if (d.sampleCount > 1) {
            glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &t->name);
            glTextureStorage2DMultisample(t->name, d.sampleCount, gf.internal, d.width, d.height, GL_TRUE);
        } else {
            glCreateTextures(GL_TEXTURE_2D, 1, &t->name);
            if (!InWindowOrder(t)) glTextureStorage2D(t->name, d.mipLevels, gf.internal, d.width, d.height);
            glTextureParameteri(t->name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(d.mipLevels - 1));
            // Without a sampler bound, sample as the default sampler does: linear, clamped.
            glTextureParameteri(t->name, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTextureParameteri(t->name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTextureParameteri(t->name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTextureParameteri(t->name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            if (d.format == GpuFormat::A8_White) SampleAsWhite(t->name);
        }
        if (glGetError() != GL_NO_ERROR) {
            // A name nothing was bound to or attached to: it goes without the device's bookkeeping.
            glDeleteTextures(1, &t->name);
            t->name = 0;
            t->Release();
            *why = "texture storage could not be made";
            return kGpu_OutOfMemory;
        }
    }
    if (initial) {
        for (uint32_t l = 0; l < d.mipLevels; ++l) {
            if (!initial[l].data) continue;
            uint32_t w = std::max(1u, d.width >> l), h = std::max(1u, d.height >> l);
            GpuBox box{0, 0, 0, w, h, 1};
            UpdateSubresource(t, l, &box, initial[l].data, initial[l].rowPitch, initial[l].slicePitch);
        }
    }
    *out = t;
    return kGpu_Ok;
}

bool GlDevice::InWindowOrder(GlTexture* t) {
    const GpuTextureDesc& d = t->Desc();
    if (d.format != GpuFormat::R8G8B8A8_UNorm || d.mipLevels != 1 || d.sampleCount != 1 ||
        d.usage != GpuUsage::Default || !(d.bindFlags & kGpuBindRenderTarget))
        return false;
    // A storage of the caller's own layout: the driver is free to keep the texels as B, G, R, A.
    glBindTexture(GL_TEXTURE_2D, t->name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    appliedTexture_[0] = ~GLuint{0};  // unit 0 held something else: sent again by the next draw
    dirtyTextures_ = true;
    GLint bits[4] = {};
    const GLenum channels[4] = {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                GL_TEXTURE_ALPHA_SIZE};
    for (int i = 0; i < 4; ++i) glGetTextureLevelParameteriv(t->name, 0, channels[i], &bits[i]);
    if (glGetError() != GL_NO_ERROR || bits[0] != 8 || bits[1] != 8 || bits[2] != 8 || bits[3] != 8) {
        // Not eight bits a channel: a fresh name takes the usual storage.
        glDeleteTextures(1, &t->name);
        ++g_namesFreed;
        glCreateTextures(GL_TEXTURE_2D, 1, &t->name);
        return false;
    }
    t->windowOrder = true;
    return true;
}

GpuResult GlDevice::CreateBuffer(const GpuBufferDesc& d, const GpuSubresourceData* initial, GpuBuffer** out) {
    *out = nullptr;
    if (d.byteWidth == 0) return Fail(kGpu_InvalidArg, "buffer of no size");
    if (d.usage == GpuUsage::Immutable && !(initial && initial->data))
        return Fail(kGpu_InvalidArg, "immutable buffer without contents");
    auto* b = new GlBuffer(this, d);
    const void* data = initial ? initial->data : nullptr;
    if (d.usage == GpuUsage::Staging) {
        b->cpu.assign(d.byteWidth, 0);
        if (data) std::memcpy(b->cpu.data(), data, d.byteWidth);
    } else {
        glCreateBuffers(1, &b->name);
        glNamedBufferStorage(b->name, d.byteWidth, data, GL_DYNAMIC_STORAGE_BIT | GL_MAP_WRITE_BIT);
        if (glGetError() != GL_NO_ERROR) {
            b->Release();
            return Fail(kGpu_OutOfMemory, "buffer storage could not be made");
        }
    }
    *out = b;
    return kGpu_Ok;
}

GpuResult GlDevice::CreateShaderResourceView(GpuTexture2D* t, const GpuSrvDesc* desc,
                                             GpuShaderResourceView** out) {
    *out = nullptr;
    if (!t || !(t->Desc().bindFlags & kGpuBindShaderResource) || !TexName(t))
        return Fail(kGpu_InvalidArg, "texture cannot be sampled");
    GpuSrvDesc d = desc ? *desc : GpuSrvDesc();
    const GpuTextureDesc& td = t->Desc();
    if (d.mostDetailedMip >= td.mipLevels) return Fail(kGpu_InvalidArg, "view starts past the last level");
    uint32_t levels = std::min(d.mipLevels, td.mipLevels - d.mostDetailedMip);
    GLuint name = 0;
    // A view of the whole texture samples the texture itself; a part of the chain needs a view of its own.
    if (td.sampleCount == 1 && (d.mostDetailedMip != 0 || levels != td.mipLevels)) {
        glGenTextures(1, &name);
        glTextureView(name, GL_TEXTURE_2D, TexName(t), GlFormatOf(td.format).internal, d.mostDetailedMip,
                      levels, 0, 1);
        if (td.format == GpuFormat::A8_White) SampleAsWhite(name);
    }
    d.mipLevels = levels;
    *out = new GlView<GpuSrvDesc>(t, d, name);
    return kGpu_Ok;
}

GpuResult GlDevice::CreateRenderTargetView(GpuTexture2D* t, const GpuRtvDesc* desc,
                                           GpuRenderTargetView** out) {
    *out = nullptr;
    if (!t || !(t->Desc().bindFlags & kGpuBindRenderTarget) || IsDepth(t->Desc().format))
        return Fail(kGpu_InvalidArg, "texture cannot be a render target");
    *out = new GlView<GpuRtvDesc>(t, desc ? *desc : GpuRtvDesc(), 0);
    return kGpu_Ok;
}

GpuResult GlDevice::CreateDepthStencilView(GpuTexture2D* t, const GpuDsvDesc* desc,
                                           GpuDepthStencilView** out) {
    *out = nullptr;
    if (!t || !(t->Desc().bindFlags & kGpuBindDepthStencil) || !IsDepth(t->Desc().format))
        return Fail(kGpu_InvalidArg, "texture cannot be a depth buffer");
    *out = new GlView<GpuDsvDesc>(t, desc ? *desc : GpuDsvDesc(), 0);
    return kGpu_Ok;
}

GpuResult GlDevice::CreateShader(GpuStage stage, const void* code, size_t size, GpuShader** out) {
    *out = nullptr;
    if (!code || size == 0) return Fail(kGpu_InvalidArg, "empty shader");
    std::string src(static_cast<const char*>(code), size);
    src.resize(strnlen(src.c_str(), src.size()));  // a blob may carry its terminator
    std::string key = std::to_string(static_cast<int>(stage)) + ':' + src;
    if (auto found = shaders_.find(key); found != shaders_.end()) {
        found->second->AddRef();
        *out = found->second;
        return kGpu_Ok;
    }
    const char* text = src.c_str();
    GLuint prog =
        glCreateShaderProgramv(stage == GpuStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &text);
    GLint ok = 0;
    if (prog) glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log;
        if (prog) {
            GLint len = 0;
            glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
            log.resize(static_cast<size_t>(std::max(len, 1)));
            glGetProgramInfoLog(prog, len, nullptr, log.data());
            log.resize(strnlen(log.c_str(), log.size()));
            glDeleteProgram(prog);
        }
        return Fail(kGpu_InvalidArg, log.empty() ? "shader refused" : log);
    }
    auto* made = new GlShader(this, stage, std::move(src), prog);
    shaders_.emplace(std::move(key), made);
    *out = made;
    return kGpu_Ok;
}

void GlDevice::ForgetShader(GlShader* s) {
    for (auto it = shaders_.begin(); it != shaders_.end(); ++it)
        if (it->second == s) {
            shaders_.erase(it);
            return;
        }
}

namespace {
struct AttribFormat {
    GLint size;
    GLenum type;
    bool normalized, integer;
};
bool AttribFormatOf(GpuFormat f, AttribFormat* a) {
    switch (f) {
        case GpuFormat::R32_Float:
            *a = {1, GL_FLOAT, false, false};
            return true;
        case GpuFormat::R32G32_Float:
            *a = {2, GL_FLOAT, false, false};
            return true;
        case GpuFormat::R32G32B32_Float:
            *a = {3, GL_FLOAT, false, false};
            return true;
        case GpuFormat::R32G32B32A32_Float:
            *a = {4, GL_FLOAT, false, false};
            return true;
        case GpuFormat::R8G8B8A8_UNorm:
            *a = {4, GL_UNSIGNED_BYTE, true, false};
            return true;
        case GpuFormat::B8G8R8A8_UNorm:
            *a = {GL_BGRA, GL_UNSIGNED_BYTE, true, false};
            return true;
        case GpuFormat::R8G8B8A8_UInt:
            *a = {4, GL_UNSIGNED_BYTE, false, true};
            return true;
        default:
            return false;
    }
}
}  // namespace

GpuResult GlDevice::CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuVertexShader* vs,
                                      GpuInputLayout** out) {
    *out = nullptr;
    if (!vs || vs->Stage() != GpuStage::Vertex || (count && !elements))
        return Fail(kGpu_InvalidArg, "input layout needs a vertex shader");
    GLuint prog = static_cast<GlShader*>(vs)->program;
    auto* layout = new GlInputLayout(elements, count);
    glCreateVertexArrays(1, &layout->vao);
    GLint inputs = 0;
    glGetProgramInterfaceiv(prog, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &inputs);
    for (GLint i = 0; i < inputs; ++i) {
        char name[128];
        glGetProgramResourceName(prog, GL_PROGRAM_INPUT, static_cast<GLuint>(i), sizeof name, nullptr, name);
        if (std::strncmp(name, "gl_", 3) == 0) continue;
        const GLenum prop = GL_LOCATION;
        GLint location = -1;
        glGetProgramResourceiv(prog, GL_PROGRAM_INPUT, static_cast<GLuint>(i), 1, &prop, 1, nullptr,
                               &location);
        const GpuInputElement* match = nullptr;
        for (const GpuInputElement& e : layout->Elements()) {
            std::string want = "in_" + std::string(e.semantic) + std::to_string(e.semanticIndex);
            if (strcasecmp(want.c_str(), name) == 0) {
                match = &e;
                break;
            }
        }
        AttribFormat af;
        if (!match || location < 0 || !AttribFormatOf(match->format, &af) ||
            match->inputSlot >= kGpuMaxVertexBuffers) {
            layout->Release();
            return Fail(kGpu_InvalidArg, std::string("the layout does not provide the shader input ") + name);
        }
        GLuint loc = static_cast<GLuint>(location);
        glEnableVertexArrayAttrib(layout->vao, loc);
        if (af.integer)
            glVertexArrayAttribIFormat(layout->vao, loc, af.size, af.type, match->byteOffset);
        else
            glVertexArrayAttribFormat(layout->vao, loc, af.size, af.type, af.normalized, match->byteOffset);
        glVertexArrayAttribBinding(layout->vao, loc, match->inputSlot);
        if (match->inputClass == GpuInputClass::PerInstance)
            glVertexArrayBindingDivisor(layout->vao, match->inputSlot, std::max(1u, match->instanceStep));
    }
    *out = layout;
    return kGpu_Ok;
}

GpuResult GlDevice::CreateSamplerState(const GpuSamplerDesc& d, GpuSamplerState** out) {
    GLuint s = 0;
    glCreateSamplers(1, &s);
    GLenum minFilter = d.minLinear ? (d.mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                   : (d.mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    GLenum magFilter = d.magLinear ? GL_LINEAR : GL_NEAREST;
    if (d.anisotropic) {
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
        magFilter = GL_LINEAR;
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY,
                            static_cast<float>(std::clamp(d.maxAnisotropy, 1u, 16u)));
    }
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlAddress(d.addressU)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlAddress(d.addressV)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, static_cast<GLint>(GlAddress(d.addressW)));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d.mipLodBias);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.minLod);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.maxLod);
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, d.border);
    glGetError();  // anisotropy may be missing; the rest of the sampler stands
    *out = new GlState<GpuSamplerDesc>(d, s);
    return kGpu_Ok;
}

GpuResult GlDevice::CheckMultisampleQualityLevels(GpuFormat f, uint32_t samples, uint32_t* levels) {
    *levels = 0;
    GlFormat gf = GlFormatOf(f);
    if (!gf.internal || GpuFormat_IsCompressed(f)) return kGpu_Ok;
    if (samples <= 1) {
        *levels = 1;
        return kGpu_Ok;
    }
    GLint n = 0;
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, gf.internal, GL_NUM_SAMPLE_COUNTS, 1, &n);
    std::vector<GLint> counts(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, gf.internal, GL_SAMPLES, n, counts.data());
    for (GLint c : counts)
        if (static_cast<uint32_t>(c) == samples) *levels = 1;
    return kGpu_Ok;
}

GpuResult GlDevice::CheckFormatSupport(GpuFormat f, uint32_t* support) {
    *support = 0;
    GlFormat gf = GlFormatOf(f);
    if (!gf.internal) return kGpu_InvalidArg;
    uint32_t s = kGpuSupportTexture2D | kGpuSupportShaderSample;
    if (GpuFormat_IsCompressed(f)) {
        *support = s;
        return kGpu_Ok;
    }
    if (IsDepth(f)) {
        *support = s | kGpuSupportDepthStencil;
        return kGpu_Ok;
    }
    if (f == GpuFormat::R16_UInt || f == GpuFormat::R32_UInt) {
        *support = kGpuSupportBuffer;
        return kGpu_Ok;
    }
    s |= kGpuSupportRenderTarget | kGpuSupportMultisampleRenderTarget;
    if (f != GpuFormat::R8G8B8A8_UInt) s |= kGpuSupportBlendable;
    AttribFormat af;
    if (AttribFormatOf(f, &af)) s |= kGpuSupportVertexBuffer;
    *support = s;
    return kGpu_Ok;
}

// ---- drawing ------------------------------------------------------------------------------

void GlDevice::ForgetTexture(GLuint name) {
    for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
        if (std::find(it->first.begin(), it->first.end(), name) != it->first.end()) {
            glDeleteFramebuffers(1, &it->second);
            it = framebuffers_.erase(it);
            dirtyTargets_ = true;
        } else {
            ++it;
        }
    }
}

GLuint GlDevice::TargetFramebuffer() {
    // Key: (texture, level) of each colour slot, then the depth texture.
    std::vector<GLuint> key;
    bool any = false;
    for (auto* v : rtv_) {
        key.push_back(v ? TexName(v->Texture()) : 0);
        key.push_back(v ? v->Desc().mipSlice : 0);
        any |= v != nullptr;
    }
    key.push_back(dsv_ ? TexName(dsv_->Texture()) : 0);
    key.push_back(dsv_ ? dsv_->Desc().mipSlice : 0);
    any |= dsv_ != nullptr;
    if (!any) return 0;
    auto it = framebuffers_.find(key);
    if (it != framebuffers_.end()) return it->second;
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    GLenum draw[kGpuMaxRenderTargets];
    for (int i = 0; i < kGpuMaxRenderTargets; ++i) {
        draw[i] = rtv_[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (rtv_[i])
            glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0 + i, TexName(rtv_[i]->Texture()),
                                      static_cast<GLint>(rtv_[i]->Desc().mipSlice));
    }
    glNamedFramebufferDrawBuffers(fbo, kGpuMaxRenderTargets, draw);
    if (dsv_)
        glNamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, TexName(dsv_->Texture()),
                                  static_cast<GLint>(dsv_->Desc().mipSlice));
    framebuffers_[key] = fbo;
    return fbo;
}

bool GlDevice::ApplyState() {
    if (dirtyTargets_) {
        GlTexture* windowBuffer =
            rtv_[0] && WindowOf(rtv_[0]->Texture()) ? static_cast<GlTexture*>(rtv_[0]->Texture()) : nullptr;
        SDL_Window* window = windowBuffer ? windowBuffer->window : nullptr;
        if (window && window != window_ && SDL_GL_MakeCurrent(window, context_) == 0) window_ = window;
        GLuint fbo = window ? 0 : TargetFramebuffer();
        haveTarget_ = window != nullptr || fbo != 0;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        if ((window != nullptr) != (targetWindow_ != nullptr))
            glClipControl(window ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        targetWindow_ = window;
        targetWindowBuffer_ = windowBuffer;
        dirtyViewport_ = true;  // the window's rows count from the bottom
        dirtyTargets_ = false;
    }
    if (!haveTarget_ || !vs_ || !layout_) return false;
    // A depth-stencil buffer the draw tests or writes gets its put-off clear first (GL writes depth
    // and stencil only while their tests are on).
    // The window's own depth-stencil buffer serves only draws into the window.
    if (dsv_ && (depth_.depthEnable || depth_.stencilEnable) && (targetWindow_ || !WindowOf(dsv_->Texture())))
        MakePendingClearBound(static_cast<GlTexture*>(dsv_->Texture()), 0, dsv_->Desc().mipSlice);
    for (int i = 0; i < kGpuMaxRenderTargets; ++i)
        if (rtv_[i])
            MakePendingClearBound(static_cast<GlTexture*>(rtv_[i]->Texture()), i, rtv_[i]->Desc().mipSlice);
    // What is already bound stays: only the slots that differ are sent.
    if (namesFreed_ != g_namesFreed) {
        constexpr GLuint kUnknown = ~GLuint{0};
        appliedVs_ = appliedPs_ = appliedVao_ = kUnknown;
        std::fill(std::begin(appliedCb_), std::end(appliedCb_), kUnknown);
        std::fill(std::begin(appliedTexture_), std::end(appliedTexture_), kUnknown);
        std::fill(std::begin(appliedSampler_), std::end(appliedSampler_), kUnknown);
        namesFreed_ = g_namesFreed;
    }
    if (dirtyShaders_) {
        const GLuint vs = vs_->program, ps = ps_ ? ps_->program : 0;
        if (vs != appliedVs_) glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vs);
        if (ps != appliedPs_) glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, ps);
        appliedVs_ = vs;
        appliedPs_ = ps;
        dirtyShaders_ = false;
    }
    if (dirtyInput_) {
        if (layout_->vao != appliedVao_) glBindVertexArray(layout_->vao);
        appliedVao_ = layout_->vao;
        if (layout_->namesFreed != g_namesFreed) {
            for (auto& b : layout_->bound) b.buffer = ~GLuint{0};
            layout_->boundIndex = ~GLuint{0};
            layout_->namesFreed = g_namesFreed;
        }
        for (int i = 0; i < kGpuMaxVertexBuffers; ++i) {
            const GlInputLayout::Binding b{vb_[i] ? vb_[i]->name : 0, vbOffset_[i], vbStride_[i]};
            if (b == layout_->bound[i]) continue;
            glVertexArrayVertexBuffer(layout_->vao, static_cast<GLuint>(i), b.buffer,
                                      static_cast<GLintptr>(b.offset), static_cast<GLsizei>(b.stride));
            layout_->bound[i] = b;
        }
        const GLuint ib = ib_ ? ib_->name : 0;
        if (ib != layout_->boundIndex) glVertexArrayElementBuffer(layout_->vao, ib);
        layout_->boundIndex = ib;
        dirtyInput_ = false;
    }
    if (dirtyBuffers_) {
        for (GLuint i = 0; i < static_cast<GLuint>(std::size(cb_)); ++i) {
            const GLuint name = cb_[i] ? cb_[i]->name : 0;
            if (name != appliedCb_[i]) glBindBufferBase(GL_UNIFORM_BUFFER, i, name);
            appliedCb_[i] = name;
        }
        dirtyBuffers_ = false;
    }
    if (dirtyTextures_) {
        for (GLuint i = 0; i < kGpuMaxTextureSlots; ++i) {
            GpuShaderResourceView* v = srv_[i];
            GLuint name = 0;
            if (v) {
                auto* t = static_cast<GlTexture*>(v->Texture());
                if (t->pendingClear) MakePendingClear(t);
                name = static_cast<GlView<GpuSrvDesc>*>(v)->name ? static_cast<GlView<GpuSrvDesc>*>(v)->name
                                                                 : t->name;
            }
            const GLuint sampler = sampler_[i] ? static_cast<GlState<GpuSamplerDesc>*>(sampler_[i])->name : 0;
            if (name != appliedTexture_[i]) glBindTextureUnit(i, name);
            if (sampler != appliedSampler_[i]) glBindSampler(i, sampler);
            appliedTexture_[i] = name;
            appliedSampler_[i] = sampler;
        }
        dirtyTextures_ = false;
    }
    if (dirtyBlend_) {
        const GpuBlendDesc& b = blend_;
        if (b.enable)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glBlendFuncSeparate(GlBlend(b.srcBlend), GlBlend(b.destBlend), GlBlend(b.srcBlendAlpha),
                            GlBlend(b.destBlendAlpha));
        glBlendEquationSeparate(GlBlendOp(b.blendOp), GlBlendOp(b.blendOpAlpha));
        glColorMask(b.writeMask & 1, (b.writeMask >> 1) & 1, (b.writeMask >> 2) & 1, (b.writeMask >> 3) & 1);
        glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
        if (b.alphaToCoverage)
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        else
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        if (sampleMask_ != 0xFFFFFFFF) {
            glEnable(GL_SAMPLE_MASK);
            glSampleMaski(0, sampleMask_);
        } else {
            glDisable(GL_SAMPLE_MASK);
        }
        dirtyBlend_ = false;
    }
    if (dirtyDepth_) {
        const GpuDepthStencilDesc& d = depth_;
        if (d.depthEnable)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(d.depthFunc));
        glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
        if (d.stencilEnable)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        const GpuStencilFace* faces[2] = {&d.front, &d.back};
        const GLenum glFaces[2] = {GL_FRONT, GL_BACK};
        for (int i = 0; i < 2; ++i) {
            glStencilFuncSeparate(glFaces[i], GlCompare(faces[i]->func), static_cast<GLint>(stencilRef_),
                                  d.stencilReadMask);
            glStencilOpSeparate(glFaces[i], GlStencilOp(faces[i]->failOp), GlStencilOp(faces[i]->depthFailOp),
                                GlStencilOp(faces[i]->passOp));
        }
        glStencilMask(d.stencilWriteMask);
        dirtyDepth_ = false;
    }
    if (dirtyRaster_) {
        const GpuRasterizerDesc& r = raster_;
        glPolygonMode(GL_FRONT_AND_BACK, r.fill == GpuFill::Wireframe ? GL_LINE : GL_FILL);
        if (r.cull == GpuCull::None) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(r.cull == GpuCull::Front ? GL_FRONT : GL_BACK);
        }
        // The upper-left origin also turns GL's winding round, so on-screen clockwise stays GL_CW.
        glFrontFace(r.frontCounterClockwise ? GL_CCW : GL_CW);
        if (r.depthClip)
            glDisable(GL_DEPTH_CLAMP);
        else
            glEnable(GL_DEPTH_CLAMP);
        if (r.scissor)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        if (r.depthBias != 0 || r.slopeScaledDepthBias != 0) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(r.slopeScaledDepthBias, static_cast<float>(r.depthBias));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        dirtyRaster_ = false;
    }
    if (dirtyViewport_) {
        ApplyViewport();
        dirtyViewport_ = false;
    }
    return true;
}

void GlDevice::ApplyViewport() {
    float x = viewport_.x, y = viewport_.y, w = viewport_.width, h = viewport_.height;
    float sl = static_cast<float>(scissor_.left), st = static_cast<float>(scissor_.top);
    float sw = static_cast<float>(std::max(0, scissor_.right - scissor_.left));
    float sh = static_cast<float>(std::max(0, scissor_.bottom - scissor_.top));
    if (targetWindow_) {
        // Rows count up from the window's bottom, and a window the player has resized shows the
        // whole buffer stretched over it.
        int ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(targetWindow_, &ww, &wh);
        const GpuTextureDesc& d = targetWindowBuffer_->Desc();
        const float sx = d.width ? static_cast<float>(ww) / static_cast<float>(d.width) : 1.0f;
        const float sy = d.height ? static_cast<float>(wh) / static_cast<float>(d.height) : 1.0f;
        x *= sx;
        w *= sx;
        y = static_cast<float>(wh) - (y + h) * sy;
        h *= sy;
        sl *= sx;
        sw *= sx;
        st = static_cast<float>(wh) - (st + sh) * sy;
        sh *= sy;
    }
    glViewportIndexedf(0, x, y, w, h);
    glDepthRangeIndexed(0, viewport_.minDepth, viewport_.maxDepth);
    glScissorIndexed(0, static_cast<GLint>(std::lround(sl)), static_cast<GLint>(std::lround(st)),
                     static_cast<GLsizei>(std::lround(sw)), static_cast<GLsizei>(std::lround(sh)));
}

void GlDevice::Draw(uint32_t vertexCount, uint32_t startVertex) {
    if (vertexCount == 0 || topology_ == GpuTopology::Undefined || !ApplyState()) return;
    const GLuint query = counting_ ? BeginCountedDraw() : 0;
    glDrawArrays(GlTopology(topology_), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
    if (query) glEndQuery(GL_SAMPLES_PASSED);
}

void GlDevice::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    if (indexCount == 0 || !ib_ || topology_ == GpuTopology::Undefined || !ApplyState()) return;
    bool wide = ibFormat_ == GpuFormat::R32_UInt;
    uintptr_t offset = ibOffset_ + static_cast<uintptr_t>(startIndex) * (wide ? 4 : 2);
    const GLuint query = counting_ ? BeginCountedDraw() : 0;
    glDrawElementsBaseVertex(GlTopology(topology_), static_cast<GLsizei>(indexCount),
                             wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(offset), baseVertex);
    if (query) glEndQuery(GL_SAMPLES_PASSED);
}

// ---- overdraw measurement -----------------------------------------------------------------

bool GlDevice::SetPixelCounting(bool on) {
    counting_ = on;
    return true;
}

GpuPixelCount& GlDevice::CountOf(const GlTexture* t, uint32_t level) {
    const auto key = std::make_pair(t, level);
    auto found = countIndex_.find(key);
    if (found != countIndex_.end()) return counts_[found->second];
    countIndex_.emplace(key, counts_.size());
    GpuPixelCount c;
    c.target = t;
    c.width = std::max(1u, t->Desc().width >> level);
    c.height = std::max(1u, t->Desc().height >> level);
    counts_.push_back(c);
    return counts_.back();
}

void GlDevice::CountClear(const GlTexture* t, uint32_t level) {
    if (!counting_) return;
    GpuPixelCount& c = CountOf(t, level);
    c.cleared += uint64_t{c.width} * c.height;
    ++c.clears;
}

void GlDevice::CountCopy(const GlTexture* t, uint32_t level, uint64_t pixels) {
    if (!counting_) return;
    GpuPixelCount& c = CountOf(t, level);
    c.copied += pixels;
    ++c.copies;
}

GLuint GlDevice::BeginCountedDraw() {
    const GlTexture* target = nullptr;
    uint32_t level = 0;
    if (rtv_[0]) {
        target = static_cast<const GlTexture*>(rtv_[0]->Texture());
        level = rtv_[0]->Desc().mipSlice;
    } else if (dsv_) {
        target = static_cast<const GlTexture*>(dsv_->Texture());
        level = dsv_->Desc().mipSlice;
    }
    if (!target) return 0;
    GLuint query = 0;
    glGenQueries(1, &query);
    if (!query) return 0;
    GpuPixelCount& c = CountOf(target, level);
    ++c.draws;
    countQueries_.emplace_back(query, countIndex_[std::make_pair(target, level)]);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    return query;
}

std::vector<GpuPixelCount> GlDevice::TakePixelCounts() {
    for (const auto& [query, entry] : countQueries_) {
        GLuint64 samples = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
        glDeleteQueries(1, &query);
        counts_[entry].drawn += samples;
    }
    countQueries_.clear();
    countIndex_.clear();
    std::vector<GpuPixelCount> taken;
    taken.swap(counts_);
    return taken;
}

void GlDevice::DiscardView(GpuRenderTargetView* view) {
    if (!view) return;
    auto* t = static_cast<GlTexture*>(view->Texture());
    if (t->pendingClear == kPendingColour && t->pendingLevel == view->Desc().mipSlice) t->pendingClear = 0;
}

void GlDevice::ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) {
    if (!view) return;
    auto* t = static_cast<GlTexture*>(view->Texture());
    if (t->pendingClear && t->pendingLevel != view->Desc().mipSlice) MakePendingClear(t);
    t->pendingLevel = view->Desc().mipSlice;
    std::copy(rgba, rgba + 4, t->pendingColour);
    t->pendingClear = kPendingColour;
    for (GpuShaderResourceView* v : srv_)
        if (v && v->Texture() == t) MakePendingClear(t);
}

void GlDevice::ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                                     uint8_t stencil) {
    flags &= kGpuClearDepth | kGpuClearStencil;
    if (!view || !flags) return;
    auto* t = static_cast<GlTexture*>(view->Texture());
    if (t->pendingClear && t->pendingLevel != view->Desc().mipSlice) MakePendingClear(t);
    t->pendingLevel = view->Desc().mipSlice;
    if (flags & kGpuClearDepth) t->pendingDepth = depth;
    if (flags & kGpuClearStencil) t->pendingStencil = stencil;
    t->pendingClear |= flags;
    // A buffer bound for sampling is read by the next draw, whatever that draw tests.
    for (GpuShaderResourceView* v : srv_)
        if (v && v->Texture() == t) MakePendingClear(t);
}

void GlDevice::MakePendingClearBound(GlTexture* t, GLint drawBuffer, uint32_t level) {
    if (!t || !t->pendingClear) return;
    // Drawing into the window binds its own framebuffer, which holds none of the textures.
    if (!t->name || targetWindow_ || t->pendingLevel != level) return MakePendingClear(t);
    const uint32_t flags = t->pendingClear;
    t->pendingClear = 0;
    CountClear(t, level);
    glDisable(GL_SCISSOR_TEST);
    if (flags & kPendingColour) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearBufferfv(GL_COLOR, drawBuffer, t->pendingColour);
        dirtyRaster_ = dirtyBlend_ = true;
        return;
    }
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    if ((flags & kGpuClearDepth) && (flags & kGpuClearStencil)) {
        glClearBufferfi(GL_DEPTH_STENCIL, 0, t->pendingDepth, t->pendingStencil);
    } else if (flags & kGpuClearDepth) {
        glClearBufferfv(GL_DEPTH, 0, &t->pendingDepth);
    } else {
        const GLint stencil = t->pendingStencil;
        glClearBufferiv(GL_STENCIL, 0, &stencil);
    }
    dirtyRaster_ = dirtyDepth_ = true;
}

void GlDevice::MakePendingClear(GlTexture* t) {
    if (!t || !t->pendingClear) return;
    const uint32_t flags = t->pendingClear;
    t->pendingClear = 0;
    if (t->window || t->name) CountClear(t, t->pendingLevel);
    if (t->window) return ClearWindow(t, flags);
    if (!t->name) return;
    // Clears ignore scissor and write masks; the next draw sends its own again.
    glDisable(GL_SCISSOR_TEST);
    if (flags & kPendingColour) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glNamedFramebufferTexture(scratchDraw_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        glNamedFramebufferTexture(scratchDraw_, GL_COLOR_ATTACHMENT0, t->name,
                                  static_cast<GLint>(t->pendingLevel));
        GLenum draw = GL_COLOR_ATTACHMENT0;
        glNamedFramebufferDrawBuffers(scratchDraw_, 1, &draw);
        glClearNamedFramebufferfv(scratchDraw_, GL_COLOR, 0, t->pendingColour);
        glNamedFramebufferTexture(scratchDraw_, GL_COLOR_ATTACHMENT0, 0, 0);
        dirtyRaster_ = dirtyBlend_ = true;
        return;
    }
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glNamedFramebufferTexture(scratchDraw_, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(scratchDraw_, GL_DEPTH_STENCIL_ATTACHMENT, t->name,
                              static_cast<GLint>(t->pendingLevel));
    GLenum none = GL_NONE;
    glNamedFramebufferDrawBuffers(scratchDraw_, 1, &none);
    if ((flags & kGpuClearDepth) && (flags & kGpuClearStencil)) {
        glClearNamedFramebufferfi(scratchDraw_, GL_DEPTH_STENCIL, 0, t->pendingDepth, t->pendingStencil);
    } else if (flags & kGpuClearDepth) {
        glClearNamedFramebufferfv(scratchDraw_, GL_DEPTH, 0, &t->pendingDepth);
    } else {
        GLint s = t->pendingStencil;
        glClearNamedFramebufferiv(scratchDraw_, GL_STENCIL, 0, &s);
    }
    glNamedFramebufferTexture(scratchDraw_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    dirtyRaster_ = dirtyDepth_ = true;
}

void GlDevice::ClearWindow(GlTexture* t, uint32_t flags) {
    if (t->window != window_ && SDL_GL_MakeCurrent(t->window, context_) == 0) window_ = t->window;
    // Bound and cleared the plain way: a clear of the window through its name or its draw-buffer index
    // misses the buffer that off-screen windows draw into.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    if (flags & kPendingColour) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(t->pendingColour[0], t->pendingColour[1], t->pendingColour[2], t->pendingColour[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearDepth(t->pendingDepth);
        glClearStencil(t->pendingStencil);
        glClear(((flags & kGpuClearDepth) ? GL_DEPTH_BUFFER_BIT : 0u) |
                ((flags & kGpuClearStencil) ? GL_STENCIL_BUFFER_BIT : 0u));
    }
    dirtyRaster_ = dirtyBlend_ = dirtyDepth_ = dirtyTargets_ = true;
}

// ---- transfers ----------------------------------------------------------------------------

void GlDevice::TextureRead(GlTexture* src, uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                           void* dst, uint32_t dstRowPitch) {
    if (src->window) return ReadWindow(src, x, y, w, h, dst, dstRowPitch);
    MakePendingClear(src);
    GpuFormat f = src->Desc().format;
    uint32_t bpp = GpuFormat_Bytes(f);
    auto* out = static_cast<uint8_t*>(dst);
    if (src->name == 0) {  // staging: rows of its own memory
        uint32_t pitch = GpuFormat_RowPitch(f, std::max(1u, src->Desc().width >> level));
        for (uint32_t r = 0; r < h; ++r)
            std::memcpy(out + static_cast<size_t>(r) * dstRowPitch,
                        src->cpu[level].data() + static_cast<size_t>(y + r) * pitch + x * bpp,
                        size_t{w} * bpp);
        return;
    }
    GlFormat gf = GlFormatOf(f);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(dstRowPitch / bpp));
    glGetTextureSubImage(src->name, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                         0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1, gf.format, gf.type,
                         static_cast<GLsizei>(size_t{dstRowPitch} * h), out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (IsDepth(f)) {
        for (uint32_t r = 0; r < h; ++r) {
            auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(r) * dstRowPitch);
            for (uint32_t i = 0; i < w; ++i) row[i] = DepthFromGl(row[i]);
        }
    }
}

void GlDevice::ReadWindow(GlTexture* src, uint32_t x, uint32_t y, uint32_t w, uint32_t h, void* dst,
                          uint32_t dstRowPitch, GpuFormat as) {
    // The window's depth and stencil are drawn with, never read back.
    if (IsDepth(src->Desc().format)) return;
    MakePendingClear(src);
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(src->window, &ww, &wh);
    if (as == GpuFormat::Unknown) as = src->Desc().format;
    const uint32_t bpp = GpuFormat_Bytes(as);
    const GlFormat gf = GlFormatOf(as);
    auto* out = static_cast<uint8_t*>(dst);
    // The window's rows count up from its bottom: read them so, then turn them round.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(dstRowPitch / bpp));
    glReadPixels(static_cast<GLint>(x), wh - static_cast<GLint>(y + h), static_cast<GLsizei>(w),
                 static_cast<GLsizei>(h), gf.format, gf.type, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    std::vector<uint8_t> row(size_t{w} * bpp);
    for (uint32_t top = 0, bottom = h ? h - 1 : 0; top < bottom; ++top, --bottom) {
        uint8_t* a = out + size_t{top} * dstRowPitch;
        uint8_t* b = out + size_t{bottom} * dstRowPitch;
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
}

void GlDevice::TextureWrite(GlTexture* dst, uint32_t level, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                            const void* src, uint32_t srcRowPitch) {
    GpuFormat f = dst->Desc().format;
    uint32_t bpp = GpuFormat_Bytes(f);
    const auto* in = static_cast<const uint8_t*>(src);
    if (!dst->cpu.empty()) {  // staging and dynamic textures keep their own copy
        uint32_t pitch = GpuFormat_RowPitch(f, std::max(1u, dst->Desc().width >> level));
        uint32_t rows = GpuFormat_Rows(f, h), xb = GpuFormat_IsCompressed(f) ? x / 4 : x;
        uint32_t yb = GpuFormat_IsCompressed(f) ? y / 4 : y;
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(dst->cpu[level].data() + static_cast<size_t>(yb + r) * pitch + xb * bpp,
                        in + static_cast<size_t>(r) * srcRowPitch, GpuFormat_RowPitch(f, w));
    }
    if (dst->name == 0) return;
    GlFormat gf = GlFormatOf(f);
    if (GpuFormat_IsCompressed(f)) {
        glCompressedTextureSubImage2D(dst->name, static_cast<GLint>(level), static_cast<GLint>(x),
                                      static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                                      gf.internal,
                                      static_cast<GLsizei>(size_t{srcRowPitch} * GpuFormat_Rows(f, h)), in);
        return;
    }
    std::vector<uint32_t> converted;
    if (IsDepth(f)) {
        converted.resize(size_t{w} * h);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t i = 0; i < w; ++i) {
                uint32_t v;
                std::memcpy(&v, in + static_cast<size_t>(r) * srcRowPitch + i * 4, 4);
                converted[size_t{r} * w + i] = DepthToGl(v);
            }
        in = reinterpret_cast<const uint8_t*>(converted.data());
        srcRowPitch = w * 4;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(srcRowPitch / bpp));
    glTextureSubImage2D(dst->name, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                        static_cast<GLsizei>(w), static_cast<GLsizei>(h), gf.format, gf.type, in);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GpuResult GlDevice::Map(GpuResource* r, uint32_t sub, GpuMap type, GpuMapped* out) {
    *out = GpuMapped();
    if (!r) return kGpu_InvalidArg;
    if (r->Kind() == GpuResourceKind::Buffer) {
        auto* b = static_cast<GlBuffer*>(r);
        if (b->mapped) return kGpu_InvalidCall;
        if (b->Desc().usage == GpuUsage::Staging) {
            out->data = b->cpu.data();
        } else if (b->Desc().usage == GpuUsage::Dynamic &&
                   (type == GpuMap::WriteDiscard || type == GpuMap::WriteNoOverwrite)) {
            GLbitfield access =
                GL_MAP_WRITE_BIT |
                (type == GpuMap::WriteDiscard ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
            out->data = glMapNamedBufferRange(b->name, 0, b->Desc().byteWidth, access);
            if (!out->data) return kGpu_Fail;
        } else {
            return kGpu_InvalidArg;
        }
        out->rowPitch = out->depthPitch = b->Desc().byteWidth;
        b->mapped = true;
        return kGpu_Ok;
    }
    auto* t = static_cast<GlTexture*>(r);
    if (t->cpu.empty() || sub >= t->cpu.size()) return kGpu_InvalidArg;
    if (t->Desc().usage == GpuUsage::Dynamic && type != GpuMap::WriteDiscard &&
        type != GpuMap::WriteNoOverwrite)
        return kGpu_InvalidArg;
    uint32_t w = std::max(1u, t->Desc().width >> sub), h = std::max(1u, t->Desc().height >> sub);
    out->data = t->cpu[sub].data();
    out->rowPitch = GpuFormat_RowPitch(t->Desc().format, w);
    out->depthPitch = out->rowPitch * GpuFormat_Rows(t->Desc().format, h);
    return kGpu_Ok;
}

void GlDevice::Unmap(GpuResource* r, uint32_t sub) {
    if (!r) return;
    if (r->Kind() == GpuResourceKind::Buffer) {
        auto* b = static_cast<GlBuffer*>(r);
        if (b->mapped && b->name) glUnmapNamedBuffer(b->name);
        b->mapped = false;
        return;
    }
    auto* t = static_cast<GlTexture*>(r);
    if (t->Desc().usage == GpuUsage::Dynamic && sub < t->cpu.size()) {  // the copy goes up now
        uint32_t w = std::max(1u, t->Desc().width >> sub), h = std::max(1u, t->Desc().height >> sub);
        std::vector<uint8_t> copy = t->cpu[sub];
        TextureWrite(t, sub, 0, 0, w, h, copy.data(), GpuFormat_RowPitch(t->Desc().format, w));
    }
}

void GlDevice::UpdateSubresource(GpuResource* r, uint32_t sub, const GpuBox* box, const void* data,
                                 uint32_t rowPitch, uint32_t) {
    if (!r || !data) return;
    if (r->Kind() == GpuResourceKind::Buffer) {
        auto* b = static_cast<GlBuffer*>(r);
        uint32_t from = box ? box->left : 0, to = box ? box->right : b->Desc().byteWidth;
        if (to > b->Desc().byteWidth || from >= to) return;
        if (b->name)
            glNamedBufferSubData(b->name, from, to - from, data);
        else
            std::memcpy(b->cpu.data() + from, data, to - from);
        return;
    }
    auto* t = static_cast<GlTexture*>(r);
    const GpuTextureDesc& d = t->Desc();
    if (sub >= d.mipLevels || d.sampleCount > 1 || t->window) return;
    MakePendingClear(t);
    uint32_t w = std::max(1u, d.width >> sub), h = std::max(1u, d.height >> sub);
    GpuBox b = box ? *box : GpuBox{0, 0, 0, w, h, 1};
    if (b.right > w || b.bottom > h || b.left >= b.right || b.top >= b.bottom) return;
    if (rowPitch == 0) rowPitch = GpuFormat_RowPitch(d.format, b.right - b.left);
    TextureWrite(t, sub, b.left, b.top, b.right - b.left, b.bottom - b.top, data, rowPitch);
}

void GlDevice::CopyResource(GpuResource* dst, GpuResource* src) {
    if (!dst || !src || dst->Kind() != src->Kind()) return;
    if (dst->Kind() == GpuResourceKind::Buffer) {
        auto* d = static_cast<GlBuffer*>(dst);
        auto* s = static_cast<GlBuffer*>(src);
        uint32_t n = std::min(d->Desc().byteWidth, s->Desc().byteWidth);
        if (d->name && s->name)
            glCopyNamedBufferSubData(s->name, d->name, 0, 0, n);
        else if (d->name)
            glNamedBufferSubData(d->name, 0, n, s->cpu.data());
        else if (s->name)
            glGetNamedBufferSubData(s->name, 0, n, d->cpu.data());
        else
            std::memcpy(d->cpu.data(), s->cpu.data(), n);
        return;
    }
    auto* s = static_cast<GlTexture*>(src);
    for (uint32_t l = 0; l < std::min(s->Desc().mipLevels, static_cast<GlTexture*>(dst)->Desc().mipLevels);
         ++l)
        CopySubresourceRegion(dst, l, 0, 0, 0, src, l, nullptr);
}

void GlDevice::CopySubresourceRegion(GpuResource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t,
                                     GpuResource* src, uint32_t srcSub, const GpuBox* box) {
    if (!dst || !src || dst->Kind() != src->Kind()) return;
    if (dst->Kind() == GpuResourceKind::Buffer) {
        auto* d = static_cast<GlBuffer*>(dst);
        auto* s = static_cast<GlBuffer*>(src);
        uint32_t from = box ? box->left : 0, to = box ? box->right : s->Desc().byteWidth;
        if (to > s->Desc().byteWidth || from >= to || x + (to - from) > d->Desc().byteWidth) return;
        if (d->name && s->name)
            glCopyNamedBufferSubData(s->name, d->name, from, x, to - from);
        else if (d->name)
            glNamedBufferSubData(d->name, x, to - from, s->cpu.data() + from);
        else if (s->name)
            glGetNamedBufferSubData(s->name, from, to - from, d->cpu.data() + x);
        else
            std::memcpy(d->cpu.data() + x, s->cpu.data() + from, to - from);
        return;
    }
    auto* d = static_cast<GlTexture*>(dst);
    auto* s = static_cast<GlTexture*>(src);
    const GpuTextureDesc &dd = d->Desc(), &sd = s->Desc();
    if (d->window) return CopyIntoWindow(d, x, y, s, srcSub, box);
    if (dstSub >= dd.mipLevels || srcSub >= sd.mipLevels || sd.sampleCount != dd.sampleCount) return;
    uint32_t sw = std::max(1u, sd.width >> srcSub), sh = std::max(1u, sd.height >> srcSub);
    uint32_t dw = std::max(1u, dd.width >> dstSub), dh = std::max(1u, dd.height >> dstSub);
    GpuBox b = box ? *box : GpuBox{0, 0, 0, sw, sh, 1};
    if (b.right > sw || b.bottom > sh || b.left >= b.right || b.top >= b.bottom) return;
    uint32_t w = b.right - b.left, h = b.bottom - b.top;
    if (x + w > dw || y + h > dh) return;
    if (d->name) CountCopy(d, dstSub, uint64_t{w} * h);
    MakePendingClear(s);
    // A device copy over the whole level replaces what a clear would have left there.
    if (d->name && s->name && d->pendingLevel == dstSub && x == 0 && y == 0 && w == dw && h == dh)
        d->pendingClear = 0;
    MakePendingClear(d);
    if (s->window) {  // the window's pixels go through memory
        if (GpuFormat_Bytes(sd.format) != GpuFormat_Bytes(dd.format)) return;
        const uint32_t pitch = GpuFormat_RowPitch(sd.format, w);
        std::vector<uint8_t> pixels(size_t{pitch} * h);
        // In the destination's byte order: the driver converts as it reads.
        ReadWindow(s, b.left, b.top, w, h, pixels.data(), pitch,
                   GpuFormat_Bytes(dd.format) == 4 && !IsDepth(dd.format) ? dd.format : GpuFormat::Unknown);
        if (d->name == 0) {
            const uint32_t dpitch = GpuFormat_RowPitch(dd.format, dw);
            for (uint32_t r = 0; r < h; ++r)
                std::memcpy(
                    d->cpu[dstSub].data() + size_t{y + r} * dpitch + size_t{x} * GpuFormat_Bytes(dd.format),
                    pixels.data() + size_t{r} * pitch, pitch);
        } else {
            TextureWrite(d, dstSub, x, y, w, h, pixels.data(), pitch);
        }
        return;
    }
    if (d->name && s->name) {
        if (d->windowOrder != s->windowOrder && sd.format == GpuFormat::R8G8B8A8_UNorm &&
            dd.format == GpuFormat::R8G8B8A8_UNorm) {
            // The same texels in two byte orders: GL copies raw bytes only between like storage.
            BlitColour(s, srcSub, b, d->name, dstSub, static_cast<GLint>(x), static_cast<GLint>(y),
                       static_cast<GLint>(x + w), static_cast<GLint>(y + h), GL_NEAREST);
        } else {
            glCopyImageSubData(s->name, sd.sampleCount > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D,
                               static_cast<GLint>(srcSub), static_cast<GLint>(b.left),
                               static_cast<GLint>(b.top), 0, d->name,
                               dd.sampleCount > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D,
                               static_cast<GLint>(dstSub), static_cast<GLint>(x), static_cast<GLint>(y), 0,
                               static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1);
        }
        if (!d->cpu.empty())
            TextureRead(s, srcSub, b.left, b.top, w, h,
                        d->cpu[dstSub].data() + static_cast<size_t>(y) * GpuFormat_RowPitch(dd.format, dw) +
                            x * GpuFormat_Bytes(dd.format),
                        GpuFormat_RowPitch(dd.format, dw));
        return;
    }
    if (GpuFormat_IsCompressed(sd.format) || GpuFormat_Bytes(sd.format) != GpuFormat_Bytes(dd.format)) return;
    uint32_t bpp = GpuFormat_Bytes(dd.format);
    if (d->name == 0) {  // into a staging texture: read straight into its memory
        uint32_t pitch = GpuFormat_RowPitch(dd.format, dw);
        TextureRead(s, srcSub, b.left, b.top, w, h,
                    d->cpu[dstSub].data() + static_cast<size_t>(y) * pitch + x * bpp, pitch);
        return;
    }
    uint32_t pitch = GpuFormat_RowPitch(sd.format, sw);  // from a staging texture
    TextureWrite(d, dstSub, x, y, w, h,
                 s->cpu[srcSub].data() + static_cast<size_t>(b.top) * pitch + b.left * bpp, pitch);
}

void GlDevice::ResolveSubresource(GpuResource* dst, uint32_t dstSub, GpuResource* src, uint32_t srcSub,
                                  GpuFormat) {
    if (!dst || !src || dst->Kind() != GpuResourceKind::Texture2D ||
        src->Kind() != GpuResourceKind::Texture2D)
        return;
    auto* d = static_cast<GlTexture*>(dst);
    auto* s = static_cast<GlTexture*>(src);
    if (!d->name || !s->name || d->Desc().width != s->Desc().width || d->Desc().height != s->Desc().height)
        return;
    MakePendingClear(s);
    MakePendingClear(d);
    const GpuBox all{0, 0, 0, d->Desc().width, d->Desc().height, 1};
    BlitColour(s, srcSub, all, d->name, dstSub, 0, 0, static_cast<GLint>(all.right),
               static_cast<GLint>(all.bottom), GL_NEAREST);
}

void GlDevice::BlitColour(GlTexture* src, uint32_t srcLevel, const GpuBox& box, GLuint dst, uint32_t dstLevel,
                          GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLenum filter) {
    glNamedFramebufferTexture(scratchRead_, GL_COLOR_ATTACHMENT0, src->name, static_cast<GLint>(srcLevel));
    glNamedFramebufferReadBuffer(scratchRead_, GL_COLOR_ATTACHMENT0);
    GLuint into = 0;
    if (dst != 0) {
        glNamedFramebufferTexture(scratchDraw_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        glNamedFramebufferTexture(scratchDraw_, GL_COLOR_ATTACHMENT0, dst, static_cast<GLint>(dstLevel));
        GLenum draw = GL_COLOR_ATTACHMENT0;
        glNamedFramebufferDrawBuffers(scratchDraw_, 1, &draw);
        into = scratchDraw_;
    } else {
        // The window bound the plain way, as for its clear.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        dirtyTargets_ = true;
    }
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitNamedFramebuffer(scratchRead_, into, static_cast<GLint>(box.left), static_cast<GLint>(box.top),
                           static_cast<GLint>(box.right), static_cast<GLint>(box.bottom), dx0, dy0, dx1, dy1,
                           GL_COLOR_BUFFER_BIT, filter);
    glNamedFramebufferTexture(scratchRead_, GL_COLOR_ATTACHMENT0, 0, 0);
    if (dst != 0) glNamedFramebufferTexture(scratchDraw_, GL_COLOR_ATTACHMENT0, 0, 0);
    dirtyRaster_ = dirtyBlend_ = true;
}

void GlDevice::CopyIntoWindow(GlTexture* window, uint32_t x, uint32_t y, GlTexture* src, uint32_t srcSub,
                              const GpuBox* box) {
    const GpuTextureDesc &wd = window->Desc(), &sd = src->Desc();
    if (!src->name || IsDepth(sd.format) || GpuFormat_IsCompressed(sd.format) || srcSub >= sd.mipLevels)
        return;
    const uint32_t sw = std::max(1u, sd.width >> srcSub), sh = std::max(1u, sd.height >> srcSub);
    const GpuBox b = box ? *box : GpuBox{0, 0, 0, sw, sh, 1};
    if (b.right > sw || b.bottom > sh || b.left >= b.right || b.top >= b.bottom) return;
    const uint32_t w = b.right - b.left, h = b.bottom - b.top;
    if (x + w > wd.width || y + h > wd.height) return;
    CountCopy(window, 0, uint64_t{w} * h);
    MakePendingClear(src);
    // A copy over the whole window replaces what a clear would have left there.
    if (x == 0 && y == 0 && w == wd.width && h == wd.height)
        window->pendingClear = 0;
    else
        MakePendingClear(window);
    if (window->window != window_ && SDL_GL_MakeCurrent(window->window, context_) == 0)
        window_ = window->window;
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window->window, &ww, &wh);
    const double sx = static_cast<double>(ww) / wd.width, sy = static_cast<double>(wh) / wd.height;
    const auto at = [](double v) { return static_cast<GLint>(std::lround(v)); };
    // The window's rows count up from its bottom: the texture's first row goes to its top.
    const bool scaled = ww != static_cast<int>(wd.width) || wh != static_cast<int>(wd.height);
    BlitColour(src, srcSub, b, 0, 0, at(x * sx), at(wh - y * sy), at((x + w) * sx), at(wh - (y + h) * sy),
               scaled ? GL_LINEAR : GL_NEAREST);
}

// ---- presentation -------------------------------------------------------------------------

GpuResult GlDevice::CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** out) {
    *out = nullptr;
    if (!desc.window) return Fail(kGpu_InvalidArg, "swap chain without a window");
    auto* sc = new GlSwapChain(desc);
    GpuResult r = SwapChainResizeBuffers(sc, desc.bufferCount, desc.width, desc.height, desc.format);
    if (Gpu_Failed(r)) {
        sc->Release();
        return r;
    }
    if (!desc.windowed) SwapChainSetFullscreenState(sc, true);
    *out = sc;
    return kGpu_Ok;
}

GpuResult GlDevice::SwapChainGetBuffer(GpuSwapChain* sc, GpuTexture2D** out) {
    *out = nullptr;
    return sc ? sc->GetBuffer(out) : kGpu_InvalidCall;
}

GpuResult GlDevice::SwapChainResizeBuffers(GpuSwapChain* sc, uint32_t count, uint32_t width, uint32_t height,
                                           GpuFormat format) {
    auto* s = static_cast<GlSwapChain*>(sc);
    if (!s) return kGpu_InvalidArg;
    // Zero sizes take the window's.
    if (width == 0 || height == 0) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(s->Desc().window), &w, &h);
        width = static_cast<uint32_t>(std::max(w, 1));
        height = static_cast<uint32_t>(std::max(h, 1));
    }
    GpuSwapChainDesc d;
    GpuTextureDesc td;
    GpuResult r = s->PrepareResize(count, width, height, format, &d, &td);
    if (Gpu_Failed(r)) return Fail(r, "back buffer still held");
    // The buffer is the window's own framebuffer: drawn into, cleared and read, never sampled.
    td.bindFlags = kGpuBindRenderTarget;
    auto* t = new GlTexture(this, td);
    t->window = static_cast<SDL_Window*>(s->Desc().window);
    s->SetBuffer(t, d);
    dirtyTargets_ = true;
    return kGpu_Ok;
}

GpuResult GlDevice::SwapChainSetFullscreenState(GpuSwapChain* sc, bool fullscreen) {
    if (!sc) return kGpu_InvalidArg;
    auto* w = static_cast<SDL_Window*>(sc->Desc().window);
    if (SDL_SetWindowFullscreen(w, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
        return Fail(kGpu_InvalidCall, SDL_GetError());
    return kGpu_Ok;
}

GpuResult GlDevice::SwapChainPresent(GpuSwapChain* sc, uint32_t syncInterval) {
    auto* s = static_cast<GlSwapChain*>(sc);
    if (!s || !s->Buffer()) return kGpu_InvalidCall;
    auto* w = static_cast<SDL_Window*>(s->Desc().window);
    if (w != window_ && SDL_GL_MakeCurrent(w, context_) == 0) window_ = w;
    if (s->interval != static_cast<int>(syncInterval)) {
        SDL_GL_SetSwapInterval(syncInterval ? 1 : 0);
        s->interval = static_cast<int>(syncInterval);
    }
    // What was drawn into the buffer is already in the window, but for a clear still put off.
    MakePendingClear(static_cast<GlTexture*>(s->Buffer()));
    SDL_GL_SwapWindow(w);
    // A window that is not shown presents without waiting for anything, and the frames drawn into it
    // would queue up in the driver without bound, drawn long after the frame that made them had been
    // timed. As a shown window's present does, the frame before this one must have been drawn before
    // the next is begun; this one is handed on to be drawn meanwhile.
    if (lastFrame_) {
        constexpr GLuint64 kSecond = 1000000000;
        GLenum waited = GL_TIMEOUT_EXPIRED;
        for (int second = 0; second < 60 && waited == GL_TIMEOUT_EXPIRED; ++second)
            waited = glClientWaitSync(lastFrame_, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
        glDeleteSync(lastFrame_);
    }
    lastFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    return kGpu_Ok;
}

// The size of the surface the current context draws into, where EGL gives it. An off-screen window's
// surface keeps the size it was made with, whatever size the window is given later.
bool EglSurfaceSize(int32_t* w, int32_t* h) {
    using GetDisplay = void* (*)();
    using GetSurface = void* (*)(int32_t);
    using QuerySurface = uint32_t (*)(void*, void*, int32_t, int32_t*);
    constexpr int32_t kEglHeight = 0x3056, kEglWidth = 0x3057, kEglDraw = 0x3059;
    auto display = reinterpret_cast<GetDisplay>(SDL_GL_GetProcAddress("eglGetCurrentDisplay"));
    auto surface = reinterpret_cast<GetSurface>(SDL_GL_GetProcAddress("eglGetCurrentSurface"));
    auto query = reinterpret_cast<QuerySurface>(SDL_GL_GetProcAddress("eglQuerySurface"));
    if (!display || !surface || !query) return false;
    void* d = display();
    void* s = surface(kEglDraw);
    return d && s && query(d, s, kEglWidth, w) && query(d, s, kEglHeight, h);
}

GpuResult GlDevice::SwapChainGetDepthBuffer(GpuSwapChain* sc, GpuTexture2D** out) {
    *out = nullptr;
    auto* s = static_cast<GlSwapChain*>(sc);
    auto* buffer = s ? static_cast<GlTexture*>(s->Buffer()) : nullptr;
    if (!buffer || !buffer->window) return kGpu_InvalidCall;
    if (buffer->window != window_ && SDL_GL_MakeCurrent(buffer->window, context_) == 0)
        window_ = buffer->window;
    int32_t ww = 0, wh = 0;
    if (!EglSurfaceSize(&ww, &wh)) return kGpu_NotFound;
    GLint doubleBuffered = GL_TRUE, alpha = 0, depth = 0, stencil = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetNamedFramebufferAttachmentParameteriv(0, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    glGetNamedFramebufferAttachmentParameteriv(0, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    glGetNamedFramebufferAttachmentParameteriv(0, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                               &stencil);
    glGetError();  // a window without one of them answers with an error
    const GpuTextureDesc& bd = buffer->Desc();
    // A double-buffered window's buffer is undefined after each present; a surface of another size than
    // the swap chain's would cut or stretch what is drawn into it.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(buffer->window, &dw, &dh);
    if (doubleBuffered || alpha < 8 || depth < 24 || stencil < 8 || ww != static_cast<int32_t>(bd.width) ||
        wh != static_cast<int32_t>(bd.height) || dw != ww || dh != wh)
        return kGpu_NotFound;
    GpuTextureDesc d;
    d.width = bd.width;
    d.height = bd.height;
    d.format = GpuFormat::D24_UNorm_S8_UInt;
    d.bindFlags = kGpuBindDepthStencil;
    auto* t = new GlTexture(this, d);
    t->window = buffer->window;
    *out = t;
    return kGpu_Ok;
}

}  // namespace

GpuDevice* GpuDevice_CreateGL(void* window, std::string* error) {
    auto* dev = new GlDevice();
    std::string why;
    if (!dev->Init(window, &why)) {
        delete dev;
        if (error) *error = "graphics device: " + why;
        return nullptr;
    }
    return dev;
}
