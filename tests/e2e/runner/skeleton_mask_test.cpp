// A skeleton sprite as an instance's collision mask in a running game: the instance shows no sprite,
// its mask_index names the hero skeleton, and its box and the collision built-ins follow the
// skeleton's hitbox polygon in its first frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/image/image.h"
#include "runner/objects/instance/instance.h"
#include "tests/core/file_text.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/skeleton/hero_sprite.h"

namespace e2e_skeleton_mask {

namespace {

constexpr int32_t kMasked = 0;

// The hero with its hitbox moved 20 pixels along the hip's side, and the atlas page it names.
std::map<std::string, std::string> MovedHitboxFiles() {
    std::string json = HeroFixture("hero.json");
    const std::string from = "\"vertices\": [0, -6, 0, 6, 32, 6, 32, -6]";
    const size_t at = json.find(from);
    if (at != std::string::npos)
        json.replace(at, from.size(), "\"vertices\": [0, 14, 0, 26, 32, 26, 32, 14]");
    const std::vector<uint8_t> page = HeroPagePixels();
    const std::string png = ::testing::TempDir() + "/mask_moved_hero.png";
    Image_WritePNGFile(png.c_str(), page.data(), 32, 32);
    return {
        {"moved.json", json}, {"moved.atlas", HeroFixture("hero.atlas")}, {"hero.png", ReadFileText(png)}};
}

E2EOptions MaskedGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e skeleton mask";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, StepProbe_Table());
    WriteHeroSprites(w);
    ObjectInfo masked;
    masked.name = "obj_masked";
    masked.mask = 0;
    E2EOptions o = StepProbe_OneObjectGame(w, masked, 40, 100);
    o.files = MovedHitboxFiles();
    return o;
}

class SkeletonMaskE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        StepProbe_Reset();
        harness_ = std::make_unique<E2EHarness>(MaskedGame());
        ASSERT_TRUE(harness_->Start());
        masked = harness_->FirstInstance("obj_masked");
        ASSERT_NE(masked, nullptr);
    }
    void TearDown() override { StepProbe_Reset(); }

    std::unique_ptr<E2EHarness> harness_;
    CInstance* masked = nullptr;
};

}  // namespace

TEST_F(SkeletonMaskE2E, AMaskSkeletonShapesTheBoxAndTheCollisionTests) {
    E2EHarness& h = *harness_;
    EXPECT_TRUE(StepProbe_Run(h, [this](CInstance* self) {
        // The hitbox polygon, x 44..56 and y 68..100, not the sprite's 32 x 32 box about its origin.
        EXPECT_EQ(Call(self, "collision_point", {Val(50), Val(80), Val(kMasked), Val(1), Val(0)}).Real(),
                  masked->id);
        EXPECT_EQ(Call(self, "collision_point", {Val(30), Val(90), Val(kMasked), Val(1), Val(0)}).Real(), -4);
        EXPECT_EQ(
            Call(self, "collision_line", {Val(30), Val(80), Val(70), Val(80), Val(kMasked), Val(1), Val(0)})
                .Real(),
            masked->id);
    }));
    EXPECT_NE(masked->maskSkeleton, nullptr);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_left"), 44);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_top"), 68);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_right"), 56);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_bottom"), 100);
    // Another mask drops the skeleton.
    EXPECT_TRUE(StepProbe_Run(h, [this](CInstance*) {
        masked->maskIndex = -1;
        masked->GetMaskSkeleton();
    }));
    EXPECT_EQ(masked->maskSkeleton, nullptr);
}

// Replacing the mask sprite's skeleton data rebuilds the mask skeleton from the new data: the box and
// the tests follow the moved hitbox, and nothing poses the old data, which went with the old sprite.
TEST_F(SkeletonMaskE2E, AReplacedSkeletonReshapesTheMask) {
    E2EHarness& h = *harness_;
    EXPECT_TRUE(StepProbe_Run(h, [this](CInstance* self) {
        EXPECT_EQ(Call(self, "collision_point", {Val(50), Val(80), Val(kMasked), Val(1), Val(0)}).Real(),
                  masked->id);
        EXPECT_EQ(Call(self, "sprite_replace",
                       {Val(kMasked), Val("moved.json"), Val(1), Val(0), Val(0), Val(16), Val(16)})
                      .Real(),
                  1);
        // A skeleton loaded at run time collides by its box until told to collide by its shapes.
        Call(self, "sprite_collision_mask",
             {Val(kMasked), Val(0), Val(1), Val(0), Val(0), Val(0), Val(0), Val(4), Val(0)});
        EXPECT_EQ(Call(self, "collision_point", {Val(50), Val(80), Val(kMasked), Val(1), Val(0)}).Real(), -4);
    }));
    const double left = h.InstanceReal(masked, "bbox_left");
    const double right = h.InstanceReal(masked, "bbox_right");
    // The hip points up the screen: its side to the left now holds the hitbox, x 24..36.
    EXPECT_NEAR(left, 24, 1e-3);
    EXPECT_NEAR(right, 36, 1e-3);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_top"), 68);
    EXPECT_TRUE(StepProbe_Run(h, [this](CInstance* self) {
        EXPECT_EQ(Call(self, "collision_point", {Val(30), Val(80), Val(kMasked), Val(1), Val(0)}).Real(),
                  masked->id);
    }));
}

// A skeleton against another instance: its shapes meet a per-pixel mask or another skeleton, but an
// instance with a plain box meets the skeleton wherever the two boxes meet. A skeleton with no shapes
// at all is a point at its position, out of the box tests.
namespace {

// The masked hero at (40, 100) with its hitbox a triangle: hip x 0..32 along the screen's y from 100
// up to 68, 6 pixels either side at the hip's root, a point at its end.
std::string TriangleHero() {
    std::string json = HeroFixture("hero.json");
    const std::string from = "\"vertexCount\": 4, \"vertices\": [0, -6, 0, 6, 32, 6, 32, -6]";
    const size_t at = json.find(from);
    if (at != std::string::npos) json.replace(at, from.size(), "\"vertexCount\": 3, \"vertices\": [0, -6, 0, 6, 32, 0]");
    return json;
}

std::string ShapelessHero() {
    std::string json = HeroFixture("hero.json");
    const std::string slot = ",\n    {\"name\": \"hitbox\", \"bone\": \"hip\", \"attachment\": \"hitbox\"}";
    const size_t at = json.find(slot);
    if (at != std::string::npos) json.erase(at, slot.size());
    return json;
}

// The game's chunks up to the objects: the hero (sprite 0, of collision kind heroKind) from json and
// a 4 x 4 block (sprite 1) of collision kind blockKind; boxes of whole pixels when integerBounds.
void WriteHeroAndBlock(DataFileWriter& w, const char* name, const std::string& json, int32_t blockKind,
                       int32_t heroKind, bool integerBounds = false) {
    GeneralInfo g;
    g.displayName = name;
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    OptionsInfo options;
    if (integerBounds) options.flags |= 1u << 27;
    Zvpack_WriteOPTN(w, options);
    Zvpack_WriteCompiledCODE(w, StepProbe_Table());
    SpriteInfo block;
    block.name = "spr_block";
    block.width = block.height = 4;
    block.bboxRight = block.bboxBottom = 3;
    block.collisionKind = blockKind;
    // Solid red pixels of the hero's page: a full mask.
    if (blockKind == 1) {
        const std::vector<uint8_t> px(4 * 4 * 4, 0xFF);
        block.masks = {Zvpack_PackSpriteMask(px.data(), 4, 4, 0, 0, 3, 3)};
    }
    WriteHeroSprites(w, {}, json, HeroFixture("hero.atlas"), {{block, {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}}},
                     heroKind);
}

// The masked hero, the step probe, and a 4 x 4 block of the given collision kind at (bx, by).
E2EOptions PairGame(const std::string& json, int32_t blockKind, int32_t bx, int32_t by) {
    DataFileWriter w;
    WriteHeroAndBlock(w, "e2e skeleton pairs", json, blockKind, 3);
    ObjectInfo masked;
    masked.name = "obj_masked";
    masked.mask = 0;
    ObjectInfo blocker;
    blocker.name = "obj_block";
    blocker.sprite = 1;
    Zvpack_WriteOBJT(w, 17, {masked, ProbeGame_StepProbe(), blocker});
    RoomInfo room;
    room.name = "rm_pairs";
    room.width = 160;
    room.height = 120;
    room.instances = {RoomInstanceInfo{40, 100, 0, 100001}, RoomInstanceInfo{0, 0, 1, 100002},
                      RoomInstanceInfo{bx, by, 2, 100003}};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002, 100003})};
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &StepProbe_Table();
    return o;
}

}  // namespace

TEST(SkeletonPairsE2E, AShapeMeetsMasksButABoxMeetsItsBox) {
    struct Case {
        const char* what;
        int32_t kind, x, y;
        bool meets;
    } cases[] = {
        // The triangle's box is x 44..56, y 68..100; a block at (44, 69) lies inside the box, beside
        // the triangle's narrow end.
        {"a plain box in the shape's box", 0, 44, 69, true},
        {"a per-pixel mask beside the shape", 1, 44, 69, false},
        {"a per-pixel mask on the shape", 1, 48, 94, true},
        {"a plain box beyond the shape's box", 0, 30, 69, false},
    };
    for (const Case& c : cases) {
        StepProbe_Reset();
        E2EHarness h(PairGame(TriangleHero(), c.kind, c.x, c.y));
        ASSERT_TRUE(h.Start()) << c.what;
        CInstance* masked = h.FirstInstance("obj_masked");
        ASSERT_NE(masked, nullptr) << c.what;
        EXPECT_TRUE(StepProbe_Run(h, [&](CInstance*) {
            EXPECT_EQ(Call(masked, "place_meeting", {Val(masked->x), Val(masked->y), Val(2)}).Real(), c.meets)
                << c.what;
        }));
        EXPECT_EQ(h.InstanceReal(masked, "bbox_left"), 44) << c.what;
        EXPECT_EQ(h.InstanceReal(masked, "bbox_top"), 68) << c.what;
    }
}

TEST(SkeletonPairsE2E, ASkeletonWithoutShapesIsAPoint) {
    StepProbe_Reset();
    E2EHarness h(PairGame(ShapelessHero(), 0, 30, 90));
    ASSERT_TRUE(h.Start());
    CInstance* masked = h.FirstInstance("obj_masked");
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_left"), 40);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_top"), 100);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_right"), 40);
    EXPECT_EQ(h.InstanceReal(masked, "bbox_bottom"), 100);
}

// Which skeleton an instance collides with follows the sprites' collision kinds: a skeleton sprite of
// the box kind collides by its box like any other sprite, while a shown skeleton sprite of the
// skeleton kind keeps its shapes under a mask of another kind.
namespace {

// The hero (of the given collision kind), the step probe, and obj_masked at (40, 100) showing
// `sprite` under `mask`; sprite 1 is a 4 x 4 block colliding by its box.
E2EOptions KindGame(int32_t heroKind, int32_t sprite, int32_t mask) {
    DataFileWriter w;
    WriteHeroAndBlock(w, "e2e skeleton kinds", HeroFixture("hero.json"), 0, heroKind);
    ObjectInfo masked;
    masked.name = "obj_masked";
    masked.sprite = sprite;
    masked.mask = mask;
    return StepProbe_OneObjectGame(w, masked, 40, 100);
}

}  // namespace

TEST(SkeletonKindsE2E, TheCollisionKindsChooseTheSkeleton) {
    struct Case {
        const char* what;
        int32_t heroKind, sprite, mask;
        float box[4];
        bool usesShapes;
    } cases[] = {
        // The hitbox polygon's box, as for the mask skeleton.
        {"the hero of the skeleton kind as mask", 3, -1, 0, {44, 68, 56, 100}, true},
        // The sprite's 32 x 32 box about its origin (16, 16).
        {"the hero of the box kind as mask", 0, -1, 0, {24, 84, 56, 116}, false},
        {"the hero of the box kind shown", 0, 0, -1, {24, 84, 56, 116}, false},
        // The block is the mask sprite, but the hero shown collides by its own shapes (posed by its
        // animation, within a pixel of the first frame's box).
        {"the hero of the skeleton kind shown under a box mask", 3, 0, 1, {44, 68, 56, 100}, true},
    };
    for (const Case& c : cases) {
        StepProbe_Reset();
        E2EHarness h(KindGame(c.heroKind, c.sprite, c.mask));
        ASSERT_TRUE(h.Start()) << c.what;
        CInstance* masked = h.FirstInstance("obj_masked");
        ASSERT_NE(masked, nullptr) << c.what;
        double hitInside = 0, hitCorner = 0;
        EXPECT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
            // (50, 90) lies on the hitbox and in the sprite's box; (30, 110) in the sprite's box only.
            hitInside = Call(self, "collision_point", {Val(50), Val(90), Val(0), Val(1), Val(0)}).Real();
            hitCorner = Call(self, "collision_point", {Val(30), Val(110), Val(0), Val(1), Val(0)}).Real();
        })) << c.what;
        EXPECT_EQ(hitInside, masked->id) << c.what;
        EXPECT_EQ(hitCorner, c.usesShapes ? -4 : masked->id) << c.what;
        EXPECT_NEAR(h.InstanceReal(masked, "bbox_left"), c.box[0], 1) << c.what;
        EXPECT_NEAR(h.InstanceReal(masked, "bbox_top"), c.box[1], 1) << c.what;
        EXPECT_NEAR(h.InstanceReal(masked, "bbox_right"), c.box[2], 1) << c.what;
        EXPECT_NEAR(h.InstanceReal(masked, "bbox_bottom"), c.box[3], 1) << c.what;
    }
}

// Boxes of whole pixels round the points of the per-pixel tests only: a skeleton's shapes take the
// point and the segment as given. The triangle's left side runs from (44, 100) up to (50, 68), so at
// y 80 it lies at x 47.75: x 47.6 is beside the shape, the whole pixel 48 on it.
TEST(SkeletonShapesE2E, WholePixelBoxesLeaveTheShapeTestsUnrounded) {
    StepProbe_Reset();
    DataFileWriter w;
    WriteHeroAndBlock(w, "e2e skeleton whole pixels", TriangleHero(), 0, 3, true);
    ObjectInfo object;
    object.name = "obj_masked";
    object.mask = 0;
    E2EHarness h(StepProbe_OneObjectGame(w, object, 40, 100));
    ASSERT_TRUE(h.Start());
    CInstance* masked = h.FirstInstance("obj_masked");
    ASSERT_NE(masked, nullptr);
    double beside = 0, on = 0, line = 0, lineOn = 0;
    EXPECT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        beside = Call(self, "collision_point", {Val(47.6), Val(80), Val(0), Val(1), Val(0)}).Real();
        on = Call(self, "collision_point", {Val(48.4), Val(80), Val(0), Val(1), Val(0)}).Real();
        line = Call(self, "collision_line", {Val(30), Val(80), Val(47.6), Val(80), Val(0), Val(1), Val(0)}).Real();
        lineOn =
            Call(self, "collision_line", {Val(30), Val(80), Val(48.4), Val(80), Val(0), Val(1), Val(0)}).Real();
    }));
    EXPECT_EQ(beside, -4);
    EXPECT_EQ(on, masked->id);
    EXPECT_EQ(line, -4);
    EXPECT_EQ(lineOn, masked->id);
}

}  // namespace e2e_skeleton_mask
