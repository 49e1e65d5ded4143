// Text on the real OpenGL device (llvmpipe off-screen): the ink read back against alignment,
// wrapping, line separation, scaling, rotation and the measures, and distance-field text with an
// outline drawn by the game-data shaders zvpack makes.
#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "renderer_fixture.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/text.h"
#include "runner/graphics/shader/current_shader.h"
#include "runner/graphics/shader/shader.h"
#include "tools/zvpack/lib/font.h"

namespace test_graphics_font_gl {

namespace {

constexpr int32_t kW = 160, kH = 96;

struct Ink {
    int left = kW, top = kH, right = -1, bottom = -1;  // inclusive box of lit pixels
    int count = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

class FontGlTest : public RendererTest {
  protected:
    void SetUp() override {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        Bring(GlFactory, kW, kH);
        GR_SetView(0, 0, kW, kH, 0);
        Font_Init();
        Text_Reset();
        Text_SetFont(Font_Add("DejaVuSans.ttf", 14, false, false, 32, 127));
        Clear();
    }
    void TearDown() override {
        Text_Shutdown();
        Font_Shutdown();
        Font_SetTexturePageSize(1024);
        Shader_FreeAll();
        RendererTest::TearDown();
    }
    static void Clear() { GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1); }
    // The screen's pixels, after the batch is drawn.
    static std::vector<uint32_t> Screen() {
        VertexBuilder_Flush();
        int32_t w = kW, h = kH;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &h, &kind);
        std::vector<uint32_t> out(static_cast<size_t>(kW) * kH);
        if (px) std::memcpy(out.data(), px, out.size() * 4);
        MemoryManager_Free(px, false);
        return out;
    }
    template <typename Lit>
    static Ink InkOf(const std::vector<uint32_t>& px, Lit lit) {
        Ink ink;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (lit(px[static_cast<size_t>(y) * kW + x])) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                    ++ink.count;
                }
        return ink;
    }
    static bool Bright(uint32_t p) {
        return (p & 0xFF) > 100 || ((p >> 8) & 0xFF) > 100 || ((p >> 16) & 0xFF) > 100;
    }
    static Ink InkNow() { return InkOf(Screen(), Bright); }
};

TEST_F(FontGlTest, HorizontalAlignmentPlacesTheMeasuredWidthAroundX) {
    const char* text = "HIH";
    const int32_t width = Text_GetWidth(text, -1, -1);
    ASSERT_GT(width, 20);
    struct Case {
        int32_t halign;
        float left;  // where the line's pen starts
    };
    const Case cases[] = {{0, 80.0f}, {1, 80.0f - width / 2}, {2, 80.0f - width}};
    for (const Case& c : cases) {
        Clear();
        Text_SetHAlign(c.halign);
        Text_Draw(80, 20, text, -1, -1);
        const Ink ink = InkNow();
        ASSERT_GT(ink.count, 0) << c.halign;
        // "H" has a side bearing of a pixel or two on each side of the advance.
        EXPECT_NEAR(ink.left, c.left + 1, 2.0) << c.halign;
        EXPECT_NEAR(ink.right + 1, c.left + width - 1, 2.0) << c.halign;
        EXPECT_LE(ink.Width(), width);
    }
}

TEST_F(FontGlTest, WrappedLinesAndTheirSeparationMatchTheMeasures) {
    const char* text = "II II II";
    const int32_t wrap = Text_GetWidth("II II", -1, -1) + 2;
    const int32_t lineHeight = Text_CurrentFont()->GetLineHeight();
    struct Case {
        int32_t sep;
        int32_t step;
    };
    for (const Case& c : {Case{-1, lineHeight}, Case{30, 30}}) {
        Clear();
        Text_Draw(4, 4, text, c.sep, wrap);
        const std::vector<uint32_t> px = Screen();
        const Ink all = InkOf(px, Bright);
        EXPECT_LE(all.Width(), Text_GetWidth(text, c.sep, wrap)) << c.sep;
        EXPECT_EQ(Text_GetHeight(text, c.sep, wrap), lineHeight + c.step) << c.sep;
        // Two lines: the second one's ink starts one step below the first one's.
        int firstRow = -1, secondRow = -1;
        for (int y = 0; y < kH; ++y) {
            bool any = false;
            for (int x = 0; x < kW; ++x) any = any || Bright(px[static_cast<size_t>(y) * kW + x]);
            if (any && firstRow < 0) firstRow = y;
            if (any && firstRow >= 0 && y > firstRow + lineHeight / 2 && secondRow < 0 &&
                !Bright(px[static_cast<size_t>(y - 1) * kW + all.left]))
                secondRow = y;
        }
        EXPECT_EQ(secondRow - firstRow, c.step) << c.sep;
        EXPECT_LE(all.bottom, 4 + lineHeight + c.step);
    }
}

TEST_F(FontGlTest, ScaledAndRotatedTextKeepsItsShape) {
    const char* text = "----";
    Text_Draw(10, 10, text, -1, -1);
    const Ink plain = InkNow();
    ASSERT_GT(plain.count, 0);
    ASSERT_GT(plain.Width(), 3 * plain.Height());

    Clear();
    Text_DrawTransformed(10, 10, text, -1, -1, 2, 2, 0);
    const Ink scaled = InkNow();
    EXPECT_NEAR(scaled.Width(), 2 * plain.Width(), 3);
    EXPECT_NEAR(scaled.Height(), 2 * plain.Height(), 2);

    // A quarter turn counter-clockwise stands the dashes up, going upwards from the origin.
    Clear();
    Text_DrawTransformed(60, 80, text, -1, -1, 1, 1, 90);
    const Ink turned = InkNow();
    EXPECT_NEAR(turned.Height(), plain.Width(), 2);
    EXPECT_NEAR(turned.Width(), plain.Height(), 2);
    EXPECT_LT(turned.bottom, 80);
    EXPECT_GT(turned.left, 60);
}

TEST_F(FontGlTest, GlyphsRecycledWithinOneFrameStillDrawTheirOwnImages) {
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    Text_Draw(2, 2, text, -1, 150);
    const std::vector<uint32_t> roomy = Screen();
    // A cache of a few cells: later letters take cells the earlier ones used in this frame.
    Text_SetFont(-1);
    Font_SetTexturePageSize(64);
    Text_SetFont(Font_Add("DejaVuSans.ttf", 14, false, false, 32, 127));
    ASSERT_LE(Text_CurrentFont()->cache.textureWidth, 64);
    Clear();
    Text_Draw(2, 2, text, -1, 150);
    const std::vector<uint32_t> tight = Screen();
    EXPECT_LT(Text_CurrentFont()->cache.slotCount, 26);
    int differing = 0;
    for (size_t i = 0; i < roomy.size(); ++i) differing += Bright(roomy[i]) != Bright(tight[i]) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(FontGlTest, DistanceFieldTextDrawsItsOutlineAroundTheCore) {
    std::vector<ShaderInfo> shaders;
    std::string error;
    ASSERT_TRUE(Zvpack_SdfShaders(&shaders, &error)) << error;
    DataFileWriter w;
    Zvpack_WriteSHDR(w, shaders);
    static std::vector<uint8_t> data;  // the shader table points into it
    data = w.Build();
    ASSERT_TRUE(Shader_LoadChunk(data.data() + w.PayloadOffset("SHDR"), w.Chunk("SHDR").Size(), data.data(),
                                 data.size()));
    Font_InitSdfShaders();
    const int32_t id = Font_Add("DejaVuSans-Bold.ttf", 28, false, false, 32, 127);
    Text_SetFont(id);
    CFontZV* f = Font_Data(id);
    ASSERT_NE(f, nullptr);
    f->SetSdfEnabled(true);

    Text_Draw(10, 10, "IO", -1, -1);
    const Ink core = InkNow();
    ASSERT_GT(core.count, 100);
    EXPECT_FALSE(Shader_UserShaderCurrent());  // the pass put the shader back

    f->effects.enabled = true;
    f->effects.outlineEnable = true;
    f->effects.outlineDistance = 3;
    f->effects.outlineColour = 0x0000FFu;  // red
    Clear();
    Text_Draw(10, 10, "IO", -1, -1);
    const std::vector<uint32_t> px = Screen();
    auto red = [](uint32_t p) {
        return (p & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80;
    };
    auto white = [](uint32_t p) {
        return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200;
    };
    const Ink outline = InkOf(px, red), inner = InkOf(px, white);
    ASSERT_GT(outline.count, 50);
    ASSERT_GT(inner.count, 50);
    // The outline reaches about its distance beyond the core on every side.
    EXPECT_NEAR(inner.left - outline.left, 3, 1.5);
    EXPECT_NEAR(outline.bottom - inner.bottom, 3, 1.5);
    EXPECT_NEAR(inner.Width(), core.Width(), 2);
}

TEST_F(FontGlTest, JustifiedBlockLinesReachTheFrameEdge) {
    TextLineList list;
    float widest = 0, height = 0;
    const int32_t frame = 120;
    Text_LayoutBlock("I I I I I I I I I I I I I I I I I I I I I I I I I", &list, frame, 80, 3, true, 0, 0, 0,
                     &widest, &height);
    ASSERT_GE(list.count, 2);
    Text_DrawBlock(10, 4, &list, 0, 0, 0, nullptr, false);
    const std::vector<uint32_t> px = Screen();
    const int32_t count = list.count;
    Text_FreeLines(&list);
    // The first line is stretched over the frame; the last one is not.
    auto rowInk = [&](int y0, int y1) {
        Ink ink;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kW; ++x)
                if (Bright(px[static_cast<size_t>(y) * kW + x])) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ++ink.count;
                }
        return ink;
    };
    const int32_t L = Text_CurrentFont()->lineHeight;
    const Ink first = rowInk(4, 4 + L), last = rowInk(4 + L * (count - 1), 4 + L * count);
    ASSERT_GT(first.count, 0);
    EXPECT_NEAR(first.right, 10 + frame - 2, 3);
    EXPECT_LT(last.right, first.right);
}

}  // namespace

}  // namespace test_graphics_font_gl
