// A skeleton state's bones and slots as scripts reach them: bone setup values and poses read into
// ds_maps, poses written back locally or through a world point, and slot colours packed.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "tests/skeleton/hero_sprite.h"

namespace test_skeleton_parts {

namespace {

class SkeletonParts : public ::testing::Test {
  protected:
    void SetUp() override {
        skl::SetYDown(true);
        const std::string json = HeroFixture("hero.json"), atlas = HeroFixture("hero.atlas");
        sprite.atlas = skl::Atlas::Read(atlas.data(), atlas.size(), "", nullptr, &sprite.error);
        ASSERT_TRUE(sprite.atlas) << sprite.error;
        sprite.data = skl::ReadSkeletonJson(json.data(), json.size(), *sprite.atlas, &sprite.error);
        ASSERT_TRUE(sprite.data) << sprite.error;
        st = std::make_unique<CSkeletonInstance>(&sprite);
        st->Update(0, 100, 50, 1, 1, 0, nullptr, nullptr);
        map = DsMap_Create();
    }
    void TearDown() override {
        DsMap_Destroy(map);
        st.reset();
        skl::SetYDown(false);
    }
    RValue* Find(const char* key) {
        RValue k;
        RValue_InitConstString(&k, key);
        DsMapEntry* e = DsMap_Get(map)->Find(&k);
        FreeValue(&k);
        return e ? &e->value : nullptr;
    }
    double Real(const char* key) {
        RValue* v = Find(key);
        return v ? RValue_ToReal(v) : NAN;
    }
    std::string Text(const char* key) {
        RValue* v = Find(key);
        const char* t = v ? RValue_StringText(v) : nullptr;
        return t ? t : "<none>";
    }
    void Put(const char* key, double value) { DsMap_AddReal(map, key, value); }

    CSkeletonSprite sprite;
    std::unique_ptr<CSkeletonInstance> st;
    int32_t map = -1;
};

TEST_F(SkeletonParts, BoneValuesIntoMaps) {
    ASSERT_TRUE(st->GetBoneData("arm", map));
    EXPECT_EQ(Real("length"), 6);
    EXPECT_EQ(Real("x"), 20);
    EXPECT_EQ(Real("angle"), 90);
    EXPECT_EQ(Real("xscale"), 2);
    EXPECT_EQ(Text("parent"), "hip");
    ASSERT_TRUE(st->GetBoneData("root", map));
    EXPECT_EQ(Text("parent"), "");
    EXPECT_FALSE(st->GetBoneData("tail", map));
    EXPECT_FALSE(st->GetBoneData("arm", 9999));

    ASSERT_TRUE(st->GetBoneState("arm", map, nullptr));
    EXPECT_NEAR(Real("worldX"), 110, 1e-4);
    EXPECT_NEAR(Real("worldY"), 30, 1e-4);
    EXPECT_NEAR(std::fabs(Real("worldAngleX")), 180, 1e-3);
    EXPECT_NEAR(Real("worldScaleX"), 2, 1e-4);
    EXPECT_EQ(Text("parent"), "hip");
    ASSERT_TRUE(st->GetBoneState("root", map, nullptr));
    EXPECT_EQ(Find("parent"), nullptr);
}

TEST_F(SkeletonParts, BonePosesWrittenLocallyOrThroughAWorldPoint) {
    skl::Bone* arm = st->skeleton->FindBone("arm");
    // Only x and y: the local position moves.
    Put("x", 25);
    Put("y", 0);
    ASSERT_TRUE(st->SetBoneState("arm", map, nullptr));
    EXPECT_FLOAT_EQ(arm->x, 25);
    EXPECT_NEAR(arm->worldY, 25, 1e-4);
    // A world point 10 to the right wins over x and y: local (25, -10) in the hip's space.
    DsMap_Get(map)->Clear();
    Put("worldX", 120);
    Put("worldY", 25);
    Put("x", 99);
    ASSERT_TRUE(st->SetBoneState("arm", map, nullptr));
    EXPECT_NEAR(arm->x, 25, 1e-4);
    EXPECT_NEAR(arm->y, -10, 1e-4);
    EXPECT_NEAR(arm->worldX, 120, 1e-4);
    // The root is placed in the skeleton's own space (y down).
    DsMap_Get(map)->Clear();
    Put("worldX", 90);
    Put("worldY", 40);
    ASSERT_TRUE(st->SetBoneState("root", map, nullptr));
    skl::Bone* root = st->skeleton->FindBone("root");
    EXPECT_NEAR(root->worldX, 90, 1e-4);
    EXPECT_NEAR(root->worldY, 40, 1e-4);
    EXPECT_NEAR(root->y, 10, 1e-4);
}

TEST_F(SkeletonParts, SlotColoursAndAttachments) {
    st->skeleton->FindSlot("body")->color = skl::Color{1, 0.5f, 0, 0.25f};
    EXPECT_EQ(st->GetSlotColour("body"), static_cast<int32_t>(0xFF007FFFu));
    EXPECT_FLOAT_EQ(st->GetSlotAlpha("body"), 0.25f);
    EXPECT_EQ(st->GetSlotColour("tail"), -1);
    EXPECT_FLOAT_EQ(st->GetSlotAlpha("tail"), 1);
    st->SetSlotColour("body", 0x0000FF);
    EXPECT_EQ(st->GetSlotColour("body"), static_cast<int32_t>(0xFF0000FFu));
    EXPECT_FLOAT_EQ(st->GetSlotAlpha("body"), 0.25f);

    // A name in the current skin and in another: the current skin's; a name nowhere leaves the slot.
    st->SetSkinByName("knight");
    EXPECT_EQ(st->GetSkinName(), "knight");
    st->SetAttachment("weapon", "weapon", false);
    EXPECT_EQ(st->skeleton->FindSlot("weapon")->attachment->type, skl::AttachmentType::Region);
    st->SetAttachment("weapon", "nothing", false);
    EXPECT_EQ(st->GetSlotAttachmentName("weapon"), "weapon");
    st->SetAttachment("weapon", nullptr, false);
    EXPECT_EQ(st->GetSlotAttachmentName("weapon"), "");
    EXPECT_TRUE(st->FindAttachment("weapon", "weapon", false));
    EXPECT_FALSE(st->FindAttachment("weapon", "weapon", true));
    EXPECT_EQ(sprite.ListSlotAttachmentNames("weapon").size(), 1u);  // in two skins, listed once
}

TEST_F(SkeletonParts, SlotsUnderAPointTopmostFirst) {
    const int32_t list = DsList_Create();
    // The body stands x 106..114, y 34..50; the hitbox covers x 104..116, y 18..50.
    Skeleton_FindSlotsAtPoint(&sprite, nullptr, nullptr, nullptr, 0, 100, 50, 1, 1, 0, 110, 40, list);
    CDS_List* l = DsList_Find(list);
    ASSERT_TRUE(l);
    ASSERT_EQ(l->Size(), 2);
    EXPECT_STREQ(RValue_StringText(l->GetItem(0)), "hitbox");
    EXPECT_STREQ(RValue_StringText(l->GetItem(1)), "body");
    // On the hitbox's edge and outside the body: nothing.
    Skeleton_FindSlotsAtPoint(&sprite, nullptr, nullptr, nullptr, 0, 100, 50, 1, 1, 0, 104, 30, list);
    EXPECT_EQ(l->Size(), 0);
    DsList_Destroy(list);
}

}  // namespace

}  // namespace test_skeleton_parts
