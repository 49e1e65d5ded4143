// Collisions in a running game: instances fall onto a solid floor, come to rest on it and raise
// their Collision events (inherited by a child object) frame by frame; the collision and motion
// built-ins answer through the function table with a real ds_list. Sprite 0 is a solid 16 x 16
// square from the data file's SPRT chunk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/compiled/script_scope.h"
#include "runner/library/ds/ds_list.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/world/collision/geometry.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_collide {

namespace {

struct Hit {
    int frame;
    std::string who;
    int32_t self, other;
    float y;
};

struct World {
    int frame = 0;
    std::vector<Hit> hits;
};
World g_world;

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_world.frame;
    StepProbe_Handler(self, nullptr, nullptr, nullptr);
}
void BallCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    self->SetVSpeed(4);
}
void HeavyCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    self->gravity = 1;
}
void BallHitsFloor(CInstance* self, CInstance* other, CCode*, RValue*) {
    g_world.hits.push_back({g_world.frame, "ball", self->id, other->id, self->y});
}
void FloorHitByBall(CInstance* self, CInstance* other, CCode*, RValue*) {
    g_world.hits.push_back({g_world.frame, "floor", self->id, other->id, other->y});
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
    {"zvl_Object_obj_ball_Create_0", AsCompiled(&BallCreate)},
    {"zvl_Object_obj_heavy_Create_0", AsCompiled(&HeavyCreate)},
    {"zvl_Object_obj_ball_Collision_obj_floor", AsCompiled(&BallHitsFloor)},
    {"zvl_Object_obj_floor_Collision_obj_ball", AsCompiled(&FloorHitByBall)},
};
const CompiledFunctionTable kTable{kDefs, 5};

constexpr int32_t kBall = 0, kHeavy = 1, kFloor = 2, kProbe = 3;

// collisionKind and diamondRoom: the diamond game below (a centred square, a room of its own).
E2EOptions FallingGame(int32_t collisionKind = 1, std::function<void(RoomInfo&)> diamondRoom = nullptr) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e collide";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    Zvpack_WriteTXTR(w, {ProbeGame_WhitePage(16)});
    ProbeGame_WriteWhiteSprite(w, "spr_square", 16, diamondRoom ? 8 : 0, collisionKind);
    ObjectInfo ball, heavy, floor;
    ball.name = "obj_ball";
    ball.sprite = 0;
    ball.events.resize(5);
    ball.events[0] = {{0, 1}};
    ball.events[4] = {{kFloor, 3}};
    heavy.name = "obj_heavy";  // a child: its Collision event with the floor is the ball's
    heavy.sprite = 0;
    heavy.parent = kBall;
    heavy.events.resize(1);
    heavy.events[0] = {{0, 2}};
    floor.name = "obj_floor";
    floor.sprite = 0;
    floor.solid = true;
    floor.events.resize(5);
    floor.events[4] = {{kBall, 4}};
    Zvpack_WriteOBJT(w, 17, {ball, heavy, floor, ProbeGame_StepProbe()});
    RoomInfo room;
    room.name = "rm_fall";
    room.width = 320;
    room.height = 240;
    RoomInstanceInfo b{10, 0, kBall, 100001}, h{60, 20, kHeavy, 100002}, f{0, 100, kFloor, 100003},
        p{300, 200, kProbe, 100004};
    f.xscale = 10;  // 160 pixels wide
    room.instances = {b, h, f, p};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002, 100003, 100004})};
    if (diamondRoom) diamondRoom(room);
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    return o;
}

class Collide : public StepProbeTest {
  protected:
    void SetUp() override {
        g_world = World{};
        harness_ = std::make_unique<E2EHarness>(FallingGame());
        ASSERT_TRUE(harness_->Start());
        ball_ = harness_->FirstInstance("obj_ball");
        heavy_ = harness_->FirstInstance("obj_heavy");
        floor_ = harness_->FirstInstance("obj_floor");
        ASSERT_TRUE(ball_ && heavy_ && floor_);
    }
    std::vector<Hit> HitsOf(int frame) const {
        std::vector<Hit> out;
        for (const Hit& h : g_world.hits)
            if (h.frame == frame) out.push_back(h);
        return out;
    }
    CInstance* ball_ = nullptr;
    CInstance* heavy_ = nullptr;
    CInstance* floor_ = nullptr;
};

TEST_F(Collide, FallingInstancesComeToRestOnTheSolidFloorFrameByFrame) {
    float heavyY = 20, heavySpeed = 0;
    for (int frame = 1; frame <= 26; ++frame) {
        harness_->RunFrames(1);
        ASSERT_EQ(g_world.frame, frame);
        // The ball moves 4 a frame until y = 88 would overlap the floor's top row (y = 100).
        const float ballY = frame <= 21 ? 4.0f * frame : 84.0f;
        EXPECT_FLOAT_EQ(ball_->y, ballY) << "frame " << frame;
        // The child falls under gravity and is put back where it was once it reaches the floor.
        heavySpeed += 1;
        if (heavyY + heavySpeed + 16 <= 100) heavyY += heavySpeed;
        EXPECT_FLOAT_EQ(heavy_->y, heavyY) << "frame " << frame;
        EXPECT_FLOAT_EQ(floor_->y, 100.0f);

        const std::vector<Hit> hits = HitsOf(frame);
        int ballHits = 0, heavyHits = 0, floorHits = 0;
        for (const Hit& h : hits) {
            if (h.who == "ball" && h.self == ball_->id) ++ballHits;
            if (h.who == "ball" && h.self == heavy_->id) ++heavyHits;
            if (h.who == "floor") ++floorHits;
            if (h.who == "ball") {
                EXPECT_EQ(h.other, floor_->id);
            }
        }
        EXPECT_EQ(ballHits, frame >= 22 ? 1 : 0) << "frame " << frame;
        EXPECT_EQ(heavyHits, frame >= 11 ? 1 : 0) << "frame " << frame;
        EXPECT_EQ(floorHits, ballHits + heavyHits) << "frame " << frame;
    }
}

TEST_F(Collide, QueriesAndMotionBuiltInsRunThroughTheFunctionTable) {
    InStep([&](CInstance* self) {
        Val none = Call(ball_, "instance_place", {Val(10), Val(0), Val(kBall)});
        EXPECT_EQ(none.Real(), -4);  // only the caller would be there
        EXPECT_EQ(Call(ball_, "place_meeting", {Val(10), Val(90), Val(kFloor)}).Real(), 1);
        EXPECT_EQ(Call(ball_, "place_free", {Val(10), Val(90)}).Real(), 0);
        EXPECT_EQ(Call(self, "point_in_triangle",
                       {Val(1), Val(1), Val(0), Val(0), Val(10), Val(0), Val(0), Val(10)})
                      .Real(),
                  1);
        // position_meeting reads -1 in an array as self but leaves the script's array as it was.
        const float cx = (ball_->bboxLeft + ball_->bboxRight) / 2, cy = (ball_->bboxTop + ball_->bboxBottom) / 2;
        Val targets = Call(ball_, "array_create", {Val(2), Val(-1)});
        EXPECT_EQ(Call(ball_, "position_meeting", {Val(cx), Val(cy), targets}).Real(), 1);
        EXPECT_EQ(Call(ball_, "array_get", {targets, Val(0)}).Real(), -1);
        EXPECT_EQ(Call(ball_, "array_get", {targets, Val(1)}).Real(), -1);
        // Every instance under a wide strip, nearest to its centre first, into a real ds_list.
        Val list = Call(self, "ds_list_create");
        Val n = Call(self, "collision_rectangle_list",
                     {Val(0), Val(0), Val(200), Val(120), Val(-3), Val(0), Val(0), list, Val(1)});
        EXPECT_EQ(n.Real(), 3);
        CDS_List* l = DsList_Find(static_cast<int32_t>(list.Real()));
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->Size(), 3);
        // From (100, 60): the child at (60, 20), then the floor at (0, 100), then the ball at (10, 0).
        EXPECT_EQ(static_cast<int32_t>(l->GetItem(0)->bits & 0xFFFFFF), heavy_->id);
        EXPECT_EQ(static_cast<int32_t>(l->GetItem(1)->bits & 0xFFFFFF), floor_->id);
        EXPECT_EQ(static_cast<int32_t>(l->GetItem(2)->bits & 0xFFFFFF), ball_->id);
        // A destroyed result list: every list query returns at once, raising nothing and answering
        // no count (the result stays undefined).
        Call(self, "ds_list_destroy", {list});
        const std::vector<std::pair<const char*, std::vector<Val>>> listQueries = {
            {"collision_point_list", {Val(10), Val(10), Val(-3), Val(0), Val(0), list, Val(0)}},
            {"collision_rectangle_list", {Val(0), Val(0), Val(200), Val(120), Val(-3), Val(0), Val(0), list, Val(1)}},
            {"collision_circle_list", {Val(10), Val(10), Val(50), Val(-3), Val(0), Val(0), list, Val(0)}},
            {"collision_ellipse_list", {Val(0), Val(0), Val(200), Val(120), Val(-3), Val(0), Val(0), list, Val(0)}},
            {"collision_line_list", {Val(0), Val(0), Val(200), Val(120), Val(-3), Val(0), Val(0), list, Val(0)}},
            {"instance_place_list", {Val(10), Val(80), Val(-3), list, Val(0)}},
            {"instance_position_list", {Val(10), Val(10), Val(-3), list, Val(0)}},
        };
        for (const auto& [name, args] : listQueries) {
            Val n;
            EXPECT_EQ(ErrorOf([&, name = name, args = args] { n = Call(ball_, name, args); }), "<no error>") << name;
            EXPECT_EQ(n.Kind(), VALUE_UNDEFINED) << name;
        }
        // The ball drops straight onto the floor.
        Call(ball_, "move_contact_solid", {Val(270), Val(0)});
        EXPECT_NEAR(ball_->y, 84.0f, 1e-3);
        // Snaps are whole numbers: 2.5 snaps x = 7 to the multiple of 2 at 8.
        ball_->SetPosition(7, ball_->y);
        Call(ball_, "move_snap", {Val(2.5), Val(0)});
        EXPECT_EQ(ball_->x, 8.0f);
    });
}

// A query whose self is a struct searches the tree of the instance whose code runs: a method of a
// struct called by an instance on a GUI layer sees that layer's instances, and outside any running
// code the query sees the room's plain layers.
TEST_F(Collide, AStructSelfSearchesTheTreeOfTheRunningInstance) {
    InStep([&](CInstance* self) {
        Call(self, "layer_create", {Val(-100), Val("hud_gui_layer")});
        const Val hudFloor =
            Call(self, "instance_create_layer", {Val(200), Val(150), Val("hud_gui_layer"), Val(kFloor)});
        Call(self, "layer_add_instance", {Val("hud_gui_layer"), Val(static_cast<double>(self->id))});
        const Val method = Call(self, "json_parse", {Val("{}")});
        ASSERT_EQ(method.Kind(), VALUE_OBJECT);
        auto* structSelf = reinterpret_cast<CInstance*>(method.v.obj);
        const std::vector<Val> box = {Val(195), Val(145), Val(220), Val(170), Val(kFloor), Val(0), Val(0)};
        EXPECT_EQ(Call(structSelf, "collision_rectangle", box).Real(), -4);
        zv::Script running("probe_method", self, self);
        EXPECT_EQ(Call(structSelf, "collision_rectangle", box).Real(), hudFloor.Real());
    });
}

// The point and rectangle tests read their coordinates in single precision: a coordinate a hair past
// an edge, which single precision rounds onto it, is on the edge. The triangle tests read reals.
TEST_F(Collide, PointAndRectangleTestsReadSinglePrecisionCoordinates) {
    const double past = 1.00000001;  // 1 in single precision
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"point_in_rectangle", {past, 0, 0, 0, 1, 1}, 1},
        {"point_in_circle", {past, 0, 0, 0, 1}, 1},
        {"rectangle_in_rectangle", {0, 0, past, 1, 0, 0, 1, 1}, 1},
        {"rectangle_in_circle", {0, 0, past, 0, 0, 0, 1}, 1},
        {"point_in_triangle", {0, past, 0, 0, 10, 0, 0, 1}, 0},
    };
    InStep([&](CInstance* self) {
        for (const Case& c : cases) {
            std::vector<Val> args;
            for (double d : c.args) args.push_back(Val(d));
            EXPECT_EQ(Call(self, c.name, args).Real(), c.expected) << c.name;
        }
    });
}

// Floors moved between the room's world layer and a GUI layer, by a write of `layer` and by
// layer_element_move, then shifted: each is met only from its new layer's side. Once destroyed and
// collected no tree holds them, and the ball put over their places meets nothing there.
TEST_F(Collide, InstancesMovedBetweenWorldAndGuiLayersAreMetOnlyFromTheirNewLayer) {
    // Layer kinds: 0 world, 1 GUI, 2 over the GUI.
    struct Case {
        const char* how;
        bool byElementMove;
        int from, to;
        double x;
    };
    const Case cases[] = {
        {"world to GUI by a write of layer", false, 0, 1, 20},
        {"world to GUI by layer_element_move", true, 0, 1, 60},
        {"GUI to world by a write of layer", false, 1, 0, 100},
        {"GUI to world by layer_element_move", true, 1, 0, 140},
        {"world to over the GUI by a write of layer", false, 0, 2, 180},
        {"over the GUI to GUI by layer_element_move", true, 2, 1, 220},
    };
    constexpr double kY = 150;
    std::vector<double> moved;
    InStep([&](CInstance* self) {
        const Val layers[] = {Call(self, "layer_get_id", {Val("Instances")}),
                              Call(self, "layer_create", {Val(-100), Val("hud_gui_layer")}),
                              Call(self, "layer_create", {Val(-200), Val("top_gui_gui_layer")})};
        // The world side asks through the ball, the others through floors of their own, far away.
        CInstance* askers[] = {ball_, nullptr, nullptr};
        for (int kind : {1, 2}) {
            const Val asker = Call(self, "instance_create_layer",
                                   {Val(250.0 + 40 * (kind - 1)), Val(220), layers[kind], Val(kFloor)});
            askers[kind] = Instance_Find(static_cast<int32_t>(asker.Real()));
            ASSERT_NE(askers[kind], nullptr);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.how);
            const Val& from = layers[c.from];
            const Val& to = layers[c.to];
            const Val floor = Call(self, "instance_create_layer", {Val(c.x), Val(kY), from, Val(kFloor)});
            moved.push_back(floor.Real());
            // Asked for once, the floor is in the tree of the layer it was made on.
            EXPECT_EQ(Call(askers[c.from], "place_meeting", {Val(c.x), Val(kY), Val(kFloor)}).Real(), 1);
            if (c.byElementMove) {
                double element = -1;
                const Val elements = Call(self, "layer_get_all_elements", {from});
                ASSERT_EQ(elements.Kind(), VALUE_ARRAY);
                for (int32_t i = 0; i < elements.v.arr->length; ++i) {
                    const double e = RValue_ToReal(&elements.v.arr->items[i]);
                    if (Call(self, "layer_instance_get_instance", {Val(e)}).Real() == floor.Real()) element = e;
                }
                ASSERT_GE(element, 0);
                Call(self, "layer_element_move", {Val(element), to});
            } else {
                Call(self, "variable_instance_set", {floor, Val("layer"), to});
            }
            EXPECT_EQ(Call(self, "variable_instance_get", {floor, Val("layer")}).Real(), to.Real());
            // Moved on its new layer, the floor's entry is refreshed there.
            Call(self, "variable_instance_set", {floor, Val("x"), Val(c.x + 2)});
            for (int side = 0; side < 3; ++side)
                EXPECT_EQ(Call(askers[side], "place_meeting", {Val(c.x + 2), Val(kY), Val(kFloor)}).Real(),
                          side == c.to ? 1 : 0)
                    << "asked from layer kind " << side;
        }
        for (double id : moved) Call(self, "instance_destroy", {Val(id)});
    });
    ASSERT_EQ(moved.size(), 6u);
    harness_->RunFrames(3);
    InStep([&](CInstance* self) { Call(self, "gc_collect"); });
    harness_->RunFrames(3);  // the collection runs at a frame's end and frees on its own thread
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        InStep([&](CInstance* self) {
            Call(self, "variable_instance_set", {Val(static_cast<double>(ball_->id)), Val("vspeed"), Val(0)});
            Call(self, "variable_instance_set", {Val(static_cast<double>(ball_->id)), Val("x"), Val(c.x + 2)});
            Call(self, "variable_instance_set", {Val(static_cast<double>(ball_->id)), Val("y"), Val(kY)});
            EXPECT_EQ(Call(ball_, "instance_place", {Val(c.x + 2), Val(kY), Val(kFloor)}).Real(), -4);
        });
        // The next collision stage searches from the ball over the destroyed floor's place.
        const int before = g_world.frame;
        harness_->RunFrames(1);
        for (const Hit& h : g_world.hits)
            if (h.frame > before && (h.self == ball_->id || h.other == ball_->id))
                ADD_FAILURE() << h.who << " " << h.self << " met " << h.other;
    }
}

// The falling game's square of the given collision kind, turned 45 degrees about its centre as the
// ball at (40, 40): a diamond whose box spans cells 3 to 6 of an 8-pixel grid and leaves the box's
// corner cells untouched.
E2EOptions DiamondGame(int32_t collisionKind) {
    return FallingGame(collisionKind, [](RoomInfo& room) {
        RoomInstanceInfo b{40, 40, kBall, 100001}, p{150, 110, kProbe, 100002};
        b.angle = 45;
        room.instances = {b, p};
        room.layers = {ProbeGame_InstanceLayer({100001, 100002})};
    });
}

TEST(CollideGrid, InstancesBlockTheCellsTheirMaskTouches) {
    struct Case {
        int32_t collisionKind;  // 1 precise, 2 rotated rectangle
        bool precise;
        double corner;  // the box's top-left corner cell (3, 3)
    };
    const Case cases[] = {{1, false, -1}, {1, true, 0}, {2, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.collisionKind) + (c.precise ? " precise" : ""));
        StepProbe_Reset();
        E2EHarness h(DiamondGame(c.collisionKind));
        ASSERT_TRUE(h.Start());
        ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
            const Val grid = Call(self, "mp_grid_create", {Val(0), Val(0), Val(20), Val(15), Val(8), Val(8)});
            Call(self, "mp_grid_add_instances", {grid, Val(kBall), Val(c.precise ? 1 : 0)});
            EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(3), Val(3)}).Real(), c.corner);
            EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(6), Val(6)}).Real(), c.corner);
            EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(4), Val(4)}).Real(), -1);  // the centre
            EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(5), Val(3)}).Real(), -1);  // the top point
            EXPECT_EQ(Call(self, "mp_grid_get_cell", {grid, Val(2), Val(2)}).Real(), 0);   // outside the box
        }));
    }
}

}  // namespace

}  // namespace e2e_collide
