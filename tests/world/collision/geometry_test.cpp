// Bounding boxes and the instance shape tests on rotated and scaled masks, and the oriented-box
// operations behind them.
#include <cmath>
#include <memory>

#include "tests/world/collision/collision_fixture.h"

namespace test_world_geometry {

namespace {

class GeometryTest : public CollisionWorld {
  protected:
    CInstance* Make(float x, float y, int32_t sprite) {
        auto* inst = new CInstance(x, y, next_++, -1, false);
        inst->spriteIndex = sprite;
        inst->instFlags |= InstanceFlags::BBoxDirty;
        made_.emplace_back(inst);
        return inst;
    }
    void TearDown() override {
        made_.clear();
        CollisionWorld::TearDown();
    }

  private:
    struct Deleter {
        void operator()(CInstance* i) const { delete i; }
    };
    std::vector<std::unique_ptr<CInstance, Deleter>> made_;
    int32_t next_ = 200000;
};

struct BoxCase {
    const char* name;
    float x, y, xscale, yscale, angle;
    int32_t ox, oy;
    bool integerBounds;
    float left, top, right, bottom;
};

TEST_F(GeometryTest, BoundingBoxFollowsOriginScaleAngleAndIntegerMode) {
    const BoxCase cases[] = {
        {"plain", 10, 20, 1, 1, 0, 0, 0, false, 10, 20, 42, 52},
        {"integer bounds", 10, 20, 1, 1, 0, 0, 0, true, 10, 20, 41, 51},
        {"mirrored", 10, 20, -1, 1, 0, 0, 0, false, -22, 20, 10, 52},
        {"scaled", 0, 0, 2, 0.5f, 0, 0, 0, false, 0, 0, 64, 16},
        {"centred quarter turn", 100, 100, 1, 1, 90, 16, 16, false, 84, 84, 116, 116},
        {"centred eighth turn", 0, 0, 0.5f, 0.5f, 45, 16, 16, false, -11.3137f, -11.3137f, 11.3137f,
         11.3137f},
    };
    for (const BoxCase& c : cases) {
        masks[0] = Rect(32, 32, c.ox, c.oy);
        g_InstanceIntegerBounds = c.integerBounds;
        CInstance* inst = Make(c.x, c.y, 0);
        inst->imageXScale = c.xscale;
        inst->imageYScale = c.yscale;
        inst->imageAngle = c.angle;
        Instance_ComputeBoundingBox(inst, false);
        EXPECT_NEAR(inst->bboxLeft, c.left, 1e-3) << c.name;
        EXPECT_NEAR(inst->bboxTop, c.top, 1e-3) << c.name;
        EXPECT_NEAR(inst->bboxRight, c.right, 1e-3) << c.name;
        EXPECT_NEAR(inst->bboxBottom, c.bottom, 1e-3) << c.name;
        EXPECT_FALSE(inst->HasFlag(InstanceFlags::BBoxDirty)) << c.name;
    }
}

TEST_F(GeometryTest, WithoutAMaskTheBoxIsThePointAndNothingHits) {
    CInstance* inst = Make(5, 6, 3);
    Instance_ComputeBoundingBox(inst, true);
    EXPECT_EQ(inst->bboxLeft, 5);
    EXPECT_EQ(inst->bboxRight, 5);
    EXPECT_EQ(inst->bboxTop, 6);
    EXPECT_EQ(inst->bboxBottom, 6);
    EXPECT_FALSE(inst->HasFlag(InstanceFlags::InCollisionTree));
    EXPECT_FALSE(Instance_CollidesWithPoint(inst, 5, 6, false));
    EXPECT_FALSE(Instance_CollidesWithRectangle(inst, 0, 0, 10, 10, false));
}

enum class Shape { Point, Rectangle, Ellipse, Line, Instance };

struct ShapeCase {
    const char* name;
    float w, h;
    int32_t ox, oy;
    float xscale, yscale, angle;
    int32_t kind;
    Shape shape;
    float x1, y1, x2, y2;
    bool expected;
};

// The instance stands at (100, 100).
TEST_F(GeometryTest, ShapeTestsOnRotatedAndScaledMasks) {
    const ShapeCase cases[] = {
        // 20 x 10 mask centred, x doubled: box 80..120 x 95..105.
        {"point inside", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Point, 119.5f, 104.5f, 0, 0, true},
        {"point on right edge", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Point, 120, 100, 0, 0, false},
        {"rectangle over a pixel centre", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Rectangle, 118, 90, 130, 96,
         true},
        {"rectangle under half a pixel", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Rectangle, 119.8f, 90, 130, 104,
         false},
        {"line through", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Line, 140, 100, 60, 100, true},
        {"line above", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Line, 60, 90, 140, 94, false},
        {"ellipse reaching a corner", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Ellipse, 115, 85, 135, 99, true},
        {"ellipse past the side", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Ellipse, 121, 85, 141, 99, false},
        // Both x ends round to 120: the rectangle test decides (no pixel centre is covered).
        {"thin ellipse on the edge", 20, 10, 10, 5, 2, 1, 0, 0, Shape::Ellipse, 119.8f, 90, 120.2f, 104,
         false},
        // The same mask turned upright: box 95..105 x 80..120.
        {"upright point", 20, 10, 10, 5, 2, 1, 90, 2, Shape::Point, 104, 119, 0, 0, true},
        {"upright point outside", 20, 10, 10, 5, 2, 1, 90, 2, Shape::Point, 106, 100, 0, 0, false},
        // A 20 x 20 diamond (45 degrees): its box corners lie outside the rotated mask.
        {"diamond box corner", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Point, 112, 112, 0, 0, false},
        {"square box corner", 20, 20, 10, 10, 1, 1, 45, 0, Shape::Point, 112, 112, 0, 0, true},
        {"diamond inside", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Point, 100, 110, 0, 0, true},
        {"diamond rectangle", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Rectangle, 110, 110, 114, 114, false},
        {"square rectangle", 20, 20, 10, 10, 1, 1, 45, 0, Shape::Rectangle, 110, 110, 114, 114, true},
        {"diamond line", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Line, 108, 120, 120, 108, false},
        {"square line", 20, 20, 10, 10, 1, 1, 45, 0, Shape::Line, 108, 120, 120, 108, true},
        {"diamond vertical line", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Line, 113, 80, 113, 120, true},
        {"diamond ellipse", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Ellipse, 110, 110, 114, 114, false},
        {"square ellipse", 20, 20, 10, 10, 1, 1, 45, 0, Shape::Ellipse, 110, 110, 114, 114, true},
        {"diamond instance", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Instance, 111, 111, 0, 0, false},
        {"square instance", 20, 20, 10, 10, 1, 1, 45, 0, Shape::Instance, 111, 111, 0, 0, true},
        {"diamond instance inside", 20, 20, 10, 10, 1, 1, 45, 2, Shape::Instance, 102, 102, 0, 0, true},
    };
    masks[1] = Rect(4, 4);
    for (const ShapeCase& c : cases) {
        masks[0] = Rect(c.w, c.h, c.ox, c.oy, c.kind);
        CInstance* inst = Make(100, 100, 0);
        inst->imageXScale = c.xscale;
        inst->imageYScale = c.yscale;
        inst->imageAngle = c.angle;
        bool hit = false;
        switch (c.shape) {
            case Shape::Point:
                hit = Instance_CollidesWithPoint(inst, c.x1, c.y1, true);
                break;
            case Shape::Rectangle:
                hit = Instance_CollidesWithRectangle(inst, c.x1, c.y1, c.x2, c.y2, true);
                break;
            case Shape::Ellipse:
                hit = Instance_CollidesWithEllipse(inst, c.x1, c.y1, c.x2, c.y2, true);
                break;
            case Shape::Line:
                hit = Instance_CollidesWithLine(inst, c.x1, c.y1, c.x2, c.y2, true);
                break;
            case Shape::Instance: {
                CInstance* other = Make(c.x1, c.y1, 1);
                hit = Instance_CollidesWithInstance(inst, other, true);
                EXPECT_EQ(hit, Instance_CollidesWithInstance(other, inst, true)) << c.name << " (reversed)";
                break;
            }
        }
        EXPECT_EQ(hit, c.expected) << c.name;
    }
}

TEST_F(GeometryTest, IntegerBoundsCountTheRightAndBottomPixels) {
    masks[0] = Rect(32, 32);
    CInstance* inst = Make(10, 20, 0);
    EXPECT_FALSE(Instance_CollidesWithPoint(inst, 42, 30, false));
    g_InstanceIntegerBounds = true;
    inst->instFlags |= InstanceFlags::BBoxDirty;
    EXPECT_TRUE(Instance_CollidesWithPoint(inst, 41, 51, false));
    EXPECT_FALSE(Instance_CollidesWithPoint(inst, 42, 30, false));
    // Whole-pixel boxes that share an edge pixel collide.
    CInstance* other = Make(41, 20, 0);
    EXPECT_TRUE(Instance_CollidesWithInstance(inst, other, true));
}

TEST_F(GeometryTest, DestroyedInstancesNeverCollide) {
    masks[0] = Rect(32, 32);
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(8, 8, 0);
    EXPECT_TRUE(Instance_CollidesWithInstance(a, b, true));
    EXPECT_FALSE(Instance_CollidesWithInstance(a, a, true));
    b->instFlags |= InstanceFlags::Destroyed;
    EXPECT_FALSE(Instance_CollidesWithInstance(a, b, true));
    EXPECT_FALSE(Instance_CollidesWithPoint(b, 10, 10, false));
}

TEST_F(GeometryTest, PreciseMasksAskTheSpriteAfterTheRotatedRectangle) {
    static int32_t pairCalls;
    pairCalls = 0;
    g_CollisionMaskHooks.precisePair = [](CInstance*, int32_t, CInstance*, int32_t) {
        ++pairCalls;
        return false;
    };
    g_CollisionMaskHooks.precisePoint = [](CInstance* inst, int32_t, float px, float py) {
        // A round mask of radius 10 around the position.
        return std::hypot(px - inst->x, py - inst->y) <= 10.0f;
    };
    masks[0] = Rect(20, 20, 10, 10, kCollisionMaskPrecise);
    masks[1] = Rect(4, 4);
    CInstance* inst = Make(100, 100, 0);
    inst->imageAngle = 45;
    CInstance* far = Make(111, 111, 1);  // inside the box, outside the rotated rectangle
    CInstance* near = Make(101, 101, 1);
    EXPECT_FALSE(Instance_CollidesWithInstance(inst, far, true));
    EXPECT_EQ(pairCalls, 0);
    EXPECT_FALSE(Instance_CollidesWithInstance(inst, near, true));
    EXPECT_EQ(pairCalls, 1);
    EXPECT_TRUE(inst->HasFlag(InstanceFlags::PreciseMask));
    EXPECT_TRUE(Instance_CollidesWithPoint(inst, 105, 105, true));
    EXPECT_FALSE(Instance_CollidesWithPoint(inst, 108, 108, true));
    EXPECT_TRUE(Instance_CollidesWithPoint(inst, 108, 100, false));
}

TEST(OrientedBoxTest, SeparatingAxesWithTouchingAsOverlap) {
    const OrientedBox square{{0, 10, 10, 0}, {0, 0, 10, 10}};
    const OrientedBox touching{{10, 20, 20, 10}, {0, 0, 10, 10}};
    const OrientedBox apart{{10.5f, 20, 20, 10.5f}, {0, 0, 10, 10}};
    const OrientedBox diamond{{16, 21, 16, 11}, {5, 10, 15, 10}};
    EXPECT_TRUE(square.Overlaps(touching));
    EXPECT_FALSE(square.Overlaps(apart));
    EXPECT_FALSE(square.Overlaps(diamond));
    EXPECT_TRUE(square.ContainsPoint(10, 10));
    EXPECT_FALSE(square.ContainsPoint(10.01f, 5));
    EXPECT_TRUE(square.OverlapsSegment(-5, 5, 15, 5));
    EXPECT_FALSE(square.OverlapsSegment(11, -5, 11, 15));
    EXPECT_TRUE(square.OverlapsEllipse(15, 5, 6, 2));
    EXPECT_FALSE(square.OverlapsEllipse(17, 5, 6, 2));
}

}  // namespace

}  // namespace test_world_geometry
