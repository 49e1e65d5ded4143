// The SPRT chunk written by zvpack and read by the sprite table: every record layout, the table's
// operations, and damaged records refused without reading past the file.
#include "tests/sprites/sprite_fixture.h"

#include "runner/graphics/page/texture_page.h"
#include "runner/sequences/sequence.h"

namespace test_sprites_sprt {

namespace {

std::vector<ChunkPlace> Frames(const std::vector<size_t>& at, size_t first, size_t count) {
    std::vector<ChunkPlace> out;
    for (size_t i = first; i < first + count; ++i) out.push_back({"TPAG", at[i]});
    return out;
}

// Six slots: a version 3 record with nine-slice and one mask for three frames; an empty slot; an old
// record whose count follows V = 0 with a mask per frame; an old record with the count in V; records
// of versions 1 and 2.
DataFileWriter& Build(DataFileWriter& w) {
    std::vector<TexturePageEntry> entries;
    for (int16_t i = 0; i < 8; ++i) entries.push_back({i, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);
    std::vector<std::optional<SpriteInfo>> s(6);
    SpriteInfo a;
    a.name = "spr_new";
    a.width = 4;
    a.height = 3;
    a.bboxLeft = 1;
    a.bboxRight = 2;
    a.bboxTop = 0;
    a.bboxBottom = 2;
    a.originX = 2;
    a.originY = 1;
    a.playbackSpeed = 15;
    a.playbackSpeedType = 1;
    a.collisionKind = 1;
    a.frames = Frames(at, 0, 3);
    a.masks = {{0x80, 0x40, 0xC0}};
    a.nineSlice = SpriteNineSliceInfo{1, 2, 3, 4, true, {0, 1, 2, 3, 4}};
    s[0] = a;
    SpriteInfo b;
    b.name = "spr_old_follows";
    b.width = b.height = 8;
    b.bboxRight = 7;
    b.bboxBottom = 0;
    b.oldLayout = true;
    b.oldCountFollows = true;
    b.frames = Frames(at, 3, 2);
    b.masks = {{0xFF}, {0x0F}};
    s[2] = b;
    SpriteInfo c;
    c.name = "spr_old_count";
    c.oldLayout = true;
    c.frames = Frames(at, 5, 3);
    s[3] = c;
    SpriteInfo d;
    d.name = "spr_v1";
    d.recordVersion = 1;
    d.frames = Frames(at, 0, 1);
    s[4] = d;
    SpriteInfo e;
    e.name = "spr_v2";
    e.recordVersion = 2;
    e.frames = Frames(at, 1, 2);
    // Its own frame sequence: frame 1, then frame 0; the origin comes from it, truncated.
    SequenceInfo own{"spr_v2", 1, 2, 1, 8, {{13, "frames", {{0, 4, 1}, {4, 4, 0}}, {}}}};
    own.xorigin = 2.9f;
    own.yorigin = -1.5f;
    e.sequence = own;
    s[5] = e;
    Zvpack_WriteSPRT(w, s);
    return w;
}

class Sprt : public SpriteTable {};

TEST_F(Sprt, EveryLayoutReadsBack) {
    DataFileWriter w;
    std::string why;
    ASSERT_TRUE(Load(Build(w), &why)) << why;
    ASSERT_EQ(Sprite_Count(), 6);
    EXPECT_EQ(Sprite_CountUsed(), 5);

    const CSprite* a = Sprite_Data(0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "spr_new");
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(a->width, 4);
    EXPECT_EQ(a->height, 3);
    EXPECT_EQ(a->bboxLeft, 1);
    EXPECT_EQ(a->bboxRight, 2);
    EXPECT_EQ(a->bboxBottom, 2);
    EXPECT_EQ(a->originX, 2);
    EXPECT_EQ(a->frameCount, 3);
    EXPECT_FLOAT_EQ(a->playbackSpeed, 15);
    EXPECT_EQ(a->playbackSpeedType, kSpeedFramesPerGameFrame);
    EXPECT_TRUE(a->fromFile);
    // One mask for three frames: every frame uses it.
    EXPECT_FALSE(a->separateMasks);
    EXPECT_EQ(a->GetCollisionMask(2), a->GetCollisionMask(0));
    EXPECT_EQ(a->GetCollisionMask(0)[2], 0xC0);
    ASSERT_NE(a->nineSlice, nullptr);
    EXPECT_EQ(a->nineSlice->bottom, 4);
    EXPECT_TRUE(a->nineSlice->enabled);
    EXPECT_EQ(a->nineSlice->tileModes[4], 4);
    // Frame -1 of three wraps to the last; the entries point into the file.
    ASSERT_NE(a->GetTPE(-1), nullptr);
    EXPECT_EQ(a->GetTPE(-1)->x, 2);
    EXPECT_EQ(a->GetTPE(4)->x, 1);

    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(99), "<undefined>");
    EXPECT_EQ(Sprite_Data(-1), nullptr);

    const CSprite* b = Sprite_Data(2);
    EXPECT_EQ(b->frameCount, 2);
    EXPECT_TRUE(b->separateMasks);
    EXPECT_EQ(b->GetCollisionMask(1)[0], 0x0F);
    EXPECT_EQ(b->GetCollisionMask(-1)[0], 0x0F);
    // Old records keep the default playback.
    EXPECT_FLOAT_EQ(b->playbackSpeed, 30);
    EXPECT_EQ(b->playbackSpeedType, kSpeedFramesPerSecond);

    const CSprite* c = Sprite_Data(3);
    EXPECT_EQ(c->frameCount, 3);
    EXPECT_EQ(c->GetTPE(0)->x, 5);
    EXPECT_EQ(c->GetCollisionMask(0), nullptr);
    EXPECT_EQ(Sprite_Data(4)->GetTPE(0)->x, 0);
    EXPECT_EQ(Sprite_Data(5)->GetTPE(0)->x, 1);
    EXPECT_EQ(Sprite_Data(5)->nineSlice, nullptr);
    EXPECT_EQ(Sprite_Data(4)->sequence, nullptr);
    const CSprite* e = Sprite_Data(5);
    ASSERT_NE(e->sequence, nullptr);
    EXPECT_EQ(e->sequence->name, "spr_v2");
    EXPECT_EQ(e->sequence->playback, 1);
    EXPECT_EQ(e->sequence->length, 8);
    EXPECT_EQ(e->originX, 2);
    EXPECT_EQ(e->originY, -1);
    CSequenceBaseTrack* frames = Sequence_SpriteFramesTrack(e->sequence, true);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(Sequence_SpriteFrameAt(e->sequence, frames, 3.5f), 1);
    EXPECT_EQ(Sequence_SpriteFrameAt(e->sequence, frames, 4), 0);
    EXPECT_EQ(Sequence_SpriteFrameAt(e->sequence, frames, 8), 0);  // the head at the end: the last key
    EXPECT_EQ(Sequence_SpriteFrameAt(e->sequence, frames, 9), -1);

    EXPECT_EQ(Sprite_Find("spr_v2"), 5);
    EXPECT_EQ(Sprite_Find("spr_V2"), -1);
    std::vector<int32_t> used;
    Sprite_CollectIndices(&used);
    EXPECT_EQ(used, (std::vector<int32_t>{0, 2, 3, 4, 5}));
}

TEST_F(Sprt, DamagedRecordsAreRefusedWithAReason) {
    DataFileWriter w;
    Build(w);
    bytes_ = w.Build();
    const size_t payload = w.PayloadOffset("SPRT");
    const auto first = static_cast<size_t>(Word(payload + 4));
    const size_t size = bytes_.size();
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    };
    const Case cases[] = {
        {"count beyond the chunk", payload, 1000},
        {"record beyond the file", payload + 4, static_cast<int32_t>(size - 8)},
        {"name beyond the file", first, static_cast<int32_t>(size + 100)},
        {"huge frame count", first + 84, 0x3FFFFFFF},
        {"negative frame count", first + 84, -2},
        {"frame entry beyond the file", first + 88, static_cast<int32_t>(size - 4)},
        {"huge mask count", first + 100, 0x7FFFFFFF},
        {"huge bounding box with a mask", first + 20, 0x7FFFFFF0},
        {"nine-slice beyond the file", first + 80, static_cast<int32_t>(size - 12)},
        {"unknown kind", first + 64, 7},
    };
    const std::vector<uint8_t> good = bytes_;
    for (const Case& c : cases) {
        bytes_ = good;
        Patch(c.at, c.value);
        std::string why;
        EXPECT_FALSE(LoadBytes(payload, &why)) << c.what;
        EXPECT_NE(why.find("SPRT"), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(Sprite_Count(), 0) << c.what;
    }
    bytes_ = good;
    EXPECT_TRUE(LoadBytes(payload));
}

TEST_F(Sprt, TableGrowsAndDeletedSlotsStayEmpty) {
    const int32_t a = Sprite_CreateNew();
    const int32_t b = Sprite_CreateNew();
    EXPECT_STREQ(Sprite_GetName(b), "__newsprite1");
    EXPECT_EQ(Sprite_Find("__newsprite0"), a);
    EXPECT_EQ(Sprite_Data(b)->index, b);
    EXPECT_TRUE(Sprite_Delete(a));
    EXPECT_FALSE(Sprite_Delete(a));
    EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
    EXPECT_EQ(Sprite_Count(), 2);
    EXPECT_EQ(Sprite_CountUsed(), 1);
    EXPECT_EQ(Sprite_CreateNew(), 2);
}

TEST_F(Sprt, MaxRadiusRoundsUpFromTheOrigin) {
    CSprite s;
    s.width = s.height = 1;
    s.ComputeMaxRadius();
    EXPECT_EQ(s.maxRadius, 2);  // the far corner (1, 1)
    s.width = 30;
    s.height = 40;
    s.originX = 0;
    s.originY = 0;
    s.ComputeMaxRadius();
    EXPECT_EQ(s.maxRadius, 50);
    s.originX = 15;
    s.originY = 20;
    s.ComputeMaxRadius();
    EXPECT_EQ(s.maxRadius, 25);
}

}  // namespace

}  // namespace test_sprites_sprt
