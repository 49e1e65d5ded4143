// The recording driver: what tests of the renderer's batching and state logic rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/recording.h"

namespace test_gpu_recording_device {

namespace {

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
    GpuTextureDesc td;
    td.width = 4;
    td.height = 2;
    td.bindFlags = kGpuBindRenderTarget | kGpuBindShaderResource;
    uint32_t pixels[8];
    for (uint32_t i = 0; i < 8; ++i) pixels[i] = 0x11111111u * i;
    GpuSubresourceData init{pixels, 16, 32};
    GpuTexture2D* t = nullptr;
    ASSERT_EQ(dev.CreateTexture2D(td, &init, &t), kGpu_Ok);
    GpuTextureDesc sd = td;
    sd.usage = GpuUsage::Staging;
    sd.bindFlags = 0;
    sd.cpuAccess = kGpuCpuRead;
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
