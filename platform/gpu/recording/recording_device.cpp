#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/gpu/recording.h"

namespace {

uint32_t MipCount(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    for (uint32_t s = std::max(w, h); s > 1; s /= 2) ++n;
    return n;
}

// A level's bytes are made when first used. A clear that covers the whole level only notes the value
// every pixel now holds: the game clears full-screen targets several times a frame, and this device
// keeps every texture in memory.
class RecTexture final : public GpuTexture2D {
  public:
    explicit RecTexture(const GpuTextureDesc& d) : GpuTexture2D(d), levels(d.mipLevels), fills(d.mipLevels, 0u) {}
    uint32_t Pitch(uint32_t l) const {
        return GpuFormat_RowPitch(desc_.format, std::max(1u, desc_.width >> l));
    }
    size_t LevelSize(uint32_t l) const {
        return size_t{Pitch(l)} * GpuFormat_Rows(desc_.format, std::max(1u, desc_.height >> l));
    }
    // The level's bytes, written out if the level is still one value.
    GpuLevelBytes& Level(uint32_t l) {
        if (fills[l]) {
            const uint32_t value = *fills[l];
            GpuLevelBytes& bytes = Overwrite(l);
            const size_t size = bytes.size();
            if (value == 0) {
                std::memset(bytes.data(), 0, size);
            } else {
                const size_t whole = size / 4 * 4;
                if (whole > 0) {
                    std::memcpy(bytes.data(), &value, 4);
                    // Doubling copies: each pass copies what is already written.
                    for (size_t done = 4; done < whole;) {
                        const size_t n = std::min(done, whole - done);
                        std::memcpy(bytes.data() + done, bytes.data(), n);
                        done += n;
                    }
                }
            }
        }
        return levels[l];
    }
    // The level's bytes for a caller about to write every one of them: their values are left unset.
    GpuLevelBytes& Overwrite(uint32_t l) {
        fills[l].reset();
        levels[l].resize(LevelSize(l));
        return levels[l];
    }
    // Every pixel of level l now holds the 4-byte value.
    void Fill(uint32_t l, uint32_t value) { fills[l] = value; }
    std::vector<GpuLevelBytes> levels;
    // Levels whose every 4 bytes hold one value and whose bytes are not written out yet.
    std::vector<std::optional<uint32_t>> fills;
    // Counts the textures made by CreateTextureAway while they live.
    std::shared_ptr<std::atomic<int>> awayLive;
    ~RecTexture() override {
        if (awayLive) --*awayLive;
    }
};

class RecBuffer final : public GpuBuffer {
  public:
    explicit RecBuffer(const GpuBufferDesc& d) : GpuBuffer(d), bytes(d.byteWidth, 0) {}
    std::vector<uint8_t> bytes;
    bool mapped = false;
};

template <class D>
class RecView final : public GpuView<D> {
  public:
    RecView(GpuTexture2D* t, const D& d) : GpuView<D>(t, d) {}
};

template <class D>
class RecState final : public GpuStateObject<D> {
  public:
    explicit RecState(const D& d) : GpuStateObject<D>(d) {}
};

class RecLayout final : public GpuInputLayout {
  public:
    RecLayout(const GpuInputElement* e, uint32_t n) : GpuInputLayout(e, n) {}
};

class RecShader final : public GpuShader {
  public:
    RecShader(GpuStage s, std::string src) : GpuShader(s, std::move(src)) {}
};

class RecSwapChain final : public GpuSwapChain {
  public:
    explicit RecSwapChain(const GpuSwapChainDesc& d) : GpuSwapChain(d) {}
    using GpuSwapChain::PrepareResize;
    using GpuSwapChain::SetBuffer;
};

}  // namespace

GpuLevelBytes& GpuRecordingDevice::TextureData(GpuTexture2D* t, uint32_t level) {
    return static_cast<RecTexture*>(t)->Level(level);
}

std::vector<uint8_t>& GpuRecordingDevice::BufferData(GpuBuffer* b) {
    return static_cast<RecBuffer*>(b)->bytes;
}

size_t GpuRecordingDevice::CountOf(GpuOp op) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [op](const GpuCall& c) { return c.op == op; }));
}

GpuAdapterInfo GpuRecordingDevice::AdapterInfo() const {
    GpuAdapterInfo info;
    info.description = "recording device";
    info.outputWidth = 1920;
    info.outputHeight = 1080;
    return info;
}

GpuCall& GpuRecordingDevice::Log(GpuOp op, const void* object, uint32_t a0, uint32_t a1, uint32_t a2,
                                 uint32_t a3) {
    GpuCall c;
    c.op = op;
    c.object = object;
    c.args[0] = a0;
    c.args[1] = a1;
    c.args[2] = a2;
    c.args[3] = a3;
    // The older half goes at once, so that trimming costs little a call.
    if (logLimit_ > 0 && calls_.size() >= logLimit_)
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(calls_.size() / 2));
    calls_.push_back(c);
    return calls_.back();
}

bool GpuRecordingDevice::Injected(GpuOp op, GpuResult* result) {
    auto it = failNext_.find(op);
    if (it == failNext_.end()) return false;
    *result = it->second;
    failNext_.erase(it);
    lastError_ = "injected failure";
    return true;
}

// ---- creation ---------------------------------------------------------------------------------

GpuResult GpuRecordingDevice::CreateTexture2D(const GpuTextureDesc& in, const GpuSubresourceData* initial,
                                              GpuTexture2D** out) {
    *out = nullptr;
    Log(GpuOp::CreateTexture2D, nullptr, in.width, in.height, static_cast<uint32_t>(in.format),
        in.sampleCount);
    GpuResult r;
    if (Injected(GpuOp::CreateTexture2D, &r)) return r;
    r = MakeTexture(in, initial, out);
    calls_.back().object = *out;
    return r;
}

GpuResult GpuRecordingDevice::CreateTextureAway(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                                                GpuTexture2D** out) {
    *out = nullptr;
    if (!makesAway_) return kGpu_InvalidCall;
    if (desc.usage != GpuUsage::Default || desc.bindFlags != kGpuBindShaderResource || desc.cpuAccess != 0 ||
        desc.sampleCount != 1 || !initial)
        return kGpu_InvalidArg;
    GpuResult r = MakeTexture(desc, initial, out);
    if (*out) {
        static_cast<RecTexture*>(*out)->awayLive = awayLive_;
        ++*awayLive_;
    }
    return r;
}

int GpuRecordingDevice::AwayTexturesLive() const {
    return awayLive_->load();
}

GpuResult GpuRecordingDevice::MakeTexture(const GpuTextureDesc& in, const GpuSubresourceData* initial,
                                          GpuTexture2D** out) {
    if (in.width == 0 || in.height == 0 || in.width > maxTexture_ || in.height > maxTexture_ ||
        GpuFormat_Bytes(in.format) == 0 || in.sampleCount == 0)
        return kGpu_InvalidArg;
    GpuTextureDesc d = in;
    uint32_t full = MipCount(d.width, d.height);
    if (d.mipLevels == 0 || d.mipLevels > full) d.mipLevels = full;
    if (d.sampleCount > 1) d.mipLevels = 1;
    auto* t = new RecTexture(d);
    if (initial)
        for (uint32_t l = 0; l < d.mipLevels; ++l)
            if (initial[l].data) {
                uint32_t w = std::max(1u, d.width >> l), h = std::max(1u, d.height >> l);
                GpuBox box{0, 0, 0, w, h, 1};
                WriteTexture(t, l, &box, initial[l].data, initial[l].rowPitch);
            }
    *out = t;
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateBuffer(const GpuBufferDesc& d, const GpuSubresourceData* initial,
                                           GpuBuffer** out) {
    *out = nullptr;
    Log(GpuOp::CreateBuffer, nullptr, d.byteWidth, static_cast<uint32_t>(d.usage), d.bindFlags);
    GpuResult r;
    if (Injected(GpuOp::CreateBuffer, &r)) return r;
    if (d.byteWidth == 0) return kGpu_InvalidArg;
    auto* b = new RecBuffer(d);
    if (initial && initial->data) std::memcpy(b->bytes.data(), initial->data, d.byteWidth);
    *out = b;
    calls_.back().object = b;
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateShaderResourceView(GpuTexture2D* t, const GpuSrvDesc* desc,
                                                       GpuShaderResourceView** out) {
    *out = nullptr;
    Log(GpuOp::CreateShaderResourceView, t);
    GpuResult r;
    if (Injected(GpuOp::CreateShaderResourceView, &r)) return r;
    if (!t || !(t->Desc().bindFlags & kGpuBindShaderResource)) return kGpu_InvalidArg;
    *out = new RecView<GpuSrvDesc>(t, desc ? *desc : GpuSrvDesc());
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateRenderTargetView(GpuTexture2D* t, const GpuRtvDesc* desc,
                                                     GpuRenderTargetView** out) {
    *out = nullptr;
    Log(GpuOp::CreateRenderTargetView, t);
    GpuResult r;
    if (Injected(GpuOp::CreateRenderTargetView, &r)) return r;
    if (!t || !(t->Desc().bindFlags & kGpuBindRenderTarget)) return kGpu_InvalidArg;
    *out = new RecView<GpuRtvDesc>(t, desc ? *desc : GpuRtvDesc());
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateDepthStencilView(GpuTexture2D* t, const GpuDsvDesc* desc,
                                                     GpuDepthStencilView** out) {
    *out = nullptr;
    Log(GpuOp::CreateDepthStencilView, t);
    GpuResult r;
    if (Injected(GpuOp::CreateDepthStencilView, &r)) return r;
    if (!t || !(t->Desc().bindFlags & kGpuBindDepthStencil)) return kGpu_InvalidArg;
    *out = new RecView<GpuDsvDesc>(t, desc ? *desc : GpuDsvDesc());
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateInputLayout(const GpuInputElement* elements, uint32_t count,
                                                GpuVertexShader* vs, GpuInputLayout** out) {
    *out = nullptr;
    Log(GpuOp::CreateInputLayout, vs, count);
    GpuResult r;
    if (Injected(GpuOp::CreateInputLayout, &r)) return r;
    if (!vs || vs->Stage() != GpuStage::Vertex || (count && !elements)) return kGpu_InvalidArg;
    *out = new RecLayout(elements, count);
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateVertexShader(const void* code, size_t size, GpuVertexShader** out) {
    *out = nullptr;
    Log(GpuOp::CreateVertexShader, nullptr, static_cast<uint32_t>(size));
    GpuResult r;
    if (Injected(GpuOp::CreateVertexShader, &r)) return r;
    if (!code || !size) return kGpu_InvalidArg;
    *out = new RecShader(GpuStage::Vertex, std::string(static_cast<const char*>(code), size));
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreatePixelShader(const void* code, size_t size, GpuPixelShader** out) {
    *out = nullptr;
    Log(GpuOp::CreatePixelShader, nullptr, static_cast<uint32_t>(size));
    GpuResult r;
    if (Injected(GpuOp::CreatePixelShader, &r)) return r;
    if (!code || !size) return kGpu_InvalidArg;
    *out = new RecShader(GpuStage::Pixel, std::string(static_cast<const char*>(code), size));
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateBlendState(const GpuBlendDesc& d, GpuBlendState** out) {
    *out = nullptr;
    Log(GpuOp::CreateBlendState);
    GpuResult r;
    if (Injected(GpuOp::CreateBlendState, &r)) return r;
    *out = new RecState<GpuBlendDesc>(d);
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateDepthStencilState(const GpuDepthStencilDesc& d,
                                                      GpuDepthStencilState** out) {
    *out = nullptr;
    Log(GpuOp::CreateDepthStencilState);
    GpuResult r;
    if (Injected(GpuOp::CreateDepthStencilState, &r)) return r;
    *out = new RecState<GpuDepthStencilDesc>(d);
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateRasterizerState(const GpuRasterizerDesc& d, GpuRasterizerState** out) {
    *out = nullptr;
    Log(GpuOp::CreateRasterizerState);
    GpuResult r;
    if (Injected(GpuOp::CreateRasterizerState, &r)) return r;
    *out = new RecState<GpuRasterizerDesc>(d);
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CreateSamplerState(const GpuSamplerDesc& d, GpuSamplerState** out) {
    *out = nullptr;
    Log(GpuOp::CreateSamplerState);
    GpuResult r;
    if (Injected(GpuOp::CreateSamplerState, &r)) return r;
    *out = new RecState<GpuSamplerDesc>(d);
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CheckMultisampleQualityLevels(GpuFormat f, uint32_t samples, uint32_t* levels) {
    *levels = 0;
    if (GpuFormat_Bytes(f) == 0 || GpuFormat_IsCompressed(f)) return kGpu_Ok;
    if (samples <= 1 || (samples <= 16 && (multisampleMask_ & samples) && (samples & (samples - 1)) == 0))
        *levels = 1;
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::CheckFormatSupport(GpuFormat f, uint32_t* support) {
    *support = 0;
    if (GpuFormat_Bytes(f) == 0) return kGpu_InvalidArg;
    *support = kGpuSupportTexture2D | kGpuSupportShaderSample;
    if (!GpuFormat_IsCompressed(f) && f != GpuFormat::R24G8_Typeless)
        *support |= kGpuSupportRenderTarget | kGpuSupportBlendable;
    return kGpu_Ok;
}

// ---- pipeline state ---------------------------------------------------------------------------

void GpuRecordingDevice::IASetInputLayout(GpuInputLayout* layout) {
    Log(GpuOp::SetInputLayout, layout);
    state_.layout = layout;
}

void GpuRecordingDevice::IASetPrimitiveTopology(GpuTopology t) {
    Log(GpuOp::SetTopology, nullptr, static_cast<uint32_t>(t));
    state_.topology = t;
}

void GpuRecordingDevice::IASetVertexBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers,
                                            const uint32_t* strides, const uint32_t* offsets) {
    Log(GpuOp::SetVertexBuffers, count ? buffers[0] : nullptr, slot, count, count ? strides[0] : 0,
        count ? offsets[0] : 0);
    if (slot == 0 && count) {  // slot 0 is the one the renderer uses
        state_.vertexBuffer = buffers[0];
        state_.stride = strides[0];
        state_.offset = offsets[0];
    }
}

void GpuRecordingDevice::IASetIndexBuffer(GpuBuffer* buffer, GpuFormat format, uint32_t offset) {
    Log(GpuOp::SetIndexBuffer, buffer, static_cast<uint32_t>(format), offset);
}

void GpuRecordingDevice::VSSetShader(GpuVertexShader* vs) {
    Log(GpuOp::SetVertexShader, vs);
    state_.vs = vs;
}

void GpuRecordingDevice::PSSetShader(GpuPixelShader* ps) {
    Log(GpuOp::SetPixelShader, ps);
    state_.ps = ps;
}

void GpuRecordingDevice::VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) {
    Log(GpuOp::SetVSConstantBuffers, count ? buffers[0] : nullptr, slot, count);
    for (uint32_t i = 0; i < count && slot + i < kGpuMaxBufferSlots; ++i)
        state_.vsBuffers[slot + i] = buffers[i];
}

void GpuRecordingDevice::PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) {
    Log(GpuOp::SetPSConstantBuffers, count ? buffers[0] : nullptr, slot, count);
    for (uint32_t i = 0; i < count && slot + i < kGpuMaxBufferSlots; ++i)
        state_.psBuffers[slot + i] = buffers[i];
}

void GpuRecordingDevice::PSSetShaderResources(uint32_t slot, uint32_t count,
                                              GpuShaderResourceView* const* views) {
    Log(GpuOp::SetShaderResources, count ? views[0] : nullptr, slot, count);
    for (uint32_t i = 0; i < count && slot + i < kGpuMaxTextureSlots; ++i) state_.views[slot + i] = views[i];
}

void GpuRecordingDevice::PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) {
    Log(GpuOp::SetSamplers, count ? samplers[0] : nullptr, slot, count);
    for (uint32_t i = 0; i < count && slot + i < kGpuMaxTextureSlots; ++i)
        state_.samplers[slot + i] = samplers[i];
}

void GpuRecordingDevice::OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                                            GpuDepthStencilView* depth) {
    Log(GpuOp::SetRenderTargets, count && views ? views[0] : nullptr, count);
    for (uint32_t i = 0; i < kGpuMaxRenderTargets; ++i)
        state_.targets[i] = (i < count && views) ? views[i] : nullptr;
    state_.depth = depth;
}

void GpuRecordingDevice::OMSetBlendState(GpuBlendState* state, const float*, uint32_t sampleMask) {
    Log(GpuOp::SetBlendState, state, sampleMask);
    state_.blend = state;
}

void GpuRecordingDevice::OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) {
    Log(GpuOp::SetDepthStencilState, state, stencilRef);
    state_.depthStencil = state;
    state_.stencilRef = stencilRef;
}

void GpuRecordingDevice::RSSetState(GpuRasterizerState* state) {
    Log(GpuOp::SetRasterizerState, state);
    state_.rasterizer = state;
}

void GpuRecordingDevice::RSSetViewports(uint32_t count, const GpuViewport* viewports) {
    Log(GpuOp::SetViewports, nullptr, count);
    if (count) state_.viewport = viewports[0];
}

void GpuRecordingDevice::RSSetScissorRects(uint32_t count, const GpuRect* rects) {
    Log(GpuOp::SetScissorRects, nullptr, count);
    state_.scissor = count ? rects[0] : GpuRect();
}

// ---- drawing and transfers --------------------------------------------------------------------

void GpuRecordingDevice::TrimDraws() {
    if (logLimit_ > 0 && draws_.size() >= logLimit_)
        draws_.erase(draws_.begin(), draws_.begin() + static_cast<std::ptrdiff_t>(draws_.size() / 2));
}

void GpuRecordingDevice::Draw(uint32_t vertexCount, uint32_t startVertex) {
    Log(GpuOp::Draw, nullptr, vertexCount, startVertex);
    TrimDraws();
    GpuDrawRecord d = state_;
    d.count = vertexCount;
    d.start = startVertex;
    draws_.push_back(d);
}

void GpuRecordingDevice::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    Log(GpuOp::DrawIndexed, nullptr, indexCount, startIndex, static_cast<uint32_t>(baseVertex));
    TrimDraws();
    GpuDrawRecord d = state_;
    d.indexed = true;
    d.count = indexCount;
    d.start = startIndex;
    d.baseVertex = baseVertex;
    draws_.push_back(d);
}

void GpuRecordingDevice::ClearRenderTargetView(GpuRenderTargetView* view, const float rgba[4]) {
    auto channel = [&](int i) {
        return static_cast<uint32_t>(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    uint32_t packed = channel(0) | channel(1) << 8 | channel(2) << 16 | channel(3) << 24;
    Log(GpuOp::ClearRenderTargetView, view, packed);
    if (!view || GpuFormat_Bytes(view->Texture()->Desc().format) != 4) return;
    static_cast<RecTexture*>(view->Texture())->Fill(view->Desc().mipSlice, packed);
}

void GpuRecordingDevice::ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                                               uint8_t stencil) {
    uint32_t d24 = static_cast<uint32_t>(std::clamp(depth, 0.0f, 1.0f) * 16777215.0f);
    Log(GpuOp::ClearDepthStencilView, view, flags, d24, stencil);
    if (!view) return;
    auto clear = [&](uint32_t v) {
        if (flags & kGpuClearDepth) v = (v & 0xFF000000u) | d24;
        if (flags & kGpuClearStencil) v = (v & 0xFFFFFFu) | uint32_t{stencil} << 24;
        return v;
    };
    auto* t = static_cast<RecTexture*>(view->Texture());
    const uint32_t slice = view->Desc().mipSlice;
    const bool both = (flags & kGpuClearDepth) && (flags & kGpuClearStencil);
    if (t->fills[slice] || both) {
        t->Fill(slice, clear(t->fills[slice].value_or(0)));
        return;
    }
    auto& level = t->Level(slice);
    for (size_t i = 0; i + 4 <= level.size(); i += 4) {
        uint32_t v;
        std::memcpy(&v, &level[i], 4);
        v = clear(v);
        std::memcpy(&level[i], &v, 4);
    }
}

GpuResult GpuRecordingDevice::Map(GpuResource* r, uint32_t sub, GpuMap type, GpuMapped* out) {
    *out = GpuMapped();
    Log(GpuOp::Map, r, sub, static_cast<uint32_t>(type));
    GpuResult res;
    if (Injected(GpuOp::Map, &res)) return res;
    if (!r) return kGpu_InvalidArg;
    if (r->Kind() == GpuResourceKind::Buffer) {
        auto* b = static_cast<RecBuffer*>(r);
        if (b->mapped) return kGpu_InvalidCall;
        if (b->Desc().usage != GpuUsage::Dynamic && b->Desc().usage != GpuUsage::Staging)
            return kGpu_InvalidArg;
        b->mapped = true;
        out->data = b->bytes.data();
        out->rowPitch = out->depthPitch = b->Desc().byteWidth;
        return kGpu_Ok;
    }
    auto* t = static_cast<RecTexture*>(r);
    if ((t->Desc().usage != GpuUsage::Dynamic && t->Desc().usage != GpuUsage::Staging) ||
        sub >= t->levels.size())
        return kGpu_InvalidArg;
    out->data = t->Level(sub).data();
    out->rowPitch = t->Pitch(sub);
    out->depthPitch = static_cast<uint32_t>(t->LevelSize(sub));
    return kGpu_Ok;
}

void GpuRecordingDevice::Unmap(GpuResource* r, uint32_t sub) {
    Log(GpuOp::Unmap, r, sub);
    if (r && r->Kind() == GpuResourceKind::Buffer) static_cast<RecBuffer*>(r)->mapped = false;
}

void GpuRecordingDevice::UpdateSubresource(GpuResource* r, uint32_t sub, const GpuBox* box, const void* data,
                                           uint32_t rowPitch, uint32_t) {
    Log(GpuOp::UpdateSubresource, r, sub, box ? box->left : 0, box ? box->top : 0);
    if (!r || !data) return;
    const auto* in = static_cast<const uint8_t*>(data);
    if (r->Kind() == GpuResourceKind::Buffer) {
        auto* b = static_cast<RecBuffer*>(r);
        uint32_t from = box ? box->left : 0, to = box ? box->right : b->Desc().byteWidth;
        if (to <= b->Desc().byteWidth && from < to) std::memcpy(b->bytes.data() + from, in, to - from);
        return;
    }
    WriteTexture(static_cast<GpuTexture2D*>(r), sub, box, data, rowPitch);
}

void GpuRecordingDevice::WriteTexture(GpuTexture2D* texture, uint32_t sub, const GpuBox* box,
                                      const void* data, uint32_t rowPitch) {
    const auto* in = static_cast<const uint8_t*>(data);
    auto* t = static_cast<RecTexture*>(texture);
    if (sub >= t->levels.size()) return;
    GpuFormat f = t->Desc().format;
    uint32_t w = std::max(1u, t->Desc().width >> sub), h = std::max(1u, t->Desc().height >> sub);
    GpuBox b = box ? *box : GpuBox{0, 0, 0, w, h, 1};
    if (b.right > w || b.bottom > h || b.left >= b.right || b.top >= b.bottom) return;
    uint32_t bytes = GpuFormat_RowPitch(f, b.right - b.left);
    if (rowPitch == 0) rowPitch = bytes;
    bool blocks = GpuFormat_IsCompressed(f);
    uint32_t rows = GpuFormat_Rows(f, b.bottom - b.top), top = blocks ? b.top / 4 : b.top;
    uint32_t left = blocks ? b.left / 4 : b.left;
    const bool whole = b.left == 0 && b.top == 0 && b.right == w && b.bottom == h;
    uint8_t* level = (whole ? t->Overwrite(sub) : t->Level(sub)).data();
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(level + size_t{top + y} * t->Pitch(sub) + size_t{left} * GpuFormat_Bytes(f),
                    in + size_t{y} * rowPitch, bytes);
}

void GpuRecordingDevice::CopyRect(GpuTexture2D* dst, uint32_t dstSub, uint32_t x, uint32_t y,
                                  GpuTexture2D* src, uint32_t srcSub, const GpuBox& box) {
    auto* d = static_cast<RecTexture*>(dst);
    auto* s = static_cast<RecTexture*>(src);
    if (dstSub >= d->levels.size() || srcSub >= s->levels.size()) return;
    uint32_t bpp = GpuFormat_Bytes(d->Desc().format);
    if (bpp != GpuFormat_Bytes(s->Desc().format) || GpuFormat_IsCompressed(d->Desc().format)) return;
    uint32_t sw = std::max(1u, s->Desc().width >> srcSub), sh = std::max(1u, s->Desc().height >> srcSub);
    uint32_t dw = std::max(1u, d->Desc().width >> dstSub), dh = std::max(1u, d->Desc().height >> dstSub);
    if (box.right > sw || box.bottom > sh || box.left >= box.right || box.top >= box.bottom) return;
    uint32_t w = box.right - box.left, h = box.bottom - box.top;
    if (x + w > dw || y + h > dh) return;
    // A copy of one value over the whole level is that value.
    if (s->fills[srcSub] && x == 0 && y == 0 && w == dw && h == dh) {
        d->Fill(dstSub, *s->fills[srcSub]);
        return;
    }
    const GpuLevelBytes& from = s->Level(srcSub);
    GpuLevelBytes& to = x == 0 && y == 0 && w == dw && h == dh && d != s ? d->Overwrite(dstSub) : d->Level(dstSub);
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(to.data() + size_t{y + r} * d->Pitch(dstSub) + size_t{x} * bpp,
                    from.data() + size_t{box.top + r} * s->Pitch(srcSub) + size_t{box.left} * bpp,
                    size_t{w} * bpp);
}

void GpuRecordingDevice::CopyResource(GpuResource* dst, GpuResource* src) {
    Log(GpuOp::CopyResource, dst);
    if (!dst || !src || dst->Kind() != src->Kind()) return;
    if (dst->Kind() == GpuResourceKind::Buffer) {
        auto* d = static_cast<RecBuffer*>(dst);
        auto* s = static_cast<RecBuffer*>(src);
        std::memcpy(d->bytes.data(), s->bytes.data(), std::min(d->bytes.size(), s->bytes.size()));
        return;
    }
    auto* s = static_cast<GpuTexture2D*>(src);
    CopyRect(static_cast<GpuTexture2D*>(dst), 0, 0, 0, s, 0,
             GpuBox{0, 0, 0, s->Desc().width, s->Desc().height, 1});
}

void GpuRecordingDevice::CopySubresourceRegion(GpuResource* dst, uint32_t dstSub, uint32_t x, uint32_t y,
                                               uint32_t, GpuResource* src, uint32_t srcSub,
                                               const GpuBox* box) {
    Log(GpuOp::CopySubresourceRegion, dst, x, y, box ? box->right - box->left : 0,
        box ? box->bottom - box->top : 0);
    if (!dst || !src || dst->Kind() != GpuResourceKind::Texture2D ||
        src->Kind() != GpuResourceKind::Texture2D) {
        if (dst && src && dst->Kind() == GpuResourceKind::Buffer && src->Kind() == GpuResourceKind::Buffer) {
            auto* d = static_cast<RecBuffer*>(dst);
            auto* s = static_cast<RecBuffer*>(src);
            uint32_t from = box ? box->left : 0, to = box ? box->right : s->Desc().byteWidth;
            if (to <= s->bytes.size() && from < to && x + (to - from) <= d->bytes.size())
                std::memcpy(d->bytes.data() + x, s->bytes.data() + from, to - from);
        }
        return;
    }
    auto* s = static_cast<GpuTexture2D*>(src);
    uint32_t sw = std::max(1u, s->Desc().width >> srcSub), sh = std::max(1u, s->Desc().height >> srcSub);
    CopyRect(static_cast<GpuTexture2D*>(dst), dstSub, x, y, s, srcSub,
             box ? *box : GpuBox{0, 0, 0, sw, sh, 1});
}

void GpuRecordingDevice::ResolveSubresource(GpuResource* dst, uint32_t dstSub, GpuResource* src,
                                            uint32_t srcSub, GpuFormat format) {
    Log(GpuOp::ResolveSubresource, dst, dstSub, srcSub, static_cast<uint32_t>(format));
    if (!dst || !src || dst->Kind() != GpuResourceKind::Texture2D ||
        src->Kind() != GpuResourceKind::Texture2D)
        return;
    auto* s = static_cast<GpuTexture2D*>(src);
    CopyRect(static_cast<GpuTexture2D*>(dst), dstSub, 0, 0, s, srcSub,
             GpuBox{0, 0, 0, s->Desc().width, s->Desc().height, 1});
}

void GpuRecordingDevice::Flush() {
    Log(GpuOp::Flush);
}

// ---- presentation -------------------------------------------------------------------------------

GpuResult GpuRecordingDevice::CreateSwapChain(const GpuSwapChainDesc& desc, GpuSwapChain** out) {
    *out = nullptr;
    Log(GpuOp::CreateSwapChain, desc.window, desc.width, desc.height);
    GpuResult r;
    if (Injected(GpuOp::CreateSwapChain, &r)) return r;
    auto* sc = new RecSwapChain(desc);
    r = SwapChainResizeBuffers(sc, desc.bufferCount, desc.width, desc.height, desc.format);
    calls_.pop_back();
    if (Gpu_Failed(r)) {
        sc->Release();
        return r;
    }
    *out = sc;
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::SwapChainGetBuffer(GpuSwapChain* sc, GpuTexture2D** out) {
    *out = nullptr;
    return sc ? sc->GetBuffer(out) : kGpu_InvalidCall;
}

GpuResult GpuRecordingDevice::SwapChainResizeBuffers(GpuSwapChain* sc, uint32_t count, uint32_t width,
                                                     uint32_t height, GpuFormat format) {
    Log(GpuOp::SwapChainResizeBuffers, sc, count, width, height);
    GpuResult r;
    if (Injected(GpuOp::SwapChainResizeBuffers, &r)) return r;
    auto* s = static_cast<RecSwapChain*>(sc);
    if (!s) return kGpu_InvalidArg;
    GpuSwapChainDesc d;
    GpuTextureDesc td;
    r = s->PrepareResize(count, width, height, format, &d, &td);
    if (Gpu_Failed(r)) return r;
    s->SetBuffer(new RecTexture(td), d);
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::SwapChainGetDepthBuffer(GpuSwapChain* sc, GpuTexture2D** out) {
    *out = nullptr;
    if (!sc) return kGpu_InvalidCall;
    if (!windowKeepsPixels_ || !sc->Buffer()) return kGpu_NotFound;
    GpuTextureDesc d;
    d.width = sc->Buffer()->Desc().width;
    d.height = sc->Buffer()->Desc().height;
    d.format = GpuFormat::D24_UNorm_S8_UInt;
    d.bindFlags = kGpuBindDepthStencil;
    *out = new RecTexture(d);
    return kGpu_Ok;
}

GpuResult GpuRecordingDevice::SwapChainSetFullscreenState(GpuSwapChain* sc, bool fullscreen) {
    Log(GpuOp::SwapChainSetFullscreenState, sc, fullscreen ? 1 : 0);
    GpuResult r;
    if (Injected(GpuOp::SwapChainSetFullscreenState, &r)) return r;
    return sc ? kGpu_Ok : kGpu_InvalidArg;
}

GpuResult GpuRecordingDevice::SwapChainPresent(GpuSwapChain* sc, uint32_t syncInterval) {
    Log(GpuOp::SwapChainPresent, sc, syncInterval);
    GpuResult r;
    if (Injected(GpuOp::SwapChainPresent, &r)) return r;
    return sc ? kGpu_Ok : kGpu_InvalidCall;
}
