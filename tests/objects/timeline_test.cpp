#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/core/code/code.h"
#include "runner/objects/timeline/timeline.h"
#include "tools/zvpack/lib/tmln.h"

namespace test_objects_timeline {

namespace {

std::vector<int32_t> Times(const CTimeLine& t) {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < t.GetMomentCount(); ++k) out.push_back(t.GetMomentTime(k));
    return out;
}

class TimeLineTest : public ::testing::Test {
  protected:
    void SetUp() override { TimeLine_CreateTables(); }
    void TearDown() override { TimeLine_FreeTables(); }
};

TEST_F(TimeLineTest, ScriptMomentsStayOrdered) {
    CTimeLine t;
    for (int32_t time : {5, 1, 3}) t.AddMomentScript(time, time * 10);
    EXPECT_EQ(Times(t), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(TimeLineEntry_Script(t.GetMomentEntry(1)), 30);
    // A second script at a time that has a moment takes the place of the first.
    t.SetMomentScript(3, 99);
    t.SetMomentScript(3, 98);
    EXPECT_EQ(t.GetMomentCount(), 3);
    EXPECT_EQ(Times(t), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(TimeLineEntry_Script(t.GetMomentEntry(1)), 98);
    EXPECT_EQ(TimeLineEntry_Script(t.GetMomentEntry(0)), 10);
    EXPECT_EQ(TimeLineEntry_Script(t.GetMomentEntry(2)), 50);
    EXPECT_EQ(t.GetMomentTime(7), 0);
    EXPECT_EQ(t.GetMomentEntry(-1), 0u);
}

TEST_F(TimeLineTest, MomentSearches) {
    CTimeLine t;
    EXPECT_EQ(t.FindMomentAtOrAfter(1), 0);
    EXPECT_EQ(t.FindMomentAtOrBefore(1), -1);
    for (int32_t time : {1, 3, 5}) t.AddMomentScript(time, 0);
    struct {
        double position;
        int32_t after, before;
    } cases[] = {{0.5, 0, -1}, {2, 1, 0}, {5, 2, 2}, {6, 3, 2}};
    for (auto c : cases) {
        EXPECT_EQ(t.FindMomentAtOrAfter(c.position), c.after) << c.position;
        EXPECT_EQ(t.FindMomentAtOrBefore(c.position), c.before) << c.position;
    }
    EXPECT_EQ(t.FindMoment(3), 1);
    EXPECT_EQ(t.FindMoment(4), -1);
}

TEST_F(TimeLineTest, ClearingAMomentLeavesAnEmptyLastOne) {
    CTimeLine t;
    for (int32_t time : {1, 3, 5}) t.AddMomentScript(time, time * 11);
    t.entries.data[1] = new CEvent();  // a handler from data at 3: deleted when cleared
    EXPECT_EQ(Times(t), (std::vector<int32_t>{1, 3, 5}));
    t.ClearMoment(3);
    EXPECT_EQ(Times(t), (std::vector<int32_t>{1, 5, 5}));
    EXPECT_EQ(TimeLineEntry_Script(t.GetMomentEntry(0)), 11);
    EXPECT_EQ(TimeLineEntry_Script(t.GetMomentEntry(1)), 55);
    EXPECT_EQ(t.GetMomentEntry(2), 0u);
    EXPECT_EQ(t.GetMomentCount(), 3);
    t.ClearMoment(4);  // no moment there
    EXPECT_EQ(t.GetMomentCount(), 3);
}

TEST_F(TimeLineTest, TableAddDeleteAndNames) {
    for (int i = 0; i < 4; ++i) TimeLine_Add();
    EXPECT_EQ(TimeLine_Add(), 4);
    EXPECT_STREQ(TimeLine_GetName(4), "__newtimeline4");
    CTimeLine* two = TimeLine_Get(2);
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_EQ(TimeLine_Get(1), two);
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline2");
    EXPECT_FALSE(TimeLine_Exists(4));
    EXPECT_STREQ(TimeLine_GetName(4), "<undefined>");
    EXPECT_EQ(TimeLine_GetCount(), 5);
    EXPECT_EQ(TimeLine_CountExisting(), 4);
    EXPECT_EQ(TimeLine_FindByName("__newtimeline3"), 2);
    EXPECT_EQ(TimeLine_FindByName("nope"), -1);
    EXPECT_FALSE(TimeLine_Delete(4));
    EXPECT_FALSE(TimeLine_Delete(-1));
    std::vector<int> ids;
    TimeLine_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(TimeLineTest, ChunkRoundTrip) {
    DataFileWriter writer;
    Zvpack_WriteTMLN(writer, {TimeLineInfo{"tl_intro", {{0, 4}, {30, -1}, {60, 7}}}, std::nullopt,
                              TimeLineInfo{"tl_empty", {}}});
    std::vector<uint8_t> file = writer.Build();
    ByteView image{file.data(), file.size()};
    size_t body = writer.PayloadOffset("TMLN");
    size_t length = writer.Chunk("TMLN").Size();
    ASSERT_TRUE(TimeLine_LoadChunk(image, body, length));
    EXPECT_EQ(TimeLine_GetCount(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_GetName(0), "tl_intro");
    EXPECT_EQ(TimeLine_FindByName("tl_empty"), 2);
    CTimeLine* t = TimeLine_Get(0);
    EXPECT_EQ(Times(*t), (std::vector<int32_t>{0, 30, 60}));
    ASSERT_NE(TimeLineEntry_Event(t->GetMomentEntry(0)), nullptr);
    EXPECT_NE(TimeLineEntry_Event(t->GetMomentEntry(0))->code, nullptr);
    EXPECT_EQ(TimeLineEntry_Event(t->GetMomentEntry(1))->code, nullptr);
    EXPECT_EQ(TimeLine_Get(2)->GetMomentCount(), 0);
    EXPECT_TRUE(TimeLine_Prepare());
    for (int k = 0; k < 3; ++k)
        if (TimeLine_Exists(k))
            for (int m = 0; m < TimeLine_Get(k)->GetMomentCount(); ++m)
                delete TimeLineEntry_Event(TimeLine_Get(k)->GetMomentEntry(m))->code;
}

TEST_F(TimeLineTest, DamagedChunksAreRefused) {
    DataFileWriter writer;
    Zvpack_WriteTMLN(writer, {TimeLineInfo{"a", {{0, 1}, {5, 2}}}});
    std::vector<uint8_t> file = writer.Build();
    size_t body = writer.PayloadOffset("TMLN");
    size_t length = writer.Chunk("TMLN").Size();
    auto patch = [&](std::vector<uint8_t> bytes, size_t at, uint32_t v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    uint32_t record = 0;
    std::memcpy(&record, file.data() + body + 4, 4);
    std::vector<std::vector<uint8_t>> damaged = {
        patch(file, body, 1000000),             // more entries than the body holds
        patch(file, body + 4, 0xFFFFFF00u),     // record outside the file
        patch(file, record + 4, 0x7FFFFFFF),    // moment count beyond the data
        patch(file, record + 12, 0xFFFFFFF0u),  // action list outside the file
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        ByteView image{damaged[i].data(), damaged[i].size()};
        EXPECT_FALSE(TimeLine_LoadChunk(image, body, length)) << i;
        EXPECT_EQ(TimeLine_CountExisting(), 0) << i;
    }
    ByteView cut{file.data(), body + 2};
    EXPECT_FALSE(TimeLine_LoadChunk(cut, body, length));
}

TEST_F(TimeLineTest, ADamagedChunkKeepsTheTableItFound) {
    DataFileWriter writer;
    Zvpack_WriteTMLN(writer, {TimeLineInfo{"tl_a", {{0, -1}}}, TimeLineInfo{"tl_b", {{5, -1}, {9, -1}}}});
    std::vector<uint8_t> file = writer.Build();
    const size_t body = writer.PayloadOffset("TMLN");
    const size_t length = writer.Chunk("TMLN").Size();
    ASSERT_TRUE(TimeLine_LoadChunk(ByteView{file.data(), file.size()}, body, length));
    CTimeLine* kept = TimeLine_Get(1);
    // The first record reads; the second one's moment count runs past the data.
    uint32_t second = 0;
    std::memcpy(&second, file.data() + body + 8, 4);
    std::vector<uint8_t> damaged = file;
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(damaged.data() + second + 4, &huge, 4);
    EXPECT_FALSE(TimeLine_LoadChunk(ByteView{damaged.data(), damaged.size()}, body, length));
    EXPECT_EQ(TimeLine_GetCount(), 2);
    EXPECT_EQ(TimeLine_Get(1), kept);
    EXPECT_EQ(kept->GetMomentCount(), 2);
    EXPECT_STREQ(TimeLine_GetName(0), "tl_a");
    EXPECT_EQ(TimeLine_FindByName("tl_b"), 1);
}

}  // namespace

}  // namespace test_objects_timeline
