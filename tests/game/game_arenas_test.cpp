// The game's arenas on its own data file (content/game built by zvpack): every outline table as
// transcribed, the outline routine's arguments and calls, the arena objects at Create and Room Start
// with their pose, the arena copy, and pieces dropped over each arena coming to rest inside it.
//
// The tests put rooms of their own in front of the game's: a copy of content/game whose first room
// holds the game's GlobalManager and whose next rooms each hold one arena in a world of 32 pixels a
// metre.
#include <gtest/gtest.h>

#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/arenas/arenas.h"
#include "game/arenas/outline.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/sprites/sprite.h"
#include "runner/world/physics/physics_fixture.h"
#include "runner/world/physics/physics_object.h"
#include "runner/world/physics/physics_world.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/ds_probe.h"
#include "tests/game/game_arenas_content.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_arenas {

using arenas::OutlineTable;

namespace {

constexpr double kScale = 1.0 / 32;  // metres a pixel
constexpr double kCentreX = 960, kCentreY = 540;
constexpr double kPieceRadius = 16;

// ---- the tables as given -------------------------------------------------------------------------

struct TableFacts {
    const char* script;
    std::vector<int> counts;  // points of each polygon
    double minX, maxX, minY, maxY;
    double props[8];
};

const double kA12[8] = {0, 0, 0, 0, 0, 0.2, 0, 1};
const double kA22[8] = {0, 0, 0, 0, 0.1, 0.2, 0, 1};

#define P(...) \
    { __VA_ARGS__ }
const std::vector<TableFacts> kFacts = {
    {"arena_challenge", {5, 6, 6}, -241.91, 245.7, -145.93, 436.72, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena1_N", {5, 5, 4}, -394.95, 395.48, -161.65, 379.95, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena1_L", {5, 4, 5}, -505.58, 504.46, -129.65, 388.13, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena2_Normal", {6, 5, 6, 5}, -395.36, 394.76, -159.17, 380.49, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena2_L", {5, 4, 3, 5, 5}, -500.11, 498.62, -128.87, 377.34, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena3_N",
     {7, 3, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4, 4, 3, 3, 4, 5, 4, 4, 4, 3, 3},
     -406.52,
     405.91,
     -93.8,
     392.61,
     P(10, 0, 0, 0, 0.1, 0.15, 0, 1)},
    {"Arena3_L",
     {8, 3, 4, 3, 4, 4, 3, 4, 5, 3, 4, 3, 4, 4, 3, 4, 3, 3, 4, 4, 3},
     -508.33,
     510.32,
     -76.53,
     412.28,
     P(0, 0, 0, 0, 0, 0.15, 0, 1)},
    {"fixscrew",
     {7, 7, 4, 3, 3, 4, 4, 4, 4},
     -49.26,
     48.34,
     -18.86,
     18.89,
     P(5, 0.2, 0, 0.1, 0.1, 0.01, 0, 1)},
    {"Test_Max", {4, 4, 4, 3}, -905.03, 941.85, -141.86, 422.16, P(0.5, 0.1, 0, 0.1, 0.1, 0.2, 0, 1)},
    {"Jshape", {4, 4}, -30.27, 29.92, -44.02, 43.92, P(5, 0, 0, 0.1, 0.1, 0.2, 0, 1)},
    {"Lshape", {4, 4}, -66.34, 65.94, -97.92, 97.69, P(10, 0, 0, 0.1, 0.1, 0.2, 0, 1)},
    {"Sshape", {4, 5}, -56.84, 56.73, -84.83, 84.88, P(10, 0, 0, 0.1, 0.1, 0.2, 0, 1)},
    {"Tshape", {4, 4, 4}, -168.56, 168.09, -113.8, 112.95, P(15, 0, 0, 0.1, 0.1, 0.2, 0, 1)},
    {"Zshape", {4, 4, 4}, -46.77, 46.89, -69.45, 68.94, P(5, 0.1, 0, 0.1, 0.1, 0.2, 0, 1)},
    {"Arena7_Bis", {6, 7, 5}, -401.07, 400.6, -161.08, 523.05, P(10, 0, 0, 0.1, 0.1, 0, 0, 1)},
    {"Arena7_N", {6, 5, 5, 5, 5, 5, 5, 5}, -485.69, 483.78, -268.79, 428.68, P(0, 0, 0, 0, 0.1, 0.2, 0, 1)},
    {"ArenaLarge1", {4, 3, 4, 5}, -526.88, 529.81, -134.45, 357.12, P(0, 0, 0, 0, 0.1, 0.2, 0, 1)},
    {"Arene1", {4, 4, 4}, -393.26, 394.74, -165.61, 360.29, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"TriangleArena", {4, 5}, -472.24, 458.34, -171.47, 426.84, P(0, 0, 0, 0, 0.1, 0.2, 0, 1)},
    {"FixDC_1_L", {5, 5, 5, 6, 6, 5}, -473.85, 474.05, -234.06, 422.56, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_1", {5, 5, 5, 6, 6, 5}, -393.7, 391.94, -234.06, 419.61, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_2_L", {5, 5, 5, 5, 4}, -444.88, 444.61, -158.48, 422.61, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_2", {5, 5, 5, 5, 4}, -389.65, 390.97, -105.42, 422.61, P(0.5, 0.1, 0, 0.1, 0.1, 0.2, 0, 1)},
    {"FixDC_3_L", {6, 5, 5}, -438.19, 360.96, -248.78, 435.01, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_3", {6, 5, 5}, -385.67, 350.51, -186.82, 435.01, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_4_L", {6, 5, 3, 4, 4, 5}, -400.77, 394.91, -193.53, 383.13, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_4", {6, 5, 3, 4, 4, 5}, -354.65, 354.27, -162.73, 382.63, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_5",
     {6, 3, 4, 5, 4, 5, 5, 5, 4, 5, 4},
     -442.32,
     444.37,
     -140.35,
     426.43,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_5_L",
     {6, 3, 4, 4, 5, 4, 3, 4, 4, 6, 5, 5, 3},
     -481.88,
     482.76,
     -140.25,
     437.55,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_6",
     {4, 6, 5, 5, 5, 5, 4, 4, 7, 4, 3},
     -511.11,
     398.69,
     -155.73,
     490.13,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_6_L",
     {4, 5, 6, 5, 6, 4, 5, 5, 4, 4, 4},
     -523.21,
     414.49,
     -158.35,
     490.35,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC7_N",
     {5, 5, 4, 4, 5, 3, 5, 3, 3, 4, 4, 4, 3, 4, 4, 4, 3, 5, 5, 4, 4},
     -410.38,
     411.39,
     -147.1,
     472.3,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_7_L",
     {5, 4, 3, 4, 5, 3, 3, 4, 4, 5, 3, 4, 3, 5, 3, 4, 4, 4, 3, 4, 5, 4, 4},
     -478.18,
     477.17,
     -170.84,
     454.79,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_8",
     {5, 3, 4, 5, 3, 5, 3, 3, 5, 3, 4, 4, 4, 4, 3},
     -390.42,
     390.47,
     -150.39,
     419.78,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"FixDC_8_L",
     {5, 3, 3, 4, 5, 3, 3, 3, 3, 4, 5, 4, 4, 5, 4},
     -453.9,
     452.96,
     -163.32,
     419.78,
     P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    // Our own, in the others' style.
    {"Arena4_N", {5, 4, 4, 4, 5}, -404.62, 387.15, -153.17, 390.12, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena4_L", {5, 4, 4, 4, 5}, -508.31, 493.49, -145.2, 390.26, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena5_N", {5, 4, 4, 5}, -403.91, 384.3, -152.34, 382.6, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena5_L", {5, 4, 4, 5}, -510.4, 495.15, -146.3, 388.9, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena6_N", {5, 4, 4, 5}, -951.6, 951.6, -152.9, 366.2, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
    {"Arena6_L", {5, 4, 4, 4, 4, 5}, -951.6, 951.6, -152.9, 466.2, P(0, 0, 0, 0, 0, 0.2, 0, 1)},
};
#undef P

// Distinct points where the Parts count them (neighbours repeat the corners they share).
const std::map<std::string, int> kDistinct = {{"FixDC_5", 40},   {"FixDC_5_L", 45}, {"FixDC_6", 42},
                                              {"FixDC_6_L", 42}, {"FixDC7_N", 65},  {"FixDC_7_L", 68},
                                              {"FixDC_8", 44},   {"FixDC_8_L", 44}};

const OutlineTable& Table(const char* script) {
    const OutlineTable* t = arenas::Arenas_FindOutline(script);
    EXPECT_NE(t, nullptr) << script;
    return *t;
}

struct Pt {
    double x, y;
    bool operator==(const Pt&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Pt& p) {
    return o << "(" << p.x << ", " << p.y << ")";
}

std::vector<Pt> Polygon(const OutlineTable& t, int k) {
    std::vector<Pt> out;
    for (int i = 0; i < t.polygons[k].count; ++i)
        out.push_back({t.polygons[k].points[i].x, t.polygons[k].points[i].y});
    return out;
}

// A polygon as the routine adds it: the base added, then mirrored; rows reversed when one axis is.
std::vector<Pt> Added(const std::vector<Pt>& rows, bool mx, bool my, double bx = 0, double by = 0) {
    std::vector<Pt> out;
    const int n = static_cast<int>(rows.size());
    for (int i = 0; i < n; ++i) {
        const Pt& r = rows[mx != my ? n - 1 - i : i];
        out.push_back({(r.x + bx) * (mx ? -1 : 1), (r.y + by) * (my ? -1 : 1)});
    }
    return out;
}

// The runner's check after every added point, in metres: the smallest value of the rule's expression.
double WorstTurn(const std::vector<Pt>& points) {
    double worst = 1e300;
    for (size_t n = 3; n <= points.size(); ++n)
        for (size_t i = 0; i < n; ++i) {
            const size_t k = (i + 1) % n;
            const Pt a{points[i].x * kScale, points[i].y * kScale},
                b{points[k].x * kScale, points[k].y * kScale};
            for (size_t j = 0; j < n; ++j) {
                if (j == i || j == k) continue;
                const Pt p{points[j].x * kScale, points[j].y * kScale};
                worst = std::min(worst, (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y));
            }
        }
    return worst;
}

TEST(GameArenaTables, EveryOutlineAsGivenConvexInEveryMirrorAndWholeInTheLibrary) {
    ASSERT_EQ(arenas::kOutlineTableCount, 41);
    ASSERT_EQ(kFacts.size(), 41u);
    for (const TableFacts& f : kFacts) {
        SCOPED_TRACE(f.script);
        const OutlineTable& t = Table(f.script);
        ASSERT_EQ(t.count, static_cast<int>(f.counts.size()));
        const double* props = &t.properties.density;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(props[i], f.props[i]) << "property " << i;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        std::set<std::pair<double, double>> distinct;
        int total = 0;
        for (int k = 0; k < t.count; ++k) {
            const std::vector<Pt> rows = Polygon(t, k);
            EXPECT_EQ(static_cast<int>(rows.size()), f.counts[k]) << "polygon " << k + 1;
            for (const Pt& p : rows) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                distinct.insert({p.x, p.y});
                // Two decimals at most.
                EXPECT_NEAR(p.x * 100, std::round(p.x * 100), 1e-6);
                EXPECT_NEAR(p.y * 100, std::round(p.y * 100), 1e-6);
            }
            total += static_cast<int>(rows.size());
            for (int mirror = 0; mirror < 4; ++mirror)
                EXPECT_GT(WorstTurn(Added(rows, mirror & 1, mirror & 2)), -1e-5)
                    << "polygon " << k + 1 << " mirror case " << mirror;
            // The library keeps every vertex at the game's scale: no weld, no dropped corner.
            std::vector<b2Vec2> v;
            for (const Pt& p : rows)
                v.emplace_back(static_cast<float>(p.x * kScale), static_cast<float>(p.y * kScale));
            b2PolygonShape shape;
            shape.Set(v.data(), static_cast<int32_t>(v.size()));
            EXPECT_EQ(shape.m_count, static_cast<int32_t>(v.size())) << "polygon " << k + 1;
        }
        EXPECT_EQ(minX, f.minX);
        EXPECT_EQ(maxX, f.maxX);
        EXPECT_EQ(minY, f.minY);
        EXPECT_EQ(maxY, f.maxY);
        if (auto d = kDistinct.find(f.script); d != kDistinct.end()) {
            EXPECT_EQ(static_cast<int>(distinct.size()), d->second);
        }
        // Every corner a polygon shares with a neighbour is written identically: near misses are
        // transcription slips, except where the Parts say the tables have them (7: hairlines).
        if (std::string(f.script).find("7") == std::string::npos && std::string(f.script) != "Arena3_N" &&
            std::string(f.script) != "Arena3_L")
            for (const auto& a : distinct)
                for (const auto& b : distinct)
                    if (a != b) {
                        EXPECT_GT(std::hypot(a.first - b.first, a.second - b.second), 0.005)
                            << "(" << a.first << ", " << a.second << ") and (" << b.first << ", " << b.second
                            << ")";
                    }
        (void)total;
    }
}

TEST(GameArenaTables, TheSpotValuesOfTheParts) {
    const auto poly = [](const char* s, int k) { return Polygon(Table(s), k - 1); };
    // Arena2_L polygon 1 in its four mirror cases.
    const std::vector<Pt> a2 = poly("Arena2_L", 1);
    EXPECT_EQ(Added(a2, false, false).front(), (Pt{-334.17, 377.05}));
    EXPECT_EQ(Added(a2, false, false).back(), (Pt{-297.99, 376.99}));
    EXPECT_EQ(Added(a2, true, false).front(), (Pt{297.99, 376.99}));
    EXPECT_EQ(Added(a2, true, false).back(), (Pt{334.17, 377.05}));
    EXPECT_EQ(Added(a2, false, true).front(), (Pt{-297.99, -376.99}));
    EXPECT_EQ(Added(a2, true, true).front(), (Pt{334.17, -377.05}));
    EXPECT_EQ(poly("Arena3_N", 1).size(), 7u);
    EXPECT_EQ(poly("Arena3_N", 1).front(), (Pt{-392.07, -93.37}));
    EXPECT_EQ(poly("Arena3_N", 1).back(), (Pt{-404.46, -73.03}));
    EXPECT_EQ(poly("fixscrew", 1).front(), (Pt{-47.26, -7.15}));
    EXPECT_EQ(poly("Jshape", 1),
              (std::vector<Pt>{{29.92, 43.92}, {-30.27, 43.8}, {-29.9, 13.86}, {29.87, 14.12}}));
    EXPECT_EQ(Added(poly("Jshape", 1), true, false),
              (std::vector<Pt>{{-29.87, 14.12}, {29.9, 13.86}, {30.27, 43.8}, {-29.92, 43.92}}));
    EXPECT_NEAR(Added(poly("Lshape", 1), true, false, 10).front().x, -11.34, 1e-9);
    EXPECT_EQ(poly("Tshape", 1),
              (std::vector<Pt>{{55.07, -0.71}, {-55.23, -0.72}, {-56.37, -112.28}, {53.94, -113.8}}));
    EXPECT_EQ(
        Added(poly("FixDC_1", 2), true, false),
        (std::vector<Pt>{
            {-387.52, 341.70}, {327.47, 342.53}, {323.44, 389.68}, {-5.63, 419.61}, {-387.12, 385.64}}));
    EXPECT_EQ(poly("FixDC_2", 5),
              (std::vector<Pt>{{141.29, 408.85}, {122.84, 342.01}, {390.11, 343.72}, {390.97, 384.10}}));
    EXPECT_EQ(Added(poly("FixDC_4", 3), true, false),
              (std::vector<Pt>{{319.04, 377.63}, {-31.85, 377.57}, {319.05, 371.88}}));
    EXPECT_EQ(poly("FixDC_5", 2), (std::vector<Pt>{{-209.74, 394.36}, {-210.05, 326.05}, {-126.82, 406.8}}));
    const std::vector<Pt> dc6 = poly("FixDC_6_L", 1);
    EXPECT_EQ(dc6, (std::vector<Pt>{{-410.25, 1.66}, {-409.66, 81.74}, {-518.23, 47.06}, {-523.21, 32.48}}));
    EXPECT_EQ(Added(dc6, true, false),
              (std::vector<Pt>{{523.21, 32.48}, {518.23, 47.06}, {409.66, 81.74}, {410.25, 1.66}}));
    EXPECT_EQ(Added(dc6, true, true),
              (std::vector<Pt>{{410.25, -1.66}, {409.66, -81.74}, {518.23, -47.06}, {523.21, -32.48}}));
    // The mirror images of the shared corners stay shared: the same arithmetic on equal inputs.
    EXPECT_EQ(std::string(Table("TriangleArena").script), "TriangleArena");
}

// ---- the game's data file with the tests' rooms in front ----------------------------------------

// Drawing 33 arena sprites takes a while: the data file is built once for all the tests.
const E2EOptions& ArenasGame() {
    static const E2EOptions options =
        ContentGame_BuiltByCommand(ArenasTest_ContentFolder(ContentGame_Folder("game"), testing::TempDir()));
    return options;
}

const char* const kEmptyRoom = "ArenasTest_Empty";
const char* const kCopyRoom = "ArenasTest_Copy";

// The runner's state read as a script would, on the given instance.
struct Game {
    E2EHarness h{ArenasGame()};
    // A new run's state, then the pose globals as a new run sets them: the room's centre, unturned.
    Game() {
        EXPECT_TRUE(h.Start());
        EXPECT_TRUE(GameSteps_RunScript("CreateGame", h.FirstInstance("GlobalManager"), {0}));
        Call(Any(), "application_surface_enable", {Val(0)});
        SetGlobal("arenarot", 0);
        SetGlobal("arenax", kCentreX);
        SetGlobal("arenay", kCentreY);
    }
    CInstance* Any() { return h.Instances().empty() ? nullptr : h.Instances().front(); }
    void GoTo(const std::string& name) {
        const int room = static_cast<int>(Call(Any(), "asset_get_index", {Val(name.c_str())}).Real());
        Call(Any(), "room_goto", {Val(room)});
        h.RunFrames(1);
        EXPECT_EQ(h.CurrentRoom(), room) << name;
    }
    CInstance* Made(const char* object, double x = kCentreX, double y = kCentreY) {
        const Val id = Call(Any(), "instance_create_depth",
                            {Val(x), Val(y), Val(0), Call(Any(), "asset_get_index", {Val(object)})});
        for (CInstance* i : h.Instances())
            if (i->id == static_cast<int32_t>(id.Real())) return i;
        return nullptr;
    }
    std::vector<double> CurrentFix(CInstance* inst) {
        std::vector<double> out;
        const Val list = Call(inst, "variable_instance_get", {Val(inst->id), Val("current_fix")});
        if (list.Kind() != VALUE_ARRAY) return out;
        const int n = static_cast<int>(Call(inst, "array_length", {list}).Real());
        for (int i = 0; i < n; ++i) out.push_back(Call(inst, "array_get", {list, Val(i)}).Real());
        return out;
    }
    void SetGlobal(const char* name, double v) { Call(Any(), "variable_global_set", {Val(name), Val(v)}); }
    double Builtin(CInstance* inst, const char* name) { return h.InstanceReal(inst, name); }
};

// Runs an outline script on an instance with the given arguments (a missing one stays missing).
std::string RunOutline(CInstance* inst, const char* script, std::vector<Val> args = {}) {
    const OutlineTable& t = Table(script);
    return ErrorOf([&] {
        std::vector<RValue*> pointers;
        for (Val& a : args) pointers.push_back(&a.v);
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        arenas::Arenas_RunOutline(t.script, t, inst, inst, &result, static_cast<int>(pointers.size()),
                                  pointers.data());
    });
}

// ---- the recording stand-in: every fixture built-in the routine calls, with its arguments --------

struct Recorded {
    std::string name;
    std::vector<double> args;
    double result = 0;
};
std::vector<Recorded> g_calls;
std::map<std::string, BuiltinFunction> g_original;
const char* const kRecorded[] = {"physics_fixture_create",
                                 "physics_fixture_set_polygon_shape",
                                 "physics_fixture_add_point",
                                 "variable_instance_exists",
                                 "physics_remove_fixture",
                                 "physics_fixture_set_density",
                                 "physics_fixture_set_restitution",
                                 "physics_fixture_set_collision_group",
                                 "physics_fixture_set_linear_damping",
                                 "physics_fixture_set_angular_damping",
                                 "physics_fixture_set_friction",
                                 "physics_fixture_set_sensor",
                                 "physics_fixture_set_awake",
                                 "physics_fixture_bind_ext",
                                 "physics_fixture_delete"};

template <int N>
void Recorder(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Recorded r{kRecorded[N], {}};
    for (int32_t i = 0; i < argc; ++i)
        r.args.push_back(RValue_Kind(&args[i]) == VALUE_STRING ? 0 : RValue_ToReal(&args[i]));
    g_calls.push_back(r);
    const size_t at = g_calls.size() - 1;
    g_original[kRecorded[N]](result, self, other, argc, args);
    if (RValue_Kind(&result) == VALUE_REAL) g_calls[at].result = result.real;
}

template <int... N>
void RecordAll(std::integer_sequence<int, N...>) {
    ((
         g_original[kRecorded[N]] =
             [] {
                 const char* name = nullptr;
                 BuiltinFunction f = nullptr;
                 int32_t id = -1, argc = 0;
                 Function_FindIdByName(kRecorded[N], &id);
                 Function_GetByIndex(id, &name, &f, &argc);
                 // Already recording in this game: keep the built-in found the first time.
                 return f == &Recorder<N> ? g_original[kRecorded[N]] : f;
             }(),
         Function_ReplaceByName(kRecorded[N], &Recorder<N>)),
     ...);
}
void Record() {
    g_calls.clear();
    RecordAll(std::make_integer_sequence<int, static_cast<int>(std::size(kRecorded))>{});
}

std::vector<std::vector<Pt>> AddedPolygons() {
    std::vector<std::vector<Pt>> out;
    for (const Recorded& r : g_calls) {
        if (r.name == "physics_fixture_set_polygon_shape") out.emplace_back();
        if (r.name == "physics_fixture_add_point") out.back().push_back({r.args[1], r.args[2]});
    }
    return out;
}
int CountOf(const char* name) {
    return static_cast<int>(
        std::count_if(g_calls.begin(), g_calls.end(), [&](const Recorded& r) { return r.name == name; }));
}

std::vector<std::vector<Pt>> Expected(const char* script, bool mx, bool my, double bx = 0, double by = 0) {
    const OutlineTable& t = Table(script);
    std::vector<std::vector<Pt>> out;
    for (int k = 0; k < t.count; ++k) out.push_back(Added(Polygon(t, k), mx, my, bx, by));
    return out;
}

// Compares within float rounding: the points went through the script's arithmetic on doubles.
void ExpectPolygons(const std::vector<std::vector<Pt>>& got, const std::vector<std::vector<Pt>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), want[k].size()) << "polygon " << k + 1;
        for (size_t i = 0; i < got[k].size(); ++i) {
            EXPECT_NEAR(got[k][i].x, want[k][i].x, 1e-9) << "polygon " << k + 1 << " point " << i;
            EXPECT_NEAR(got[k][i].y, want[k][i].y, 1e-9) << "polygon " << k + 1 << " point " << i;
        }
    }
}

size_t FixtureCount(CInstance* inst) {
    return inst && inst->physicsObject ? inst->physicsObject->fixtures.size() : 0;
}

TEST(GameArenaOutline, ArgumentsMirrorsOffsetsAndTheOrderOfCalls) {
    Game g;
    g.GoTo(kEmptyRoom);
    CInstance* bare = g.Made("ArenaParent");  // no sprite: no shift
    ASSERT_NE(bare, nullptr);
    Record();
    EXPECT_EQ(RunOutline(bare, "Jshape"), "<no error>");
    ExpectPolygons(AddedPolygons(), Expected("Jshape", false, false));
    // The listed order: every polygon built, then the removal, then each fixture set, bound, deleted.
    std::vector<std::string> names;
    for (const Recorded& r : g_calls) names.push_back(r.name);
    const std::vector<std::string> build = {"physics_fixture_create",    "physics_fixture_set_polygon_shape",
                                            "physics_fixture_add_point", "physics_fixture_add_point",
                                            "physics_fixture_add_point", "physics_fixture_add_point"};
    std::vector<std::string> want = build;
    want.insert(want.end(), build.begin(), build.end());
    want.push_back("variable_instance_exists");
    for (int k = 0; k < 2; ++k) {
        for (int i = 5; i <= 14; ++i) want.push_back(kRecorded[i]);
    }
    EXPECT_EQ(names, want);
    // The property values in the table's order, binding at (0, 0) on the instance.
    const Recorded& density = g_calls[13];
    EXPECT_EQ(density.args[1], 5);
    const Recorded& bind = g_calls[21];
    ASSERT_EQ(bind.name, "physics_fixture_bind_ext");
    EXPECT_EQ(bind.args, (std::vector<double>{bind.args[0], static_cast<double>(bare->id), 0, 0}));
    const std::vector<double> first = g.CurrentFix(bare);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(FixtureCount(bare), 2u);
    // Every template made was deleted.
    for (const Recorded& r : g_calls)
        if (r.name == "physics_fixture_delete") {
            EXPECT_EQ(PhysicsFixture_Find(static_cast<int32_t>(r.args[0])), nullptr);
        }

    struct Case {
        std::vector<double> args;
        bool mx, my;
        double bx;
    };
    const Case cases[] = {{{1}, true, false, 0},
                          {{0, 1}, false, true, 0},
                          {{1, 1}, true, true, 0},
                          {{-1}, true, false, 0},
                          {{2, 0}, true, false, 0},
                          {{0.000001, 0}, false, false, 0},
                          {{1, 0, 10, 0}, true, false, 10},
                          {{0, 0, 0, 0, 1, 0}, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        for (const char* script : {"Arena2_L", "FixDC_8", "Arena7_N", "TriangleArena"}) {
            Record();
            std::vector<Val> args;
            for (double a : c.args) args.push_back(Val(a));
            EXPECT_EQ(RunOutline(bare, script, args), "<no error>");
            ExpectPolygons(AddedPolygons(), Expected(script, c.mx, c.my, c.bx));
        }
    }
    Record();
    RunOutline(bare, "Arena2_L", {Val(1), Val(0), Val(10)});
    EXPECT_NEAR(AddedPolygons()[0][0].x, 287.99, 1e-9);  // the offset before the mirror
    // An undefined mirror switch mirrors.
    Record();
    RunOutline(bare, "Arena2_L", {Val(), Val(0)});
    ExpectPolygons(AddedPolygons(), Expected("Arena2_L", true, false));
}

TEST(GameArenaOutline, TheSpriteShiftReplacementAndStaleIds) {
    Game g;
    g.GoTo(kEmptyRoom);
    CInstance* inst = g.Made(kArenasTestPiece, 300, 300);  // a 64-pixel sprite, origin at its centre
    ASSERT_NE(inst, nullptr);
    Call(inst, "physics_remove_fixture", {Val(inst->id), Val(0)});
    Record();
    RunOutline(inst, "Tshape");
    ExpectPolygons(AddedPolygons(), Expected("Tshape", false, false));
    // Origin at the top-left corner: the shift is half the width, so a stored x lands 32 further left.
    const Val sprite = Call(inst, "asset_get_index", {Val("spr_ArenasTest_Circle")});
    Call(inst, "sprite_set_offset", {sprite, Val(0), Val(0)});
    Record();
    RunOutline(inst, "Tshape");
    ExpectPolygons(AddedPolygons(), Expected("Tshape", false, false, -32, -32));
    // The image scale reaches the points only through the shift.
    Call(inst, "variable_instance_set", {Val(inst->id), Val("image_xscale"), Val(2)});
    Record();
    RunOutline(inst, "Tshape");
    ExpectPolygons(AddedPolygons(), Expected("Tshape", false, false, -64, -32));
    Record();
    RunOutline(inst, "Tshape", {Val(0), Val(0), Val(0), Val(0), Val(1), Val(0)});  // no shift
    ExpectPolygons(AddedPolygons(), Expected("Tshape", false, false));
    Call(inst, "sprite_set_offset", {sprite, Val(32), Val(32)});

    // Replacement: 0.5 reads as false, 0.6 as true.
    const size_t before = FixtureCount(inst);
    RunOutline(inst, "Zshape", {Val(0), Val(0), Val(0), Val(0), Val(0.5)});
    EXPECT_EQ(FixtureCount(inst), before + 3);
    RunOutline(inst, "Zshape", {Val(0), Val(0), Val(0), Val(0), Val(0.6)});
    EXPECT_EQ(FixtureCount(inst), before + 3);

    // Eight polygons, then three: the five stale ids stay listed and the next run passes over them.
    CInstance* bare = g.Made("ArenaParent");
    RunOutline(bare, "Arena7_N");
    const std::vector<double> eight = g.CurrentFix(bare);
    ASSERT_EQ(eight.size(), 8u);
    RunOutline(bare, "Arene1");
    const std::vector<double> three = g.CurrentFix(bare);
    ASSERT_EQ(three.size(), 8u);
    EXPECT_EQ(std::vector<double>(three.begin() + 3, three.end()),
              std::vector<double>(eight.begin() + 3, eight.end()));
    for (int i = 0; i < 3; ++i) EXPECT_GT(three[i], eight[7]);
    EXPECT_EQ(FixtureCount(bare), 3u);
    Record();
    RunOutline(bare, "Arene1");
    EXPECT_EQ(CountOf("physics_remove_fixture"), 8);
    EXPECT_EQ(FixtureCount(bare), 3u);

    // current_fix holding a number: nothing removed, an array afterwards.
    CInstance* numbered = g.Made("ArenaParent");
    Call(numbered, "variable_instance_set", {Val(numbered->id), Val("current_fix"), Val(5)});
    Record();
    RunOutline(numbered, "Arene1");
    EXPECT_EQ(CountOf("physics_remove_fixture"), 0);
    EXPECT_EQ(g.CurrentFix(numbered).size(), 3u);

    // A body the first binding makes takes its type from the outline's density.
    CInstance* screw = g.Made("ArenaParent");
    RunOutline(screw, "fixscrew");
    ASSERT_NE(screw->physicsObject, nullptr);
    EXPECT_EQ(screw->physicsObject->body->GetType(), b2_dynamicBody);
    EXPECT_EQ(bare->physicsObject->body->GetType(), b2_staticBody);
}

TEST(GameArenaOutline, WithoutAWorldTheFirstPointFailsAndNothingChanges) {
    Game g;
    // One of the game's rooms without a physics world.
    g.GoTo(ArenasTest_RoomOf("Arena_1"));
    g.GoTo("Empty");
    CInstance* bare = g.Made("ArenaParent");
    ASSERT_NE(bare, nullptr);
    Record();
    EXPECT_EQ(RunOutline(bare, "Arena1_N"), "The current room does not have a physics world representation");
    EXPECT_EQ(CountOf("physics_fixture_add_point"), 1);
    EXPECT_EQ(CountOf("physics_fixture_bind_ext"), 0);
    // The template made before the failure is gone with the run.
    ASSERT_EQ(g_calls.front().name, "physics_fixture_create");
    EXPECT_EQ(PhysicsFixture_Find(static_cast<int32_t>(g_calls.front().result)), nullptr);
    EXPECT_EQ(Call(bare, "variable_instance_exists", {Val(bare->id), Val("current_fix")}).Real(), 0);
}

// The outlines that no object of the game runs stay unrun: every arena object builds one of the
// arenas' own outlines (arena 7 and the auxiliary arena arena 3's, their large variants arena 3's
// large one).
TEST(GameArenaTables, NoArenaObjectRunsAnOutlineTheGameLeavesUnused) {
    const std::set<std::string> unused = {"arena_challenge", "Test_Max", "Arena7_Bis",   "Arena7_N",
                                          "ArenaLarge1",     "Arene1",   "TriangleArena"};
    for (const ArenasTestCase& a : kArenasTest) EXPECT_FALSE(unused.count(a.outline)) << a.object;
    const std::map<std::string, std::string> expected = {{"Arena_7", "Arena3_N"},
                                                         {"Arena_7_Large", "Arena3_L"},
                                                         {"Arena_Aux", "Arena3_N"},
                                                         {"Arena_Aux_Large", "Arena3_L"}};
    for (const ArenasTestCase& a : kArenasTest) {
        if (expected.count(a.object)) {
            EXPECT_EQ(expected.at(a.object), a.outline) << a.object;
        }
    }
}

TEST(GameArenaOutline, EveryScriptFileBindsItsGlobal) {
    Game g;
    g.GoTo(kEmptyRoom);
    CInstance* bare = g.Made("ArenaParent");
    // The unused scripts, through their globals, as script_execute runs them.
    for (const char* global :
         {"arena_challenge", "fixscrew", "Test_Max", "Jshape", "Lshape", "Sshape", "Tshape", "Zshape",
          "Arena7_Bis", "Arena7_N", "ArenaLarge1", "Arene1", "TriangleArena"}) {
        SCOPED_TRACE(global);
        const Val method = Call(bare, "variable_global_get", {Val(global)});
        EXPECT_EQ(method.Kind(), VALUE_OBJECT);
        EXPECT_EQ(ErrorOf([&] { Call(bare, "script_execute", {method}); }), "<no error>");
        EXPECT_EQ(g.CurrentFix(bare).size() >= static_cast<size_t>(Table(global).count), true);
        EXPECT_EQ(FixtureCount(bare), static_cast<size_t>(Table(global).count));
    }
}

// ---- the arena objects ----------------------------------------------------------------------------

TEST(GameArenaObjects, EachArenaStandsWithOneSetOfItsOutlineAfterRoomStart) {
    Game g;
    for (const ArenasTestCase& a : kArenasTest) {
        SCOPED_TRACE(a.object);
        g.GoTo(ArenasTest_RoomOf(a.object));
        CInstance* arena = g.h.FirstInstance(a.object);
        ASSERT_NE(arena, nullptr);
        const OutlineTable& t = Table(a.outline);
        const std::vector<double> ids = g.CurrentFix(arena);
        ASSERT_EQ(ids.size(), static_cast<size_t>(t.count));
        // The anchor of the object's own definition, and the Room Start run's set: the Create run's
        // set (ids 1 to n) is gone.
        EXPECT_EQ(FixtureCount(arena), static_cast<size_t>(t.count) + 1);
        for (double id : ids) EXPECT_GT(id, t.count);
        ASSERT_NE(arena->physicsObject, nullptr);
        EXPECT_EQ(arena->physicsObject->body->GetType(), b2_staticBody);
        EXPECT_EQ(Call(arena, "object_get_parent", {Val(arena->objectIndex)}).Real(),
                  Call(arena, "asset_get_index", {Val("ArenaParent")}).Real());
        // The sprite is drawn from the same table with its origin at its centre: no shift, and the
        // frame holds the whole outline.
        EXPECT_EQ(g.Builtin(arena, "sprite_width"), 2 * g.Builtin(arena, "sprite_xoffset"));
        EXPECT_EQ(g.Builtin(arena, "sprite_height"), 2 * g.Builtin(arena, "sprite_yoffset"));
        for (int k = 0; k < t.count; ++k)
            for (const Pt& p : Polygon(t, k)) {
                EXPECT_LT(std::fabs(p.x), g.Builtin(arena, "sprite_xoffset"));
                EXPECT_LT(std::fabs(p.y), g.Builtin(arena, "sprite_yoffset"));
            }
        // Each fixture's properties are its table's.
        const b2Fixture* fixture = arena->physicsObject->FindFixture(static_cast<int32_t>(ids[0]));
        ASSERT_NE(fixture, nullptr);
        EXPECT_FLOAT_EQ(fixture->GetFriction(), static_cast<float>(t.properties.friction));
        EXPECT_FLOAT_EQ(fixture->GetDensity(), static_cast<float>(t.properties.density));
    }
}

TEST(GameArenaObjects, RoomRestartsLeaveTheBodyAndTheTemplatesFlat) {
    Game g;
    g.GoTo(ArenasTest_RoomOf("Arena_DC_7_L"));
    Record();
    for (int i = 0; i < 100; ++i) {
        Call(g.Any(), "room_restart");
        g.h.RunFrames(1);
    }
    CInstance* arena = g.h.FirstInstance("Arena_DC_7_L");
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(FixtureCount(arena), 24u);
    EXPECT_EQ(g.CurrentFix(arena).size(), 23u);
    EXPECT_EQ(CountOf("physics_fixture_create"), 100 * 2 * 23);
    for (const Recorded& r : g_calls)
        if (r.name == "physics_fixture_delete") {
            ASSERT_EQ(PhysicsFixture_Find(static_cast<int32_t>(r.args[0])), nullptr);
        }
}

TEST(GameArenaObjects, ArenasThreeAndSevenTakeThePoseAtRoomStartAndSixAtCreate) {
    Game g;
    g.GoTo(kEmptyRoom);
    for (const char* object : {"Arena_3", "Arena_7", "Arena_7_Large"}) {
        SCOPED_TRACE(object);
        g.SetGlobal("arenarot", 30);
        g.SetGlobal("arenax", 700);
        g.SetGlobal("arenay", 500);
        g.GoTo(ArenasTest_RoomOf(object));
        CInstance* arena = g.h.FirstInstance(object);
        ASSERT_NE(arena, nullptr);
        EXPECT_NEAR(g.Builtin(arena, "phy_rotation"), 30, 1e-3);
        EXPECT_NEAR(g.Builtin(arena, "phy_position_x"), 700, 1e-3);
        EXPECT_NEAR(g.Builtin(arena, "phy_position_y"), 500, 1e-3);
        EXPECT_EQ(FixtureCount(arena),
                  static_cast<size_t>(
                      Table(object == std::string("Arena_7_Large") ? "Arena3_L" : "Arena3_N").count) +
                      1);
        // Created in a running room, the pose stays the one it was made with.
        CInstance* made = g.Made(object, 400, 300);
        EXPECT_NEAR(g.Builtin(made, "phy_position_x"), 400, 1e-3);
        EXPECT_NEAR(g.Builtin(made, "phy_rotation"), 0, 1e-3);
        Call(made, "instance_destroy", {Val(made->id)});
        // Leaving the room saves the pose.
        Call(arena, "variable_instance_set", {Val(arena->id), Val("phy_rotation"), Val(12)});
        g.GoTo(kEmptyRoom);
        EXPECT_NEAR(g.h.GlobalReal("arenarot"), 12, 1e-3);
        EXPECT_NEAR(g.h.GlobalReal("arenax"), 700, 1e-3);
    }
    // Arena 6, both sizes: the pose at Create; Room Start leaves it alone.
    for (const char* object : {"Arena_6", "Arena_6_Large"}) {
        SCOPED_TRACE(object);
        g.SetGlobal("arenarot", 30);
        g.SetGlobal("arenax", 700);
        g.SetGlobal("arenay", 500);
        CInstance* made = g.Made(object, 960, 540);
        EXPECT_NEAR(g.Builtin(made, "phy_rotation"), 30, 1e-3);
        EXPECT_NEAR(g.Builtin(made, "phy_position_x"), 700, 1e-3);
        EXPECT_NEAR(g.Builtin(made, "phy_position_y"), 500, 1e-3);
        Call(made, "instance_destroy", {Val(made->id)});
    }
    // A train's swap: arena 6 gives its pose to the large one that replaces it.
    g.GoTo(ArenasTest_RoomOf("Arena_6"));
    CInstance* six = g.h.FirstInstance("Arena_6");
    Call(six, "variable_instance_set", {Val(six->id), Val("phy_rotation"), Val(15)});
    Call(six, "variable_instance_set", {Val(six->id), Val("phy_position_x"), Val(900)});
    for (const char* v : {"phy_rotation", "phy_position_x", "phy_position_y"})
        g.SetGlobal(v == std::string("phy_rotation")     ? "arenarot"
                    : v == std::string("phy_position_x") ? "arenax"
                                                         : "arenay",
                    g.Builtin(six, v));
    const double sixY = g.Builtin(six, "phy_position_y");
    Call(six, "instance_destroy", {Val(six->id)});
    CInstance* large = g.Made("Arena_6_Large", 960, 540);
    EXPECT_NEAR(g.Builtin(large, "phy_rotation"), 15, 1e-3);
    EXPECT_NEAR(g.Builtin(large, "phy_position_x"), 900, 1e-3);
    EXPECT_NEAR(g.Builtin(large, "phy_position_y"), sixY, 1e-3);
    EXPECT_EQ(FixtureCount(large), static_cast<size_t>(Table("Arena6_L").count) + 1);
}

TEST(GameArenaObjects, TheCopyIsRebuiltLastToFirstAndTheSnapshotStays) {
    Game g;
    g.GoTo(kEmptyRoom);
    CInstance* any = g.Any();
    Val list = Call(any, "array_create", {Val(0)});
    const double xs[] = {800, 900, 1000};
    for (int i = 0; i < 3; ++i) {
        Val entry = Call(any, "variable_clone", {Call(any, "json_parse", {Val("{}")})});
        Call(any, "struct_set", {entry, Val("obj"), Val(kArenasTestPiece)});
        Call(any, "struct_set", {entry, Val("x"), Val(xs[i])});
        Call(any, "struct_set", {entry, Val("y"), Val(400)});
        Call(any, "struct_set", {entry, Val("rot"), Val(10 * (i + 1))});
        if (i == 1) {
            Call(any, "struct_set", {entry, Val("_speedx"), Val(3)});
            Call(any, "struct_set", {entry, Val("_speedy"), Val(-2)});
        }
        Call(any, "array_push", {list, entry});
    }
    Call(any, "variable_global_set", {Val("arrayObjectArena"), list});
    g.GoTo(kCopyRoom);
    const std::vector<CInstance*> pieces = g.h.Instances(kArenasTestPiece);
    ASSERT_EQ(pieces.size(), 3u);
    // Made last entry first: ids rise from the last entry to the first.
    std::vector<CInstance*> byId = pieces;
    std::sort(byId.begin(), byId.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
    EXPECT_NEAR(g.Builtin(byId[0], "x"), 1000, 1);
    EXPECT_NEAR(g.Builtin(byId[2], "x"), 800, 1);
    EXPECT_NEAR(g.Builtin(byId[0], "phy_rotation"), 30, 1e-3);
    EXPECT_NEAR(g.h.InstanceReal(byId[1], "speedx"), 3, 1e-9);
    EXPECT_NEAR(g.h.InstanceReal(byId[1], "speedy"), -2, 1e-9);
    // No _speedx in the entry: the piece keeps the speed its family starts with.
    EXPECT_EQ(g.h.InstanceReal(byId[0], "speedx"), 0);
    EXPECT_EQ(Call(g.Any(), "array_length", {Call(g.Any(), "variable_global_get", {Val("arrayObjectArena")})})
                  .Real(),
              3);
    // An empty snapshot makes nothing.
    Call(g.Any(), "variable_global_set", {Val("arrayObjectArena"), Call(g.Any(), "array_create", {Val(0)})});
    g.GoTo(kEmptyRoom);
    g.GoTo(kCopyRoom);
    EXPECT_EQ(g.h.InstanceCount(kArenasTestPiece), 0);
}

// ---- pieces dropped over every arena -------------------------------------------------------------

struct DropOutcome {
    int below = 0, outside = 0, through = 0;  // through: under the floor, within the arena's width
    double moved = 0;
    std::string where;  // the pieces that left, for the failure's message
};

// Where the pieces lie in the arena's frame, against the outline's extent.
DropOutcome Outcome(Game& g, CInstance* arena, const OutlineTable& t) {
    double maxY = -1e9, minX = 1e9, maxX = -1e9;
    for (int k = 0; k < t.count; ++k)
        for (const Pt& p : Polygon(t, k))
            maxY = std::max(maxY, p.y), minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    DropOutcome o;
    const double angle = g.Builtin(arena, "phy_rotation") * 3.14159265358979 / 180;
    for (CInstance* p : g.h.Instances(kArenasTestPiece)) {
        const double dx = g.Builtin(p, "x") - kCentreX, dy = g.Builtin(p, "y") - kCentreY;
        const double lx = dx * std::cos(angle) + dy * std::sin(angle),
                     ly = -dx * std::sin(angle) + dy * std::cos(angle);
        const bool below = ly + kPieceRadius > maxY + 1 || g.Builtin(p, "y") >= 1080;
        const bool outside = lx < minX || lx > maxX;
        o.below += below;
        o.outside += outside;
        o.through += below && !outside;
        if (below || outside) o.where += " (" + std::to_string(lx) + ", " + std::to_string(ly) + ")";
    }
    o.moved = std::hypot(g.Builtin(arena, "phy_position_x") - kCentreX,
                         g.Builtin(arena, "phy_position_y") - kCentreY);
    return o;
}

// Each arena in its room: 40 circles across the middle 80 % of the dropper's range, one every five
// frames from a little above the arena's highest point, as the dropper hangs over it; after 600 frames
// every piece lies inside. Then the arena is turned to and fro by up to 20 degrees for 300 frames: an
// arena with a low wall may spill pieces over it, but none goes through it, and the arena stays where
// it stands.
// One case an arena, so that the long run can be spread; the cases of one process share its game.
class GameArenaDrops : public testing::TestWithParam<size_t> {
  protected:
    static void SetUpTestSuite() { game = new Game; }
    static void TearDownTestSuite() {
        delete game;
        game = nullptr;
    }
    static Game* game;
};
Game* GameArenaDrops::game = nullptr;

TEST_P(GameArenaDrops, PiecesComeToRestInsideTheArenaAlsoWhileItSways) {
    Game& g = *game;
    {
        const ArenasTestCase& a = kArenasTest[GetParam()];
        g.GoTo(ArenasTest_RoomOf(a.object));
        CInstance* arena = g.h.FirstInstance(a.object);
        ASSERT_NE(arena, nullptr);
        const OutlineTable& t = Table(a.outline);
        double minY = 1e9;
        for (int k = 0; k < t.count; ++k)
            for (const Pt& p : Polygon(t, k)) minY = std::min(minY, p.y);
        const double dropY = kCentreY + minY - 60, width = a.hi - a.lo;
        const double piece = Call(arena, "asset_get_index", {Val(kArenasTestPiece)}).Real();
        for (int frame = 0; frame < 600; ++frame) {
            if (frame % 5 == 0 && frame / 5 < 40) {
                const double x = a.lo + 0.1 * width + 0.8 * width * (frame / 5) / 39.0;
                Call(arena, "instance_create_depth", {Val(x), Val(dropY), Val(0), Val(piece)});
            }
            g.h.RunFrames(1);
        }
        // The family's own events neither merge nor take away the test's pieces: all 40 are counted.
        EXPECT_EQ(g.h.InstanceCount(kArenasTestPiece), 40);
        const DropOutcome still = Outcome(g, arena, t);
        EXPECT_EQ(still.below, 0) << still.where;
        EXPECT_EQ(still.outside, 0) << still.where;
        EXPECT_EQ(still.moved, 0);
        for (int frame = 0; frame < 300; ++frame) {
            Call(arena, "variable_instance_set",
                 {Val(arena->id), Val("phy_rotation"), Val(20 * std::sin(frame * 6.2831853 / 300))});
            g.h.RunFrames(1);
        }
        Call(arena, "variable_instance_set", {Val(arena->id), Val("phy_rotation"), Val(0)});
        g.h.RunFrames(30);
        const DropOutcome swayed = Outcome(g, arena, t);
        EXPECT_EQ(swayed.through, 0) << swayed.where;
        EXPECT_EQ(swayed.moved, 0);
        // Every arena and every piece share two collision categories at most.
        int used = 0;
        for (int s = 0; s < 32; ++s) used += arena->physicsObject->world->Category(s).object >= 0;
        EXPECT_LE(used, 2);
    }
}

// The largest piece a deck holds (96 pixels of radius) and the smallest (28) dropped from the
// dropper's height at either end of the arena's range: each comes to rest inside, on the arena,
// whatever its size.
TEST_P(GameArenaDrops, TheLargestAndSmallestPiecesAtEitherEndOfTheRangeStayInside) {
    Game& g = *game;
    const ArenasTestCase& a = kArenasTest[GetParam()];
    g.GoTo(kEmptyRoom);
    g.GoTo(ArenasTest_RoomOf(a.object));
    CInstance* arena = g.h.FirstInstance(a.object);
    ASSERT_NE(arena, nullptr);
    const OutlineTable& t = Table(a.outline);
    double minX = 1e9, maxX = -1e9, maxY = -1e9;
    for (int k = 0; k < t.count; ++k)
        for (const Pt& p : Polygon(t, k))
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    // The dropper hangs at 102 and lets go 30 pixels below.
    constexpr double kDropY = 132;
    const struct {
        const char* left;
        const char* right;
    } batches[] = {{kArenasTestLarge, kArenasTestSmall}, {kArenasTestSmall, kArenasTestLarge}};
    for (const auto& batch : batches) {
        for (const char* object : {kArenasTestLarge, kArenasTestSmall})
            for (CInstance* p : g.h.Instances(object)) Call(arena, "instance_destroy", {Val(p->id)});
        g.h.RunFrames(1);
        for (const auto& [object, x] : {std::pair{batch.left, a.lo}, std::pair{batch.right, a.hi}})
            Call(arena, "instance_create_depth",
                 {Val(x), Val(kDropY), Val(0), Call(arena, "asset_get_index", {Val(object)})});
        g.h.RunFrames(300);
        for (const char* object : {kArenasTestLarge, kArenasTestSmall}) {
            const std::vector<CInstance*> pieces = g.h.Instances(object);
            ASSERT_EQ(pieces.size(), 1u) << object;
            const double x = g.Builtin(pieces[0], "x") - kCentreX, y = g.Builtin(pieces[0], "y") - kCentreY;
            EXPECT_TRUE(x > minX && x < maxX && y < maxY)
                << a.object << ": " << object << " dropped at " << (object == batch.left ? a.lo : a.hi)
                << " lies at (" << x + kCentreX << ", " << y + kCentreY << ")";
        }
    }
    for (const char* object : {kArenasTestLarge, kArenasTestSmall})
        for (CInstance* p : g.h.Instances(object)) Call(arena, "instance_destroy", {Val(p->id)});
    g.h.RunFrames(1);
}

INSTANTIATE_TEST_SUITE_P(EveryArena, GameArenaDrops, testing::Range<size_t>(0, std::size(kArenasTest)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(kArenasTest[info.param].object);
                         });

}  // namespace

namespace {
// Pictures to look at: each arena's sprite with the physics world's outline of its body drawn over
// it, saved where ZV_ARENAS_PICTURES names (nothing saved without it). The check: the sprite is drawn
// where the body's floor is.
TEST(GameArenaPictures, EachSpriteLiesUnderItsBody) {
    static const E2EOptions options = ContentGame_BuiltByCommand(
        ArenasTest_ContentFolder(ContentGame_Folder("game"), testing::TempDir(), true), true);
    E2EHarness h(options);
    ASSERT_TRUE(h.Start());
    for (const char* pose : {"arenarot", "arenax", "arenay"})
        Call(nullptr, "variable_global_set",
             {Val(pose), Val(pose == std::string("arenarot") ? 0
                             : pose == std::string("arenax") ? kCentreX
                                                             : kCentreY)});
    const char* folder = std::getenv("ZV_ARENAS_PICTURES");
    for (const ArenasTestCase& a : kArenasTest) {
        SCOPED_TRACE(a.object);
        CInstance* any = h.Instances().empty() ? nullptr : h.Instances().front();
        const int room =
            static_cast<int>(Call(any, "asset_get_index", {Val(ArenasTest_RoomOf(a.object).c_str())}).Real());
        Call(any, "room_goto", {Val(room)});
        h.RunFrames(2);
        CInstance* arena = h.FirstInstance(a.object);
        ASSERT_NE(arena, nullptr);
        Call(arena, "draw_set_colour", {Val(0x00FF00)});
        Call(arena, "draw_set_alpha", {Val(0.45)});
        Call(arena, "physics_world_draw_debug", {Val(1)});
        Call(arena, "draw_set_alpha", {Val(1)});
        // The sprite covers the middle of its first polygon, drawn where the body stands.
        const OutlineTable& t = Table(a.outline);
        double cx = 0, cy = 0;
        for (const Pt& p : Polygon(t, 0)) cx += p.x / t.polygons[0].count, cy += p.y / t.polygons[0].count;
        uint32_t rgba = 0;
        ASSERT_TRUE(h.Pixel(static_cast<int>(kCentreX + cx), static_cast<int>(kCentreY + cy), &rgba));
        EXPECT_NE(rgba & 0xFFFFFF, 0x201818u) << std::hex << rgba;
        const std::string name = std::string("arena_") + a.object + ".png";
        Call(arena, "screen_save", {Val(name.c_str())});
        if (folder) {
            std::string bytes;
            if (h.ReadSavedFile(name, &bytes))
                std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
        }
    }
}

// The walls' sprites are drawn from the tables their bodies are built from, polygon by polygon; where
// two polygons meet inside a wall the picture shows the wall's fill, not a seam of the outline.
TEST(GameArenaPictures, TheWallsShowNoSeamsBetweenTheirPolygons) {
    E2EHarness h(ContentGame_RealGame(true));
    ASSERT_TRUE(h.Start());
    const uint8_t fill[3] = {0x3A, 0x4A, 0x66};
    std::set<int32_t> seen;
    int inner = 0, seamCount = 0;
    std::string seams;
    for (const ArenasTestCase& a : kArenasTest) {
        const CObject* object = Object_Get(Object_FindByName(a.object));
        ASSERT_NE(object, nullptr) << a.object;
        if (object->spriteIndex < 0 || !seen.insert(object->spriteIndex).second) continue;
        SCOPED_TRACE(std::string(a.object) + " " + a.outline);
        std::unique_ptr<CSpriteBitmap> frame(Sprite_ReadFrameBitmap(Sprite_Data(object->spriteIndex), 0));
        ASSERT_NE(frame, nullptr);
        const OutlineTable& t = Table(a.outline);
        std::vector<std::vector<Pt>> polygons;
        for (int k = 0; k < t.count; ++k) polygons.push_back(Polygon(t, k));
        const auto insideWall = [&](double x, double y) {
            for (const std::vector<Pt>& poly : polygons) {
                bool in = false;
                for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
                    if ((poly[i].y > y) != (poly[j].y > y) &&
                        x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
                        in = !in;
                if (in) return true;
            }
            return false;
        };
        for (size_t k = 0; k < polygons.size(); ++k) {
            const std::vector<Pt>& pk = polygons[k];
            for (size_t i = 0; i < pk.size(); ++i) {
                const Pt& p = pk[i];
                const Pt& q = pk[(i + 1) % pk.size()];
                const double length = std::hypot(q.x - p.x, q.y - p.y);
                if (length < 8) continue;
                // An edge with wall on both sides of its middle lies inside the wall.
                const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
                const double nx = -(q.y - p.y) / length * 4, ny = (q.x - p.x) / length * 4;
                if (!insideWall(mx + nx, my + ny) || !insideWall(mx - nx, my - ny)) continue;
                ++inner;
                const int x = static_cast<int>(mx + frame->width / 2.0);
                const int y = static_cast<int>(my + frame->height / 2.0);
                ASSERT_TRUE(x >= 0 && y >= 0 && x < frame->width && y < frame->height);
                uint8_t px[4];
                std::memcpy(px, &frame->pixels[static_cast<size_t>(y) * frame->width + x], 4);
                bool plain = true;
                for (int c = 0; c < 3; ++c) plain = plain && std::abs(px[c] - fill[c]) <= 12;
                if (!plain && seams.empty())
                    seams = std::string(a.object) + ", polygon " + std::to_string(k) + ", edge " +
                            std::to_string(i) + " at " + std::to_string(x) + ", " + std::to_string(y);
                seamCount += !plain;
            }
        }
    }
    EXPECT_GT(inner, 20);
    EXPECT_EQ(seamCount, 0) << "first seam: " << seams;
}

}  // namespace

}  // namespace e2e_game_arenas
