// Nine-slice geometry and drawing: the grid for destinations wider and narrower than the insets,
// and every tile mode drawn on the GL device.
#include "runner/sprites/sprite_nineslice.h"
#include "tests/graphics/renderer_fixture.h"
#include "tests/sprites/gl_environment.h"
#include "tests/sprites/sprite_fixture.h"

namespace test_sprites_nineslice {

namespace {

struct GridCase {
    int32_t width, left, right;
    float dest;
    float xs[4], xd[4];
};

TEST(NineSliceGrid, CornersKeepTheirSizeAndTheCentreTakesTheRest) {
    const GridCase cases[] = {
        {32, 10, 10, 100, {0, 10, 22, 32}, {0, 10, 90, 100}},   // the centre stretched by 80 / 12
        {32, 10, 10, 15, {0, 10, 22, 27}, {0, 10, 10, 15}},     // the right column: the left 5 pixels of its slice
        {32, 10, 10, 6, {0, 6, 18, 18}, {0, 6, 6, 6}},          // the left column takes everything
        {20, 10, 10, 100, {0, 10, 10, 20}, {0, 10, 90, 100}},   // no centre: the right slice still ends the row
        {16, 10, 10, 100, {0, 10, 6, 16}, {0, 10, 90, 100}},    // overlapping insets: the frame's own right 10
        {16, 10, 10, 15, {0, 10, 6, 11}, {0, 10, 10, 15}},      // ... and the left 5 pixels of that slice
        {32, 10, 10, -100, {0, 10, 22, 32}, {0, 10, 90, 100}},  // mirrored destinations use their size
    };
    for (const GridCase& c : cases) {
        CSprite s;
        s.width = c.width;
        s.height = 8;
        SpriteNineSlice n;
        n.left = c.left;
        n.right = c.right;
        float xs[4], xd[4], ys[4], yd[4];
        Sprite_NineSliceGeometry(s, n, c.dest, 8, xs, xd, ys, yd);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(xs[i], c.xs[i]) << c.width << " to " << c.dest << " source edge " << i;
            EXPECT_FLOAT_EQ(xd[i], c.xd[i]) << c.width << " to " << c.dest << " edge " << i;
        }
    }
}

const bool kVideo = SpriteGl_EnsureVideo();

constexpr uint32_t kRed = 0xFF0000FFu, kWhite = 0xFFFFFFFFu, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;

class NineSliceGl : public SpriteGlTest {
  protected:
    void SetUp() override {
        BringGl();
        // 8 x 8: a red border two pixels wide around a centre whose left half is white, right half green.
        std::vector<uint32_t> px(64, kRed);
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x) px[static_cast<size_t>(y * 8 + x)] = x < 4 ? kWhite : kGreen;
        sprite_ = MakeBitmapSprite(8, 8, {px});
        sprite_->CreateTextures(false);
        sprite_->CreateFrameEntries();
        sprite_->SetNineSlice(NineSlice_New());
        SpriteNineSlice& n = *sprite_->nineSlice;
        n.left = n.top = n.right = n.bottom = 2;
        n.enabled = true;
    }
    CSprite* sprite_ = nullptr;
};

struct ModeCase {
    const char* what;
    int32_t centreMode;
    std::vector<std::pair<int, uint32_t>> row4;  // x and the colour at y = 4
};

TEST_F(NineSliceGl, EveryTileModeFillsTheCentre) {
    const ModeCase cases[] = {
        {"stretch", 0, {{0, kRed}, {8, kWhite}, {24, kGreen}, {31, kRed}, {33, kBlack}}},
        {"repeat", 1, {{3, kWhite}, {5, kGreen}, {7, kWhite}, {29, kGreen}, {30, kRed}}},
        {"mirror", 2, {{3, kWhite}, {5, kGreen}, {7, kGreen}, {9, kWhite}}},
        {"once", 3, {{3, kWhite}, {5, kGreen}, {8, kBlack}, {30, kRed}}},
        {"hidden", 4, {{1, kRed}, {3, kBlack}, {30, kRed}}},
        {"stored mode above 4, drawn once", 9, {{5, kGreen}, {8, kBlack}}},
    };
    for (const ModeCase& c : cases) {
        sprite_->nineSlice->tileModes[4] = c.centreMode;
        GR_D3D_Clear(kBlack, 1.0f, 0, 1);
        sprite_->DrawStretched(0, 0, 0, 32, 8, 0xFFFFFF, 1);
        for (const auto& [x, want] : c.row4) EXPECT_EQ(At(x, 4), want) << c.what << " at x " << x;
        EXPECT_EQ(At(20, 0), kRed) << c.what << ": the top edge";
    }
}

TEST_F(NineSliceGl, DrawsThroughTheOriginMirrorAndRotation) {
    sprite_->originX = 4;
    sprite_->originY = 4;
    GR_D3D_Clear(kBlack, 1.0f, 0, 1);
    // Scaled 4 x 1 about the origin: 32 wide from x 16, the origin offset 16.
    sprite_->Draw(0, 32, 20, 4, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(17, 20), kRed);
    EXPECT_EQ(At(24, 20), kWhite);
    EXPECT_EQ(At(40, 20), kGreen);
    EXPECT_EQ(At(49, 20), kBlack);
    // Mirrored: green now on the left.
    GR_D3D_Clear(kBlack, 1.0f, 0, 1);
    sprite_->Draw(0, 32, 20, -4, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(24, 20), kGreen);
    EXPECT_EQ(At(40, 20), kWhite);
    // A quarter turn: the long side upright, white below green.
    GR_D3D_Clear(kBlack, 1.0f, 0, 1);
    sprite_->Draw(0, 32, 32, 4, 1, 90, 0xFFFFFF, 1);
    EXPECT_EQ(At(32, 40), kWhite);
    EXPECT_EQ(At(32, 24), kGreen);
    // Parts of a nine-slice sprite are refused.
    sprite_->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1);
    EXPECT_TRUE(TakeRaised());
}

}  // namespace

}  // namespace test_sprites_nineslice
