// Sequences, animation curves and timelines of a content description, built by zvpack and read back
// by the runner's own chunk readers with every field as written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runner/core/value/value.h"
#include "runner/objects/timeline/timeline.h"
#include "runner/sequences/animcurve.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/datafile/game_data.h"
#include "tools/zvpack/lib/content.h"

namespace test_sequences_content_kinds {

namespace {

const char kContent[] = R"({
  "sprites": [{"name": "spr_s", "draw": {"shape": "disc", "size": 4}}],
  "objects": [{"name": "obj_a"}, {"name": "obj_b"}],
  "rooms": [{"name": "rm", "layers": [{"name": "I", "type": "instances"}]}],
  "sequences": [
    {"name": "seq_other", "length": 10},
    {"name": "seq_intro", "playback": "back_and_forth", "speed": 2.5, "speed_type": "frames_per_second",
     "length": 90, "tracks": [
       {"type": "instance", "name": "hero", "keys": [{"frame": 0, "length": 90, "object": "obj_b"}],
        "tracks": [{"type": "real", "name": "rotation", "keys": [{"frame": 5, "value": 45}]}]},
       {"type": "sequence", "keys": [{"frame": 10, "length": 20, "sequence": "seq_other"}]},
       {"type": "text", "keys": [{"frame": 1, "text": "Hello"}]},
       {"type": "group", "name": "extras", "tracks": [{"type": "graphic", "keys": [{"frame": 2, "sprite": "spr_s"}]}]},
       {"type": "moment", "keys": [{"frame": 30, "script": "scr_moment"}, {"frame": 60, "script": "scr_moment"}]},
       {"type": "message", "keys": [{"frame": 12, "message": "ping"}]}]}
  ],
  "animation_curves": [
    {"name": "ac_ease", "channels": [{"name": "x", "type": "linear", "points": [[0, 0], [0.5, 10], [1, 0]]},
                                     {"name": "y", "type": "smooth", "iterations": 8, "points": [[0, 1], [1, 1]]}]}
  ],
  "timelines": [
    {"name": "tl_waves", "moments": [{"time": 0, "code": "zvl_Script_scr_moment"}, {"time": 60}]}
  ]
})";

const char* const kNames[] = {"zvl_Script_scr_moment"};

TEST(ContentKinds, SequencesCurvesAndTimelinesReachTheirReaders) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(kContent, ContentNames{kNames, 1}, &bytes, &error)) << error;
    std::map<std::string, GameDataChunk> chunks;
    GameData_ForEachChunk(bytes.data(), bytes.size(), [&](const GameDataChunk& c) {
        chunks.emplace(GameData_ChunkName(c.id), c);
        return true;
    });
    const ByteView image{bytes.data(), bytes.size()};

    const GameDataChunk& seqn = chunks.at("SEQN");
    std::string why;
    ASSERT_TRUE(Sequence_LoadChunk(image, seqn.payloadOffset, seqn.length, &why)) << why;
    ASSERT_EQ(Sequence_Count(), 2);
    EXPECT_STREQ(Sequence_GetName(0), "seq_other");
    const CSequence* intro = Sequence_Get(1);
    ASSERT_NE(intro, nullptr);
    EXPECT_STREQ(Sequence_GetName(1), "seq_intro");
    EXPECT_EQ(intro->playback, 2);
    EXPECT_FLOAT_EQ(intro->playbackSpeed, 2.5f);
    EXPECT_EQ(intro->playbackSpeedType, kSpeedFramesPerSecond);
    EXPECT_FLOAT_EQ(intro->length, 90.0f);
    EXPECT_EQ(Sequence_GetObjects(Sequence_Get(1)), (std::vector<int32_t>{1}));
    // Moments and messages are the sequence's own keys, not drawn tracks.
    EXPECT_EQ(Sequence_Get(1)->Tracks().size(), 4u);
    const auto keys = [&](const char* member) {
        std::vector<std::pair<double, KKObjectBase*>> out;
        for (KKObjectBase* keyframe : SequenceObject_List(Sequence_Get(1), member, OBJECT_KIND_KEYFRAME))
            out.emplace_back(SequenceKey_Number(keyframe, "frame", -1),
                             SequenceObject_List(keyframe, "channels", OBJECT_KIND_TRACK_KEY).at(0));
        return out;
    };
    const auto moments = keys(kSequenceMomentsMember);
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[0].first, 30);
    EXPECT_EQ(moments[1].first, 60);
    EXPECT_EQ(SequenceKey_Number(moments[1].second, "event", -1), 0);  // scr_moment
    const auto messages = keys(kSequenceMessagesMember);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 12);
    RValue* events = messages[0].second->FindMember("events");
    ASSERT_TRUE(events && RValue_Kind(events) == VALUE_ARRAY && events->arr->length == 1);
    EXPECT_STREQ(RValue_StringText(&events->arr->items[0]), "ping");
    Sequence_Clear();

    const GameDataChunk& acrv = chunks.at("ACRV");
    ASSERT_TRUE(AnimCurve_LoadChunk(image, acrv.payloadOffset, acrv.length));
    ASSERT_EQ(AnimCurve_FindByName("ac_ease"), 0);
    KKObjectBase* curve = AnimCurveManager::GetCurve(0);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(AnimCurve_ChannelCount(curve), 2);
    EXPECT_STREQ(AnimCurveChannel_Name(AnimCurve_Channel(curve, 0)), "x");
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(AnimCurve_Channel(curve, 0), 0.25f), 5.0f);
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(AnimCurve_Channel(curve, 1), 0.5f), 1.0f);
    AnimCurve_FreeAll();

    const GameDataChunk& tmln = chunks.at("TMLN");
    TimeLine_CreateTables();
    ASSERT_TRUE(TimeLine_LoadChunk(image, tmln.payloadOffset, tmln.length));
    ASSERT_EQ(TimeLine_FindByName("tl_waves"), 0);
    const CTimeLine* waves = TimeLine_Get(0);
    ASSERT_EQ(waves->GetMomentCount(), 2);
    EXPECT_EQ(waves->GetMomentTime(0), 0);
    EXPECT_EQ(waves->GetMomentTime(1), 60);
    TimeLine_FreeTables();
}

}  // namespace

}  // namespace test_sequences_content_kinds
