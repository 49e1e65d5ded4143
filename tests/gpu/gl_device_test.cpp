// The OpenGL driver on whatever GL the machine has (llvmpipe without a GPU): draw into off-screen
// targets, read the pixels back and compare.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/gpu/gpu.h"

namespace test_gpu_gl_device {

namespace {

const char* kVS = R"(#version 450
layout(location = 0) in vec3 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 2) in vec2 in_TEXCOORD0;
layout(std140, binding = 0) uniform Matrices { layout(row_major) mat4 wvp; };
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 v_colour;
layout(location = 1) out vec2 v_uv;
void main() {
    gl_Position = vec4(in_POSITION0, 1.0) * wvp;
    v_colour = in_COLOR0;
    v_uv = in_TEXCOORD0;
}
)";

const char* kPS = R"(#version 450
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(binding = 0) uniform sampler2D tex;
layout(std140, binding = 16) uniform Pixel { float useTexture; };
layout(location = 0) out vec4 o;
void main() {
    o = useTexture > 0.5 ? v_colour * texture(tex, v_uv) : v_colour;
}
)";

struct Vertex {
    float x, y, z;
    uint32_t colour;  // 0xAABBGGRR
    float u, v;
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kBlack[4] = {0, 0, 0, 1};

// One reference of a device object, dropped when the holder goes or at Reset. The device calls that
// hand an object out, or take an array of them, get the address of p.
template <typename T>
struct Owned {
    Owned(T* object = nullptr) : p(object) {}
    ~Owned() { Gpu_SafeRelease(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    void Reset() { Gpu_SafeRelease(p); }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    T* p = nullptr;
};

class GlDeviceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { OpenDevice(nullptr); }
    static void TearDownTestSuite() { CloseDevice(); }
    // The suite's one device, on the window (none: off-screen targets only).
    static void OpenDevice(SDL_Window* window) {
        std::string error;
        dev_ = GpuDevice_CreateGL(window, &error);
        ASSERT_NE(dev_, nullptr) << error;
    }
    static void CloseDevice() {
        delete dev_;
        dev_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(dev_, nullptr);
        ASSERT_EQ(dev_->CreateVertexShader(kVS, strlen(kVS), &vs_), kGpu_Ok) << dev_->LastErrorText();
        ASSERT_EQ(dev_->CreatePixelShader(kPS, strlen(kPS), &ps_), kGpu_Ok) << dev_->LastErrorText();
        GpuInputElement el[3] = {{"POSITION", 0, GpuFormat::R32G32B32_Float, 0, 0},
                                 {"COLOR", 0, GpuFormat::R8G8B8A8_UNorm, 0, 12},
                                 {"TEXCOORD", 0, GpuFormat::R32G32_Float, 0, 16}};
        ASSERT_EQ(dev_->CreateInputLayout(el, 3, vs_, &layout_), kGpu_Ok) << dev_->LastErrorText();
        GpuBufferDesc vb;
        vb.byteWidth = 64 * sizeof(Vertex);
        vb.usage = GpuUsage::Dynamic;
        vb.cpuAccess = kGpuCpuWrite;
        ASSERT_EQ(dev_->CreateBuffer(vb, nullptr, &vertices_), kGpu_Ok);
        GpuBufferDesc cb;
        cb.byteWidth = 64;
        cb.bindFlags = kGpuBindConstantBuffer;
        GpuSubresourceData init{kIdentity, 0, 0};
        ASSERT_EQ(dev_->CreateBuffer(cb, &init, &matrices_), kGpu_Ok);
        float zero[4] = {0, 0, 0, 0};
        cb.byteWidth = 16;
        init.data = zero;
        ASSERT_EQ(dev_->CreateBuffer(cb, &init, &pixel_), kGpu_Ok);
        GpuRasterizerDesc rs;
        rs.cull = GpuCull::None;
        ASSERT_EQ(dev_->CreateRasterizerState(rs, &noCull_), kGpu_Ok);
        GpuDepthStencilDesc ds;
        ds.depthEnable = false;
        ASSERT_EQ(dev_->CreateDepthStencilState(ds, &noDepth_), kGpu_Ok);
    }

    void TearDown() override {
        // Unbind everything so the next test starts clean.
        dev_->OMSetRenderTargets(0, nullptr, nullptr);
        GpuShaderResourceView* none[1] = {nullptr};
        dev_->PSSetShaderResources(0, 1, none);
        GpuSamplerState* noSampler[1] = {nullptr};
        dev_->PSSetSamplers(0, 1, noSampler);
        dev_->IASetInputLayout(nullptr);
        dev_->VSSetShader(nullptr);
        dev_->PSSetShader(nullptr);
        dev_->RSSetState(nullptr);
        dev_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        dev_->OMSetDepthStencilState(nullptr, 0);
        Gpu_SafeRelease(noDepth_);
        Gpu_SafeRelease(noCull_);
        Gpu_SafeRelease(pixel_);
        Gpu_SafeRelease(matrices_);
        Gpu_SafeRelease(vertices_);
        Gpu_SafeRelease(layout_);
        Gpu_SafeRelease(ps_);
        Gpu_SafeRelease(vs_);
    }

    // A target to draw into and read back, with its view.
    struct DrawTarget {
        Owned<GpuTexture2D> texture;
        Owned<GpuRenderTargetView> view;
        operator GpuTexture2D*() const { return texture; }
    };
    void MakeDrawTarget(uint32_t w, uint32_t h, DrawTarget& out) {
        out.texture.p = MakeTarget(w, h);
        ASSERT_NE(out.texture.p, nullptr);
        ASSERT_EQ(dev_->CreateRenderTargetView(out.texture, nullptr, &out.view.p), kGpu_Ok);
    }

    GpuTexture2D* MakeTarget(uint32_t w, uint32_t h, uint32_t samples = 1) {
        GpuTextureDesc d;
        d.width = w;
        d.height = h;
        d.sampleCount = samples;
        d.bindFlags = kGpuBindRenderTarget | kGpuBindShaderResource;
        GpuTexture2D* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture2D(d, nullptr, &t), kGpu_Ok);
        return t;
    }

    // A depth-stencil texture of w x h.
    GpuTexture2D* MakeDepth(uint32_t w, uint32_t h) {
        GpuTextureDesc d;
        d.width = w;
        d.height = h;
        d.format = GpuFormat::R24G8_Typeless;
        d.bindFlags = kGpuBindDepthStencil | kGpuBindShaderResource;
        GpuTexture2D* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture2D(d, nullptr, &t), kGpu_Ok);
        return t;
    }

    // A depth-stencil texture of w x h with its view.
    void MakeDepthTarget(uint32_t w, uint32_t h, Owned<GpuTexture2D>& depth,
                         Owned<GpuDepthStencilView>& dsv) {
        depth.p = MakeDepth(w, h);
        ASSERT_NE(depth.p, nullptr);
        ASSERT_EQ(dev_->CreateDepthStencilView(depth, nullptr, &dsv.p), kGpu_Ok);
    }

    // Turns the scissor test on with the rectangle r; the caller releases the state.
    GpuRasterizerState* SetScissor(const GpuRect& r) {
        GpuRasterizerDesc rd;
        rd.cull = GpuCull::None;
        rd.scissor = true;
        GpuRasterizerState* state = nullptr;
        EXPECT_EQ(dev_->CreateRasterizerState(rd, &state), kGpu_Ok);
        dev_->RSSetState(state);
        dev_->RSSetScissorRects(1, &r);
        return state;
    }

    // Binds the pipeline for drawing into rtv (w x h) with the given states.
    void Bind(GpuRenderTargetView* rtv, uint32_t w, uint32_t h, GpuDepthStencilView* dsv = nullptr) {
        dev_->OMSetRenderTargets(1, &rtv, dsv);
        GpuViewport vp{0, 0, float(w), float(h), 0, 1};
        dev_->RSSetViewports(1, &vp);
        dev_->IASetInputLayout(layout_);
        uint32_t stride = sizeof(Vertex), offset = 0;
        dev_->IASetVertexBuffers(0, 1, &vertices_, &stride, &offset);
        dev_->IASetPrimitiveTopology(GpuTopology::TriangleList);
        dev_->VSSetShader(vs_);
        dev_->PSSetShader(ps_);
        dev_->VSSetConstantBuffers(0, 1, &matrices_);
        dev_->PSSetConstantBuffers(0, 1, &pixel_);
        dev_->RSSetState(noCull_);
        dev_->OMSetDepthStencilState(noDepth_, 0);
    }

    void Upload(const std::vector<Vertex>& v) {
        GpuMapped m;
        ASSERT_EQ(dev_->Map(vertices_, 0, GpuMap::WriteDiscard, &m), kGpu_Ok);
        std::memcpy(m.data, v.data(), v.size() * sizeof(Vertex));
        dev_->Unmap(vertices_, 0);
    }

    // A size x size target, and one quad of colour over all of it uploaded.
    void TargetUnderOneQuad(uint32_t size, uint32_t colour, DrawTarget& target) {
        ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(size, size, target));
        std::vector<Vertex> v;
        Quad(v, -1, -1, 1, 1, colour);
        Upload(v);
    }

    // Binds the pipeline for drawing srv over the whole of rtv (w x h), one texel to a pixel through a
    // point sampler the caller releases.
    GpuSamplerState* BindTexturedQuad(GpuShaderResourceView* srv, GpuRenderTargetView* rtv, uint32_t w,
                                      uint32_t h) {
        GpuSamplerDesc sd;
        sd.minLinear = sd.magLinear = sd.mipLinear = false;
        GpuSamplerState* point = nullptr;
        EXPECT_EQ(dev_->CreateSamplerState(sd, &point), kGpu_Ok);
        std::vector<Vertex> v;
        Quad(v, -1, -1, 1, 1, 0xFFFFFFFF);
        Upload(v);
        Bind(rtv, w, h);
        const float one[4] = {1, 0, 0, 0};
        dev_->UpdateSubresource(pixel_, 0, nullptr, one, 0, 0);
        dev_->PSSetShaderResources(0, 1, &srv);
        dev_->PSSetSamplers(0, 1, &point);
        return point;
    }

    // Two triangles covering the clip-space rectangle (x0, y0)-(x1, y1).
    static void Quad(std::vector<Vertex>& v, float x0, float y0, float x1, float y1, uint32_t c,
                     float z = 0.5f) {
        v.push_back({x0, y0, z, c, 0, 1});
        v.push_back({x1, y0, z, c, 1, 1});
        v.push_back({x0, y1, z, c, 0, 0});
        v.push_back({x1, y0, z, c, 1, 1});
        v.push_back({x1, y1, z, c, 1, 0});
        v.push_back({x0, y1, z, c, 0, 0});
    }

    // Reads a whole level-0 texture through a staging copy.
    std::vector<uint32_t> Read(GpuTexture2D* t) {
        GpuTextureDesc d = t->Desc();
        d.usage = GpuUsage::Staging;
        d.bindFlags = 0;
        d.cpuAccess = kGpuCpuRead;
        d.sampleCount = 1;
        d.mipLevels = 1;
        Owned<GpuTexture2D> staging;
        EXPECT_EQ(dev_->CreateTexture2D(d, nullptr, &staging.p), kGpu_Ok);
        dev_->CopySubresourceRegion(staging, 0, 0, 0, 0, t, 0, nullptr);
        GpuMapped m;
        EXPECT_EQ(dev_->Map(staging, 0, GpuMap::Read, &m), kGpu_Ok);
        std::vector<uint32_t> out(size_t{d.width} * d.height);
        for (uint32_t y = 0; y < d.height; ++y)
            std::memcpy(&out[size_t{y} * d.width], static_cast<uint8_t*>(m.data) + size_t{y} * m.rowPitch,
                        d.width * 4);
        dev_->Unmap(staging, 0);
        return out;
    }

    static void ExpectNear(uint32_t got, uint32_t want, int tolerance, const char* where) {
        for (int c = 0; c < 4; ++c) {
            int g = (got >> (8 * c)) & 0xFF, w = (want >> (8 * c)) & 0xFF;
            EXPECT_LE(std::abs(g - w), tolerance)
                << where << std::hex << " got 0x" << got << " want 0x" << want;
        }
    }

    static GpuDevice* dev_;
    GpuVertexShader* vs_ = nullptr;
    GpuPixelShader* ps_ = nullptr;
    GpuInputLayout* layout_ = nullptr;
    GpuBuffer* vertices_ = nullptr;
    GpuBuffer* matrices_ = nullptr;
    GpuBuffer* pixel_ = nullptr;
    GpuRasterizerState* noCull_ = nullptr;
    GpuDepthStencilState* noDepth_ = nullptr;
};
GpuDevice* GlDeviceTest::dev_ = nullptr;

TEST_F(GlDeviceTest, ClearAndDrawKeepRowZeroAtTheTop) {
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(8, 8, target));
    const float red[4] = {1, 0, 0, 1};
    dev_->ClearRenderTargetView(target.view, red);
    // Clip-space y = +1 is the top: the upper half goes green.
    std::vector<Vertex> v;
    Quad(v, -1, 0, 1, 1, 0xFF00FF00);
    Upload(v);
    Bind(target.view, 8, 8);
    dev_->Draw(6, 0);
    std::vector<uint32_t> px = Read(target);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ExpectNear(px[y * 8 + x], y < 4 ? 0xFF00FF00 : 0xFF0000FF, 0, "pixel");
}

TEST_F(GlDeviceTest, ViewportScissorAndMatrixPlaceTheDraw) {
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(8, 8, target));
    dev_->ClearRenderTargetView(target.view, kBlack);
    std::vector<Vertex> v;
    Quad(v, -1, -1, 1, 1, 0xFFFFFFFF);
    Upload(v);
    Bind(target.view, 8, 8);
    // Viewport: the top-left 4 x 4 quarter; scissor: its left two columns.
    GpuViewport vp{0, 0, 4, 4, 0, 1};
    dev_->RSSetViewports(1, &vp);
    Owned<GpuRasterizerState> scissored = SetScissor(GpuRect{0, 0, 2, 8});
    dev_->Draw(6, 0);
    std::vector<uint32_t> px = Read(target);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ExpectNear(px[y * 8 + x], (x < 2 && y < 4) ? 0xFFFFFFFF : 0xFF000000, 0, "vp");

    // Row-vector matrix with the translation in elements 12 and 13: a quarter-size quad moved to
    // the bottom-right corner of the whole target.
    dev_->RSSetState(noCull_);
    GpuViewport full{0, 0, 8, 8, 0, 1};
    dev_->RSSetViewports(1, &full);
    dev_->ClearRenderTargetView(target.view, kBlack);
    const float m[16] = {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.75f, -0.75f, 0, 1};
    dev_->UpdateSubresource(matrices_, 0, nullptr, m, 0, 0);
    dev_->Draw(6, 0);
    px = Read(target);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ExpectNear(px[y * 8 + x], (x >= 6 && y >= 6) ? 0xFFFFFFFF : 0xFF000000, 0, "matrix");
}

TEST_F(GlDeviceTest, ClockwiseOnScreenIsTheFrontFace) {
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(4, 4, target));
    GpuRasterizerDesc rd;  // cull back, clockwise front: the defaults
    Owned<GpuRasterizerState> cullBack;
    ASSERT_EQ(dev_->CreateRasterizerState(rd, &cullBack.p), kGpu_Ok);
    rd.cull = GpuCull::Front;
    Owned<GpuRasterizerState> cullFront;
    ASSERT_EQ(dev_->CreateRasterizerState(rd, &cullFront.p), kGpu_Ok);
    rd.frontCounterClockwise = true;
    Owned<GpuRasterizerState> cullFrontCcw;
    ASSERT_EQ(dev_->CreateRasterizerState(rd, &cullFrontCcw.p), kGpu_Ok);
    struct Case {
        const char* name;
        bool clockwise;
        GpuRasterizerState* state;
        uint32_t want;
    } cases[] = {{"counter-clockwise, cull back", false, cullBack, 0xFF000000},
                 {"clockwise, cull back", true, cullBack, 0xFFFFFFFF},
                 {"clockwise, cull front", true, cullFront, 0xFF000000},
                 {"counter-clockwise, cull front", false, cullFront, 0xFFFFFFFF},
                 {"counter-clockwise front, cull front", false, cullFrontCcw, 0xFF000000},
                 {"clockwise, cull counter-clockwise front", true, cullFrontCcw, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        dev_->ClearRenderTargetView(target.view, kBlack);
        std::vector<Vertex> v;
        // On screen (y up in clip space): top-left, top-right, bottom-left runs clockwise.
        v.push_back({-1, 1, 0.5f, 0xFFFFFFFF, 0, 0});
        if (c.clockwise) {
            v.push_back({3, 1, 0.5f, 0xFFFFFFFF, 0, 0});
            v.push_back({-1, -3, 0.5f, 0xFFFFFFFF, 0, 0});
        } else {
            v.push_back({-1, -3, 0.5f, 0xFFFFFFFF, 0, 0});
            v.push_back({3, 1, 0.5f, 0xFFFFFFFF, 0, 0});
        }
        Upload(v);
        Bind(target.view, 4, 4);
        dev_->RSSetState(c.state);
        dev_->Draw(3, 0);
        ExpectNear(Read(target)[5], c.want, 0, c.name);
    }
}

TEST_F(GlDeviceTest, SampledTextureKeepsItsRowsAndBlendingMixes) {
    // A 2 x 2 texture drawn 1:1 with a point sampler comes back unchanged.
    const uint32_t texels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    GpuTextureDesc td;
    td.width = td.height = 2;
    GpuSubresourceData init{texels, 8, 16};
    Owned<GpuTexture2D> tex;
    ASSERT_EQ(dev_->CreateTexture2D(td, &init, &tex.p), kGpu_Ok);
    Owned<GpuShaderResourceView> srv;
    ASSERT_EQ(dev_->CreateShaderResourceView(tex, nullptr, &srv.p), kGpu_Ok);
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(2, 2, target));
    Owned<GpuSamplerState> point = BindTexturedQuad(srv, target.view, 2, 2);
    dev_->Draw(6, 0);
    std::vector<uint32_t> px = Read(target);
    for (int i = 0; i < 4; ++i) ExpectNear(px[i], texels[i], 0, "texel");

    // Half-transparent white over that with source-alpha blending lands half way.
    const float zero[4] = {0, 0, 0, 0};
    dev_->UpdateSubresource(pixel_, 0, nullptr, zero, 0, 0);
    GpuBlendDesc bd;
    bd.enable = true;
    bd.srcBlend = GpuBlend::SrcAlpha;
    bd.destBlend = GpuBlend::InvSrcAlpha;
    Owned<GpuBlendState> blend;
    ASSERT_EQ(dev_->CreateBlendState(bd, &blend.p), kGpu_Ok);
    dev_->OMSetBlendState(blend, nullptr, 0xFFFFFFFF);
    std::vector<Vertex> v;
    Quad(v, -1, -1, 1, 1, 0x80FFFFFF);
    Upload(v);
    dev_->Draw(6, 0);
    px = Read(target);
    // Alpha takes the alpha factors, one and zero by default.
    ExpectNear(px[0], 0x807F7FFF, 2, "blend over red");
    ExpectNear(px[3], 0x80FFFFFF, 2, "blend over white");
    dev_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
}

TEST_F(GlDeviceTest, DepthTestAndDepthReadBack) {
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(4, 4, target));
    Owned<GpuTexture2D> depth;
    Owned<GpuDepthStencilView> dsv;
    ASSERT_NO_FATAL_FAILURE(MakeDepthTarget(4, 4, depth, dsv));
    dev_->ClearRenderTargetView(target.view, kBlack);
    dev_->ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 1.0f, 0);
    Owned<GpuDepthStencilState> less;
    ASSERT_EQ(dev_->CreateDepthStencilState(GpuDepthStencilDesc(), &less.p), kGpu_Ok);
    std::vector<Vertex> v;
    Quad(v, -1, -1, 1, 1, 0xFF00FF00, 0.25f);  // near, green
    Quad(v, -1, -1, 1, 1, 0xFF0000FF, 0.75f);  // far, red: hidden
    Upload(v);
    Bind(target.view, 4, 4, dsv);
    dev_->OMSetDepthStencilState(less, 0);
    dev_->Draw(12, 0);
    ExpectNear(Read(target)[0], 0xFF00FF00, 0, "near wins");
    // Depth texels read back with the depth in the low 24 bits.
    std::vector<uint32_t> d = Read(depth);
    EXPECT_NEAR(double(d[0] & 0xFFFFFF) / 16777215.0, 0.25, 1e-5);
    // Written back and read again.
    std::vector<uint32_t> up(16, 0x00FFFFFFu);
    dev_->OMSetRenderTargets(0, nullptr, nullptr);
    dev_->UpdateSubresource(depth, 0, nullptr, up.data(), 16, 64);
    EXPECT_EQ(Read(depth)[7] & 0xFFFFFFu, 0xFFFFFFu);
}

// Depth-stencil clears wait until a draw tests depth or the texels are read: the clear a draw without
// depth test leaves alone is still there for the next draw that tests, and for a read.
TEST_F(GlDeviceTest, PutOffDepthClearsHoldForTheDrawsAndReadsThatNeedThem) {
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(4, 4, target));
    Owned<GpuTexture2D> depth;
    Owned<GpuDepthStencilView> dsv;
    ASSERT_NO_FATAL_FAILURE(MakeDepthTarget(4, 4, depth, dsv));
    Owned<GpuDepthStencilState> less;
    ASSERT_EQ(dev_->CreateDepthStencilState(GpuDepthStencilDesc(), &less.p), kGpu_Ok);
    dev_->ClearRenderTargetView(target.view, kBlack);
    std::vector<Vertex> v;
    Quad(v, -1, -1, 1, 1, 0xFF0000FF, 0.5f);  // red at 0.5
    Upload(v);
    Bind(target.view, 4, 4, dsv);
    // Cleared to 0.25, then a draw without depth test: the clear still stands, so the red quad at
    // 0.5 that tests against it afterwards is hidden.
    dev_->ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 0.25f, 0);
    dev_->Draw(6, 0);
    ExpectNear(Read(target)[0], 0xFF0000FF, 0, "drawn without depth test");
    dev_->ClearRenderTargetView(target.view, kBlack);
    dev_->OMSetDepthStencilState(less, 0);
    dev_->Draw(6, 0);
    ExpectNear(Read(target)[0], 0xFF000000, 0, "hidden by the cleared depth");
    // A clear no draw tests is still seen by a read, and the later of two clears wins.
    dev_->ClearDepthStencilView(dsv, kGpuClearDepth, 0.5f, 0);
    dev_->ClearDepthStencilView(dsv, kGpuClearDepth, 0.75f, 0);
    EXPECT_NEAR(double(Read(depth)[5] & 0xFFFFFF) / 16777215.0, 0.75, 1e-5);
    dev_->OMSetRenderTargets(0, nullptr, nullptr);
}

// Colour clears wait the same way; a copy over the whole texture takes the clear's place, a copy over
// part of it does not.
TEST_F(GlDeviceTest, PutOffColourClearsGiveWayOnlyToWholeCopies) {
    Owned<GpuTexture2D> source = MakeTarget(4, 4);
    Owned<GpuTexture2D> target = MakeTarget(4, 4);
    Owned<GpuRenderTargetView> sourceView;
    Owned<GpuRenderTargetView> targetView;
    ASSERT_EQ(dev_->CreateRenderTargetView(source, nullptr, &sourceView.p), kGpu_Ok);
    ASSERT_EQ(dev_->CreateRenderTargetView(target, nullptr, &targetView.p), kGpu_Ok);
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    dev_->ClearRenderTargetView(sourceView, green);
    dev_->ClearRenderTargetView(targetView, red);
    dev_->CopySubresourceRegion(target, 0, 0, 0, 0, source, 0, nullptr);
    ExpectNear(Read(target)[15], 0xFF00FF00, 0, "the whole copy");
    dev_->ClearRenderTargetView(targetView, red);
    const GpuBox corner{0, 0, 0, 2, 2, 1};
    dev_->CopySubresourceRegion(target, 0, 0, 0, 0, source, 0, &corner);
    const std::vector<uint32_t> px = Read(target);
    ExpectNear(px[0], 0xFF00FF00, 0, "the copied corner");
    ExpectNear(px[15], 0xFF0000FF, 0, "the cleared rest");
    dev_->ClearRenderTargetView(targetView, blue);
    ExpectNear(Read(target)[5], 0xFFFF0000, 0, "a clear read back");
}

// A target about to be covered whole drops the clear still put off, and only that: a clear already
// made stays, and no clear is counted for the dropped one.
TEST_F(GlDeviceTest, ADiscardedTargetSkipsItsPutOffClearOnly) {
    Owned<GpuTexture2D> target = MakeTarget(4, 4);
    Owned<GpuRenderTargetView> view;
    ASSERT_EQ(dev_->CreateRenderTargetView(target, nullptr, &view.p), kGpu_Ok);
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    dev_->ClearRenderTargetView(view, green);
    ExpectNear(Read(target)[5], 0xFF00FF00, 0, "the clear made by the read");
    ASSERT_TRUE(dev_->SetPixelCounting(true));
    dev_->ClearRenderTargetView(view, red);
    dev_->DiscardView(view);
    ExpectNear(Read(target)[5], 0xFF00FF00, 0, "the pixels from before the dropped clear");
    dev_->DiscardView(view);
    ExpectNear(Read(target)[5], 0xFF00FF00, 0, "nothing to drop");
    dev_->SetPixelCounting(false);
    for (const GpuPixelCount& c : dev_->TakePixelCounts()) EXPECT_EQ(c.clears, 0u);
}

TEST_F(GlDeviceTest, MultisampledTargetResolves) {
    uint32_t levels = 0;
    ASSERT_EQ(dev_->CheckMultisampleQualityLevels(GpuFormat::R8G8B8A8_UNorm, 4, &levels), kGpu_Ok);
    if (levels == 0) GTEST_SKIP() << "no 4x multisampling here";
    Owned<GpuTexture2D> ms = MakeTarget(4, 4, 4);
    Owned<GpuTexture2D> single = MakeTarget(4, 4);
    Owned<GpuRenderTargetView> rtv;
    ASSERT_EQ(dev_->CreateRenderTargetView(ms, nullptr, &rtv.p), kGpu_Ok);
    const float blue[4] = {0, 0, 1, 1};
    dev_->ClearRenderTargetView(rtv, blue);
    std::vector<Vertex> v;
    Quad(v, -1, -1, 0, 1, 0xFFFFFFFF);  // left half white
    Upload(v);
    Bind(rtv, 4, 4);
    dev_->Draw(6, 0);
    dev_->ResolveSubresource(single, 0, ms, 0, GpuFormat::R8G8B8A8_UNorm);
    std::vector<uint32_t> px = Read(single);
    ExpectNear(px[0], 0xFFFFFFFF, 0, "left");
    ExpectNear(px[3], 0xFFFF0000, 0, "right");
}

TEST_F(GlDeviceTest, RefusalsCarryAReason) {
    // A shader that reads an input the layout lacks.
    GpuInputElement onlyPosition = {"POSITION", 0, GpuFormat::R32G32B32_Float, 0, 0};
    GpuInputLayout* layout = nullptr;
    EXPECT_EQ(dev_->CreateInputLayout(&onlyPosition, 1, vs_, &layout), kGpu_InvalidArg);
    EXPECT_EQ(layout, nullptr);
    EXPECT_NE(dev_->LastErrorText().find("in_COLOR0"), std::string::npos) << dev_->LastErrorText();
    // A shader that does not compile.
    const char* bad = "#version 450\nvoid main() { undefined_call(); }\n";
    GpuPixelShader* ps = nullptr;
    EXPECT_EQ(dev_->CreatePixelShader(bad, strlen(bad), &ps), kGpu_InvalidArg);
    EXPECT_FALSE(dev_->LastErrorText().empty());
    // Sizes beyond the limit, and views a texture cannot have.
    GpuTextureDesc huge;
    huge.width = kGpuMaxTextureSize + 1;
    huge.height = 1;
    Owned<GpuTexture2D> t;
    EXPECT_EQ(dev_->CreateTexture2D(huge, nullptr, &t.p), kGpu_InvalidArg);
    GpuTextureDesc plain;
    plain.width = plain.height = 4;
    ASSERT_EQ(dev_->CreateTexture2D(plain, nullptr, &t.p), kGpu_Ok);
    GpuRenderTargetView* rtv = nullptr;
    EXPECT_EQ(dev_->CreateRenderTargetView(t, nullptr, &rtv), kGpu_InvalidArg);
    GpuMapped m;
    EXPECT_EQ(dev_->Map(t, 0, GpuMap::Read, &m), kGpu_InvalidArg);
}

TEST_F(GlDeviceTest, DynamicBufferAppendsWithoutOverwrite) {
    // Two batches in one buffer: the second is appended behind the first and drawn from its offset.
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(4, 4, target));
    dev_->ClearRenderTargetView(target.view, kBlack);
    std::vector<Vertex> left, right;
    Quad(left, -1, -1, 0, 1, 0xFF0000FF);
    Quad(right, 0, -1, 1, 1, 0xFF00FF00);
    Bind(target.view, 4, 4);
    Upload(left);
    dev_->Draw(6, 0);
    GpuMapped m;
    ASSERT_EQ(dev_->Map(vertices_, 0, GpuMap::WriteNoOverwrite, &m), kGpu_Ok);
    std::memcpy(static_cast<uint8_t*>(m.data) + 6 * sizeof(Vertex), right.data(), 6 * sizeof(Vertex));
    dev_->Unmap(vertices_, 0);
    uint32_t stride = sizeof(Vertex), offset = 6 * sizeof(Vertex);
    dev_->IASetVertexBuffers(0, 1, &vertices_, &stride, &offset);
    dev_->Draw(6, 0);
    std::vector<uint32_t> px = Read(target);
    ExpectNear(px[0], 0xFF0000FF, 0, "first batch");
    ExpectNear(px[3], 0xFF00FF00, 0, "second batch");
}

TEST_F(GlDeviceTest, TextureFormatsSampleWithTheirChannelOrder) {
    struct Case {
        const char* name;
        GpuFormat format;
        std::vector<uint8_t> texel;
        uint32_t want;  // 0xAABBGGRR in the RGBA8 target
    } cases[] = {
        {"rgba8", GpuFormat::R8G8B8A8_UNorm, {0x11, 0x22, 0x33, 0x44}, 0x44332211},
        {"bgra8", GpuFormat::B8G8R8A8_UNorm, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
        // Blue in bits 0-3, green 4-7, red 8-11, alpha 12-15.
        {"bgra4", GpuFormat::B4G4R4A4_UNorm, {0x8F, 0xF0}, 0xFFFF8800},
        {"r8", GpuFormat::R8_UNorm, {0x80}, 0xFF000080},
        {"rg8", GpuFormat::R8G8_UNorm, {0x80, 0x40}, 0xFF004080},
        {"r16f", GpuFormat::R16_Float, {0x00, 0x38}, 0xFF000080},  // 0.5
        {"r32f", GpuFormat::R32_Float, {0x00, 0x00, 0x80, 0x3F}, 0xFF0000FF},
    };
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(1, 1, target));
    std::vector<Vertex> v;
    Quad(v, -1, -1, 1, 1, 0xFFFFFFFF);
    Upload(v);
    Bind(target.view, 1, 1);
    const float one[4] = {1, 0, 0, 0};
    dev_->UpdateSubresource(pixel_, 0, nullptr, one, 0, 0);
    for (const Case& c : cases) {
        uint32_t support = 0;
        ASSERT_EQ(dev_->CheckFormatSupport(c.format, &support), kGpu_Ok) << c.name;
        EXPECT_TRUE(support & kGpuSupportShaderSample) << c.name;
        GpuTextureDesc td;
        td.width = td.height = 1;
        td.format = c.format;
        GpuSubresourceData init{c.texel.data(), uint32_t(c.texel.size()), uint32_t(c.texel.size())};
        Owned<GpuTexture2D> tex;
        ASSERT_EQ(dev_->CreateTexture2D(td, &init, &tex.p), kGpu_Ok) << c.name;
        Owned<GpuShaderResourceView> srv;
        ASSERT_EQ(dev_->CreateShaderResourceView(tex, nullptr, &srv.p), kGpu_Ok);
        dev_->PSSetShaderResources(0, 1, &srv.p);
        dev_->Draw(6, 0);
        ExpectNear(Read(target)[0], c.want, 1, c.name);
        GpuShaderResourceView* none = nullptr;
        dev_->PSSetShaderResources(0, 1, &none);
    }
}

TEST_F(GlDeviceTest, CopiesAndBoxUpdatesMoveTheRightTexels) {
    std::vector<uint32_t> a(16), zero(16, 0);
    for (uint32_t i = 0; i < 16; ++i) a[i] = 0xFF000000u | i * 0x010101u;
    GpuTextureDesc td;
    td.width = td.height = 4;
    td.bindFlags = kGpuBindShaderResource | kGpuBindRenderTarget;
    GpuSubresourceData initA{a.data(), 16, 64}, initZero{zero.data(), 16, 64};
    Owned<GpuTexture2D> src;
    Owned<GpuTexture2D> dst;
    ASSERT_EQ(dev_->CreateTexture2D(td, &initA, &src.p), kGpu_Ok);
    ASSERT_EQ(dev_->CreateTexture2D(td, &initZero, &dst.p), kGpu_Ok);
    GpuBox box{1, 2, 0, 3, 4, 1};  // the 2 x 2 block at (1, 2)
    dev_->CopySubresourceRegion(dst, 0, 0, 0, 0, src, 0, &box);
    const uint32_t one = 0xFFABCDEF;
    GpuBox corner{3, 3, 0, 4, 4, 1};
    dev_->UpdateSubresource(dst, 0, &corner, &one, 4, 4);
    std::vector<uint32_t> got = Read(dst);
    std::vector<uint32_t> want(16, 0);
    want[0] = a[9];
    want[1] = a[10];
    want[4] = a[13];
    want[5] = a[14];
    want[15] = one;
    EXPECT_EQ(got, want);
    // A staging texture goes up whole.
    GpuTextureDesc sd = td;
    sd.usage = GpuUsage::Staging;
    sd.bindFlags = 0;
    sd.cpuAccess = kGpuCpuRead | kGpuCpuWrite;
    Owned<GpuTexture2D> staging;
    ASSERT_EQ(dev_->CreateTexture2D(sd, &initA, &staging.p), kGpu_Ok);
    dev_->CopyResource(dst, staging);
    EXPECT_EQ(Read(dst), a);
}

// Render targets may be kept in the window's byte order: copies between them and textures kept the
// usual way, in both directions and by boxes, still move the same texels, and making one between two
// draws leaves the texture the draws sample bound.
TEST_F(GlDeviceTest, TargetsAndPlainTexturesCopyAndSampleTheSameTexels) {
    std::vector<uint32_t> a(16);
    for (uint32_t i = 0; i < 16; ++i) a[i] = 0xFF000000u | (i * 16u) | (0xF0u - i * 8u) << 8 | (i * 3u) << 16;
    GpuTextureDesc plainDesc;
    plainDesc.width = plainDesc.height = 4;
    GpuSubresourceData init{a.data(), 16, 64};
    Owned<GpuTexture2D> plain;
    ASSERT_EQ(dev_->CreateTexture2D(plainDesc, &init, &plain.p), kGpu_Ok);
    Owned<GpuTexture2D> target = MakeTarget(4, 4);
    dev_->CopySubresourceRegion(target, 0, 0, 0, 0, plain, 0, nullptr);
    EXPECT_EQ(Read(target), a);
    Owned<GpuTexture2D> back = MakeTarget(4, 4);
    dev_->CopySubresourceRegion(back, 0, 0, 0, 0, target, 0, nullptr);
    EXPECT_EQ(Read(back), a);
    // Back into the plain texture: a box, landing at (2, 1).
    const std::vector<uint32_t> zero(16, 0);
    dev_->UpdateSubresource(plain, 0, nullptr, zero.data(), 16, 64);
    const GpuBox box{0, 0, 0, 2, 3, 1};
    dev_->CopySubresourceRegion(plain, 0, 2, 1, 0, back, 0, &box);
    std::vector<uint32_t> want(16, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) want[(y + 1) * 4 + x + 2] = a[y * 4 + x];
    EXPECT_EQ(Read(plain), want);

    // The target drawn 1:1 into another with a point sampler; a target made between two draws
    // changes nothing the second one samples.
    Owned<GpuShaderResourceView> srv;
    ASSERT_EQ(dev_->CreateShaderResourceView(target, nullptr, &srv.p), kGpu_Ok);
    Owned<GpuRenderTargetView> rtv;
    ASSERT_EQ(dev_->CreateRenderTargetView(back, nullptr, &rtv.p), kGpu_Ok);
    Owned<GpuSamplerState> point = BindTexturedQuad(srv, rtv, 4, 4);
    dev_->ClearRenderTargetView(rtv, kBlack);
    dev_->Draw(6, 0);
    Owned<GpuTexture2D> between = MakeTarget(8, 8);
    dev_->Draw(6, 0);
    EXPECT_EQ(Read(back), a);
    const float zeroUse[4] = {0, 0, 0, 0};
    dev_->UpdateSubresource(pixel_, 0, nullptr, zeroUse, 0, 0);
}

// Textures made on another thread, as the page decodes make them: every level reads back exactly on
// the drawing thread and the drawing context samples them; what the call does not make is refused
// without a word in the last error, as the drawing thread makes those itself.
TEST_F(GlDeviceTest, TexturesMadeAwayFromTheDrawingThreadReadBackAndDrawWhole) {
    ASSERT_TRUE(dev_->MakesTexturesAway());
    auto makeAway = [&](const GpuTextureDesc& d, const GpuSubresourceData* init, GpuTexture2D** out) {
        GpuResult r = kGpu_Fail;
        std::thread([&] { r = dev_->CreateTextureAway(d, init, out); }).join();
        return r;
    };
    // One level through a staging copy of its size: its bytes, one row after another.
    auto readLevel = [&](GpuTexture2D* t, uint32_t level, uint32_t bpp) {
        GpuTextureDesc d = t->Desc();
        d.width = std::max(1u, d.width >> level);
        d.height = std::max(1u, d.height >> level);
        d.usage = GpuUsage::Staging;
        d.bindFlags = 0;
        d.cpuAccess = kGpuCpuRead;
        d.mipLevels = 1;
        Owned<GpuTexture2D> staging;
        EXPECT_EQ(dev_->CreateTexture2D(d, nullptr, &staging.p), kGpu_Ok);
        dev_->CopySubresourceRegion(staging, 0, 0, 0, 0, t, level, nullptr);
        GpuMapped m;
        EXPECT_EQ(dev_->Map(staging, 0, GpuMap::Read, &m), kGpu_Ok);
        std::vector<uint8_t> out(size_t{d.width} * d.height * bpp);
        for (uint32_t y = 0; y < d.height; ++y)
            std::memcpy(&out[size_t{y} * d.width * bpp],
                        static_cast<uint8_t*>(m.data) + size_t{y} * m.rowPitch, d.width * bpp);
        dev_->Unmap(staging, 0);
        return out;
    };
    struct Case {
        const char* name;
        GpuFormat format;
        uint32_t bpp;
    } cases[] = {{"rgba8", GpuFormat::R8G8B8A8_UNorm, 4}, {"white", GpuFormat::A8_White, 1}};
    Owned<GpuTexture2D> rgba;
    std::vector<uint8_t> rgbaTop;
    for (const Case& c : cases) {
        GpuTextureDesc td;
        td.width = 8;
        td.height = 4;
        td.mipLevels = 4;  // 8 x 4, 4 x 2, 2 x 1, 1 x 1
        td.format = c.format;
        std::vector<std::vector<uint8_t>> levels;
        std::vector<GpuSubresourceData> init;
        for (uint32_t l = 0; l < td.mipLevels; ++l) {
            const uint32_t w = std::max(1u, td.width >> l), h = std::max(1u, td.height >> l);
            levels.emplace_back(size_t{w} * h * c.bpp);
            for (size_t i = 0; i < levels.back().size(); ++i) levels.back()[i] = uint8_t(l * 61 + i * 7 + 1);
        }
        for (uint32_t l = 0; l < td.mipLevels; ++l) {
            const uint32_t w = std::max(1u, td.width >> l);
            init.push_back({levels[l].data(), w * c.bpp, uint32_t(levels[l].size())});
        }
        Owned<GpuTexture2D> tex;
        ASSERT_EQ(makeAway(td, init.data(), &tex.p), kGpu_Ok) << c.name;
        ASSERT_NE(tex.p, nullptr) << c.name;
        EXPECT_EQ(tex->Desc().mipLevels, td.mipLevels) << c.name;
        for (uint32_t l = 0; l < td.mipLevels; ++l)
            EXPECT_EQ(readLevel(tex, l, c.bpp), levels[l]) << c.name << " level " << l;
        if (c.format == GpuFormat::R8G8B8A8_UNorm) {
            std::swap(rgba.p, tex.p);
            rgbaTop = levels[0];
        }
    }
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeDrawTarget(8, 4, target));
    Owned<GpuShaderResourceView> srv;
    ASSERT_EQ(dev_->CreateShaderResourceView(rgba, nullptr, &srv.p), kGpu_Ok);
    Owned<GpuSamplerState> point(BindTexturedQuad(srv, target.view, 8, 4));
    dev_->Draw(6, 0);
    std::vector<uint32_t> want(32);
    std::memcpy(want.data(), rgbaTop.data(), rgbaTop.size());
    EXPECT_EQ(Read(target), want);
    const float zeroUse[4] = {0, 0, 0, 0};
    dev_->UpdateSubresource(pixel_, 0, nullptr, zeroUse, 0, 0);

    const std::string lastError = dev_->LastErrorText();
    std::vector<uint8_t> texels(size_t{dev_->MaxTextureSize() + 1} * 4);
    GpuSubresourceData row{texels.data(), uint32_t(texels.size()), uint32_t(texels.size())};
    GpuTextureDesc target1;
    target1.width = target1.height = 1;
    target1.bindFlags = kGpuBindShaderResource | kGpuBindRenderTarget;
    GpuTextureDesc wide;
    wide.width = dev_->MaxTextureSize() + 1;
    wide.height = 1;
    GpuTextureDesc noContents;
    noContents.width = noContents.height = 1;
    const struct {
        const char* name;
        const GpuTextureDesc* desc;
        const GpuSubresourceData* init;
    } refused[] = {{"render target", &target1, &row},
                   {"too wide", &wide, &row},
                   {"no contents", &noContents, nullptr}};
    for (const auto& r : refused) {
        GpuTexture2D* none = reinterpret_cast<GpuTexture2D*>(&texels);
        EXPECT_TRUE(Gpu_Failed(makeAway(*r.desc, r.init, &none))) << r.name;
        EXPECT_EQ(none, nullptr) << r.name;
    }
    EXPECT_EQ(dev_->LastErrorText(), lastError);
}

TEST_F(GlDeviceTest, OneShaderTextIsOneProgramWhileAnyHolderKeepsIt) {
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(TargetUnderOneQuad(4, 0xFF00FF00, target));
    auto drawsGreen = [&] {
        dev_->ClearRenderTargetView(target.view, kBlack);
        Bind(target.view, 4, 4);
        dev_->Draw(6, 0);
        for (uint32_t p : Read(target)) ExpectNear(p, 0xFF00FF00, 0, "pixel");
    };
    // A second request for the same text hands out the same shader, one reference more.
    GpuVertexShader* again = nullptr;
    ASSERT_EQ(dev_->CreateVertexShader(kVS, strlen(kVS), &again), kGpu_Ok);
    EXPECT_EQ(again, vs_);
    EXPECT_EQ(again->RefCount(), 2);
    // The first holder lets go: the other still draws with it.
    Gpu_SafeRelease(vs_);
    vs_ = again;
    drawsGreen();
    // Every holder gone (the bound one too): the next request makes the program afresh.
    dev_->VSSetShader(nullptr);
    Gpu_SafeRelease(vs_);
    ASSERT_EQ(dev_->CreateVertexShader(kVS, strlen(kVS), &vs_), kGpu_Ok);
    EXPECT_EQ(vs_->RefCount(), 1);
    drawsGreen();
}

TEST_F(GlDeviceTest, BoundObjectsStayAliveUntilUnbound) {
    // The renderer may let go of a target it left bound; drawing into it must still be safe.
    DrawTarget target;
    ASSERT_NO_FATAL_FAILURE(TargetUnderOneQuad(4, 0xFFFFFFFF, target));
    Bind(target.view, 4, 4);
    target.view.Reset();
    EXPECT_EQ(target.texture->RefCount(), 2);  // the creator's and the bound view's
    target.texture.Reset();
    dev_->Draw(6, 0);
    dev_->OMSetRenderTargets(0, nullptr, nullptr);  // the last references go here
}

TEST(GlSwapChain, PresentsIntoAWindowAndResizes) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* w = SDL_CreateWindow("t", 0, 0, 32, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    std::string error;
    GpuDevice* dev = GpuDevice_CreateGL(w, &error);
    ASSERT_NE(dev, nullptr) << error;
    GpuSwapChainDesc sd;
    sd.window = w;
    sd.width = 32;
    sd.height = 16;
    Owned<GpuSwapChain> sc;
    ASSERT_EQ(dev->CreateSwapChain(sd, &sc.p), kGpu_Ok);
    Owned<GpuTexture2D> back;
    ASSERT_EQ(dev->SwapChainGetBuffer(sc, &back.p), kGpu_Ok);
    EXPECT_EQ(back->Desc().width, 32u);
    Owned<GpuRenderTargetView> rtv;
    ASSERT_EQ(dev->CreateRenderTargetView(back, nullptr, &rtv.p), kGpu_Ok);
    const float c[4] = {0, 1, 0, 1};
    dev->ClearRenderTargetView(rtv, c);
    EXPECT_EQ(dev->SwapChainPresent(sc, 0), kGpu_Ok);
    // Resizing while the buffer is still held is refused, as the swap chain cannot replace it.
    EXPECT_EQ(dev->SwapChainResizeBuffers(sc, 1, 64, 32, GpuFormat::B8G8R8A8_UNorm), kGpu_InvalidCall);
    rtv.Reset();
    back.Reset();
    EXPECT_EQ(dev->SwapChainResizeBuffers(sc, 1, 64, 32, GpuFormat::B8G8R8A8_UNorm), kGpu_Ok);
    ASSERT_EQ(dev->SwapChainGetBuffer(sc, &back.p), kGpu_Ok);
    EXPECT_EQ(back->Desc().width, 64u);
    // The device's objects go before it, and it before its window.
    back.Reset();
    sc.Reset();
    delete dev;
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A device made on a window: its swap chain's buffer is the window itself.
class GlWindowTest : public GlDeviceTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("t", 0, 0, 32, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        OpenDevice(window_);
    }
    static void TearDownTestSuite() {
        CloseDevice();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A 32 x 16 swap chain on the window and its buffer.
    GpuSwapChain* MakeSwapChain(GpuTexture2D** back) {
        GpuSwapChainDesc sd;
        sd.window = window_;
        sd.width = 32;
        sd.height = 16;
        GpuSwapChain* sc = nullptr;
        EXPECT_EQ(dev_->CreateSwapChain(sd, &sc), kGpu_Ok);
        *back = nullptr;
        if (sc) {
            EXPECT_EQ(dev_->SwapChainGetBuffer(sc, back), kGpu_Ok);
        }
        return sc;
    }
    // A pixel straight from the window, whose first row is the bottom one.
    static uint32_t WindowPixel(int x, int rowFromBottom) {
        using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
        auto readPixels = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
        uint32_t px = 0;
        if (readPixels)
            readPixels(x, rowFromBottom, 1, 1, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, &px);
        return px;
    }
    static SDL_Window* window_;
};
SDL_Window* GlWindowTest::window_ = nullptr;

// What is drawn into the swap chain's buffer lands in the window the right way up (the window's own
// row 0 is its bottom), with viewports counted from the top as everywhere else, and the present shows
// it without a copy.
TEST_F(GlWindowTest, TheBufferIsTheWindowTheRightWayUp) {
    Owned<GpuTexture2D> back;
    Owned<GpuSwapChain> sc = MakeSwapChain(&back.p);
    ASSERT_NE(back, nullptr);
    Owned<GpuRenderTargetView> rtv;
    ASSERT_EQ(dev_->CreateRenderTargetView(back, nullptr, &rtv.p), kGpu_Ok);
    const float red[4] = {1, 0, 0, 1};
    dev_->ClearRenderTargetView(rtv, red);
    std::vector<Vertex> v;
    Quad(v, -1, 0, 1, 1, 0xFF00FF00);   // the upper half green
    Quad(v, -1, -1, 1, 1, 0xFFFF0000);  // blue, through the viewport below
    Upload(v);
    Bind(rtv, 32, 16);
    dev_->Draw(6, 0);
    // The left quarter of the lower half, as a viewport from the top-left.
    GpuViewport vp{0, 8, 8, 8, 0, 1};
    dev_->RSSetViewports(1, &vp);
    dev_->Draw(6, 6);
    // The buffer's texels are blue, green, red, alpha.
    const std::vector<uint32_t> px = Read(back);
    ExpectNear(px[0], 0xFF00FF00, 0, "top left");
    ExpectNear(px[31], 0xFF00FF00, 0, "top right");
    ExpectNear(px[15 * 32], 0xFF0000FF, 0, "bottom left");
    ExpectNear(px[15 * 32 + 31], 0xFFFF0000, 0, "bottom right");
    ExpectNear(WindowPixel(31, 0), 0xFF0000FF, 0, "the window's bottom right");
    ExpectNear(WindowPixel(0, 15), 0xFF00FF00, 0, "the window's top left");
    EXPECT_EQ(dev_->SwapChainPresent(sc, 0), kGpu_Ok);
    // A window without stencil or alpha (made with the defaults) has no buffers to draw into as an
    // ordinary target, as one that shows a new buffer each present has none.
    GpuTexture2D* depth = nullptr;
    EXPECT_EQ(dev_->SwapChainGetDepthBuffer(sc, &depth), kGpu_NotFound);
    EXPECT_EQ(depth, nullptr);
    dev_->OMSetRenderTargets(0, nullptr, nullptr);
}

// A texture copied into the window's buffer shows there the right way up, as the window's rows
// count from its bottom.
TEST_F(GlWindowTest, ATextureCopiedIntoTheWindowShowsTheRightWayUp) {
    Owned<GpuTexture2D> back;
    Owned<GpuSwapChain> sc = MakeSwapChain(&back.p);
    ASSERT_NE(back, nullptr);
    Owned<GpuTexture2D> frame = MakeTarget(32, 16);
    Owned<GpuRenderTargetView> rtv;
    ASSERT_EQ(dev_->CreateRenderTargetView(frame, nullptr, &rtv.p), kGpu_Ok);
    const float white[4] = {1, 1, 1, 1};  // unlike anything the window held before
    dev_->ClearRenderTargetView(rtv, white);
    std::vector<Vertex> v;
    Quad(v, -1, 0, 1, 1, 0xFF00FF00);  // the upper half green
    Upload(v);
    Bind(rtv, 32, 16);
    dev_->Draw(6, 0);
    dev_->CopySubresourceRegion(back, 0, 0, 0, 0, frame, 0, nullptr);
    const std::vector<uint32_t> px = Read(back);
    ExpectNear(px[0], 0xFF00FF00, 0, "top left");
    ExpectNear(px[15 * 32 + 31], 0xFFFFFFFF, 0, "bottom right");
    ExpectNear(WindowPixel(31, 0), 0xFFFFFFFF, 0, "the window's bottom right");
    ExpectNear(WindowPixel(0, 15), 0xFF00FF00, 0, "the window's top left");
    dev_->OMSetRenderTargets(0, nullptr, nullptr);
}

// A device on an off-screen window made with alpha, depth and stencil: such a window keeps its pixels
// between presents, so the window's own buffers can be drawn into as any target is.
class GlScreenWindowTest : public GlWindowTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow("t", 0, 0, 32, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GL_ResetAttributes();
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        OpenDevice(window_);
    }

    // Clears, then draws with depth test, blending across slanted edges and a scissor rectangle.
    void DrawScene(GpuRenderTargetView* rtv, GpuDepthStencilView* dsv) {
        const float clear[4] = {0.2f, 0.4f, 0.6f, 0.5f};
        dev_->ClearRenderTargetView(rtv, clear);
        dev_->ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 1.0f, 0);
        std::vector<Vertex> v;
        Quad(v, -1, -1, 0.5f, 0.6f, 0xFF00FF00, 0.25f);  // near, green
        Quad(v, -0.8f, -0.9f, 1, 1, 0xFF0000FF, 0.75f);  // far, red: hidden behind the green
        v.push_back({-0.9f, 0.95f, 0.1f, 0x80FF0000, 0, 0});  // a half-transparent blue triangle
        v.push_back({0.83f, 0.17f, 0.1f, 0x80FF0000, 0, 0});
        v.push_back({-0.31f, -0.77f, 0.1f, 0x80FF0000, 0, 0});
        Quad(v, -1, -1, 1, 1, 0xFFFFFFFF, 0.05f);  // white, only inside the scissor rectangle
        Upload(v);
        Bind(rtv, 32, 16, dsv);
        Owned<GpuDepthStencilState> less;
        ASSERT_EQ(dev_->CreateDepthStencilState(GpuDepthStencilDesc(), &less.p), kGpu_Ok);
        dev_->OMSetDepthStencilState(less, 0);
        dev_->Draw(12, 0);
        GpuBlendDesc bd;
        bd.enable = true;
        bd.srcBlend = bd.srcBlendAlpha = GpuBlend::SrcAlpha;
        bd.destBlend = bd.destBlendAlpha = GpuBlend::InvSrcAlpha;
        Owned<GpuBlendState> blend;
        ASSERT_EQ(dev_->CreateBlendState(bd, &blend.p), kGpu_Ok);
        dev_->OMSetBlendState(blend, nullptr, 0xFFFFFFFF);
        dev_->Draw(3, 12);
        dev_->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        Owned<GpuRasterizerState> scissor = SetScissor(GpuRect{3, 2, 9, 5});
        dev_->Draw(6, 15);
        dev_->RSSetState(noCull_);
    }
};

TEST_F(GlScreenWindowTest, TheWindowsOwnBuffersDrawLikeATextureAndKeepTheirPixelsAcrossPresents) {
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0) GTEST_SKIP() << "an on-screen window";
    Owned<GpuTexture2D> back;
    Owned<GpuSwapChain> sc = MakeSwapChain(&back.p);
    ASSERT_NE(back, nullptr);
    Owned<GpuTexture2D> windowDepth;
    ASSERT_EQ(dev_->SwapChainGetDepthBuffer(sc, &windowDepth.p), kGpu_Ok);
    ASSERT_NE(windowDepth, nullptr);
    Owned<GpuRenderTargetView> windowRtv;
    Owned<GpuDepthStencilView> windowDsv;
    ASSERT_EQ(dev_->CreateRenderTargetView(back, nullptr, &windowRtv.p), kGpu_Ok);
    ASSERT_EQ(dev_->CreateDepthStencilView(windowDepth, nullptr, &windowDsv.p), kGpu_Ok);

    Owned<GpuTexture2D> target = MakeTarget(32, 16);
    Owned<GpuTexture2D> depth = MakeDepth(32, 16);
    ASSERT_NE(depth, nullptr);
    Owned<GpuRenderTargetView> rtv;
    Owned<GpuDepthStencilView> dsv;
    ASSERT_EQ(dev_->CreateRenderTargetView(target, nullptr, &rtv.p), kGpu_Ok);
    ASSERT_EQ(dev_->CreateDepthStencilView(depth, nullptr, &dsv.p), kGpu_Ok);

    DrawScene(rtv, dsv);
    DrawScene(windowRtv, windowDsv);
    const std::vector<uint32_t> want = Read(target);
    // Read back in the texture's byte order, through a copy into one.
    Owned<GpuTexture2D> copy = MakeTarget(32, 16);
    dev_->CopySubresourceRegion(copy, 0, 0, 0, 0, back, 0, nullptr);
    EXPECT_EQ(Read(copy), want);
    ExpectNear(want[0], 0x80996633, 1, "the clear, its alpha kept");
    ExpectNear(want[31], 0xFF0000FF, 0, "the far red quad, where nothing nearer covers it");
    ExpectNear(want[3 * 32 + 5], 0xFFFFFFFF, 0, "inside the scissor rectangle");
    EXPECT_EQ(dev_->SwapChainPresent(sc, 0), kGpu_Ok);
    dev_->CopySubresourceRegion(copy, 0, 0, 0, 0, back, 0, nullptr);
    EXPECT_EQ(Read(copy), want) << "after the present";
    // A clear put off until the present is made before it.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    dev_->ClearRenderTargetView(windowRtv, grey);
    EXPECT_EQ(dev_->SwapChainPresent(sc, 0), kGpu_Ok);
    ExpectNear(WindowPixel(0, 0), 0xFF808080, 1, "the cleared window");
    // An off-screen window's surface keeps the size it was made with: told a new size, the window has
    // no buffers to draw into at that size.
    dev_->OMSetRenderTargets(0, nullptr, nullptr);
    windowDsv.Reset();
    windowRtv.Reset();
    windowDepth.Reset();
    back.Reset();
    SDL_SetWindowSize(window_, 64, 32);
    ASSERT_EQ(dev_->SwapChainResizeBuffers(sc, 1, 64, 32, GpuFormat::B8G8R8A8_UNorm), kGpu_Ok);
    GpuTexture2D* resizedDepth = nullptr;
    EXPECT_EQ(dev_->SwapChainGetDepthBuffer(sc, &resizedDepth), kGpu_NotFound);
    EXPECT_EQ(resizedDepth, nullptr);
}

TEST(GlDeviceStartup, AWindowWithoutOpenGlGivesAClearError) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* w = SDL_CreateWindow("t", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr);
    std::string error;
    GpuDevice* dev = GpuDevice_CreateGL(w, &error);
    // Some video drivers upgrade the window on demand; either way the answer is definite.
    if (dev) {
        EXPECT_STREQ(dev->DriverName(), "opengl");
        delete dev;
    } else {
        EXPECT_NE(error.find("graphics device:"), std::string::npos) << error;
    }
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

}  // namespace test_gpu_gl_device
