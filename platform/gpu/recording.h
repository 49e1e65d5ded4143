// The recording driver: keeps every call and the pipeline state each draw saw, and draws nothing.
// Resources hold real memory, so map, update and copy behave (tests of read-back and upload logic);
// a failure can be injected for the next call of a kind (tests of error paths).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/gpu.h"

// Makes elements without setting them: a texture level's bytes are most often written whole at once
// (uploads), so zeroing them first would be wasted.
template <class T>
struct GpuUnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = GpuUnsetAllocator<U>;
    };
    GpuUnsetAllocator() = default;
    template <class U>
    GpuUnsetAllocator(const GpuUnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
// The bytes of one texture level.
using GpuLevelBytes = std::vector<uint8_t, GpuUnsetAllocator<uint8_t>>;

enum class GpuOp {
    CreateTexture2D,
    CreateBuffer,
    CreateShaderResourceView,
    CreateRenderTargetView,
    CreateDepthStencilView,
    CreateInputLayout,
    CreateVertexShader,
    CreatePixelShader,
    CreateBlendState,
    CreateDepthStencilState,
    CreateRasterizerState,
    CreateSamplerState,
    SetInputLayout,
    SetTopology,
    SetVertexBuffers,
    SetIndexBuffer,
    SetVertexShader,
    SetPixelShader,
    SetVSConstantBuffers,
    SetPSConstantBuffers,
    SetShaderResources,
    SetSamplers,
    SetRenderTargets,
    SetBlendState,
    SetDepthStencilState,
    SetRasterizerState,
    SetViewports,
    SetScissorRects,
    Draw,
    DrawIndexed,
    ClearRenderTargetView,
    ClearDepthStencilView,
    Map,
    Unmap,
    UpdateSubresource,
    CopyResource,
    CopySubresourceRegion,
    ResolveSubresource,
    Flush,
    CreateSwapChain,
    SwapChainResizeBuffers,
    SwapChainSetFullscreenState,
    SwapChainPresent,
};

// One call: its kind, the main object it named (or null) and up to four numbers.
struct GpuCall {
    GpuOp op;
    const void* object = nullptr;
    uint32_t args[4] = {0, 0, 0, 0};
};

// The pipeline state a draw used.
struct GpuDrawRecord {
    bool indexed = false;
    uint32_t count = 0, start = 0;
    int32_t baseVertex = 0;
    GpuTopology topology = GpuTopology::Undefined;
    GpuInputLayout* layout = nullptr;
    GpuVertexShader* vs = nullptr;
    GpuPixelShader* ps = nullptr;
    GpuBuffer* vertexBuffer = nullptr;
    uint32_t stride = 0, offset = 0;
    GpuBuffer* vsBuffers[kGpuMaxBufferSlots] = {};
    GpuBuffer* psBuffers[kGpuMaxBufferSlots] = {};
    GpuShaderResourceView* views[kGpuMaxTextureSlots] = {};
    GpuSamplerState* samplers[kGpuMaxTextureSlots] = {};
    GpuRenderTargetView* targets[kGpuMaxRenderTargets] = {};
    GpuDepthStencilView* depth = nullptr;
    GpuBlendState* blend = nullptr;
    GpuDepthStencilState* depthStencil = nullptr;
    uint32_t stencilRef = 0;
    GpuRasterizerState* rasterizer = nullptr;
    GpuViewport viewport;
    GpuRect scissor;
};

class GpuRecordingDevice : public GpuDevice {
  public:
    GpuRecordingDevice() = default;
    ~GpuRecordingDevice() override = default;

    const std::vector<GpuCall>& Calls() const { return calls_; }
    const std::vector<GpuDrawRecord>& Draws() const { return draws_; }
    size_t CountOf(GpuOp op) const;
    void ClearLog() {
        calls_.clear();
        draws_.clear();
    }
    // At most about this many calls and draws are kept, the latest (0: all): a device that draws
    // for a long run (a headless game, a long test) would otherwise hold every frame's log. The
    // logs take their whole room at once, so that a settled game's frames never grow them (a
    // growth is a fresh block from the system, counted against the frame that happens to draw it).
    void SetLogLimit(size_t entries) {
        logLimit_ = entries;
        calls_.reserve(entries);
        draws_.reserve(entries);
    }
    // The next call of kind op answers result and makes nothing (creation, Map, present, resize).
    void FailNext(GpuOp op, GpuResult result) { failNext_[op] = result; }
    void SetFeatureLevel(uint32_t level) { featureLevel_ = level; }
    void SetMaxTextureSize(uint32_t size) { maxTexture_ = size; }
    // Multisample counts that CheckMultisampleQualityLevels accepts, as a mask of bits 2, 4, 8, 16.
    void SetMultisampleMask(uint32_t mask) { multisampleMask_ = mask; }
    void SetDeviceRemovedReason(GpuResult r) { removedReason_ = r; }
    // Swap chains whose buffer keeps its pixels, as an off-screen window's does: they offer a depth buffer.
    void SetWindowKeepsPixels(bool keeps) { windowKeepsPixels_ = keeps; }
    // Offers CreateTextureAway (off unless set): its textures, made on any thread, stay out of the log,
    // which is the drawing thread's; AwayTexturesLive counts those not yet released.
    void SetMakesTexturesAway(bool on) { makesAway_ = on; }
    int AwayTexturesLive() const;
    // Level data of a texture made by this device (tight rows), for checking uploads.
    static GpuLevelBytes& TextureData(GpuTexture2D* t, uint32_t level = 0);
    static std::vector<uint8_t>& BufferData(GpuBuffer* b);

    const char* DriverName() const override { return "recording"; }
    uint32_t FeatureLevel() const override { return featureLevel_; }
    uint32_t MaxTextureSize() const override { return maxTexture_; }
    GpuAdapterInfo AdapterInfo() const override;
    GpuResult DeviceRemovedReason() const override { return removedReason_; }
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
    GpuResult CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) override;
    GpuResult CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) override;
    GpuResult CreateBlendState(const GpuBlendDesc& d, GpuBlendState** out) override;
    GpuResult CreateDepthStencilState(const GpuDepthStencilDesc& d, GpuDepthStencilState** out) override;
    GpuResult CreateRasterizerState(const GpuRasterizerDesc& d, GpuRasterizerState** out) override;
    GpuResult CreateSamplerState(const GpuSamplerDesc& d, GpuSamplerState** out) override;
    GpuResult CheckMultisampleQualityLevels(GpuFormat f, uint32_t samples, uint32_t* levels) override;
    GpuResult CheckFormatSupport(GpuFormat f, uint32_t* support) override;
    bool MakesTexturesAway() override { return makesAway_; }
    GpuResult CreateTextureAway(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                                GpuTexture2D** out) override;

    void IASetInputLayout(GpuInputLayout* layout) override;
    void IASetPrimitiveTopology(GpuTopology t) override;
    void IASetVertexBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets) override;
    void IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) override;
    void VSSetShader(GpuVertexShader* vs) override;
    void PSSetShader(GpuPixelShader* ps) override;
    void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override;
    void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override;
    void PSSetShaderResources(uint32_t slot, uint32_t count, GpuShaderResourceView* const* views) override;
    void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) override;
    void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                            GpuDepthStencilView* depth) override;
    void OMSetBlendState(GpuBlendState* state, const float factor[4], uint32_t sampleMask) override;
    void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override;
    void RSSetState(GpuRasterizerState* state) override;
    void RSSetViewports(uint32_t count, const GpuViewport* viewports) override;
    void RSSetScissorRects(uint32_t count, const GpuRect* rects) override;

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
    void ResolveSubresource(GpuResource* dst, uint32_t dstSub, GpuResource* src, uint32_t srcSub,
                            GpuFormat format) override;
    void Flush() override;

    GpuResult CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** out) override;
    GpuResult SwapChainGetBuffer(GpuSwapChain* sc, GpuTexture2D** out) override;
    GpuResult SwapChainResizeBuffers(GpuSwapChain* sc, uint32_t count, uint32_t width, uint32_t height,
                                     GpuFormat format) override;
    GpuResult SwapChainSetFullscreenState(GpuSwapChain* sc, bool fullscreen) override;
    GpuResult SwapChainPresent(GpuSwapChain* sc, uint32_t syncInterval) override;
    GpuResult SwapChainGetDepthBuffer(GpuSwapChain* sc, GpuTexture2D** out) override;

  private:
    GpuCall& Log(GpuOp op, const void* object = nullptr, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
                 uint32_t a3 = 0);
    bool Injected(GpuOp op, GpuResult* result);
    // CreateTexture2D's texture, unlogged; and a texture's part of UpdateSubresource.
    GpuResult MakeTexture(const GpuTextureDesc& desc, const GpuSubresourceData* initial, GpuTexture2D** out);
    void WriteTexture(GpuTexture2D* t, uint32_t sub, const GpuBox* box, const void* data, uint32_t rowPitch);
    void TrimDraws();
    void CopyRect(GpuTexture2D* dst, uint32_t dstSub, uint32_t x, uint32_t y, GpuTexture2D* src,
                  uint32_t srcSub, const GpuBox& box);

    std::vector<GpuCall> calls_;
    std::vector<GpuDrawRecord> draws_;
    size_t logLimit_ = 0;
    std::map<GpuOp, GpuResult> failNext_;
    GpuDrawRecord state_;
    uint32_t featureLevel_ = 0xb000;
    uint32_t maxTexture_ = kGpuMaxTextureSize;
    uint32_t multisampleMask_ = 2 | 4 | 8;
    GpuResult removedReason_ = kGpu_Ok;
    bool windowKeepsPixels_ = false;
    bool makesAway_ = false;
    std::shared_ptr<std::atomic<int>> awayLive_ = std::make_shared<std::atomic<int>>(0);
    std::string lastError_;
};
