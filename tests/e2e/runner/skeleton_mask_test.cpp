// A skeleton sprite as an instance's collision mask in a running game: the instance shows no sprite,
// its mask_index names the hero skeleton, and its box and the collision built-ins follow the
// skeleton's hitbox polygon in its first frame.
#include <gtest/gtest.h>

#include "runner/objects/instance/instance.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/skeleton/hero_sprite.h"

namespace e2e_skeleton_mask {

namespace {

constexpr int32_t kMasked = 0;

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
    return StepProbe_OneObjectGame(w, masked, 40, 100);
}

}  // namespace

TEST(SkeletonMaskE2E, AMaskSkeletonShapesTheBoxAndTheCollisionTests) {
    StepProbe_Reset();
    E2EHarness h(MaskedGame());
    ASSERT_TRUE(h.Start());
    CInstance* masked = h.FirstInstance("obj_masked");
    ASSERT_NE(masked, nullptr);
    EXPECT_TRUE(StepProbe_Run(h, [masked](CInstance* self) {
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
    EXPECT_TRUE(StepProbe_Run(h, [masked](CInstance*) {
        masked->maskIndex = -1;
        masked->GetMaskSkeleton();
    }));
    EXPECT_EQ(masked->maskSkeleton, nullptr);
    StepProbe_Reset();
}

}  // namespace e2e_skeleton_mask
