// Copies and merges of run-time sprites, and the merge a game-data sprite refuses.
#include "runner/core/error/error.h"
#include "runner/sprites/sprite_nineslice.h"
#include "tests/sprites/sprite_fixture.h"

namespace test_sprites_copy {

namespace {

class Copies : public SpriteTable {};

TEST_F(Copies, DuplicatesOwnTheirPixelsAndMergesScaleToTheDestination) {
    CSprite* small = MakeBitmapSprite(2, 2, {Pixels({"#.", ".."})});
    small->originX = 1;
    small->SetNineSlice(NineSlice_New());
    small->nineSlice->left = 1;
    CSprite* big = MakeBitmapSprite(4, 4, {Pixels({"####", "####", "....", "...."})});
    const int32_t copy = Sprite_Duplicate(small->index);
    CSprite* c = Sprite_Data(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index, copy);
    EXPECT_STREQ(c->name, "__newsprite2");
    EXPECT_EQ(c->originX, 1);
    ASSERT_EQ(c->bitmaps.size(), 1u);
    EXPECT_NE(c->bitmaps[0], small->bitmaps[0]);
    EXPECT_EQ(c->bitmaps[0]->pixels, small->bitmaps[0]->pixels);
    ASSERT_NE(c->nineSlice, nullptr);
    EXPECT_NE(c->nineSlice, small->nineSlice);
    EXPECT_EQ(c->nineSlice->left, 1);

    c->AddFromSprite(big);
    EXPECT_EQ(c->frameCount, 2);
    ASSERT_EQ(c->bitmaps.size(), 2u);
    EXPECT_EQ(c->bitmaps[1]->width, 2);  // 4 x 4 scaled to 2 x 2: the top row solid, the bottom clear
    EXPECT_EQ(c->bitmaps[1]->pixels, Pixels({"##", ".."}));
    EXPECT_EQ(Sprite_Duplicate(99), -1);

    EXPECT_TRUE(Sprite_Assign(big->index, copy));
    EXPECT_EQ(big->frameCount, 2);
    EXPECT_EQ(big->width, 2);
    EXPECT_FALSE(Sprite_Assign(big->index, 99));
}

TEST_F(Copies, AlphaFromASpritesBrightness) {
    // The destination 3 x 1 opaque; the source 2 x 1 (smaller): white then black, one frame for two.
    CSprite* d = MakeBitmapSprite(3, 1, {Pixels({"###"}), Pixels({"###"})});
    CSprite* src = MakeBitmapSprite(2, 1, {{0xFFFFFFFFu, 0xFF000000u}});
    d->SetAlphaFromSprite(src);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(d->bitmaps[size_t(f)]->pixels[0], 0xFFFFFFFFu);  // white keeps the alpha
        EXPECT_EQ(d->bitmaps[size_t(f)]->pixels[1], 0x00FFFFFFu);  // black clears it
        EXPECT_EQ(d->bitmaps[size_t(f)]->pixels[2], 0xFFFFFFFFu);  // outside the overlap
    }
}

TEST_F(Copies, MergingIntoAGameDataSpriteIsRefused) {
    CSprite* file = MakeBitmapSprite(2, 2, {Pixels({"##", "##"})});
    file->fromFile = true;
    CSprite* other = MakeBitmapSprite(2, 2, {Pixels({"..", ".."})});
    const bool saved = SuppressErrors;
    SuppressErrors = true;
    SuppressedErrorRaised = false;
    file->AddFromSprite(other);
    EXPECT_TRUE(SuppressedErrorRaised);
    SuppressErrors = saved;
    EXPECT_EQ(file->frameCount, 1);
}

}  // namespace

namespace {

TEST_F(Copies, SurfacePixelsBecomeAFrameScaledToTheSprite) {
    // An empty sprite takes the first block's size.
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    const uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u;
    const std::vector<uint32_t> first = {red, red, red, blue};
    s->AddFromSurface(first.data(), 2, 2, false, false);
    ASSERT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->width, 2);
    EXPECT_EQ(s->bitmaps[0]->pixels, first);
    EXPECT_EQ(s->textures.size(), 1u);

    // A 4 x 4 block shrinks to 2 x 2; removing the background clears the bottom-left pixel's colour,
    // and each cleared pixel keeps the colour of its first opaque neighbour (left, right, above,
    // below) where it has one.
    const std::vector<uint32_t> second = {blue, blue, red, red, blue, blue, red, red,
                                          red,  red,  red, red, red,  red,  red, red};
    s->AddFromSurface(second.data(), 4, 4, true, false);
    ASSERT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->bitmaps[1]->pixels,
              (std::vector<uint32_t>{blue, blue & 0xFFFFFFu, blue & 0xFFFFFFu, red & 0xFFFFFFu}));
    EXPECT_EQ(s->width, 2);
    s->AddFromSurface(nullptr, 4, 4, false, false);
    s->AddFromSurface(second.data(), 0, 4, false, false);
    EXPECT_EQ(s->frameCount, 2);
}

}  // namespace

}  // namespace test_sprites_copy
