// Sprite drawing on the real OpenGL device (llvmpipe off-screen): each draw operation with position,
// scale, rotation, colour and alpha, read back pixel by pixel.
#include <functional>

#include "runner/graphics/page/texture_page.h"
#include "tests/graphics/renderer_fixture.h"
#include "tests/sprites/gl_environment.h"
#include "runner/sprites/sprite_nineslice.h"
#include "tests/sprites/sprite_fixture.h"

namespace test_sprites_draw_gl {

namespace {

const bool kVideo = SpriteGl_EnsureVideo();

constexpr uint32_t kRed = 0xFF0000FFu, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kGreen = 0xFF00FF00u;
constexpr uint32_t kGrey = 0xFF808080u;

class SpriteDrawGl : public SpriteGlTest {
  protected:
    void SetUp() override {
        BringGl();
        // 4 x 4: the left half red, the right half white.
        sprite_ = MakeBitmapSprite(4, 4, {Pixels({"..##", "..##", "..##", "..##"})});
        for (size_t i = 0; i < sprite_->bitmaps[0]->pixels.size(); ++i)
            if (i % 4 < 2) sprite_->bitmaps[0]->pixels[i] = kRed;
        sprite_->CreateTextures(false);
        sprite_->CreateFrameEntries();
        sprite_->ComputeBoundingBox();
    }
    static void ExpectNear(uint32_t got, uint32_t want, const std::string& what) {
        for (int c = 0; c < 3; ++c) {
            int g = (got >> (8 * c)) & 0xFF, w = (want >> (8 * c)) & 0xFF;
            EXPECT_NEAR(g, w, 3) << what << " channel " << c << " got 0x" << std::hex << got;
        }
    }
    CSprite* sprite_ = nullptr;
};

struct Probe {
    int x, y;
    uint32_t want;
};
struct DrawCase {
    const char* what;
    std::function<void(CSprite*)> draw;
    std::vector<Probe> probes;
};

TEST_F(SpriteDrawGl, EveryOperationPlacesAndTintsTheFrame) {
    const DrawCase cases[] = {
        {"simple",
         [](CSprite* s) { s->DrawSimple(0, 10, 10); },
         {{11, 11, kRed}, {13, 11, kWhite}, {15, 11, kBlack}}},
        {"ext, doubled and turned a quarter",
         [](CSprite* s) { s->Draw(0, 8, 8, 2, 2, 90, 0xFFFFFF, 1); },
         {{12, 6, kRed}, {12, 2, kWhite}, {9, 9, kBlack}}},
        {"ext, mirrored",
         [](CSprite* s) { s->Draw(0, 20, 10, -1, 1, 0, 0xFFFFFF, 1); },
         {{19, 11, kRed}, {17, 11, kWhite}, {21, 11, kBlack}}},
        {"ext, tinted green",
         [](CSprite* s) { s->Draw(0, 10, 10, 1, 1, 0, 0x00FF00, 1); },
         {{13, 11, kGreen}, {11, 11, kBlack}}},
        {"ext, half alpha",
         [](CSprite* s) { s->Draw(-1, 10, 10, 1, 1, 0, 0xFFFFFF, 0.5f); },
         {{13, 11, kGrey}}},
        {"part, the right half doubled",
         [](CSprite* s) { s->DrawPart(0, 2, 0, 2, 4, 30, 30, 2, 2, 0xFFFFFF, 1); },
         {{31, 31, kWhite}, {33, 37, kWhite}, {35, 31, kBlack}}},
        {"stretched",
         [](CSprite* s) { s->DrawStretched(0, 40, 40, 16, 8, 0xFFFFFF, 1); },
         {{42, 42, kRed}, {52, 46, kWhite}, {57, 42, kBlack}, {42, 49, kBlack}}},
        {"tiled over the view",
         [](CSprite* s) { s->DrawTiled(0, 1, 1, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1); },
         {{1, 1, kRed}, {3, 1, kWhite}, {5, 40, kRed}, {62, 62, kRed}, {63, 62, kWhite}, {0, 0, kWhite}}},
        {"general, corner colours",
         [](CSprite* s) { s->DrawGeneral(0, 0, 0, 4, 4, 10, 10, 2, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1); },
         {{15, 11, kRed}, {11, 11, kRed}, {19, 11, kBlack}}},
        {"general, half turn about the top-left",
         [](CSprite* s) {
             s->DrawGeneral(0, 0, 0, 4, 4, 10, 10, 2, 2, 180, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
         },
         {{8, 5, kRed}, {4, 5, kWhite}, {11, 11, kBlack}}},
        {"pos",
         [](CSprite* s) { s->DrawPos(0, 40, 10, 56, 10, 56, 18, 40, 18, 0xFFFFFF, 1); },
         {{42, 12, kRed}, {52, 12, kWhite}, {52, 19, kBlack}}},
        {"touching the view's left edge", [](CSprite* s) { s->DrawSimple(0, -3, 10); }, {{0, 11, kWhite}}},
    };
    for (const DrawCase& c : cases) {
        GR_D3D_Clear(kBlack, 1.0f, 0, 1);
        c.draw(sprite_);
        for (const Probe& p : c.probes)
            ExpectNear(At(p.x, p.y), p.want,
                       std::string(c.what) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    EXPECT_FALSE(console.Has("Error attempting to draw sprite"));
}

TEST_F(SpriteDrawGl, FramesWithoutEntriesDrawTheirTexture) {
    CSprite* loose = MakeBitmapSprite(2, 2, {Pixels({"##", "##"})});
    loose->CreateTextures(false);  // textures, no frames array
    GR_D3D_Clear(kBlack, 1.0f, 0, 1);
    loose->DrawSimple(0, 30, 30);
    ExpectNear(At(30, 30), kWhite, "texture path");
    loose->FreeTextures();
    loose->DrawSimple(0, 30, 30);
    VertexBuilder_Flush();
    EXPECT_TRUE(console.Has("Error attempting to draw sprite (6) __newsprite1"));
}

TEST_F(SpriteDrawGl, NothingDrawsForEmptySizesAndNineSliceRefusesParts) {
    GR_D3D_Clear(kBlack, 1.0f, 0, 1);
    sprite_->DrawStretched(0, 10, 10, 0, 8, 0xFFFFFF, 1);
    ExpectNear(At(10, 10), kBlack, "zero width");
    EXPECT_FALSE(console.Has("Error attempting to draw sprite"));
    sprite_->SetNineSlice(NineSlice_New());
    sprite_->nineSlice->enabled = true;
    sprite_->DrawPart(0, 0, 0, 4, 4, 10, 10, 1, 1, 0xFFFFFF, 1);
    EXPECT_TRUE(TakeRaised());
    ExpectNear(At(11, 11), kBlack, "refused part");
}

}  // namespace

}  // namespace test_sprites_draw_gl
