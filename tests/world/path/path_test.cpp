// Paths: the computed polyline of straight and smooth, open and closed paths, positions at a
// fraction, editing and transforms, the table and the PATH chunk through the zvpack writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/world/path/path.h"
#include "tests/core/error/raise_capture.h"
#include "tools/zvpack/lib/path.h"

namespace test_world_path {

namespace {

struct Pt {
    float x, y;
};

CPath Make(int32_t kind, bool closed, int32_t precision, std::vector<PathPoint> points) {
    CPath p;
    p.SetKind(kind);
    p.SetClosed(closed);
    p.SetPrecision(precision);
    for (const PathPoint& q : points) p.AddPoint(q.x, q.y, q.speed);
    return p;
}

std::vector<Pt> Computed(const CPath& p) {
    std::vector<Pt> out;
    for (int32_t i = 0; i < p.GetComputedCount(); ++i)
        out.push_back({p.GetComputed(i).x, p.GetComputed(i).y});
    return out;
}

void ExpectPoints(const std::vector<Pt>& got, const std::vector<Pt>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "point " << i;
    }
}

class PathTable : public ::testing::Test {
  protected:
    void TearDown() override { Path_ResetTable(); }
    RaiseCapture errors;
};

}  // namespace

TEST(Path, ComputedPointsOfStraightAndSmoothPaths) {
    struct Case {
        const char* what;
        int32_t kind;
        bool closed;
        int32_t precision;
        std::vector<PathPoint> points;
        std::vector<Pt> computed;
        float length;
    };
    const std::vector<Case> cases = {
        {"straight open", 0, false, 4, {{0, 0, 100}, {100, 0, 100}}, {{0, 0}, {100, 0}}, 100},
        {"straight closed", 0, true, 4, {{0, 0, 100}, {100, 0, 100}}, {{0, 0}, {100, 0}, {0, 0}}, 200},
        {"smooth open depth 0",
         1,
         false,
         0,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{0, 0}, {100, 100}},
         141.42136f},
        {"smooth open depth 1",
         1,
         false,
         1,
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         {{0, 0}, {87.5f, 12.5f}, {100, 100}},
         88.38835f + 88.38835f},
        {"smooth closed single point", 1, true, 4, {{7, 9, 100}}, {{7, 9}, {7, 9}}, 0},
        {"smooth open two points", 1, false, 4, {{0, 0, 100}, {10, 0, 100}}, {{0, 0}, {10, 0}}, 10},
        {"empty", 1, true, 4, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPath p = Make(c.kind, c.closed, c.precision, c.points);
        ExpectPoints(Computed(p), c.computed);
        EXPECT_NEAR(p.GetLength(), c.length, 1e-3);
    }
}

TEST(Path, SmoothClosedSquareStaysInsideItsCornersAndCloses) {
    // Depth 2 on a closed square: each corner segment gives the midpoint and one point either side.
    CPath p = Make(1, true, 2, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}});
    ASSERT_EQ(p.GetComputedCount(), 4 * 3 + 1);
    EXPECT_FLOAT_EQ(p.GetComputed(1).x, 87.5f);  // the first segment's curve midpoint
    EXPECT_FLOAT_EQ(p.GetComputed(1).y, 12.5f);
    EXPECT_FLOAT_EQ(p.GetComputed(12).x, p.GetComputed(0).x);
    EXPECT_FLOAT_EQ(p.GetComputed(12).y, p.GetComputed(0).y);
}

TEST(Path, PositionAtAFraction) {
    struct Case {
        const char* what;
        bool closed;
        float t;
        float x, y, speed;
    };
    const std::vector<Case> cases = {
        {"quarter open", false, 0.25f, 25, 0, 125},
        {"start", false, 0.0f, 0, 0, 100},
        {"end", false, 1.0f, 100, 0, 200},
        {"below 0 clamps", false, -3.0f, 0, 0, 100},
        {"above 1 clamps", false, 7.0f, 100, 0, 200},
        {"closed three quarters", true, 0.75f, 50, 0, 150},
        {"closed middle", true, 0.5f, 100, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPath p = Make(0, c.closed, 4, {{0, 0, 100}, {100, 0, 200}});
        float x, y, s;
        p.GetPosition(c.t, &x, &y, &s);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_FLOAT_EQ(s, c.speed);
    }
    CPath empty;
    EXPECT_FLOAT_EQ(empty.GetX(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(empty.GetSpeed(0.5f), 100.0f);
    CPath single = Make(1, true, 4, {{7, 9, 30}});
    for (float t : {0.0f, 0.3f, 1.0f}) {
        EXPECT_FLOAT_EQ(single.GetX(t), 7.0f);
        EXPECT_FLOAT_EQ(single.GetSpeed(t), 30.0f);
    }
}

TEST(Path, EditingSettingsAndTransforms) {
    CPath p;
    EXPECT_TRUE(p.GetClosed());
    EXPECT_EQ(p.GetPrecision(), 4);
    p.SetPrecision(12);
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetPrecision(-2);
    EXPECT_EQ(p.GetPrecision(), 0);
    p.SetKind(5);
    EXPECT_EQ(p.GetKind(), 0);
    p.SetClosed(false);
    EXPECT_EQ(p.AddPoint(0, 0, 100), 0);
    EXPECT_EQ(p.AddPoint(20, 0, 100), 1);
    p.InsertPoint(1, 10, 0, 50);
    p.InsertPoint(9, 99, 99, 99);  // outside: nothing
    p.ChangePoint(5, 1, 1, 1);     // outside: nothing
    ASSERT_EQ(p.GetPointCount(), 3);
    EXPECT_FLOAT_EQ(p.GetPoint(1).speed, 50.0f);
    EXPECT_FLOAT_EQ(p.GetPoint(7).x, 0.0f);
    EXPECT_FLOAT_EQ(p.GetLength(), 20.0f);

    p.Append(&p);  // doubles its own points
    EXPECT_EQ(p.GetPointCount(), 6);
    p.DeletePoint(5);
    p.DeletePoint(4);
    p.DeletePoint(3);
    p.Reverse();
    EXPECT_FLOAT_EQ(p.GetPoint(0).x, 20.0f);

    // Rotating by 90 degrees about the centre (10, 0) takes the right end above it.
    p.Rotate(90);
    EXPECT_NEAR(p.GetPoint(0).x, 10.0f, 1e-4);
    EXPECT_NEAR(p.GetPoint(0).y, -10.0f, 1e-4);
    p.Rotate(-90);
    p.Rescale(2, 1);
    EXPECT_NEAR(p.GetPoint(0).x, 30.0f, 1e-4);
    p.Mirror();
    EXPECT_NEAR(p.GetPoint(0).x, -10.0f, 1e-4);
    p.Shift(5, 3);
    p.Flip();
    EXPECT_NEAR(p.GetPoint(0).y, 3.0f, 1e-4);
    float cx, cy;
    p.GetCentre(&cx, &cy);
    EXPECT_NEAR(cx, 15.0f, 1e-4);

    CPath copy;
    copy.Assign(&p);
    EXPECT_EQ(copy.GetPointCount(), 3);
    EXPECT_FALSE(copy.GetClosed());
    p.Clear();
    EXPECT_EQ(p.GetPointCount(), 0);
    EXPECT_FLOAT_EQ(p.GetLength(), 0.0f);
    EXPECT_FALSE(p.GetClosed());  // settings stay
}

TEST_F(PathTable, AddDuplicateDeleteAssignAndNames) {
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_GetName(1), "__newpath1");
    Path_Find(0)->AddPoint(3, 4, 100);
    EXPECT_EQ(Path_Duplicate(0), 2);
    EXPECT_EQ(Path_Find(2)->GetPointCount(), 1);
    EXPECT_EQ(Path_Duplicate(9), -1);
    EXPECT_TRUE(Path_Delete(1));
    EXPECT_FALSE(Path_Delete(1));
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    EXPECT_EQ(Path_Add(), 3);  // slots are never reused
    EXPECT_EQ(Path_GetCount(), 4);
    EXPECT_EQ(Path_FindByName("__newpath2"), 2);
    EXPECT_EQ(Path_FindByName("__NEWPATH2"), -1);

    // An empty target gets a new path; the name stays empty.
    EXPECT_TRUE(Path_Assign(1, 0));
    EXPECT_EQ(Path_Find(1)->GetPointCount(), 1);
    EXPECT_STREQ(Path_GetName(1), "");
    EXPECT_FALSE(Path_Assign(9, 0));
    EXPECT_EQ(errors.MessageOf([] { Path_Assign(0, 0); }), "ERROR: Can not assign a path to itself!");
    std::vector<int32_t> ids;
    Path_ListIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3}));
    Path_Delete(3);
    int32_t highest = 0, slots = 0;
    EXPECT_EQ(Path_Count(&highest, &slots), 3);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(slots, 4);
}

TEST_F(PathTable, ChunkRoundTripThroughTheWriter) {
    DataFileWriter writer;
    PathInfo smooth{"pth_smooth", 1, true, 12, {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}}};
    PathInfo line{"pth_line", 0, false, 4, {{10, 20, 100}, {110, 20, 100}}};
    Zvpack_WritePATH(writer, {smooth, std::nullopt, line});
    std::vector<uint8_t> file = writer.Build();
    ByteView image{file.data(), file.size()};
    ASSERT_TRUE(Path_LoadChunk(image, writer.PayloadOffset("PATH"), writer.Chunk("PATH").Size()));
    ASSERT_EQ(Path_GetCount(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_GetName(0), "pth_smooth");
    EXPECT_EQ(Path_FindByName("pth_line"), 2);
    const CPath* s = Path_Find(0);
    EXPECT_EQ(s->GetKind(), 1);
    EXPECT_TRUE(s->GetClosed());
    EXPECT_EQ(s->GetPrecision(), 12);  // not clamped when read
    EXPECT_FLOAT_EQ(s->GetPoint(1).speed, 50.0f);
    const CPath* l = Path_Find(2);
    EXPECT_FALSE(l->GetClosed());
    EXPECT_FLOAT_EQ(l->GetLength(), 100.0f);
    EXPECT_FLOAT_EQ(l->GetX(0.5f), 60.0f);
}

TEST_F(PathTable, DamagedChunksAreRefusedAndLoseNothing) {
    Path_Add();
    DataFileWriter writer;
    Zvpack_WritePATH(writer, {PathInfo{"p", 0, false, 4, {{0, 0, 100}, {1, 1, 100}}}});
    std::vector<uint8_t> file = writer.Build();
    const size_t body = writer.PayloadOffset("PATH");
    const size_t length = writer.Chunk("PATH").Size();
    uint32_t record = 0;
    std::memcpy(&record, &file[body + 4], 4);
    struct Damage {
        const char* what;
        size_t at;  // file offset
        uint32_t value;
    };
    for (const Damage& d :
         {Damage{"path count", body, 0x40000000u}, Damage{"record offset", body + 4, 0xFFFFFFF0u},
          Damage{"point count", record + 16u, 0x7FFFFFFFu},
          Damage{"point count past the file", record + 16u, 0x00100000u}}) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = file;
        std::memcpy(&bad[d.at], &d.value, 4);
        ByteView image{bad.data(), bad.size()};
        EXPECT_FALSE(Path_LoadChunk(image, body, length));
        EXPECT_EQ(Path_GetCount(), 1);
        EXPECT_STREQ(Path_GetName(0), "__newpath0");
    }
}

TEST(Path, PointCountsPastTheLimitAreRefused) {
    RaiseCapture errors;
    CPath p;
    p.SetKind(0);
    for (int i = 0; i < 4; ++i) p.AddPoint(static_cast<float>(i), 0, 100);
    // Doubling a path by appending it to itself stops at the cap with an error, not an allocation.
    EXPECT_EQ(errors.MessageOf([&] {
        for (int i = 0; i < 20; ++i) p.Append(&p);
    }),
              "path point count 2097152 is over the limit of 1048576");
    EXPECT_LE(p.GetPointCount(), PATH_MAX_POINTS);
}

}  // namespace test_world_path

namespace test_world_path {

namespace {

// A smooth closed record from a data file with a precision past 8 over points far apart.
std::vector<uint8_t> DeepSmoothRecord(uint32_t precision, float reach) {
    std::vector<uint8_t> bytes;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto real = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        word(v);
    };
    word(1);
    word(1);
    word(precision);
    word(3);
    for (const PathPoint& p : {PathPoint{0, 0, 100}, PathPoint{reach, 0, 100}, PathPoint{reach, reach, 100}}) {
        real(p.x);
        real(p.y);
        real(p.speed);
    }
    return bytes;
}

std::vector<int32_t> g_drawnCounts;

}  // namespace

// The chunk keeps its precision as it stands; the polyline it makes stops at the computed points'
// cap (4194304) rather than subdividing for ever, and the course still closes on its first point.
TEST(Path, ADeepSmoothRecordStopsAtTheComputedPointsCap) {
    const std::vector<uint8_t> bytes = DeepSmoothRecord(60, 1e12f);
    CPath p;
    ASSERT_TRUE(p.LoadFromChunk(ByteView{bytes.data(), bytes.size()}, 0));
    EXPECT_EQ(p.GetPrecision(), 60);
    EXPECT_EQ(p.GetComputedCount(), 1 << 22);
    const std::vector<uint8_t> shallow = DeepSmoothRecord(12, 100.0f);
    ASSERT_TRUE(p.LoadFromChunk(ByteView{shallow.data(), shallow.size()}, 0));
    EXPECT_EQ(p.GetPrecision(), 12);
    EXPECT_LT(p.GetComputedCount(), 1000);
    EXPECT_EQ(p.GetComputed(p.GetComputedCount() - 1).x, p.GetComputed(0).x);
}

// A vertex every four pixels, at most 1048576 of them: a course a billion pixels long is drawn
// coarser rather than asking for more vertices than a batch holds.
TEST(Path, DrawingGivesAVertexEveryFourPixelsUpToTheCap) {
    g_drawnCounts.clear();
    g_PathDrawHooks.lineStrip = [](const float*, int32_t count) { g_drawnCounts.push_back(count); };
    for (const float length : {2.0f, 6.0f, 1e9f}) {
        CPath open = Make(0, false, 4, {{0, 0, 100}, {length, 0, 100}});
        open.Draw(0, 0, true);
        CPath closed = Make(0, false, 4, {{0, 0, 100}, {length / 2, 0, 100}});
        closed.SetClosed(true);
        closed.Draw(0, 0, true);
    }
    g_PathDrawHooks = PathDrawHooks{};
    EXPECT_EQ(g_drawnCounts, (std::vector<int32_t>{2, 3, 1 << 20, (1 << 20) + 1}));
}

}  // namespace test_world_path
