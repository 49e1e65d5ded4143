// Strips cut into frames by the run-time loader.
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/sprite_load.h"
#include "tests/sprites/sprite_fixture.h"

namespace test_sprites_load {

namespace {

class Load : public SpriteTable {};

TEST_F(Load, StripsAreCutIntoEqualFrames) {
    std::vector<uint32_t> px(100 * 2, 0xFF0000FFu);
    for (int y = 0; y < 2; ++y) px[static_cast<size_t>(y * 100 + 40)] = 0xFF00FF00u;
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    SpriteLoadFlags f;
    f.originX = 3;
    ASSERT_TRUE(s->LoadFromPixels(px.data(), 100, 2, 3, f));
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->width, 33);
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(s->originX, 3);
    EXPECT_STREQ(s->name, "__newsprite0");
    ASSERT_EQ(s->bitmaps.size(), 3u);
    EXPECT_EQ(s->bitmaps[1]->pixels[40 - 33], 0xFF00FF00u);
    ASSERT_NE(s->GetTPE(2), nullptr);
    EXPECT_EQ(s->GetTPE(2)->width, 33);
    // With the background removed the bottom-left colour becomes clear and the box shrinks to the rest.
    f.removeBackground = true;
    f.copyUnchanged = false;
    f.precise = true;
    ASSERT_TRUE(s->LoadFromPixels(px.data(), 100, 2, 3, f));
    EXPECT_TRUE(s->transparent);
    EXPECT_EQ(s->bitmaps[0]->pixels[0] >> 24, 0u);
    EXPECT_EQ(s->bboxLeft, 7);
    EXPECT_EQ(s->bboxRight, 7);
    EXPECT_TRUE(s->TestMaskPoint(7, 1, s->GetCollisionMask(1)));
    EXPECT_FALSE(s->TestMaskPoint(7, 1, s->GetCollisionMask(0)));
}

}  // namespace

}  // namespace test_sprites_load
