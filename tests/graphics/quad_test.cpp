#include <cmath>
#include <cstring>
#include <vector>

#include "renderer_fixture.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"

namespace test_graphics_quad {

namespace {

class QuadTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory);
        GR_Texture_ForgetAll();
        std::vector<uint32_t> px(64 * 32, 0xFFFFFFFFu);
        page_ = GR_Texture_AddFromPixels(64, 32, px.data(), px.size() * 4, 6);
        entry_ = TPageEntry{8, 4, 16, 8, 2, 3, 16, 8, 20, 12, static_cast<int16_t>(page_)};
        VertexBuilder_Flush();
        Rec()->ClearLog();
    }
    void TearDown() override {
        GR_Texture_FreeAll();
        RendererTest::TearDown();
    }
    // Every vertex drawn since the last call.
    std::vector<VertexTextured> Drawn() {
        VertexBuilder_Flush();
        std::vector<VertexTextured> out;
        for (const auto& d : Rec()->Draws()) {
            const auto& bytes = GpuRecordingDevice::BufferData(d.vertexBuffer);
            for (uint32_t i = 0; i < d.count; ++i) {
                VertexTextured v;
                std::memcpy(&v, &bytes[d.offset + (d.start + i) * d.stride], sizeof v);
                out.push_back(v);
            }
        }
        Rec()->ClearLog();
        return out;
    }
    int32_t page_ = -1;
    TPageEntry entry_{};
};

TEST_F(QuadTest, EntryDrawPlacesTheCropAndItsPageRectangle) {
    ASSERT_TRUE(GR_TPE_Draw(&entry_, 100, 50));
    auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 102);
    EXPECT_FLOAT_EQ(v[0].y, 53);
    EXPECT_FLOAT_EQ(v[2].x, 118);
    EXPECT_FLOAT_EQ(v[2].y, 61);
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 4.0f / 32);
    EXPECT_FLOAT_EQ(v[2].u, 24.0f / 64);
    EXPECT_FLOAT_EQ(v[2].v, 12.0f / 32);
    EXPECT_EQ(v[4].x, v[0].x);  // bottom-left
    EXPECT_EQ(v[4].y, v[2].y);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);

    entry_.cropWidth = 0;
    ASSERT_TRUE(GR_TPE_Draw(&entry_, 0, 0));
    v = Drawn();
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 1);
    EXPECT_EQ(entry_.cropWidth, 1);

    EXPECT_FALSE(GR_TPE_Draw(nullptr, 0, 0));
    TPageEntry missing = entry_;
    missing.page = 77;
    EXPECT_FALSE(GR_TPE_Draw(&missing, 0, 0));
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(QuadTest, RotationThresholdsDifferBetweenForms) {
    ASSERT_TRUE(GR_TPE_DrawExt(&entry_, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1));
    auto v = Drawn();
    EXPECT_FLOAT_EQ(v[1].y, 3);  // top-right unrotated
    ASSERT_TRUE(GR_TPE_DrawGeneral(&entry_, 0, 0, 100, 100, 0, 0, 1, 1, 0.0005f, 1, 2, 3, 4, 0.5f));
    v = Drawn();
    EXPECT_NE(v[1].y, v[0].y);
    EXPECT_EQ(v[0].colour, 0x80000001u);
    EXPECT_EQ(v[2].colour, 0x80000003u);
    EXPECT_EQ(v[4].colour, 0x80000004u);

    // A quarter turn anticlockwise on a y-down screen: +x goes to -y.
    ASSERT_TRUE(GR_TPE_DrawExt(&entry_, 2, 3, 10, 10, 1, 1, static_cast<float>(M_PI / 2), 0xFFFFFF, 1));
    v = Drawn();
    EXPECT_NEAR(v[1].x, 10, 1e-4);
    EXPECT_NEAR(v[1].y, -6, 1e-4);
}

TEST_F(QuadTest, PartsClipAgainstTheCropAndFollowPageScale) {
    // The part starts left of the x offset: shifted right by the uncovered amount and shrunk.
    ASSERT_TRUE(GR_TPE_DrawPart(&entry_, 0, 3, 6, 4, 50, 50, 2, 1, 0, 0xFFFFFF, 1));
    auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 54);
    EXPECT_FLOAT_EQ(v[2].x - v[0].x, 8);
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(v[2].u, 12.0f / 64);

    // Stored at half scale: the page rectangle is half the part.
    TPageEntry half{8, 4, 8, 4, 0, 0, 16, 8, 16, 8, static_cast<int16_t>(page_)};
    ASSERT_TRUE(GR_TPE_DrawPart(&half, 4, 2, 8, 4, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    v = Drawn();
    EXPECT_FLOAT_EQ(v[0].u, 10.0f / 64);
    EXPECT_FLOAT_EQ(v[2].u, 14.0f / 64);
    EXPECT_FLOAT_EQ(v[2].x, 8);

    EXPECT_TRUE(GR_TPE_DrawPart(&entry_, 40, 40, 5, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(QuadTest, TilingCoversTheCullRectangle) {
    EXPECT_FALSE(GR_TPE_DrawTiled(&entry_, 0, 0, 0, 0, 0.00005f, 1, true, true, 0xFFFFFF, 1));
    // Under an active perspective camera a tiled draw is one plain quad.
    CCamera* perspective = g_CameraManager.CreateCamera();
    perspective->is2D = false;
    g_CameraManager.SetActiveCamera(perspective->id);
    const bool drawn = GR_TPE_DrawTiled(&entry_, 0, 0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1);
    g_CameraManager.DestroyCamera(perspective->id);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(Drawn().size(), 6u);

    GR_SetCullRect(0, 0, 40, 24, 0);
    float cull[4];
    GR_GetCullRect(cull);
    ASSERT_TRUE(GR_TPE_DrawTiled(&entry_, 0, 0, 5, 0, 1, 1, true, false, 0xFFFFFF, 1));
    auto v = Drawn();
    float W = 20;
    int cols = static_cast<int>(((cull[2] - cull[0] + (W - 1)) / W) + 2);
    ASSERT_EQ(v.size(), static_cast<size_t>(cols) * 6);
    EXPECT_FLOAT_EQ(v[0].x, std::fmod(5 - cull[0], W) + cull[0] - W + 2);
    EXPECT_FLOAT_EQ(v[6].x - v[0].x, W);

    // Whole-page tiling: one fan per tile over the area.
    ASSERT_TRUE(GR_Texture_DrawTiled(page_, 0, 0, 10, 0, 1, 1, true, true, 0, 0, 100, 40, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_EQ(Rec()->Draws().size(), 3u * 2u);  // columns -54, 10, 74; rows 0, 32
    Rec()->ClearLog();
}

TEST_F(QuadTest, WholePageForms) {
    ASSERT_TRUE(GR_Texture_Draw(page_, 1, 2));
    auto v = Drawn();
    EXPECT_FLOAT_EQ(v[2].x, 65);
    EXPECT_FLOAT_EQ(v[2].u, 1);

    GR_Texture_Find(page_)->width = 0;
    ASSERT_TRUE(GR_Texture_DrawExt(page_, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    v = Drawn();
    EXPECT_FLOAT_EQ(v[2].x, 8);
    EXPECT_EQ(GR_Texture_Find(page_)->height, 8);

    ASSERT_TRUE(GR_Texture_DrawGeneral(page_, 2, 2, 4, 4, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0.999f));
    v = Drawn();
    EXPECT_EQ(v[0].colour >> 24, 254u);  // truncated, not rounded

    // A page that is not resident is not drawn by the whole-page forms, while an entry borrows.
    int32_t external = GR_Texture_AddFromChunkData(nullptr, 0, false);
    EXPECT_FALSE(GR_Texture_Draw(external, 0, 0));
    EXPECT_FALSE(GR_Texture_DrawExt(1234, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace

}  // namespace test_graphics_quad
