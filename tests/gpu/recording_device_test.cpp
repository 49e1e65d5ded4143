// The recording driver: what tests of the renderer's batching and state logic rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/recording.h"

namespace test_gpu_recording_device {

namespace {

// A colour target of the given size, and the description of a texture the CPU reads it back through.
GpuTextureDesc TargetDesc(uint32_t width, uint32_t height) {
    GpuTextureDesc td;
    td.width = width;
    td.height = height;
    td.bindFlags = kGpuBindRenderTarget | kGpuBindShaderResource;
    return td;
}
GpuTextureDesc StagingDesc(GpuTextureDesc td) {
    td.usage = GpuUsage::Staging;
    td.bindFlags = 0;
    td.cpuAccess = kGpuCpuRead;
    return td;
}

TEST(RecordingDevice, EachDrawKeepsTheStateItSaw) {
    GpuRecordingDevice dev;
    GpuBlendState *a = nullptr, *b = nullptr;
    ASSERT_EQ(dev.CreateBlendState(GpuBlendDesc(), &a), kGpu_Ok);
    GpuBlendDesc additive;
    additive.enable = true;
    ASSERT_EQ(dev.CreateBlendState(additive, &b), kGpu_Ok);
    GpuBufferDesc vd;
    vd.byteWidth = 256;
    vd.usage = GpuUsage::Dynamic;
    GpuBuffer* vb = nullptr;
    ASSERT_EQ(dev.CreateBuffer(vd, nullptr, &vb), kGpu_Ok);
    dev.ClearLog();

    uint32_t stride = 24, offset = 48;
    dev.IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    dev.IASetPrimitiveTopology(GpuTopology::TriangleList);
    dev.OMSetBlendState(a, nullptr, 0xFFFFFFFF);
    dev.Draw(12, 0);
    dev.OMSetBlendState(b, nullptr, 0xFFFFFFFF);
    dev.Draw(6, 0);

    ASSERT_EQ(dev.Draws().size(), 2u);
    EXPECT_EQ(dev.Draws()[0].blend, a);
    EXPECT_EQ(dev.Draws()[0].count, 12u);
    EXPECT_EQ(dev.Draws()[0].offset, 48u);
    EXPECT_EQ(dev.Draws()[1].blend, b);
    EXPECT_EQ(dev.Draws()[1].topology, GpuTopology::TriangleList);
    EXPECT_EQ(dev.CountOf(GpuOp::Draw), 2u);
    EXPECT_EQ(dev.CountOf(GpuOp::SetBlendState), 2u);
    EXPECT_EQ(b->Desc().enable, true);
    vb->Release();
    b->Release();
    a->Release();
}

TEST(RecordingDevice, TransfersMoveRealBytes) {
    GpuRecordingDevice dev;
    const GpuTextureDesc td = TargetDesc(4, 2);
    uint32_t pixels[8];
    for (uint32_t i = 0; i < 8; ++i) pixels[i] = 0x11111111u * i;
    GpuSubresourceData init{pixels, 16, 32};
    GpuTexture2D* t = nullptr;
    ASSERT_EQ(dev.CreateTexture2D(td, &init, &t), kGpu_Ok);
    const GpuTextureDesc sd = StagingDesc(td);
    GpuTexture2D* staging = nullptr;
    ASSERT_EQ(dev.CreateTexture2D(sd, nullptr, &staging), kGpu_Ok);
    // Copy the 2 x 2 block at (2, 0) to (0, 0) of the staging texture, then read it through Map.
    GpuBox box{2, 0, 0, 4, 2, 1};
    dev.CopySubresourceRegion(staging, 0, 0, 0, 0, t, 0, &box);
    GpuMapped m;
    ASSERT_EQ(dev.Map(staging, 0, GpuMap::Read, &m), kGpu_Ok);
    EXPECT_EQ(m.rowPitch, 16u);
    uint32_t got[4];
    std::memcpy(&got[0], m.data, 8);
    std::memcpy(&got[2], static_cast<uint8_t*>(m.data) + 16, 8);
    dev.Unmap(staging, 0);
    EXPECT_EQ(got[0], pixels[2]);
    EXPECT_EQ(got[1], pixels[3]);
    EXPECT_EQ(got[2], pixels[6]);
    EXPECT_EQ(got[3], pixels[7]);
    // A box that leaves the source copies nothing.
    GpuBox outside{3, 0, 0, 5, 1, 1};
    dev.CopySubresourceRegion(staging, 0, 0, 0, 0, t, 0, &outside);
    EXPECT_EQ(GpuRecordingDevice::TextureData(staging)[0], pixels[2] & 0xFF);
    // A default texture cannot be mapped.
    EXPECT_EQ(dev.Map(t, 0, GpuMap::Read, &m), kGpu_InvalidArg);
    staging->Release();
    t->Release();
}

// Clears are kept as one value until the bytes are read or partly written; whichever way the bytes are
// reached, they hold what the clears and writes left.
TEST(RecordingDevice, ClearedBytesReadBackWhereverTheyAreReached) {
    GpuRecordingDevice dev;
    const GpuTextureDesc td = TargetDesc(5, 3);
    GpuTexture2D* t = nullptr;
    ASSERT_EQ(dev.CreateTexture2D(td, nullptr, &t), kGpu_Ok);
    GpuRenderTargetView* rtv = nullptr;
    ASSERT_EQ(dev.CreateRenderTargetView(t, nullptr, &rtv), kGpu_Ok);
    const GpuTextureDesc sd = StagingDesc(td);
    GpuTexture2D* staging = nullptr;
    ASSERT_EQ(dev.CreateTexture2D(sd, nullptr, &staging), kGpu_Ok);
    auto pixel = [&](GpuTexture2D* from, uint32_t x, uint32_t y) {
        uint32_t v = 0;
        std::memcpy(&v, GpuRecordingDevice::TextureData(from).data() + (y * 5 + x) * 4, 4);
        return v;
    };
    EXPECT_EQ(pixel(staging, 4, 2), 0u) << "a new texture reads as zeros";

    const float red[4] = {1, 0, 0, 1};
    dev.ClearRenderTargetView(rtv, red);
    dev.CopyResource(staging, t);  // whole level
    EXPECT_EQ(pixel(staging, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(staging, 4, 2), 0xFF0000FFu);

    // One pixel written after the clear: the rest keeps the clear colour.
    const uint32_t green = 0xFF00FF00u;
    GpuBox one{2, 1, 0, 3, 2, 1};
    dev.UpdateSubresource(t, 0, &one, &green, 4, 4);
    GpuBox strip{1, 1, 0, 4, 2, 1};
    dev.CopySubresourceRegion(staging, 0, 1, 0, 0, t, 0, &strip);
    EXPECT_EQ(pixel(staging, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(staging, 2, 0), green);
    EXPECT_EQ(pixel(staging, 3, 0), 0xFF0000FFu);
    GpuMapped m;
    ASSERT_EQ(dev.Map(staging, 0, GpuMap::Read, &m), kGpu_Ok);
    EXPECT_EQ(m.depthPitch, 5u * 3 * 4);
    dev.Unmap(staging, 0);

    // Depth and stencil cleared apart keep each other's part, before and after the bytes exist.
    GpuTextureDesc dd = td;
    dd.format = GpuFormat::R24G8_Typeless;
    dd.bindFlags = kGpuBindDepthStencil;
    GpuTexture2D* depth = nullptr;
    ASSERT_EQ(dev.CreateTexture2D(dd, nullptr, &depth), kGpu_Ok);
    GpuDepthStencilView* dsv = nullptr;
    ASSERT_EQ(dev.CreateDepthStencilView(depth, nullptr, &dsv), kGpu_Ok);
    dev.ClearDepthStencilView(dsv, kGpuClearStencil, 0, 7);
    dev.ClearDepthStencilView(dsv, kGpuClearDepth, 1.0f, 0);
    EXPECT_EQ(pixel(depth, 4, 2), 0x07FFFFFFu);
    dev.ClearDepthStencilView(dsv, kGpuClearStencil, 0, 9);  // the bytes exist now
    EXPECT_EQ(pixel(depth, 0, 0), 0x09FFFFFFu);
    dev.ClearDepthStencilView(dsv, kGpuClearDepth | kGpuClearStencil, 0, 1);
    EXPECT_EQ(pixel(depth, 3, 1), 0x01000000u);

    dsv->Release();
    depth->Release();
    staging->Release();
    rtv->Release();
    t->Release();
}

// A limited log keeps the latest calls and draws and never grows past its limit.
TEST(RecordingDevice, ALimitedLogKeepsTheLatestEntries) {
    GpuRecordingDevice dev;
    dev.SetLogLimit(64);
    for (uint32_t i = 0; i < 1000; ++i) dev.Draw(3, i);
    ASSERT_FALSE(dev.Draws().empty());
    EXPECT_LE(dev.Draws().size(), 64u);
    EXPECT_LE(dev.Calls().size(), 64u);
    EXPECT_EQ(dev.Draws().back().start, 999u);
    EXPECT_EQ(dev.Calls().back().args[1], 999u);
    // The kept entries are the latest, in order.
    for (size_t i = 1; i < dev.Draws().size(); ++i)
        EXPECT_EQ(dev.Draws()[i].start, dev.Draws()[i - 1].start + 1);
    GpuRecordingDevice whole;
    for (uint32_t i = 0; i < 1000; ++i) whole.Draw(3, i);
    EXPECT_EQ(whole.Draws().size(), 1000u);
}

TEST(RecordingDevice, InjectedFailuresHitOnlyTheNextCall) {
    GpuRecordingDevice dev;
    dev.FailNext(GpuOp::CreateTexture2D, kGpu_DeviceRemoved);
    GpuTextureDesc td;
    td.width = td.height = 4;
    GpuTexture2D* t = nullptr;
    EXPECT_EQ(dev.CreateTexture2D(td, nullptr, &t), kGpu_DeviceRemoved);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(dev.CreateTexture2D(td, nullptr, &t), kGpu_Ok);
    ASSERT_NE(t, nullptr);
    // A view keeps its texture alive after the creator lets go.
    GpuShaderResourceView* srv = nullptr;
    ASSERT_EQ(dev.CreateShaderResourceView(t, nullptr, &srv), kGpu_Ok);
    t->Release();
    EXPECT_EQ(srv->Texture()->Desc().width, 4u);
    srv->Release();
    uint32_t levels = 0;
    dev.SetMultisampleMask(2 | 4);
    dev.CheckMultisampleQualityLevels(GpuFormat::R8G8B8A8_UNorm, 8, &levels);
    EXPECT_EQ(levels, 0u);
    dev.CheckMultisampleQualityLevels(GpuFormat::R8G8B8A8_UNorm, 4, &levels);
    EXPECT_EQ(levels, 1u);
}

}  // namespace

}  // namespace test_gpu_recording_device
