// Skeleton sprites through the SPRT chunk: zvpack's skeleton block read back into the sprite table,
// its atlas page placed on the record's frame entry, damaged blocks refused or reported, and the
// frame-driven stepping of a skeleton state.
#include <gtest/gtest.h>

#include "runner/core/error/console.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/library/ds/ds_list.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "tests/skeleton/hero_sprite.h"
#include "tests/sprites/sprite_fixture.h"

namespace test_skeleton_sprite_block {

namespace {

class SkeletonSprites : public SpriteTable {
  protected:
    void SetUp() override { Skeleton_Install(); }
};

TEST_F(SkeletonSprites, ZvpackBlockRoundTrip) {
    DataFileWriter w;
    WriteHeroSprites(w);
    std::string why;
    ASSERT_TRUE(Load(w, &why)) << why;
    CSprite* s = Sprite_Data(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, kSpriteSkeleton);
    EXPECT_EQ(s->frameCount, 0x7FFFFFFF);
    ASSERT_TRUE(s->skeleton);
    ASSERT_TRUE(s->skeleton->IsValid()) << s->skeleton->error;
    EXPECT_EQ(s->skeleton->GetAtlasPageCount(), 1);
    EXPECT_EQ(s->skeleton->GetAtlasPageTexture(0), 0);  // the entry's texture page
    EXPECT_EQ(s->skeleton->GetAtlasPageTexture(5), 0);  // past the last page: the first
    EXPECT_EQ(s->skeleton->data->animations.size(), 2u);
    EXPECT_EQ(s->skeleton->ListSlotAttachmentNames("weapon"), std::vector<std::string>{"weapon"});
    EXPECT_TRUE(s->skeleton->ListSlotAttachmentNames("tail").empty());
    // The texts stay scrambled in the file.
    const std::string json = HeroFixture("hero.json");
    EXPECT_EQ(std::search(bytes_.begin(), bytes_.end(), json.begin(), json.begin() + 20), bytes_.end());
}

TEST_F(SkeletonSprites, DamagedBlocksAreRefusedOrReported) {
    DataFileWriter w;
    WriteHeroSprites(w);
    bytes_ = w.Build();
    const size_t payload = w.PayloadOffset("SPRT");
    // The record: name and 13 words, -1, version, kind, speed, speed type, sequence, nine-slice,
    // frame count, one frame entry, then the block's header words.
    const size_t record = size_t(Word(payload + 4));
    const size_t block = record + 4 * 23;
    ASSERT_EQ(Word(block), 3);
    const std::vector<uint8_t> good = bytes_;
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        bool loads;
    };
    const Case cases[] = {
        {"JSON length past the file", block + 8, 1 << 30, false},
        {"negative atlas length", block + 12, -5, false},
        {"page count past the file", block + 16, 1 << 28, false},
        {"negative page count", block + 16, -1, false},
        {"JSON cut short", block + 8, Word(block + 8) - 40, true},
        {"unknown version", block, 9, true},
    };
    for (const Case& c : cases) {
        bytes_ = good;
        Patch(c.at, c.value);
        std::string why;
        EXPECT_EQ(LoadBytes(payload, &why), c.loads) << c.what << ": " << why;
        if (!c.loads) {
            EXPECT_NE(why.find("skeleton"), std::string::npos) << c.what << ": " << why;
            continue;
        }
        // A block the kit refuses leaves an invalid skeleton that draws nothing.
        CSprite* s = Sprite_Data(0);
        ASSERT_TRUE(s && s->skeleton) << c.what;
        EXPECT_FALSE(s->skeleton->IsValid()) << c.what;
        EXPECT_FALSE(s->skeleton->error.empty()) << c.what;
        Sprite_FreeAll();
    }
}

TEST_F(SkeletonSprites, FramesStepTheAnimationForwardsAcrossWraps) {
    DataFileWriter w;
    WriteHeroSprites(w);
    ASSERT_TRUE(Load(w));
    CSprite* s = Sprite_Data(0);
    s->playbackSpeed = 30;  // 30 frames a second: walk is 30 frames long
    CSkeletonInstance st(s->skeleton);
    ASSERT_TRUE(st.skeleton);
    ASSERT_EQ(st.GetTrackFrameCount(s, 0), 30.0f);
    const skl::TrackEntry* e = st.state->GetCurrent(0);
    auto step = [&](float frame) { st.Update(frame, 0, 0, 1, 1, 0, nullptr, s); };
    step(28);
    EXPECT_NEAR(e->trackTime, 28.0f / 30, 1e-5);
    step(29.5f);
    EXPECT_NEAR(e->trackTime, 29.5f / 30, 1e-5);
    step(30.5f);  // 0.5 plus the carry of 30 the wrap left
    EXPECT_NEAR(e->trackTime, 30.5f / 30, 1e-5);
    EXPECT_FLOAT_EQ(st.lastFrame, 0.5f);
    // Direction +1 remembered: last 0.5 ... 29, then 1 without a carry is 2 frames forwards.
    step(15);
    step(29);
    const float before = e->trackTime;
    step(1);
    EXPECT_NEAR(e->trackTime - before, 2.0f / 30, 1e-5);
    // Two frames backwards on a looping track at 0.02 s wraps to the end of the animation.
    st.state->GetCurrent(0)->trackTime = 0.02f;
    st.direction = 0;
    st.lastFrame = 10;
    step(8);
    EXPECT_NEAR(st.state->GetCurrent(0)->trackTime, 1.0f - (2.0f / 30 - 0.02f), 1e-5);
}

}  // namespace

}  // namespace test_skeleton_sprite_block
