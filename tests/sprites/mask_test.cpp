// Bounding boxes from pixels, collision masks of every shape and mode, the transformed box of an
// instance, and the small geometry tests of the tilemaps.
#include <cmath>

#include "runner/sprites/sprite_nineslice.h"
#include "tests/sprites/sprite_fixture.h"

namespace test_sprites_mask {

namespace {

class Masks : public SpriteTable {};

bool Bit(const CSprite* s, int32_t frame, int32_t x, int32_t y) {
    return s->TestMaskPoint(x, y, s->GetCollisionMask(frame));
}

TEST_F(Masks, AutomaticBoxFollowsTheOpaquePixelsOfEveryFrame) {
    CSprite* s = MakeBitmapSprite(
        4, 4, {Pixels({"....", ".#..", "....", "...."}), Pixels({"....", "....", "..+.", "...."})});
    s->ComputeBoundingBox();
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxTop, 1);
    EXPECT_EQ(s->bboxRight, 2);
    EXPECT_EQ(s->bboxBottom, 2);
    CSprite* clear = MakeBitmapSprite(4, 4, {Pixels({"....", "....", "....", "...."})});
    clear->ComputeBoundingBox();
    EXPECT_EQ(clear->bboxLeft, 0);
    EXPECT_EQ(clear->bboxTop, 0);
    EXPECT_EQ(clear->bboxRight, 0);
    EXPECT_EQ(clear->bboxBottom, 0);
    s->bboxMode = kBBoxFullImage;
    s->ComputeBoundingBox();
    EXPECT_EQ(s->bboxRight, 3);
    EXPECT_EQ(s->bboxBottom, 3);
}

TEST_F(Masks, ManualBoxIsClampedExceptForEllipseAndDiamond) {
    std::vector<uint32_t> solid(64 * 64, 0xFFFFFFFFu);
    CSprite* s = MakeBitmapSprite(64, 64, {solid});
    const float rect[4] = {-5, -5, 200, 200};
    s->GenerateCollisionMask(true, kBBoxManual, rect, kMaskPrecise, 0);
    EXPECT_EQ(s->bboxLeft, 0);
    EXPECT_EQ(s->bboxTop, 0);
    EXPECT_EQ(s->bboxRight, 63);
    EXPECT_EQ(s->bboxBottom, 63);
    EXPECT_TRUE(Bit(s, 0, 63, 63));
    s->GenerateCollisionMask(true, kBBoxManual, rect, kMaskEllipse, 0);
    EXPECT_EQ(s->bboxLeft, -5);
    EXPECT_EQ(s->bboxRight, 200);
    EXPECT_TRUE(Bit(s, 0, 97, 97));   // the centre
    EXPECT_FALSE(Bit(s, 0, -4, -4));  // a corner of the box outside the ellipse
    EXPECT_TRUE(Bit(s, 0, -4, 97));   // the left end of the middle row
    s->GenerateCollisionMask(true, kBBoxManual, rect, kMaskDiamond, 0);
    EXPECT_TRUE(Bit(s, 0, 97, 97));
    EXPECT_FALSE(Bit(s, 0, 10, 10));
    // The rectangle kind builds no mask: every point of the box is solid.
    s->GenerateCollisionMask(true, kBBoxFullImage, rect, kMaskRectangle, 0);
    EXPECT_EQ(s->GetCollisionMask(0), nullptr);
}

TEST_F(Masks, ToleranceDecidesWhichAlphaIsSolid) {
    CSprite* s = MakeBitmapSprite(3, 1, {Pixels({"+#."})});
    const float none[4] = {};
    s->GenerateCollisionMask(true, kBBoxAutomatic, none, kMaskPrecise, 0u << 24);
    EXPECT_EQ(s->bboxLeft, 0);
    EXPECT_EQ(s->bboxRight, 1);
    EXPECT_TRUE(Bit(s, 0, 0, 0));
    s->GenerateCollisionMask(true, kBBoxAutomatic, none, kMaskPrecise, 254u << 24);
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxRight, 1);
    EXPECT_FALSE(Bit(s, 0, 0, 0));
    EXPECT_TRUE(Bit(s, 0, 1, 0));
}

TEST_F(Masks, SharedMaskCombinesLaterFramesWithTheFirst) {
    CSprite* s = MakeBitmapSprite(3, 1, {Pixels({"#.."}), Pixels({".#."}), Pixels({"..#"})});
    const float full[4] = {};
    s->separateMasks = true;
    s->GenerateCollisionMask(false, kBBoxFullImage, full, kMaskPrecise, 0);
    // Frame 2's own mask holds its shape and frame 0's.
    EXPECT_EQ(s->masks[2].bits[0], 0xA0);
    EXPECT_EQ(s->masks[1].bits[0], 0xC0);
    EXPECT_TRUE(Bit(s, 2, 2, 0));
    s->separateMasks = false;  // the lookup then always answers mask 0
    EXPECT_EQ(s->GetCollisionMask(2), s->masks[0].bits);
    EXPECT_FALSE(Bit(s, 2, 2, 0));
}

TEST_F(Masks, BuildMasksPacksEachFrameOverTheBox) {
    CSprite* s =
        MakeBitmapSprite(10, 2, {Pixels({"..#......#", ".........."}), Pixels({"..........", "...#......"})});
    s->ComputeBoundingBox();
    s->BuildMasks();
    ASSERT_EQ(s->masks.size(), 2u);
    EXPECT_EQ(s->MaskStride(), 1u);  // columns 2..9
    EXPECT_TRUE(Bit(s, 0, 2, 0));
    EXPECT_TRUE(Bit(s, 0, 9, 0));
    EXPECT_FALSE(Bit(s, 0, 3, 1));
    EXPECT_TRUE(Bit(s, 1, 3, 1));
    // Masks belong to precise, transparent sprites only.
    s->collisionKind = kCollisionRectangle;
    s->BuildMasks();
    EXPECT_TRUE(s->masks.empty());
}

TEST_F(Masks, TransformedBoxMirrorsAroundTheOrigin) {
    CSprite s;
    s.width = 10;
    s.height = 6;
    s.bboxLeft = 1;
    s.bboxTop = 0;
    s.bboxRight = 7;
    s.bboxBottom = 5;
    s.originX = 2;
    s.originY = 3;
    s.frameCount = 1;
    struct Case {
        float xs, ys, l, t, r, b;
    };
    const Case cases[] = {
        {1, 1, -1, -3, 6, 3},
        {-1, 1, -6, -3, 1, 3},
        {2, -1, -2, -3, 12, 3},
    };
    for (const Case& c : cases) {
        float out[4];
        s.GetTransformedBBox(out, c.xs, c.ys);
        EXPECT_FLOAT_EQ(out[0], c.l) << c.xs << "," << c.ys;
        EXPECT_FLOAT_EQ(out[1], c.t) << c.xs << "," << c.ys;
        EXPECT_FLOAT_EQ(out[2], c.r) << c.xs << "," << c.ys;
        EXPECT_FLOAT_EQ(out[3], c.b) << c.xs << "," << c.ys;
    }
}

TEST_F(Masks, NineSliceBoxWithAZeroWidthCentreStaysFinite) {
    CSprite s;
    s.width = 8;
    s.height = 8;
    s.bboxLeft = 2;
    s.bboxTop = 2;
    s.bboxRight = 5;
    s.bboxBottom = 5;
    s.frameCount = 1;
    s.SetNineSlice(NineSlice_New());
    s.nineSlice->left = s.nineSlice->right = 4;
    s.nineSlice->top = s.nineSlice->bottom = 4;
    s.nineSlice->enabled = true;
    float out[4];
    s.GetTransformedBBox(out, 3, 3);
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(out[0], 2);
    EXPECT_FLOAT_EQ(out[2], 24 - 4 + 2);  // right edge 6 lies in the right slice: 6 - 4 + 16 + 4
}

TEST_F(Masks, SetBBoxOnlyActsInManualMode) {
    CSprite* s = MakeBitmapSprite(4, 4, {Pixels({"####", "####", "####", "####"})});
    s->ComputeBoundingBox();
    const float rect[4] = {1, 1, 2, 2};
    s->SetBBox(rect);
    EXPECT_EQ(s->bboxLeft, 0);  // automatic: unchanged
    s->SetBBoxMode(kBBoxManual);
    s->SetBBox(rect);
    EXPECT_EQ(s->bboxLeft, 1);
    ASSERT_FALSE(s->masks.empty());
    const uint8_t* before = s->masks[0].bits;
    s->SetBBox(rect);  // the same box does not rebuild
    EXPECT_EQ(s->masks[0].bits, before);
    s->SetBBoxMode(7);
    EXPECT_EQ(s->bboxMode, kBBoxManual);
}

TEST(SpriteGeometry, LineAndEllipseAgainstATile) {
    const float quad[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_FALSE(Sprite_LineHitsRect(10, 5, 10, 5, quad));  // a point on the right edge is outside
    EXPECT_TRUE(Sprite_LineHitsRect(9, 5, 9, 5, quad));
    EXPECT_TRUE(Sprite_LineHitsRect(-5, 5, 20, 6, quad));
    EXPECT_TRUE(Sprite_LineHitsRect(5, 20, 6, -5, quad));
    EXPECT_FALSE(Sprite_LineHitsRect(-5, -5, 20, -4, quad));
    EXPECT_TRUE(Sprite_EllipseHitsRect(8, 8, 14, 14, quad));
    EXPECT_FALSE(Sprite_EllipseHitsRect(10.5f, 10.5f, 20, 20, quad));
}

}  // namespace

}  // namespace test_sprites_mask
