// Shapes and primitives on the real OpenGL device (llvmpipe): draw into a 64 x 64 screen, read back.
#include "screen_fixture.h"

namespace test_graphics_prim_gl {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;

class PrimGlTest : public ScreenTest {
  protected:
    uint32_t At(int x, int y) const { return Word(x, y); }
    static bool Near(uint32_t got, uint32_t want, int tolerance = 3) {
        for (int c = 0; c < 4; ++c) {
            int g = (got >> (8 * c)) & 0xFF, w = (want >> (8 * c)) & 0xFF;
            if (std::abs(g - w) > tolerance) return false;
        }
        return true;
    }
    // Lines fall on pixel edges; any of the rows (or columns) around it may take the line.
    bool AnyNear(int x0, int y0, int x1, int y1, uint32_t want) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (Near(At(x, y), want)) return true;
        return false;
    }
};

TEST_F(PrimGlTest, FilledRectangleCoversBothCornersInclusive) {
    Draw([] {
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(10, 10, 20, 20, false);
    });
    EXPECT_TRUE(Near(At(10, 10), kRed));
    EXPECT_TRUE(Near(At(20, 20), kRed));
    EXPECT_TRUE(Near(At(9, 15), kBlack));
    EXPECT_TRUE(Near(At(21, 15), kBlack));
    EXPECT_TRUE(Near(At(15, 21), kBlack));
}

TEST_F(PrimGlTest, OutlinesLeaveTheInsideEmpty) {
    Draw([] {
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(10, 10, 30, 30, true);
        GR_Draw_Circle(48, 48, 10, true);
        GR_Draw_Triangle(2, 40, 20, 40, 2, 60, true);
    });
    EXPECT_TRUE(AnyNear(20, 9, 20, 11, kRed)) << "top edge";
    EXPECT_TRUE(AnyNear(29, 20, 31, 20, kRed)) << "right edge";
    EXPECT_TRUE(Near(At(20, 20), kBlack));
    EXPECT_TRUE(AnyNear(57, 48, 59, 49, kRed)) << "circle's right";
    EXPECT_TRUE(Near(At(49, 49), kBlack));
    EXPECT_TRUE(AnyNear(10, 40, 10, 42, kRed)) << "triangle's top";
    EXPECT_TRUE(Near(At(6, 46), kBlack));
}

TEST_F(PrimGlTest, FilledShapesCoverTheirInsides) {
    Draw([] {
        GR_Draw_SetColour(0x00FF00);
        GR_Draw_Circle(16, 16, 10, false);
        GR_Draw_Ellipse(34, 4, 60, 14, false);
        GR_Draw_RoundRect(34, 30, 60, 60, 10, 10, false);
        GR_Draw_Triangle(2, 40, 20, 40, 2, 60, false);
        GR_Draw_LineWidth(0, 63 - 2, 30, 63 - 2, 3);
    });
    const uint32_t green = 0xFF00FF00u;
    EXPECT_TRUE(Near(At(16, 16), green));
    EXPECT_TRUE(Near(At(16, 24), green));
    EXPECT_TRUE(Near(At(25, 25), kBlack)) << "outside the circle's arc";
    EXPECT_TRUE(Near(At(47, 9), green));
    EXPECT_TRUE(Near(At(47, 17), kBlack));
    EXPECT_TRUE(Near(At(47, 45), green));
    EXPECT_TRUE(Near(At(35, 31), kBlack)) << "rounded corner";
    EXPECT_TRUE(Near(At(6, 45), green));
    EXPECT_TRUE(Near(At(18, 58), kBlack));
    EXPECT_TRUE(Near(At(15, 62), green)) << "thick line";
}

TEST_F(PrimGlTest, ColoursAndAlphaReachThePixels) {
    Draw([] {
        GR_Draw_SetAlpha(0.5f);
        GR_Draw_SetColour(0x0000FF);
        GR_Draw_Rectangle(0, 0, 9, 9, false);
        GR_Draw_SetAlpha(1.0f);
        // Corner colours: top-left red, top-right green, bottom-right blue, bottom-left white.
        GR_Draw_RectangleColour(20, 0, 51, 31, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
        GR_Draw_CircleColour(10, 50, 8, 0xFFFFFF, 0x000000, false);
    });
    // The alpha channel blends too: 0.5 x 0.5 + 1 x 0.5.
    EXPECT_TRUE(Near(At(4, 4), 0xBF00007Fu, 4)) << std::hex << At(4, 4);
    EXPECT_GT(At(21, 1) & 0xFF, 0xE0u);
    EXPECT_GT((At(50, 1) >> 8) & 0xFF, 0xE0u);
    EXPECT_GT((At(50, 30) >> 16) & 0xFF, 0xE0u);
    EXPECT_TRUE(Near(At(21, 30), 0xFFFFFFFFu, 24));
    // White in the centre fading to black at the edge.
    EXPECT_GT(At(11, 51) & 0xFF, 0xD0u);
    EXPECT_LT(At(4, 51) & 0xFF, 0x80u);
}

TEST_F(PrimGlTest, UserPrimitiveDrawsAStripWithItsVertexColours) {
    Draw([] {
        GR_Draw_PrimitiveBegin(kPrimTriangleStrip, -1);
        GR_Draw_VertexColour(0, 0, 0x0000FF, 1.0f);
        GR_Draw_VertexColour(32, 0, 0x0000FF, 1.0f);
        GR_Draw_VertexColour(0, 32, 0x0000FF, 1.0f);
        GR_Draw_VertexColour(32, 32, 0x0000FF, 1.0f);
        GR_Draw_PrimitiveEnd();
    });
    EXPECT_TRUE(Near(At(1, 1), kRed));
    EXPECT_TRUE(Near(At(30, 30), kRed));
    EXPECT_TRUE(Near(At(40, 10), kBlack));
}

TEST_F(PrimGlTest, ClearsSetColourWithAlpha) {
    Draw([] { GR_Draw_ClearAlpha(0x00FF00, 0.5f); });
    EXPECT_TRUE(Near(At(30, 30), 0x7F00FF00u));
    // A colour that brings its own top byte keeps it: the alpha is added to it, not put in its place.
    Draw([] { GR_Draw_ClearAlpha(0xFF00FF00u, 0.0f); });
    EXPECT_TRUE(Near(At(30, 30), 0xFF00FF00u)) << std::hex << At(30, 30);
    Draw([] { GR_Draw_ClearAlpha(0x00FF00, 0.5f); });
    Draw([] { GR_Draw_ClearExt(false, 0, true, 0.5f, false, 0); });
    EXPECT_TRUE(Near(At(30, 30), 0x7F00FF00u)) << "only the depth was cleared";
}

}  // namespace

}  // namespace test_graphics_prim_gl
