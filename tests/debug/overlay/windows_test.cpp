// The inspection windows on the recording device: each is listed in the Debug menu, and its rows
// show the runner's own figures.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner/audio/device/mixer.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/windows.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include <vector>
#include "runner/library/general/general.h"
#include "runner/world/flex/flex_node.h"
#include "tests/debug/overlay/flex_panel_probe.h"
#include "tests/debug/overlay/window_text.h"
#include "tests/graphics/renderer_fixture.h"

namespace test_debug_windows {

namespace {

class OverlayWindowTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(Factory(), 640, 480);
        DebugOverlay_SetSettingsFile(nullptr);
        g_DebugOverlay = DebugOverlayState{};
        g_DebugOverlay.openMask = kDebugOverlayShown;
        BuiltinImage_Init(BuiltinImage_Block());
        DebugOverlay_DeviceInit();
    }
    void TearDown() override {
        g_DebugOverlay = DebugOverlayState{};
        DebugText_ForgetFont();
        DebugOverlay_ForgetFontTexture();
        RendererTest::TearDown();
    }
    virtual GR_DeviceFactory Factory() { return RecordingFactory; }
    static ZVDebugWindowBase* Find(const char* name) {
        for (ZVDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next)
            if (std::strcmp(w->name, name) == 0) return w;
        return nullptr;
    }
    // One frame in which the named window draws once, with the text it drew.
    std::string DrawCaptured(const char* name) { return OverlayWindow_DrawnText(name); }
};

// The windows on a device whose presents take 0.7 ms of the pacer's injected clock.
class OverlayTimedPresentTest : public OverlayWindowTest {
  protected:
    GR_DeviceFactory Factory() override { return TimedPresentFactory; }
    void SetUp() override {
        OverlayWindowTest::SetUp();
        saved_ = TimedPresents_Install(Rec(), 640, 480);
    }
    void TearDown() override {
        OverlayWindowTest::TearDown();
        g_GRPacer = saved_;
    }
    GR_FramePacer saved_;
};

// The FPS window shows what the last present took, the pacer's wait inside it left out.
TEST_F(OverlayTimedPresentTest, FpsWindowShowsThePresentTimeWithoutTheWait) {
    ASSERT_TRUE(End_Frame(true));
    ASSERT_TRUE(Start_Frame());
    TimedPresentDevice::clock += 5000;
    ASSERT_TRUE(End_Frame(true));
    ASSERT_GT(g_GRPacer.lastWaitDuration, 0);
    ASSERT_TRUE(Start_Frame());
    std::string text;
    for (int i = 0; i < 6; ++i) text = DrawCaptured("FPS");  // its first five draws show nothing
    EXPECT_NE(text.find("Present: 0.70 ms"), std::string::npos) << text;
}

TEST_F(OverlayWindowTest, DebugMenuListsTheWindowsInOrder) {
    DrawCaptured("FPS");
    std::string names;
    for (ZVDebugWindowBase* w = DebugOverlay_Windows(); w; w = w->next) names += std::string(w->name) + " ";
    EXPECT_EQ(names, "FPS Log Audio Memory Texture FlexPanel DebugView ");
}

TEST_F(OverlayWindowTest, MemoryWindowShowsTheManagersFiguresAndTheCollectorsRows) {
    const MemoryStatsFunction saved = g_MemoryHooks.stats;
    g_MemoryHooks.stats = [](int64_t* used, int64_t* freeBytes, int64_t* peak) {
        *used = 3 * 1048576 + 16;
        *freeBytes = 1048576;
        *peak = 0;
    };
    std::string text;
    for (int i = 0; i < 3; ++i) text = DrawCaptured("Memory");
    g_MemoryHooks.stats = saved;
    EXPECT_NE(text.find("Allocated memory"), std::string::npos) << text;
    EXPECT_NE(text.find("3145744 (0x00300010) bytes 3.00MB"), std::string::npos) << text;
    EXPECT_NE(text.find("1048576 (0x00100000) bytes 1.00MB"), std::string::npos) << text;
    for (const char* row : {"GC Enabled", "Objects Touched", "Traversal Time", "Generation Collected",
                            "Generation 0", "Generation 4", "Force Collection", "Toggle GC"})
        EXPECT_NE(text.find(row), std::string::npos) << row;
    EXPECT_NE(text.find(g_GCSettings.enabled ? "true" : "false"), std::string::npos);
    // Each graph shows its title, its y axis label and the frames axis, in that order.
    for (const char* graph : {"Memory Graph", "GC graph"}) {
        const size_t title = text.find(graph);
        ASSERT_NE(title, std::string::npos) << graph << "\n" << text;
        const char* yLabel = std::strcmp(graph, "GC graph") == 0 ? "num objects" : "MB";
        const size_t y = text.find(std::string("\n") + yLabel + "\n", title);
        ASSERT_NE(y, std::string::npos) << graph << "\n" << text;
        EXPECT_NE(text.find("frames", y), std::string::npos) << graph << "\n" << text;
    }
}

TEST_F(OverlayWindowTest, TextureDisplayWidthIsTheLargestPowerOfTwoBelowTheContentWidth) {
    const struct {
        int32_t content, display;
    } cases[] = {{600, 512}, {512, 256}, {513, 512}, {1024, 512}, {1025, 1024}, {1, 0}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(TextureView_DisplayWidth(c.content), c.display) << c.content;
}

TEST_F(OverlayWindowTest, TextureWindowShowsThePageOrSaysThereIsNone) {
    GR_Texture_FreeAll();
    EXPECT_NE(DrawCaptured("Texture").find("texture is NULL"), std::string::npos);
    const std::vector<uint8_t> pixels(64 * 32 * 4, 0x80);
    const int32_t id = GR_Texture_AddFromPixels(64, 32, pixels.data(), pixels.size(), 6);
    ASSERT_EQ(id, 0);
    std::string text;
    Rec()->ClearLog();
    for (int i = 0; i < 2; ++i) text = DrawCaptured("Texture");
    EXPECT_EQ(text.find("texture is NULL"), std::string::npos) << text;
    for (const char* row : {"width 64", "height 32", "group <unknown>", "index in group", "num mips", "zoom"})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    // The page itself was drawn.
    TexturePage* page = GR_Texture_Find(id);
    ASSERT_NE(page, nullptr);
    VertexBuilder_Flush();
    bool drewPage = false;
    for (const GpuDrawRecord& d : Rec()->Draws())
        if (page->texture && page->texture->objects && d.views[0] == page->texture->objects->srv)
            drewPage = true;
    EXPECT_TRUE(drewPage);
    GR_Texture_FreeAll();
}

TEST_F(OverlayWindowTest, FlexPanelAppliesItsDefaultLayoutAndDrawsEachNodeInTheNextColour) {
    auto* view = static_cast<ZVFlexPanelView*>(Find("FlexPanel"));
    ASSERT_NE(view, nullptr);
    // The root, its one child, that child's four and the bar's four.
    std::string text = DrawCaptured("FlexPanel");
    EXPECT_NE(text.find("ok"), std::string::npos) << text;
    EXPECT_EQ(FlexPanelBoxColours(), FirstNodeColours(10));
    int32_t maxX = 0, maxY = 0;
    DebugFlexPanel_MeasureExtent(view->root, &maxX, &maxY);
    // The padded child: 10 in from each side of the 250 x 475 root.
    EXPECT_EQ(maxX, 240);
    EXPECT_EQ(maxY, 465);
    // From the second frame on the editor shows the source.
    text = DrawCaptured("FlexPanel");
    EXPECT_NE(text.find("\"justifyContent\": \"space-around\""), std::string::npos) << text;
}

TEST_F(OverlayWindowTest, FlexPanelKeepsItsLastLayoutThroughABadEditAndSaysWhy) {
    auto* view = static_cast<ZVFlexPanelView*>(Find("FlexPanel"));
    ASSERT_NE(view, nullptr);
    DrawCaptured("FlexPanel");
    ASSERT_NE(view->root, nullptr);
    const int32_t oldChild = FlexPanel_Info(YGNodeGetChild(view->root, 0))->id;

    const struct {
        const char* source;
        const char* shown;
        size_t boxes;
    } cases[] = {
        {"{ \"width\": ", "unexpected end of data", 10},  // the drawing stays as it was
        {R"({"width": 100, "height": 50, "nodes": [{"flex": 1}]})", "ok", 2},
        {R"({"width": 100, "bogus": 1})", "unknown flexpanel style key bogus", 2},
        {"[1, 2]", "ok", 2},  // a value that is no struct changes nothing
    };
    for (const auto& c : cases) {
        std::snprintf(view->source, static_cast<size_t>(view->sourceCapacity), "%s", c.source);
        view->changed = true;
        const std::string text = DrawCaptured("FlexPanel");
        EXPECT_NE(text.find(c.shown), std::string::npos) << c.source << "\n" << text;
        EXPECT_EQ(FlexPanelBoxColours(), FirstNodeColours(c.boxes)) << c.source;
    }
    // The nodes the new layout replaced left the flex layer's table.
    EXPECT_EQ(FlexPanel_GetNode(oldChild), nullptr);
}

TEST_F(OverlayWindowTest, FlexPanelMakesItsTreeAgainAfterTheGameEmptiedTheNodeTable) {
    auto* view = static_cast<ZVFlexPanelView*>(Find("FlexPanel"));
    ASSERT_NE(view, nullptr);
    std::snprintf(view->source, static_cast<size_t>(view->sourceCapacity), "%s",
                  R"({"width": 10, "height": 10, "nodes": [{"flex": 1}, {"flex": 1}]})");
    view->changed = true;
    DrawCaptured("FlexPanel");
    FlexPanel_FreeAll();
    const std::string text = DrawCaptured("FlexPanel");
    EXPECT_NE(text.find("ok"), std::string::npos) << text;
    EXPECT_EQ(FlexPanelBoxColours(), FirstNodeColours(3));
    ASSERT_NE(view->root, nullptr);
    EXPECT_EQ(FlexPanel_GetNode(FlexPanel_Info(view->root)->id), view->root);
}

TEST_F(OverlayWindowTest, FlexPanelScalesALayoutDownToItsColumn) {
    const struct {
        int32_t maxX, maxY;
        float availableX, availableY, scale;
    } cases[] = {
        {240, 465, 300, 500, 1.0f},    // fits
        {480, 100, 240, 500, 0.5f},    // too wide
        {100, 1000, 240, 500, 0.5f},   // too tall
        {480, 1000, 240, 500, 0.25f},  // both: the ratios multiply
        {-1, -1, -5, -5, 1.0f},        // nothing below the root, no space: nothing to divide
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(DebugFlexPanel_FitScale(c.maxX, c.maxY, c.availableX, c.availableY), c.scale)
            << c.maxX << " x " << c.maxY;
}

TEST_F(OverlayWindowTest, AudioWindowWithoutAudioShowsOnlyTheTableHeader) {
    std::string text;
    for (int i = 0; i < 2; ++i) text = DrawCaptured("Audio");
    for (const char* column : {"source", "buffer", "numProcessed", "numQueued", "gain", "name", "pos"})
        EXPECT_NE(text.find(column), std::string::npos) << column << "\n" << text;
    EXPECT_EQ(text.find("mix0"), std::string::npos) << text;
}

TEST_F(OverlayWindowTest, AudioSamplesAreReadPerChannelAndNeverPastTheBlock) {
    // Two frames of 16-bit stereo, then the same as floats.
    MixRecord shorts;
    shorts.frames = 2;
    shorts.channels = 2;
    shorts.bytesPerSample = 2;
    const int16_t values[4] = {16384, -32768, 0, 8192};
    shorts.samples.resize(sizeof(values));
    std::memcpy(shorts.samples.data(), values, sizeof(values));
    MixRecord floats = shorts;
    floats.bytesPerSample = 4;
    const float reals[4] = {0.25f, -0.5f, 0.75f, 1.0f};
    floats.samples.resize(sizeof(reals));
    std::memcpy(floats.samples.data(), reals, sizeof(reals));
    MixRecord bytes = shorts;
    bytes.bytesPerSample = 1;
    const struct {
        const MixRecord* mixer;
        int32_t channel, index;
        float y;
    } cases[] = {{&shorts, 0, 0, 0.5f}, {&shorts, 1, 0, -1.0f}, {&shorts, 1, 1, 0.25f},
                 {&shorts, 0, 2, 0.0f}, {&floats, 0, 1, 0.75f}, {&floats, 1, 1, 1.0f},
                 {&bytes, 0, 0, 0.0f},  {&shorts, 0, -1, 0.0f}};
    for (const auto& c : cases) {
        float x = -1, y = -1;
        DebugAudio_SetPlotChannel(c.channel);
        DebugAudio_GetSample(c.index, *c.mixer, &x, &y);
        EXPECT_EQ(x, static_cast<float>(c.index));
        EXPECT_FLOAT_EQ(y, c.y) << c.channel << " " << c.index;
    }
}

}  // namespace

}  // namespace test_debug_windows
