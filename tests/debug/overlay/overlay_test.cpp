// The overlay's frame and drawing on the recording device: timing markers and the real frame rate,
// debug text, the renderer backend, the log's size limit, the console's line splitting, drop-down
// item lists, slider ranges, key mapping and font checks.
#include <gtest/gtest.h>
#include <imgui.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/codes.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/debug/overlay/imgui_compat.h"
#include "runner/debug/overlay/log_window.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/virtual_keys_draw.h"
#include "runner/library/general/general.h"
#include "tests/graphics/renderer_fixture.h"

namespace test_debug_overlay {

namespace {

int64_t g_clock = 0;
int64_t Clock() {
    return g_clock;
}

// A frame of the overlay on the recording device, with a clock the test moves.
class OverlayFrameTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory, width_, height_);
        DebugOverlay_SetSettingsFile(nullptr);
        DebugOverlay_SetClock(Clock);
        g_DebugOverlay = DebugOverlayState{};
        g_clock = 1000000;
        BuiltinImage_Init(BuiltinImage_Block());
        DebugOverlay_DeviceInit();
    }
    void TearDown() override {
        DebugOverlay_SetClock(nullptr);
        DebugText_ForgetFont();
        DebugOverlay_ForgetFontTexture();
        RendererTest::TearDown();
    }
    int32_t width_ = 640, height_ = 480;
    // Vertices of every draw recorded since the last flush.
    uint32_t DrawnVertices() {
        VertexBuilder_Flush();
        uint32_t n = 0;
        for (const GpuDrawRecord& d : Rec()->Draws()) n += d.count;
        Rec()->ClearLog();
        return n;
    }
};

TEST_F(OverlayFrameTest, RealFrameRateMeasuresBeginToEndOfScene) {
    DebugOverlay_BeginFrame();
    g_clock += 4000;
    DebugOverlay_EndFrame();
    EXPECT_FLOAT_EQ(DebugOverlay_FpsReal(), 250.0f);
    // A frame that took no measurable time keeps the rate rather than dividing by zero.
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    EXPECT_FLOAT_EQ(DebugOverlay_FpsReal(), 250.0f);
}

TEST_F(OverlayFrameTest, SurplusPushesLeaveNoTraceButTheirPopsCloseOuterMarkers) {
    DebugOverlay_BeginFrame();
    // "Total" and 1023 markers fill the frame; six more pushes leave no trace.
    for (int i = 0; i < 1023; ++i) {
        DebugTiming_Push(0xff00ff00u, "inner");
        DebugTiming_Pop();
    }
    for (int i = 0; i < 6; ++i) DebugTiming_Push(0xff00ff00u, "surplus");
    EXPECT_EQ(g_OverlayFrame.markerCount, 1024);
    EXPECT_EQ(g_OverlayFrame.stackDepth, 1);
    // Their pops are not matched to them: the first one closes "Total".
    g_clock += 100;
    DebugTiming_Pop();
    EXPECT_EQ(g_OverlayFrame.stackDepth, 0);
    EXPECT_EQ(g_OverlayFrame.markers[0].end, g_clock);
    DebugTiming_Pop();  // nothing open: nothing happens
    DebugOverlay_EndFrame();
}

TEST_F(OverlayFrameTest, NestingBeyondTheStackIsDroppedNotOverrun) {
    DebugOverlay_BeginFrame();
    for (int i = 0; i < 40; ++i) DebugTiming_Push(0xff0000ffu, "deep");
    EXPECT_EQ(g_OverlayFrame.stackDepth, kTimingStackCapacity);
    EXPECT_EQ(g_OverlayFrame.markerCount, kTimingStackCapacity);  // "Total" and 20 more
    for (int i = 0; i < 40; ++i) DebugTiming_Pop();
    EXPECT_EQ(g_OverlayFrame.stackDepth, 0);
    DebugOverlay_EndFrame();
}

TEST_F(OverlayFrameTest, MarkerLeftOpenIsClosedInPlaceOfTotal) {
    DebugOverlay_BeginFrame();
    DebugTiming_Push(0xff00ffffu, "Draw");
    g_clock += 500;
    DebugOverlay_EndFrame();
    EXPECT_EQ(g_OverlayFrame.markers[1].end, g_clock);
    EXPECT_EQ(g_OverlayFrame.markers[0].end, g_OverlayFrame.markers[0].start);
}

TEST_F(OverlayFrameTest, DebugTextWidthsTabsAndReplacementGlyphs) {
    const int32_t a = DebugText_Glyph('A').w;
    EXPECT_EQ(DebugText_Draw(10, 10, 1, 1, 0xffffffffu, "AAA", -1), 3 * a);
    EXPECT_EQ(DrawnVertices(), 18u);
    // Spaces draw nothing but count.
    EXPECT_EQ(DebugText_Draw(10, 10, 1, 1, 0xffffffffu, "   ", -1), 3 * DebugText_Glyph(' ').w);
    EXPECT_EQ(DrawnVertices(), 0u);
    // A tab moves the pen to the next multiple of 64.
    EXPECT_EQ(DebugText_Draw(0, 0, 1, 1, 0xffffffffu, "A\tA", -1), 64 + a);
    EXPECT_EQ(DrawnVertices(), 12u);
    // At most max characters.
    EXPECT_EQ(DebugText_Draw(0, 0, 1, 1, 0xffffffffu, "AAAA", 2), 2 * a);
    EXPECT_EQ(DrawnVertices(), 12u);
    // Characters the font has no cell for are never read past the glyph table: those below it draw
    // the replacement box, those above 136 draw nothing and keep the box's width.
    const char outside[] = {'\x01', static_cast<char>(0xE9), static_cast<char>(136), 0};
    const DebugGlyph& box = DebugText_Glyph(1);
    EXPECT_EQ(&DebugText_Glyph(0xE9), &box);
    EXPECT_EQ(DebugText_Draw(0, 0, 1, 1, 0xffffffffu, outside, -1), 2 * box.w + DebugText_Glyph(136).w);
    EXPECT_EQ(DrawnVertices(), 12u);
    EXPECT_EQ(DebugText_MeasureWidth("AAA", -1), 3 * a);
    // The outlined text: four outline copies and the fill, two pixels wider.
    EXPECT_EQ(DebugOverlay_DrawOutlinedText(5, 5, 0xff000000u, 0xffffffffu, "%d", 42),
              DebugText_MeasureWidth("42", -1) + 2);
    EXPECT_EQ(DrawnVertices(), 5u * 12u);
    EXPECT_EQ(DebugOverlay_DrawOutlinedText(5, 5, 0, 0, nullptr), 0);
    EXPECT_EQ(g_OverlayFrame.lineHeight, DebugText_Glyph('@').h + 2);
}

TEST_F(OverlayFrameTest, DebugFontCellsLieWhereTheTableSays) {
    struct Cell {
        int32_t c, x, y, w, h;
    };
    const Cell cells[] = {{'0', 0, 17, 11, 13}, {'@', 0, 32, 13, 13}, {'A', 14, 32, 11, 13},
                          {'P', 0, 48, 11, 15}, {'a', 11, 65, 9, 14}, {128, 0, 104, 11, 13}};
    for (const Cell& c : cells) {
        const DebugGlyph& g = DebugText_Glyph(c.c);
        EXPECT_EQ(g.x, c.x) << c.c;
        EXPECT_EQ(g.y, c.y) << c.c;
        EXPECT_EQ(g.w, c.w) << c.c;
        EXPECT_EQ(g.h, c.h) << c.c;
    }
    EXPECT_EQ(DebugText_Glyph(' ').w, 7);
    EXPECT_EQ(DebugText_Glyph(136).y, 103);
    EXPECT_EQ(g_OverlayFrame.lineHeight, 15);
    // Proportional: the widths of a line add up cell by cell.
    EXPECT_EQ(DebugText_MeasureWidth("0@Aa ", -1), 11 + 13 + 11 + 9 + 7);
    // Every cell lies inside the image and apart from its neighbours; every drawn character has ink.
    for (int32_t c = kDebugGlyphFirst; c <= kDebugGlyphLast; ++c) {
        const DebugGlyph& g = DebugText_Glyph(c);
        EXPECT_LE(g.x + g.w, kDebugFontWidth) << c;
        EXPECT_LE(g.y + g.h, kDebugFontHeight) << c;
        if (c + 1 <= kDebugGlyphLast && (c - kDebugGlyphFirst) % 16 != 15) {
            EXPECT_LT(g.x + g.w, DebugText_Glyph(c + 1).x) << c;
        }
    }
}

TEST(OverlayFonts, TheGreekKindMergesTheGreekBlock) {
    ImGuiContext* outer = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    auto covers = [](const ImWchar* ranges, int32_t cp) {
        for (; ranges[0]; ranges += 2)
            if (cp >= ranges[0] && cp <= ranges[1]) return true;
        return false;
    };
    EXPECT_TRUE(covers(DebugView_GlyphRanges(0), 0x3B1));  // alpha
    EXPECT_TRUE(covers(DebugView_GlyphRanges(0), 'A'));
    EXPECT_FALSE(covers(DebugView_GlyphRanges(-1), 0x3B1));
    EXPECT_TRUE(covers(DebugView_GlyphRanges(5), 0x416));  // Cyrillic zhe
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(outer);
}

TEST_F(OverlayFrameTest, ZeroFramebufferDrawsNothingAndChangesNoState) {
    DebugOverlay_BeginFrame();
    ImDrawData data;
    data.Valid = true;
    data.DisplaySize = ImVec2(0, 0);
    data.FramebufferScale = ImVec2(1, 1);
    const int32_t depth = RenderStateManager::state.depth;
    RenderStateManager::SetRenderState(kRS_ZEnable, 1);
    Rec()->ClearLog();
    DebugOverlay_RenderDrawData(&data);
    EXPECT_EQ(DrawnVertices(), 0u);
    EXPECT_EQ(RenderStateManager::state.depth, depth);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_ZEnable), 1u);
    DebugOverlay_EndFrame();
}

TEST_F(OverlayFrameTest, ShownOverlayDrawsItsMenuThroughTheBatcherAtTheScale) {
    g_DebugOverlay.openMask = kDebugOverlayShown;
    g_DebugOverlay.scale = 2;
    for (int i = 0; i < 2; ++i) {
        DebugOverlay_BeginFrame();
        g_clock += 1000;
        DebugOverlay_EndFrame();
    }
    // The GUI sees half the window, and the overlay's vertices cover it at double size.
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 320);
    VertexBuilder_Flush();
    bool drewFont = false;
    for (const GpuDrawRecord& d : Rec()->Draws())
        if (d.views[0] == DebugOverlay_FontTexture()->objects->srv) drewFont = true;
    EXPECT_TRUE(drewFont);
    int32_t scissor[4];
    GR_D3D_GetRecordedScissor(scissor);
    EXPECT_EQ(scissor[2], GR_D3D_GetWindowWidth());
    g_DebugOverlay = DebugOverlayState{};
}

TEST_F(OverlayFrameTest, SlidersKeepTheirRangesRepresentableAndNeverDivideByAZeroStep) {
    g_DebugOverlay.openMask = kDebugOverlayShown;
    DebugOverlay_BeginFrame();
    ImGui::Begin("sliders");
    RValue v;
    // The defaults: the double extremes, which neither widget range can hold as given.
    DBGSlider real(nullptr, nullptr, 2.2250738585072014e-308, 1.7976931348623157e308, -1);
    DBGSliderInt whole(nullptr, nullptr, 0, INT_MAX, -1);
    DBGSlider zeroStep(nullptr, nullptr, 0, 10, 0);
    DBGSliderInt zeroStepInt(nullptr, nullptr, 0, 10, 0);
    ConstructValueReal(&v, 3);
    EXPECT_FALSE(real.Widget(&v, true));
    EXPECT_FALSE(whole.Widget(&v, true));
    EXPECT_FALSE(zeroStep.Widget(&v, true));
    EXPECT_FALSE(zeroStepInt.Widget(&v, true));
    EXPECT_EQ(v.real, 3);
    ImGui::End();
    DebugOverlay_EndFrame();
}

TEST_F(OverlayFrameTest, VirtualKeysDrawInAScreenSpaceStateThatEndPutsBack) {
    RenderStateManager::SetRenderState(kRS_ZEnable, 1);
    RenderStateManager::SetRenderState(kRS_CullMode, 2);
    float before[16];
    GR_GetMatrix(kMatrixProjection, before);
    const int32_t depth = RenderStateManager::state.depth;
    VirtualKeys_BeginDraw(DebugText_FontTexture());
    EXPECT_EQ(RenderStateManager::state.depth, depth + 1);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_ZEnable), 0u);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_CullMode), 0u);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_AlphaBlendEnable), 1u);
    float projection[16];
    GR_GetMatrix(kMatrixProjection, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 480);
    DebugOverlay_FillRect(0, 0, 10, 10, 0xffffffffu);
    VirtualKeys_EndDraw();
    EXPECT_EQ(RenderStateManager::state.depth, depth);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_ZEnable), 1u);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRS_CullMode), 2u);
    GR_GetMatrix(kMatrixProjection, projection);
    EXPECT_EQ(std::memcmp(projection, before, sizeof before), 0);
    EXPECT_EQ(DrawnVertices(), 4u);
}

// In a window of odd size the screen camera moves by whole-pixel halves: a key's edge at x = 0 stays
// on the window's pixel edge (a half pixel further it would be drawn across two columns).
class OddWindowOverlayTest : public OverlayFrameTest {
  protected:
    OddWindowOverlayTest() {
        width_ = 641;
        height_ = 481;
    }
};

TEST_F(OddWindowOverlayTest, VirtualKeysMoveByWholePixelHalves) {
    VirtualKeys_BeginDraw(DebugText_FontTexture());
    float view[16];
    GR_GetMatrix(kMatrixView, view);
    EXPECT_FLOAT_EQ(view[12], -320.0f - 1.0f / 641);
    EXPECT_FLOAT_EQ(view[13], -240.0f + 1.0f / 481);
    EXPECT_FLOAT_EQ(view[14], 16000.0f);
    VirtualKeys_EndDraw();
}

TEST(OverlayLog, KeepsTheNewestTextFromALineStart) {
    DebugLog_Clear();
    const std::string line(99, 'x');
    for (int i = 0; i < 200; ++i) DebugLog_Append((line + "\n").c_str());
    std::string text = DebugLog_Text();
    EXPECT_LE(text.size(), kDebugLogLimit);
    EXPECT_EQ(text.substr(0, 99), line);
    // "\r\n" counts as one break.
    DebugLog_Clear();
    for (int i = 0; i < 200; ++i) DebugLog_Append((line + "\r\n").c_str());
    text = DebugLog_Text();
    EXPECT_LE(text.size(), kDebugLogLimit);
    EXPECT_EQ(text[0], 'x');
    // Without a break beyond the excess the log keeps growing.
    DebugLog_Clear();
    DebugLog_Append(std::string(kDebugLogLimit + 50, 'y').c_str());
    EXPECT_EQ(DebugLog_Text().size(), kDebugLogLimit + 50);
    DebugLog_Clear();
    EXPECT_EQ(DebugLog_Text(), "");
}

TEST(OverlayConsole, SplitsLinesAtWhiteSpaceOutsideQuotes) {
    const struct {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"fps_real", {"fps_real"}},
        {"  show_debug_message \"hi there\"  ", {"show_debug_message", "\"hi there\""}},
        {"f \"abc", {"f", "\"abc"}},
        {"a\tb  c", {"a", "b", "c"}},
        {"   ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::string copy = c.line;
        std::vector<char*> tokens = DebugConsole_SplitLine(copy.data());
        std::vector<std::string> got(tokens.begin(), tokens.end());
        EXPECT_EQ(got, c.tokens) << c.line;
    }
}

TEST(OverlayControls, DropDownItemListsNumberTheirItems) {
    const struct {
        const char* items;
        std::vector<std::string> labels;
        std::vector<int64_t> numbers;
    } cases[] = {
        {"A,B:7,C", {"A", "B", "C"}, {0, 7, 8}},
        {"Low,Mid:5,High", {"Low", "Mid", "High"}, {0, 5, 6}},
        {"", {""}, {0}},
        {"x: -3,y", {"x", "y"}, {-3, -2}},
    };
    for (const auto& c : cases) {
        DBGDropDown d(nullptr, nullptr, c.items);
        EXPECT_EQ(d.itemLabels, c.labels) << c.items;
        EXPECT_EQ(d.itemNumbers, c.numbers) << c.items;
    }
    DBGDropDown d(nullptr, nullptr, "A,B:7,C");
    RValue seven, three;
    ConstructValueReal(&seven, 7);
    ConstructValueReal(&three, 3);
    EXPECT_EQ(d.Selection(&seven, true), 1);
    EXPECT_EQ(d.Selection(&three, true), 0);
    EXPECT_EQ(d.Selection(&seven, false), 0);
}

TEST(OverlayInput, VirtualKeysMapToTheirNamedKeysOnly) {
    const struct {
        int vk;
        int32_t key;
    } cases[] = {
        {VK_TAB, OverlayKey_Tab},
        {VK_RETURN, OverlayKey_Enter},
        {'0', OverlayKey_0},
        {'7', OverlayKey_0 + 7},
        {'Z', OverlayKey_A + 25},
        {VK_NUMPAD0 + 3, OverlayKey_Keypad0 + 3},
        {VK_F1 + 11, OverlayKey_F1 + 11},
        {VK_OEM_7, OverlayKey_Apostrophe},
        {VK_RCONTROL, OverlayKey_RightCtrl},
        {VK_F1 + 12, OverlayKey_None},
        {VK_APPS, OverlayKey_None},
        {VK_NUMLOCK, OverlayKey_None},
        {VK_LBUTTON, OverlayKey_None},
    };
    for (const auto& c : cases) EXPECT_EQ(DebugOverlay_VirtualKeyToImGuiKey(c.vk), c.key) << c.vk;
}

TEST(OverlayFonts, OnlyReadableFontsAtAPositiveSizeAreMerged) {
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
    if (!file) GTEST_SKIP() << "no system font to read";
    const std::vector<uint8_t> font((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(DebugView_FontUsable(font, 8));
    EXPECT_FALSE(DebugView_FontUsable(font, 0));
    EXPECT_FALSE(DebugView_FontUsable({1, 2, 3}, 8));
    std::vector<uint8_t> cut(font.begin(), font.begin() + 200);
    EXPECT_FALSE(DebugView_FontUsable(cut, 8));
    std::vector<uint8_t> junk(4096, 0xEE);
    EXPECT_FALSE(DebugView_FontUsable(junk, 8));
}

}  // namespace

}  // namespace test_debug_overlay
