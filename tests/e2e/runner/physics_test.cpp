// A physics room in the running game: circle pieces dropped into a U-shaped arena of three static
// edges come to rest inside it, and two touching pieces of one kind are replaced by a piece of the
// next kind from their Collision handler, at the contact point. The drops come from the runner's
// random numbers with a fixed seed, so two runs go the same way frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/physics/physics_install.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_physics {

namespace {

constexpr int32_t kWall = 0, kSpawner = 1, kPiece0 = 2;  // pieces: objects 2, 3 and 4
constexpr int kKinds = 3;
constexpr float kRadius[kKinds] = {8, 12, 16};
constexpr int kDrops = 14;
constexpr float kLeft = 80, kRight = 240, kBottom = 220, kTop = 40;

struct Trace {
    int frame = 0;
    int drops = 0;
    int merges = 0;
    std::vector<std::string> lines;  // what happened, frame by frame
};
Trace g_trace;

int KindOf(const CInstance* inst) {
    return inst->objectIndex - kPiece0;
}

double ReadIndexed(CInstance* self, const char* name, int32_t index) {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    BuiltinVar_Read(self, BuiltinVar_FindIndex(name), index, &v);
    return RValue_Kind(&v) == VALUE_REAL ? v.real : NAN;
}

// The arena: three edges bound to the wall instance, the template deleted afterwards.
void WallCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    const Val f = Call(self, "physics_fixture_create");
    const float edges[3][4] = {
        {kLeft, kTop, kLeft, kBottom}, {kLeft, kBottom, kRight, kBottom}, {kRight, kBottom, kRight, kTop}};
    for (const auto& e : edges) {
        Call(self, "physics_fixture_set_edge_shape",
             {f, Val(e[0] - self->x), Val(e[1] - self->y), Val(e[2] - self->x), Val(e[3] - self->y)});
        Call(self, "physics_fixture_bind", {f, Val(-1)});
    }
    Call(self, "physics_fixture_delete", {f});
}

void SpawnerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "random_set_seed", {Val(20261214)});
}

void SpawnerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_trace.frame;
    if (g_trace.frame % 15 != 1 || g_trace.drops >= kDrops) return;
    const int kind = static_cast<int>(Call(self, "irandom", {Val(1)}).Real());
    const double x = 130 + Call(self, "irandom", {Val(60)}).Real();
    Call(self, "instance_create_depth", {Val(x), Val(10), Val(0), Val(kPiece0 + kind)});
    ++g_trace.drops;
    g_trace.lines.push_back(std::to_string(g_trace.frame) + " drop " + std::to_string(kind) + " at " +
                            std::to_string(static_cast<int>(x)));
}

void SpawnerDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "physics_world_draw_debug", {Val(1 | 2)});
}

// Same kind: the lower id merges both into one of the next kind at the contact point.
void PieceMeetsPiece(CInstance* self, CInstance* other, CCode*, RValue*) {
    if ((self->instFlags | other->instFlags) & InstanceFlags::Destroyed) return;
    const int kind = KindOf(self);
    if (kind != KindOf(other) || kind + 1 >= kKinds || self->id > other->id) return;
    const double cx = ReadIndexed(self, "phy_collision_x", 0);
    const double cy = ReadIndexed(self, "phy_collision_y", 0);
    ASSERT_FALSE(std::isnan(cx));
    Call(other, "instance_destroy");
    Call(self, "instance_destroy");
    // The sprite's centre (8, 8) is the circle's centre.
    Call(self, "instance_create_depth", {Val(cx - 8), Val(cy - 8), Val(0), Val(kPiece0 + kind + 1)});
    ++g_trace.merges;
    g_trace.lines.push_back(std::to_string(g_trace.frame) + " merge " + std::to_string(kind) + " at " +
                            std::to_string(static_cast<int>(cx)) + "," +
                            std::to_string(static_cast<int>(cy)));
}

void PieceMeetsWall(CInstance*, CInstance*, CCode*, RValue*) {}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_wall_Create_0", AsCompiled(&WallCreate)},
    {"zvl_Object_obj_spawner_Create_0", AsCompiled(&SpawnerCreate)},
    {"zvl_Object_obj_spawner_Step_0", AsCompiled(&SpawnerStep)},
    {"zvl_Object_obj_spawner_Draw_0", AsCompiled(&SpawnerDraw)},
    {"zvl_Object_obj_piece_Collision_obj_piece", AsCompiled(&PieceMeetsPiece)},
    {"zvl_Object_obj_piece_Collision_obj_wall", AsCompiled(&PieceMeetsWall)},
};
const CompiledFunctionTable kTable{kDefs, 6};

E2EOptions ArenaGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e physics";
    g.roomOrder = {0};
    g.firstInstanceId = 100003;  // pieces take ids after the room's two instances
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    Zvpack_WriteTXTR(w, {ProbeGame_WhitePage(16)});
    ProbeGame_WriteWhiteSprite(w, "spr_piece", 16);

    std::vector<std::optional<ObjectInfo>> objects(kPiece0 + kKinds);
    ObjectInfo wall;
    wall.name = "obj_wall";
    wall.physics.usesPhysics = true;  // its body comes from the script, not the object's shape
    wall.events.resize(1);
    wall.events[0] = {{0, 0}};
    objects[kWall] = wall;
    objects[kSpawner] = ProbeGame_CreateStepDrawObject("obj_spawner");
    for (int k = 0; k < kKinds; ++k) {
        ObjectInfo piece;
        piece.name = "obj_piece" + std::to_string(k);
        piece.sprite = 0;
        piece.physics.usesPhysics = true;
        piece.physics.shape = 0;  // a circle: its centre, then a point at its radius
        piece.physics.points = {{8, 8}, {kRadius[k], 0}};
        piece.physics.density = 0.5f;
        piece.physics.restitution = 0.1f;
        piece.physics.friction = 0.4f;
        piece.events.resize(5);
        for (int j = 0; j < kKinds; ++j) piece.events[4].push_back({kPiece0 + j, 4});
        piece.events[4].push_back({kWall, 5});
        objects[kPiece0 + k] = piece;
    }
    Zvpack_WriteOBJT(w, 17, objects);

    RoomInfo room = ProbeGame_PhysicsRoom("rm_arena");
    room.instances = {{0, 0, kWall, 100001}, {0, 0, kSpawner, 100002}};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002})};
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    return o;
}

struct Piece {
    int kind;
    float cx, cy;
};

// Runs the game for the frames given and answers the pieces left with their circle centres.
std::vector<Piece> RunArena(int frames, Trace* trace) {
    g_trace = Trace{};
    E2EHarness h(ArenaGame());
    EXPECT_TRUE(h.Start());
    h.RunFrames(frames);
    std::vector<Piece> out;
    for (int k = 0; k < kKinds; ++k)
        for (CInstance* i : h.Instances(("obj_piece" + std::to_string(k)).c_str()))
            out.push_back({k, static_cast<float>(h.InstanceReal(i, "phy_position_x")),
                           static_cast<float>(h.InstanceReal(i, "phy_position_y"))});
    *trace = g_trace;
    return out;
}

TEST(PhysicsRoom, PiecesDroppedIntoTheArenaMergeByKindAndComeToRestInside) {
    Trace trace;
    const std::vector<Piece> pieces = RunArena(700, &trace);
    EXPECT_EQ(trace.drops, kDrops);
    EXPECT_GT(trace.merges, 0);
    // Every merge takes two pieces away and puts one back.
    EXPECT_EQ(static_cast<int>(pieces.size()), kDrops - trace.merges);
    for (const Piece& p : pieces) {
        const float r = kRadius[p.kind];
        EXPECT_GT(p.cx - r, kLeft - 1) << p.kind;
        EXPECT_LT(p.cx + r, kRight + 1) << p.kind;
        EXPECT_LT(p.cy + r, kBottom + 1) << p.kind;
        EXPECT_GT(p.cy, kTop - 40) << p.kind;
    }
    // Settled: no two pieces of a kind that merges are left touching.
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece &a = pieces[i], &b = pieces[j];
            if (a.kind != b.kind || a.kind + 1 >= kKinds) continue;
            const float d = std::hypot(a.cx - b.cx, a.cy - b.cy);
            EXPECT_GT(d, 2 * kRadius[a.kind] + 0.05f) << "kind " << a.kind;
        }
    if (::testing::Test::HasFailure())
        for (const std::string& line : trace.lines) ADD_FAILURE() << line;
}

TEST(PhysicsRoom, TwoRunsWithTheSameSeedGoTheSameWayFrameByFrame) {
    Trace first, second;
    const std::vector<Piece> a = RunArena(400, &first);
    const std::vector<Piece> b = RunArena(400, &second);
    EXPECT_EQ(first.lines, second.lines);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_FLOAT_EQ(a[i].cx, b[i].cx);
        EXPECT_FLOAT_EQ(a[i].cy, b[i].cy);
    }
}

}  // namespace

// Debug mode (options.ini's Debug key) reports the physics library's assertions as runtime errors;
// without it a failed check refuses silently.
TEST(PhysicsAssertions, DebugModeRaisesThemAsRuntimeErrors) {
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "no debug");
        E2EOptions o = ArenaGame();
        if (debug) o.files["options.ini"] = "[DEFAULT]\nDebug=1\n";
        E2EHarness h(std::move(o));
        ASSERT_TRUE(h.Start());
        EXPECT_EQ(Physics_AssertHandlerInstalled(), debug);
        std::string error;
        bool held = true;
        error = ErrorOf([&] { held = Physics_Check(false, "IsLocked() == false"); });
        if (debug) {
            EXPECT_EQ(error, "IsLocked() == false ");
        } else {
            EXPECT_FALSE(held);
            EXPECT_EQ(error, "<no error>");
        }
        EXPECT_TRUE(Physics_Check(true, "never reported"));
    }
}

}  // namespace e2e_physics
