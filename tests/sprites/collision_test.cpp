// Precise collision: placed masks against masks, points, rectangles, lines and ellipses, in the
// snapped and the float forms.
#include "tests/sprites/sprite_fixture.h"

namespace test_sprites_collision {

namespace {

class Precise : public SpriteTable {
  protected:
    // A sprite whose precise mask comes from the rows (origin top-left).
    static CSprite* Masked(const std::vector<std::string>& rows) {
        const auto w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
        CSprite* s = MakeBitmapSprite(w, h, {Pixels(rows)});
        const float full[4] = {};
        s->GenerateCollisionMask(true, kBBoxFullImage, full, kMaskPrecise, 0);
        return s;
    }
    const SpriteBox wide{-50, -50, 50, 50};
};

TEST_F(Precise, SnappedPairsRoundPositionsToEven) {
    const CSprite* dot = Masked({"#...", "....", "....", "...."});
    struct Case {
        float x1, x2, xs1;
        bool hit;
    };
    const Case cases[] = {
        {2.5f, 1.5f, 1, true},   // 2 and 2
        {2.5f, 2.5f, 1, true},   // 2 and 2
        {2.5f, 3.5f, 1, false},  // 2 and 4
        {5, 4, -1, true},        // mirrored: placed at x - 1, its pixel 0 lands on cell 4
        {5, 5, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dot->CollideSpriteSnapped(0, wide, c.x1, 0, c.xs1, 1, 0, dot, 0, wide, c.x2, 0, 1, 1, 0),
                  c.hit)
            << c.x1 << " / " << c.x2 << " xscale " << c.xs1;
    EXPECT_FALSE(dot->CollideSpriteSnapped(0, wide, 0, 0, 0, 1, 0, dot, 0, wide, 0, 0, 1, 1, 0));
}

TEST_F(Precise, RotatedPairsUseTheWholeFrameOfAMasklessSprite) {
    const CSprite* dot = Masked({"#"});
    CSprite* bar = MakeBitmapSprite(4, 1, {Pixels({"####"})});  // no mask, a box of one pixel
    bar->bboxRight = 0;
    // 0.00005 lies beyond the default epsilon: the pair counts as rotated.
    EXPECT_TRUE(bar->CollideSpriteSnapped(0, wide, 0, 0, 1, 1, 0.00005f, dot, 0, wide, 3, 0, 1, 1, 0));
    // The float form keeps to the box.
    EXPECT_FALSE(bar->CollideSprite(0, wide, 0, 0, 1, 1, 0.00005f, dot, 0, wide, 3, 0, 1, 1, 0));
    EXPECT_TRUE(bar->CollideSprite(0, wide, 0, 0, 1, 1, 0, dot, 0, wide, 0, 0, 1, 1, 0));
}

TEST_F(Precise, FloatPairsSampleScaledMasks) {
    const CSprite* dot = Masked({"#.", ".."});
    const CSprite* block = Masked({"##", "##"});
    // Doubled, the dot covers room pixels 10..11.
    EXPECT_TRUE(dot->CollideSprite(0, wide, 10, 10, 2, 2, 0, block, 0, wide, 11, 11, 1, 1, 0));
    EXPECT_FALSE(dot->CollideSprite(0, wide, 10, 10, 2, 2, 0, block, 0, wide, 12, 12, 1, 1, 0));
}

TEST_F(Precise, PointsMapIntoTheFrame) {
    const CSprite* dot = Masked({"#.", ".."});
    EXPECT_TRUE(dot->CollidePoint(0, 10, 10, 1, 1, 0, 10.7f, 10.2f));
    EXPECT_FALSE(dot->CollidePoint(0, 10, 10, 1, 1, 0, 11.0f, 10.0f));
    EXPECT_TRUE(dot->CollidePointSnapped(0, 10, 10, 1, 1, 0, 10, 10));
    EXPECT_FALSE(dot->CollidePointSnapped(0, 10, 10, 1, 1, 0, 11, 10));
    // Turned a quarter, the second pixel of a bar lies above the origin.
    const CSprite* bar = Masked({"##"});
    EXPECT_TRUE(bar->CollidePoint(0, 0, 0, 1, 1, 90, 0.5f, -1.5f));
    EXPECT_FALSE(bar->CollidePoint(0, 0, 0, 1, 1, 90, 1.5f, 0.5f));
}

TEST_F(Precise, FloatRectanglesTakeOnlySamplesInsideThem) {
    const CSprite* ten = Masked({"..........#"});
    const CSprite* nine = Masked({".........#."});
    const SpriteBox box{0, 0, 11, 1};
    const SpriteBox rect{0, 0, 10.4f, 1};
    EXPECT_FALSE(ten->CollideRectangle(0, box, 0, 0, 1, 1, 0, rect));  // the sample 10.5 lies past 10.4
    EXPECT_TRUE(nine->CollideRectangle(0, box, 0, 0, 1, 1, 0, rect));
    // Turned a quarter: every sample goes through the rotation.
    const CSprite* bar = Masked({"####"});
    const SpriteBox turned{0, -4, 1, 0};
    EXPECT_TRUE(bar->CollideRectangle(0, turned, 0, 0, 1, 1, 90, SpriteBox{0, -3, 1, -2}));
    EXPECT_FALSE(bar->CollideRectangle(0, SpriteBox{0, 0, 4, 1}, 0, 0, 1, 1, 90, SpriteBox{1, 0, 4, 1}));
    // Snapped: whole cells.
    EXPECT_TRUE(ten->CollideRectangleSnapped(0, box, 0, 0, 1, 1, 0, SpriteBox{10, 0, 10, 0}));
    EXPECT_FALSE(ten->CollideRectangleSnapped(0, box, 0, 0, 1, 1, 0, SpriteBox{0, 0, 9, 0}));
}

TEST_F(Precise, LinesAndEllipses) {
    const CSprite* diag = Masked({"#...", ".#..", "..#.", "...#"});
    const SpriteBox box{0, 0, 4, 4};
    EXPECT_TRUE(diag->CollideLine(0, box, 0, 0, 1, 1, 0, 0, 3.5f, 4, 3.5f));
    EXPECT_FALSE(diag->CollideLine(0, box, 0, 0, 1, 1, 0, 1, 0.5f, 1, 0.5f));  // a point beside the diagonal
    EXPECT_TRUE(diag->CollideLine(0, box, 0, 0, 1, 1, 0, 2.5f, 2.5f, 2.5f, 2.5f));
    EXPECT_TRUE(diag->CollideLineSnapped(0, box, 0, 0, 1, 1, 0, 0, 2, 3, 2));   // as a one-row rectangle
    EXPECT_FALSE(diag->CollideLineSnapped(0, box, 0, 0, 1, 1, 0, 2, 0, 3, 1));  // parallel, one above
    EXPECT_TRUE(diag->CollideEllipse(0, box, 0, 0, 1, 1, 0, SpriteBox{2, 2, 4, 4}));
    EXPECT_FALSE(diag->CollideEllipse(0, box, 0, 0, 1, 1, 0, SpriteBox{2, -1, 4, 1}));
    // Without masks the callers' box test stands.
    CSprite* plain = MakeBitmapSprite(4, 4, {Pixels({"....", "....", "....", "...."})});
    EXPECT_TRUE(plain->CollideLine(0, box, 0, 0, 1, 1, 0, 0, 0, 1, 1));
    EXPECT_TRUE(plain->CollideEllipse(0, box, 0, 0, 1, 1, 0, box));
}

}  // namespace

}  // namespace test_sprites_collision
