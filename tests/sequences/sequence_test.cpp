// The sequence table, the SEQN chunk's track trees read back, the walks over a track tree, the
// keyframe stores and the stack of what is under evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "runner/core/gc/collector.h"
#include "runner/sequences/sequence.h"
#include "tests/tools/written_chunk.h"
#include "tools/zvpack/lib/seqn.h"

namespace test_sequences_sequence {

namespace {

class SequenceTable : public ::testing::Test {
  protected:
    void TearDown() override {
        Sequence_Clear();
        GC_FreeAllObjects();
    }
};

struct Loaded {
    bool ok;
    std::string why;
};

// Sequences read from a SEQN chunk that zvpack wrote; `patch` may damage the bytes first.
Loaded Load(const std::vector<std::optional<SequenceInfo>>& list,
            const std::function<void(std::vector<uint8_t>&, size_t payload)>& patch = nullptr) {
    DataFileWriter w;
    Zvpack_WriteSEQN(w, list);
    WrittenChunk c = WrittenChunk_Of(w, "SEQN");
    if (patch) patch(c.bytes, c.payload);
    Loaded r{};
    r.ok = Sequence_LoadChunk(ByteView{c.bytes.data(), c.bytes.size()}, c.payload, c.length, &r.why);
    return r;
}

std::string Name(KKObjectBase* object) {
    RValue* v = object->FindMember("name");
    return v && RValue_StringText(v) ? RValue_StringText(v) : "";
}

SequenceTrackInfo Nested(int depth) {
    SequenceTrackInfo t{11, "group", {}, {}};
    if (depth > 1) t.tracks.push_back(Nested(depth - 1));
    return t;
}

KKObjectBase* MakeInstanceTrack(std::vector<int32_t> objects) {
    CSequenceBaseTrack* track = SequenceTrack_New(InstanceTrack);
    std::vector<KKObjectBase*> keyframes;
    for (int32_t object : objects) {
        KKObjectBase* keyframe = SequenceKeyframe_New(InstanceTrack);
        KKObjectBase* key = SequenceKeyData_New(InstanceTrack);
        key->AddNumber("objectIndex", object, 0);
        SequenceObject_SetList(keyframe, "channels", {key});
        keyframes.push_back(keyframe);
    }
    track->store->SetKeyframes(keyframes);
    return track;
}

}  // namespace

TEST_F(SequenceTable, TrackTreesRoundTripThroughTheChunk) {
    SequenceTrackInfo placing{14, "placing", {{0, 10, 3}, {10, 5, -1}}, {}};
    SequenceTrackInfo group{11, "group", {}, {placing}};
    SequenceTrackInfo alpha{3, "alpha", {{2, 8, -1}}, {}};
    SequenceInfo info{"seq_a", 1, 0.5f, 0, 30.0f, {group, alpha}};
    info.xorigin = 3.5f;
    info.yorigin = -2;
    const Loaded r = Load({info, std::nullopt});
    ASSERT_TRUE(r.ok) << r.why;
    ASSERT_EQ(Sequence_Count(), 2);
    CSequence* seq = Sequence_Get(0);
    ASSERT_NE(seq, nullptr);
    EXPECT_TRUE(seq->fromGameData);
    EXPECT_EQ(seq->name, "seq_a");
    EXPECT_EQ(seq->playback, 1);
    EXPECT_EQ(seq->playbackSpeed, 0.5f);
    EXPECT_EQ(seq->playbackSpeedType, kSpeedFramesPerSecond);
    EXPECT_EQ(seq->length, 30.0f);
    EXPECT_EQ(seq->xorigin, 3.5f);
    EXPECT_EQ(seq->yorigin, -2.0f);
    EXPECT_EQ(Sequence_Get(1), nullptr);

    const std::vector<KKObjectBase*> roots = seq->Tracks();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(SequenceTrack_Type(roots[0]), eSTT_Group);
    EXPECT_EQ(Name(roots[0]), "group");
    EXPECT_EQ(SequenceTrack_Type(roots[1]), eSTT_Real);
    const auto children = SequenceObject_List(roots[0], "tracks", OBJECT_KIND_SEQUENCE_TRACK);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Name(children[0]), "placing");
    IKeyframeStore* store = static_cast<CSequenceBaseTrack*>(children[0])->store;
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Count(), 2);
    EXPECT_EQ(store->At(0)->FindMember("length")->real, 10);
    EXPECT_EQ(store->At(1)->FindMember("frame")->real, 10);
    const auto keys = SequenceObject_List(store->At(0), "channels", OBJECT_KIND_TRACK_KEY);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(SequenceKey_ObjectIndex(keys[0]), 3);
    EXPECT_EQ(Sequence_GetObjects(seq), std::vector<int32_t>{3});
}

// Each key keeps its record's value in the member its track type shows it in.
TEST_F(SequenceTable, KeysKeepTheValueOfTheirTrackType) {
    const struct {
        int32_t type;
        SequenceKeyInfo key;
        const char* member;
        double number;
        const char* text;
    } cases[] = {
        {GraphicTrack, {0, 5, 3}, "spriteIndex", 3, nullptr},
        {SequenceTrack, {0, 5, 1}, "sequence", 1, nullptr},
        {ParticleTrack, {0, 5, 4}, "ps", 4, nullptr},
        {InstanceTrack, {0, 5, 2}, "objectIndex", 2, nullptr},
        {eSTT_SpriteFrames, {0, 5, 2}, "value", 2, nullptr},
        {eSTT_Real, {0, 5, -1, "", 2.5f}, "value", 2.5, nullptr},
        {TextTrack, {0, 5, -1, "hello"}, "text", 0, "hello"},
        {TextTrack, {0, 5, 2, "hello"}, "fontIndex", 2, nullptr},
        {TextTrack, {0, 5, -1, "hello"}, "fontIndex", -1, nullptr},
    };
    std::vector<SequenceTrackInfo> tracks;
    for (const auto& c : cases) tracks.push_back({c.type, "t", {c.key}, {}});
    const Loaded r = Load({SequenceInfo{"seq_values", 0, 1, 1, 10, tracks}});
    ASSERT_TRUE(r.ok) << r.why;
    const std::vector<KKObjectBase*> roots = Sequence_Get(0)->Tracks();
    ASSERT_EQ(roots.size(), std::size(cases));
    for (size_t i = 0; i < roots.size(); ++i) {
        const auto& c = cases[i];
        KKObjectBase* data = SequenceKey_Data(static_cast<CSequenceBaseTrack*>(roots[i])->store, 0);
        ASSERT_NE(data, nullptr) << c.member;
        RValue* v = data->FindMember(c.member);
        ASSERT_NE(v, nullptr) << c.member;
        if (c.text)
            EXPECT_STREQ(RValue_StringText(v), c.text);
        else
            EXPECT_EQ(SequenceKey_Number(data, c.member, -100), c.number) << c.member;
    }
}

TEST_F(SequenceTable, ADamagedChunkIsRefusedWithItsReasonAndChangesNothing) {
    ASSERT_TRUE(Load({SequenceInfo{"seq_kept"}}).ok);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<std::optional<SequenceInfo>> list;
        std::function<void(std::vector<uint8_t>&, size_t)> patch;
        const char* why;
    } cases[] = {
        {"a count past the chunk",
         {SequenceInfo{"s"}},
         [](std::vector<uint8_t>& b, size_t p) { b[p + 3] = 0x7F; },
         "the sequence count does not fit the chunk"},
        {"a record offset past the chunk",
         {SequenceInfo{"s"}},
         [](std::vector<uint8_t>& b, size_t p) { b[p + 7] = 0x7F; },
         "sequence 0: it lies outside the chunk"},
        {"a track type that makes no track",
         {SequenceInfo{"s", 0, 1, 1, 10, {{12, "t", {}, {}}}}},
         nullptr,
         "sequence 0: track type 12 makes no track"},
        {"keys on a group track",
         {SequenceInfo{"s", 0, 1, 1, 10, {{11, "g", {{0, 1, 0}}, {}}}}},
         nullptr,
         "sequence 0: a track of type 11 holds no keys"},
        {"a key frame that is no number",
         {SequenceInfo{"s", 0, 1, 1, 10, {{14, "i", {{nan, 1, 0}}, {}}}}},
         nullptr,
         "sequence 0: a key's frame is not a number"},
        {"a real key's value that is no number",
         {SequenceInfo{"s", 0, 1, 1, 10, {{3, "r", {{0, 1, -1, "", nan}}, {}}}}},
         nullptr,
         "sequence 0: a key's value is not a number"},
        // The text key's word: after the sequence's seven words, the track count, type, name and
        // key count, and the key's frame and length.
        {"a text key naming no text",
         {SequenceInfo{"s", 0, 1, 1, 10, {{17, "x", {{0, 1, -1, "hi"}}, {}}}}},
         [](std::vector<uint8_t>& b, size_t p) { b[p + 8 + 28 + 16 + 8 + 3] = 0x7F; },
         "sequence 0: a text key names no text"},
        {"tracks nested too deep",
         {SequenceInfo{"s", 0, 1, 1, 10, {Nested(40)}}},
         nullptr,
         "sequence 0: tracks nest too deep"},
        // The root track count of the one record sits right after its seven words.
        {"a track count past the chunk",
         {SequenceInfo{"s"}},
         [](std::vector<uint8_t>& b, size_t p) { b[p + 8 + 28 + 3] = 0x7F; },
         "sequence 0: too many tracks"},
    };
    for (const auto& c : cases) {
        const Loaded r = Load(c.list, c.patch);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.why, c.why) << c.what;
        ASSERT_EQ(Sequence_Count(), 1) << c.what;
        EXPECT_EQ(Sequence_GetName(0), std::string("seq_kept")) << c.what;
    }
}

TEST_F(SequenceTable, SlotsAreReusedLowestFirstAndTheTableDoubles) {
    CSequence* a = SequenceManager::CreateSequence();
    CSequence* b = SequenceManager::CreateSequence();
    CSequence* c = SequenceManager::CreateSequence();
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(c->index, 2);
    EXPECT_EQ(SequenceManager::Capacity(), 4);
    a->name = b->name = "twin";
    EXPECT_EQ(SequenceManager::FindSequenceByName("twin"), a);
    SequenceManager::DestroySequence(a);
    EXPECT_FALSE(SequenceManager::HasSequence(nullptr));
    EXPECT_EQ(Sequence_FindByName("twin"), 1);
    EXPECT_EQ(SequenceManager::LiveCount(), 2);
    CSequence* d = SequenceManager::CreateSequence();
    EXPECT_EQ(d->index, 0);
    EXPECT_TRUE(SequenceManager::HasSequence(d));
    SequenceManager::DestroySequence(b);
    EXPECT_EQ(SequenceManager::LiveCount(), 2);
    EXPECT_FALSE(Sequence_Exists(1));
}

TEST_F(SequenceTable, WalksListObjectsOnceAndSurviveTracksLinkedIntoThemselves) {
    CSequence* seq = SequenceManager::CreateSequence();
    KKObjectBase* first = MakeInstanceTrack({4, -1, 2, 4});
    KKObjectBase* group = SequenceTrack_New(eSTT_Group);
    KKObjectBase* inner = MakeInstanceTrack({2, 7});
    // The group holds the inner track and itself.
    SequenceObject_SetList(group, "tracks", {inner, group});
    SequenceObject_SetList(seq, "tracks", {first, group});
    EXPECT_EQ(Sequence_GetObjects(seq), (std::vector<int32_t>{4, 2, 7}));

    const int32_t playing = SequenceInstance_Create(seq->index, 0, 1);
    CSequenceInstance* inst = SequenceManager::GetInstance(playing);
    ASSERT_NE(inst, nullptr);
    SequenceInstance_OverrideObject(inst, seq->Tracks(), 2, 100007);
    EXPECT_EQ(SequenceInstance_OverrideAt(inst, {0}), 100007);
    EXPECT_EQ(SequenceInstance_OverrideAt(inst, {1, 0}), 100007);
    EXPECT_EQ(SequenceInstance_OverrideAt(inst, {1}), -1);
    SequenceInstance_OverrideObject(inst, seq->Tracks(), 7, 100008);
    EXPECT_EQ(SequenceInstance_OverrideAt(inst, {1, 0}), 100008);
    EXPECT_EQ(inst->overrides.size(), 2u);
    EXPECT_EQ(SequenceEvalStack_Depth(), 0);
}

TEST_F(SequenceTable, StoresGrowToPowersOfTwoAndTheEvalStackUnwinds) {
    CSequenceBaseTrack* track = SequenceTrack_New(eSTT_Real);
    ASSERT_NE(track->store, nullptr);
    EXPECT_EQ(track->store->capacity, 0);
    std::vector<KKObjectBase*> keyframes;
    for (int i = 0; i < 5; ++i) keyframes.push_back(SequenceKeyframe_New(eSTT_Real));
    track->store->SetKeyframes(keyframes);
    EXPECT_EQ(track->store->Count(), 5);
    EXPECT_EQ(track->store->capacity, 8);
    track->store->SetKeyframes({keyframes[0]});
    EXPECT_EQ(track->store->Count(), 1);
    EXPECT_EQ(track->store->At(1), nullptr);

    EXPECT_THROW(
        {
            SequenceEvalScope outer(track);
            SequenceEvalScope inner(track->store);
            EXPECT_EQ(SequenceEvalStack_Depth(), 2);
            throw std::runtime_error("unwinding");
        },
        std::runtime_error);
    EXPECT_EQ(SequenceEvalStack_Depth(), 0);
}

namespace {

// Moments at frames 0, 3 and 9 of 10-frame sequences that loop (0) and bounce (1), naming scripts
// 10, 13 and 19: the scripts a head move crosses, in order, forward and back and over the ends.
TEST_F(SequenceTable, AHeadMoveCrossesTheMomentsBetweenWhereItStoodAndWhereItArrives) {
    const SequenceTrackInfo moments{16, "moments", {{0, 1, 10}, {9, 1, 19}, {3, 1, 13}}, {}};
    ASSERT_TRUE(Load({SequenceInfo{"loop", 1, 1.0f, 1, 10.0f, {moments}},
                      SequenceInfo{"bounce", 2, 1.0f, 1, 10.0f, {moments}}})
                    .ok);
    CSequence* loop = Sequence_Get(0);
    CSequence* bounce = Sequence_Get(1);
    const struct {
        CSequence* seq;
        float from, to;
        bool forward, looped;
        std::vector<int32_t> scripts;
    } cases[] = {
        {loop, 2, 4, true, false, {13}},
        {loop, 3, 4, true, false, {13}},  // the frame it stood on
        {loop, 2, 3, true, false, {}},    // not the frame it arrives at
        {loop, 0, 9.5f, true, false, {10, 13, 19}},
        {loop, 4, 2, false, false, {13}},
        {loop, 4, 3, false, false, {}},
        {loop, 9.5f, 0, false, false, {19, 13}},
        {loop, 8.5f, 0.5f, true, true, {19, 10}},  // over the end, on from the start
        {loop, 0.5f, 9.5f, false, true, {10}},     // back over the start, on from the end
        {bounce, 8.5f, 9.5f, true, true, {19}},    // up to the end and back
        {bounce, 9.5f, 8.5f, true, true, {19}},    // the bounce comes back over frame 9
        {bounce, 0.5f, 0.5f, false, true, {10}},   // frame 0 once at a bounce off the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.seq->name) + " " + std::to_string(c.from) + " -> " + std::to_string(c.to));
        EXPECT_EQ(Sequence_CrossedMoments(c.seq, c.from, c.to, c.forward, c.looped), c.scripts);
    }
    // Moments are the sequence's own keys, not tracks.
    EXPECT_TRUE(loop->Tracks().empty());
}

}  // namespace

}  // namespace test_sequences_sequence
