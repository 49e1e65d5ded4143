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

}  // namespace e2e_skeleton_mask
