// The device-state cache on the recording device: which objects it makes from the shadow values,
// when, and how failures are reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/recording.h"
#include "platform/window/window.h"
#include "runner/core/error/console.h"
#include "tests/core/console_lines.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/d3d/state_objects.h"

namespace test_graphics_state_objects {

namespace {

// The texts shown in the platform's message box.
std::vector<std::string> g_messages;

uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

class StateObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_GRStateCache = StateCache();
        DisplayDevice = DisplayDevice_t();
        DisplayDevice.device = &dev_;
        DisplayDevice.featureLevel = 0xb000;
        g_messages.clear();
        OsWindow_SetMessageBoxHook([](const std::string&, const std::string& text) {
            g_messages.push_back(text);
            return 0;
        });
    }
    void TearDown() override {
        GR_D3D_ReleaseStateObjects();
        OsWindow_SetMessageBoxHook(nullptr);
        DisplayDevice = DisplayDevice_t();
    }
    const GpuDrawRecord& Snapshot() {
        dev_.Draw(3, 0);
        return dev_.Draws().back();
    }

    GpuRecordingDevice dev_;
    ConsoleCapture console_;
};

TEST_F(StateObjectsTest, RenderStatesBecomeBlendDepthAndRasterizerObjects) {
    GR_D3D_SetRenderState(12, 1);  // blending on
    GR_D3D_SetRenderState(6, 5);
    GR_D3D_SetRenderState(7, 6);
    GR_D3D_SetRenderState(34, 3);   // source colour for alpha acts as source alpha
    GR_D3D_SetRenderState(35, 12);  // no such factor: zero
    GR_D3D_SetRenderState(36, 1);   // reverse subtract
    GR_D3D_SetRenderState(24, 0x1F);
    GR_D3D_SetRenderState(1, 7);  // any non-zero is on
    GR_D3D_SetRenderState(9, 9);  // out of range: always
    GR_D3D_SetRenderState(8, 2);
    GR_D3D_SetRenderState(2, 1);
    GR_D3D_SetRenderState(11, 3);  // no device shadow
    EXPECT_EQ(g_GRStateCache.dirty, kStateDirtyBlend | kStateDirtyDepthStencil | kStateDirtyRasterizer);
    GR_D3D_ApplyStates(false);
    const GpuDrawRecord& d = Snapshot();
    ASSERT_NE(d.blend, nullptr);
    const GpuBlendDesc& b = d.blend->Desc();
    EXPECT_TRUE(b.enable);
    EXPECT_EQ(b.srcBlend, GpuBlend::SrcAlpha);
    EXPECT_EQ(b.destBlend, GpuBlend::InvSrcAlpha);
    EXPECT_EQ(b.srcBlendAlpha, GpuBlend::SrcAlpha);
    EXPECT_EQ(b.destBlendAlpha, GpuBlend::Zero);
    EXPECT_EQ(b.blendOp, GpuBlendOp::RevSubtract);
    EXPECT_EQ(b.writeMask, 0xF);
    ASSERT_NE(d.depthStencil, nullptr);
    EXPECT_TRUE(d.depthStencil->Desc().depthEnable);
    EXPECT_EQ(d.depthStencil->Desc().depthFunc, GpuComparison::Always);
    ASSERT_NE(d.rasterizer, nullptr);
    EXPECT_EQ(d.rasterizer->Desc().cull, GpuCull::Back);
    EXPECT_EQ(d.rasterizer->Desc().fill, GpuFill::Wireframe);
    EXPECT_TRUE(d.rasterizer->Desc().scissor);
    EXPECT_FALSE(d.rasterizer->Desc().frontCounterClockwise);
    EXPECT_EQ(g_GRStateCache.dirty, 0u);
    // Nothing dirty: nothing is made again.
    size_t made = dev_.CountOf(GpuOp::CreateBlendState);
    GR_D3D_ApplyStates(true);
    EXPECT_EQ(dev_.CountOf(GpuOp::CreateBlendState), made);
}

TEST_F(StateObjectsTest, ValueMaps) {
    struct {
        uint32_t in, blend, alpha, compare, stencil;
    } rows[] = {{0, 1, 1, 8, 1},    {1, 1, 1, 1, 1},    {2, 2, 2, 2, 2},  {3, 3, 5, 3, 3},
                {4, 4, 6, 4, 4},    {7, 7, 7, 7, 7},    {8, 8, 8, 8, 8},  {9, 9, 7, 8, 1},
                {10, 10, 8, 8, 1},  {11, 11, 11, 8, 1}, {12, 1, 1, 8, 1}, {14, 14, 14, 8, 1},
                {15, 15, 15, 8, 1}, {16, 1, 1, 8, 1}};
    for (const auto& r : rows) {
        EXPECT_EQ(GR_D3D_MapBlendFactor(r.in), r.blend) << r.in;
        EXPECT_EQ(GR_D3D_MapAlphaBlendFactor(r.in), r.alpha) << r.in;
        EXPECT_EQ(GR_D3D_MapCompareFunc(r.in), r.compare) << r.in;
        EXPECT_EQ(GR_D3D_MapStencilOp(r.in), r.stencil) << r.in;
    }
    const uint32_t ops[] = {1, 3, 2, 4, 5, 1};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(GR_D3D_MapBlendOp(i), ops[i]);
}

TEST_F(StateObjectsTest, ConstantBuffersWaitForADrawThatSendsThem) {
    GR_D3D_SetRenderState(13, 1);           // fog on, end left at 1.0
    GR_D3D_SetRenderState(17, Bits(5.0f));  // start beyond the end
    GR_D3D_SetRenderState(15, 0x0000FF80);  // fog colour: red 0x80, green 0xFF
    GR_D3D_SetRenderState(5, 1);
    GR_D3D_SetRenderState(10, 51);
    GR_D3D_ApplyStates(false);
    EXPECT_EQ(g_GRStateCache.dirty, kStateDirtyPixel | kStateDirtyFog);
    EXPECT_EQ(dev_.CountOf(GpuOp::CreateBuffer), 0u);

    GR_D3D_ApplyStates(true);
    EXPECT_EQ(g_GRStateCache.dirty, 0u);
    ASSERT_NE(g_GRStateCache.fogBuffer, nullptr);
    const auto& fog = GpuRecordingDevice::BufferData(g_GRStateCache.fogBuffer);
    int32_t ints[2];
    float floats[2];
    std::memcpy(ints, fog.data(), 8);
    std::memcpy(floats, fog.data() + 8, 8);
    EXPECT_EQ(ints[1], 1);
    EXPECT_FLOAT_EQ(floats[0], 5.0f);
    EXPECT_FLOAT_EQ(floats[1], 1.0f);  // start >= end: a reciprocal range of 1
    const auto& px = GpuRecordingDevice::BufferData(g_GRStateCache.pixelBuffer);
    float pf[6];
    std::memcpy(pf, px.data(), 24);
    EXPECT_NEAR(pf[1], 128 / 255.0, 1e-6);
    EXPECT_NEAR(pf[2], 1.0, 1e-6);
    EXPECT_NEAR(pf[5], 0.2, 1e-6);
    const GpuDrawRecord& d = Snapshot();
    EXPECT_EQ(d.vsBuffers[1], g_GRStateCache.fogBuffer);
    EXPECT_EQ(d.psBuffers[0], g_GRStateCache.pixelBuffer);
    EXPECT_EQ(d.vsBuffers[0], nullptr);  // the matrices were never dirty
}

TEST_F(StateObjectsTest, LightsBufferHoldsEachKindInItsOwnArray) {
    StateManager_SetAmbientLight(0x00FF0000);  // blue
    StateManager_SetDirectionalLight(0, 0, 0, 1, 0x000000FF);
    StateManager_EnableLight(0, 1);
    StateManager_SetPointLight(1, 10, 20, 30, 100, 0x0000FF00);
    StateManager_EnableLight(1, 1);
    StateManager_SetDirectionalLight(2, 1, 0, 0, 0x00FFFFFF);  // left off
    GR_D3D_ApplyStates(true);
    ASSERT_NE(g_GRStateCache.lightsBuffer, nullptr);
    std::vector<float> l(132);
    std::memcpy(l.data(), GpuRecordingDevice::BufferData(g_GRStateCache.lightsBuffer).data(), 528);
    EXPECT_FLOAT_EQ(l[2], 1.0f);                     // ambient blue
    const float dir0[8] = {0, 0, 1, 1, 1, 0, 0, 1};  // directional 0
    const float off[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    const float point1[8] = {10, 20, 30, 100, 0, 1, 0, 1};  // point 1
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(l[4 + i], dir0[i]);
        EXPECT_FLOAT_EQ(l[4 + 8 + i], off[i]);   // light 1 is a point light
        EXPECT_FLOAT_EQ(l[4 + 16 + i], off[i]);  // light 2 is off
        EXPECT_FLOAT_EQ(l[68 + i], off[i]);      // light 0 is directional
        EXPECT_FLOAT_EQ(l[68 + 8 + i], point1[i]);
    }
}

TEST_F(StateObjectsTest, SamplersFollowTheStagesThatHoldTextures) {
    GR_D3D_SetSamplerState(1, 0, 0);
    EXPECT_EQ(g_GRStateCache.dirty & kStateDirtySamplers, 0u);
    GR_D3D_SetStageHasTexture(2, true);
    EXPECT_EQ(g_GRStateCache.dirty & kStateDirtySamplers, 0x40u);
    GR_D3D_SetSamplerState(2, 4, 2);  // anisotropic
    GR_D3D_SetSamplerState(2, 2, 0);  // wrap
    GR_D3D_SetSamplerState(2, 3, 5);  // clamp
    GR_D3D_SetSamplerState(2, 6, Bits(3.0f));
    GR_D3D_SetSamplerState(2, 9, 1);  // mip enable has no shadow
    GR_D3D_SetSamplerState(8, 0, 1);
    GR_D3D_ApplyStates(false);
    const GpuDrawRecord& d = Snapshot();
    EXPECT_EQ(d.samplers[1], nullptr);
    ASSERT_NE(d.samplers[2], nullptr);
    const GpuSamplerDesc& s = d.samplers[2]->Desc();
    EXPECT_TRUE(s.anisotropic);
    EXPECT_EQ(s.addressU, GpuAddress::Wrap);
    EXPECT_EQ(s.addressV, GpuAddress::Clamp);
    EXPECT_EQ(s.addressW, GpuAddress::Clamp);
    EXPECT_FLOAT_EQ(s.maxLod, 3.0f);
    EXPECT_EQ(dev_.Calls()[dev_.Calls().size() - 2].op, GpuOp::SetSamplers);
    EXPECT_EQ(dev_.Calls()[dev_.Calls().size() - 2].args[1], 3u);  // stages 0 to 2 in one call
    // On the lowest feature levels the maximum level is unbounded.
    DisplayDevice.featureLevel = 0x9300;
    GR_D3D_SetSamplerState(2, 6, Bits(3.0f));
    GR_D3D_ApplyStates(false);
    EXPECT_GT(Snapshot().samplers[2]->Desc().maxLod, 1e30f);
}

TEST_F(StateObjectsTest, SaveRestoreAndDefaults) {
    GR_D3D_SetRenderState(8, 2);
    GR_D3D_SetRenderState(21, 1);
    GR_D3D_SaveStateShadow();
    GR_D3D_SetRenderState(8, 0);
    GR_D3D_SetRenderState(21, 0);
    g_GRStateCache.dirty = 0;
    GR_D3D_RestoreStateShadow();
    EXPECT_EQ(g_GRStateCache.shadow.cull, 2u);
    EXPECT_EQ(g_GRStateCache.second.cull, 2u);
    EXPECT_EQ(g_GRStateCache.second.lighting, 1);
    EXPECT_EQ(g_GRStateCache.dirty, 0x3FFEu);
    g_GRStateCache.dirty = 0;
    GR_D3D_ResetStateDefaults();
    EXPECT_EQ(g_GRStateCache.dirty, 0x3FFEu);
    EXPECT_EQ(g_GRStateCache.shadow.srcBlend, 2u);
    EXPECT_EQ(g_GRStateCache.shadow.destBlend, 1u);
    EXPECT_EQ(g_GRStateCache.shadow.blendEnable, 0);
    EXPECT_EQ(g_GRStateCache.shadow.depthEnable, 1);
    EXPECT_EQ(g_GRStateCache.shadow.lighting, 1);
}

TEST_F(StateObjectsTest, FailedCreationsAreReportedAndLeaveTheSlotEmpty) {
    dev_.FailNext(GpuOp::CreateBlendState, kGpu_Fail);
    GR_D3D_SetRenderState(12, 1);
    GR_D3D_ApplyStates(false);
    EXPECT_EQ(Snapshot().blend, nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(
        g_messages[0].rfind(
            "Win32 function failed: HRESULT: 0x80004005\n\nCall: GR_D3D_Device->CreateBlendState at line ",
            0),
        0u)
        << g_messages[0];
    EXPECT_NE(g_messages[0].find("in file /state_objects.cpp"), std::string::npos) << g_messages[0];

    // A sampler failure formats its text with empty call and file texts and line 0.
    GR_D3D_SetStageHasTexture(0, true);
    dev_.FailNext(GpuOp::CreateSamplerState, kGpu_OutOfMemory);
    GR_D3D_ApplyStates(false);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[1], "Win32 function failed: HRESULT: 0x8007000e\n\nCall:  at line 0 in file ");

    // A lost device whose reason is the removal itself goes to the console only, once.
    dev_.SetDeviceRemovedReason(kGpu_DeviceRemoved);
    dev_.FailNext(GpuOp::CreateRasterizerState, kGpu_DeviceRemoved);
    GR_D3D_SetRenderState(8, 1);
    GR_D3D_ApplyStates(false);
    EXPECT_TRUE(DisplayDevice.deviceRemoved);
    EXPECT_EQ(g_messages.size(), 2u);
    EXPECT_NE(console_.Text().find("\nDevice lost - reason: 0x887a0005\n"), std::string::npos);
    dev_.FailNext(GpuOp::CreateBlendState, kGpu_Fail);
    GR_D3D_SetRenderState(12, 0);
    GR_D3D_ApplyStates(false);
    EXPECT_EQ(g_messages.size(), 2u);
}

TEST_F(StateObjectsTest, FailureReportKeepsTheSeparatorBeforeTheFileName) {
    struct {
        const char* file;
        const char* shown;
    } rows[] = {{"C:\\src\\Graphics\\Display.cpp", "\\Display.cpp"},
                {"/work/runner/graphics/d3d/display.cpp", "/display.cpp"},
                {"bare.cpp", "bare.cpp"}};
    for (const auto& r : rows) {
        g_messages.clear();
        GR_D3D_CheckResult(kGpu_InvalidArg, "Call", r.file, 12);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(
            g_messages[0],
            std::string("Win32 function failed: HRESULT: 0x80070057\n\nCall: Call at line 12 in file ") +
                r.shown);
    }
    g_messages.clear();
    GR_D3D_CheckResult(kGpu_Ok, "Call", "x.cpp", 1);
    GR_D3D_CheckResult(kGpu_False, "Call", "x.cpp", 1);  // a success code too
    EXPECT_TRUE(g_messages.empty());
    // A lost device with another reason still shows its message, once.
    dev_.SetDeviceRemovedReason(kGpu_DeviceReset);
    GR_D3D_CheckResult(kGpu_DeviceRemoved, "", "x.cpp", 1);
    GR_D3D_CheckResult(kGpu_DeviceRemoved, "", "x.cpp", 2);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("\nDevice lost - reason: 0x887a0007\n"), std::string::npos);
    StateManager_DirtyGroups |= 0x7001;
    EXPECT_EQ(g_GRStateCache.dirty, 0x7001u);
}

TEST_F(StateObjectsTest, NothingHappensWithoutADevice) {
    DisplayDevice.device = nullptr;
    GR_D3D_SetRenderState(12, 1);
    GR_D3D_ApplyStates(true);
    EXPECT_EQ(g_GRStateCache.dirty, kStateDirtyBlend);
    EXPECT_TRUE(dev_.Calls().empty());
}

}  // namespace

}  // namespace test_graphics_state_objects
