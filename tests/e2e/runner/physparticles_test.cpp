// Physics particles in the running game: a controller makes a lone particle and a group of
// particles in a physics room, they fall onto a static floor, the controller reads their positions
// back through a buffer each frame and draws them with a sprite, and the pixels show them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "runner/objects/instance/instance.h"
#include "runner/world/physics/physics_world.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/room_pixels.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_physparticles {

namespace {

constexpr int32_t kFloor = 0, kController = 1;
constexpr double kFloorTop = 200;
constexpr int32_t kBufferF32 = 8;

struct Seen {
    Val buffer;
    double group = -1, groupCount = 0, count = 0;
    std::vector<double> loneY;  // the lone particle's y, frame by frame
    double loneX = 0;
    double groupCentreX = 0, groupCentreY = 0;
    std::string error;
};
Seen g_seen;

// A static box whose top face is the floor, across the room.
void FloorCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    const Val f = Call(self, "physics_fixture_create");
    Call(self, "physics_fixture_set_box_shape", {f, Val(150), Val(10)});
    Call(self, "physics_fixture_set_density", {f, Val(0)});
    Call(self, "physics_fixture_bind", {f, Val(-1)});
    Call(self, "physics_fixture_delete", {f});
}

void ControllerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.buffer = Call(self, "buffer_create", {Val(16), Val(1), Val(1)});
    Call(self, "physics_particle_set_radius", {Val(3)});
    // The lone particle first (index 0), green, category 2.
    Call(self, "physics_particle_create",
         {Val(0), Val(220), Val(80), Val(0), Val(0), Val(0x00FF00), Val(1), Val(2)});
    // A red square of water particles, category 1.
    Call(self, "physics_particle_group_begin",
         {Val(0), Val(0), Val(90), Val(150), Val(0), Val(0), Val(0), Val(0), Val(0x0000FF), Val(1), Val(1),
          Val(1)});
    Call(self, "physics_particle_group_box", {Val(15), Val(15)});
    g_seen.group = Call(self, "physics_particle_group_end").Real();
    g_seen.error = ErrorOf([&] { Call(self, "physics_particle_set_max_count", {Val(1000000)}); });
}

void ControllerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "physics_particle_get_data_particle", {Val(0), g_seen.buffer, Val(2)});
    g_seen.loneX = Call(self, "buffer_read", {g_seen.buffer, Val(kBufferF32)}).Real();
    g_seen.loneY.push_back(Call(self, "buffer_read", {g_seen.buffer, Val(kBufferF32)}).Real());
    Call(self, "buffer_seek", {g_seen.buffer, Val(0), Val(0)});
    g_seen.count = Call(self, "physics_particle_count").Real();
    const Val g(g_seen.group);
    g_seen.groupCount = Call(self, "physics_particle_group_count", {g}).Real();
    g_seen.groupCentreX = Call(self, "physics_particle_group_get_centre_x", {g}).Real();
    g_seen.groupCentreY = Call(self, "physics_particle_group_get_centre_y", {g}).Real();
}

// The group in its own colours; the lone particle turned, halved and tinted blue.
void ControllerDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "physics_particle_draw", {Val(0xFFFF), Val(1), Val(0), Val(0)});
    Call(self, "physics_particle_draw_ext",
         {Val(0xFFFF), Val(2), Val(0), Val(0), Val(0.5), Val(0.5), Val(0), Val(0xFF0000), Val(1)});
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_floor_Create_0", AsCompiled(&FloorCreate)},
    {"zvl_Object_obj_controller_Create_0", AsCompiled(&ControllerCreate)},
    {"zvl_Object_obj_controller_Step_0", AsCompiled(&ControllerStep)},
    {"zvl_Object_obj_controller_Draw_0", AsCompiled(&ControllerDraw)},
};
const CompiledFunctionTable kTable{kDefs, 4};

E2EOptions ParticleGame() {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e physics particles";
    g.roomOrder = {0};
    g.windowWidth = 320;  // the room's size: the application surface shown pixel for pixel
    g.windowHeight = 240;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    // A white 8 x 8 sprite with its origin in the centre.
    Zvpack_WriteTXTR(w, {ProbeGame_WhitePage(8)});
    ProbeGame_WriteWhiteSprite(w, "spr_dot", 8, 4);

    std::vector<std::optional<ObjectInfo>> objects(2);
    ObjectInfo floor;
    floor.name = "obj_floor";
    floor.physics.usesPhysics = true;
    floor.events.resize(1);
    floor.events[0] = {{0, 0}};
    objects[kFloor] = floor;
    objects[kController] = ProbeGame_CreateStepDrawObject("obj_controller");
    Zvpack_WriteOBJT(w, 17, objects);

    RoomInfo room = ProbeGame_PhysicsRoom("rm_particles");
    room.instances = {{160, static_cast<int32_t>(kFloorTop) + 10, kFloor, 100001},
                      {0, 0, kController, 100002}};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002})};
    Zvpack_WriteROOM(w, {room});
    return ProbeGame_GpuOptions(w, kTable);
}

TEST(PhysicsParticlesE2E, ParticlesFallOntoTheFloorAndAreReadBackAndDrawn) {
    g_seen = Seen{};
    E2EHarness h(ParticleGame());
    ASSERT_TRUE(h.Start());
    // Start-up installed every service the particles lean on.
    const PhysicsHooks& hooks = g_PhysicsHooks;
    EXPECT_TRUE(hooks.spriteFrame && hooks.drawTriangles && hooks.quadColours && hooks.cornerIdMode &&
                hooks.findBuffer && hooks.bufferTell && hooks.bufferSeek && hooks.listNumbers);
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_seen.group, 0);
    EXPECT_GT(g_seen.groupCount, 10);
    EXPECT_EQ(g_seen.count, g_seen.groupCount + 1);
    EXPECT_EQ(g_seen.error, "physics_particle_set_max_count() the count 1000000 is outside 0 to 100000");
    ASSERT_EQ(h.RunFrames(120), 120);
    ASSERT_EQ(g_seen.loneY.size(), 121u);
    // Falling at first (faster each frame), then resting one radius above the floor.
    EXPECT_GT(g_seen.loneY[10] - g_seen.loneY[9], g_seen.loneY[5] - g_seen.loneY[4]);
    EXPECT_NEAR(g_seen.loneY.back(), kFloorTop - 3, 1.0);
    EXPECT_NEAR(g_seen.loneX, 220, 0.01);
    // The group came down too and keeps its particles.
    EXPECT_EQ(g_seen.count, g_seen.groupCount + 1);
    EXPECT_GT(g_seen.groupCentreY, 150);
    EXPECT_LT(g_seen.groupCentreY, kFloorTop);

    // The lone particle: a 4 x 4 blue square centred on it; the group: red 8 x 8 dots; black around.
    uint32_t rgba = 0;
    const int lx = 220, ly = static_cast<int>(std::lround(g_seen.loneY.back()));
    ASSERT_TRUE(h.Pixel(lx, ly, &rgba));
    EXPECT_TRUE(NearColour(rgba, 0xFFFF0000)) << std::hex << rgba;
    ASSERT_TRUE(h.Pixel(lx + 4, ly, &rgba));
    EXPECT_FALSE(NearColour(rgba, 0xFFFF0000)) << std::hex << rgba;
    ASSERT_TRUE(h.Pixel(static_cast<int>(g_seen.groupCentreX), static_cast<int>(g_seen.groupCentreY), &rgba));
    EXPECT_TRUE(NearColour(rgba, 0xFF0000FF)) << std::hex << rgba;
    ASSERT_TRUE(h.Pixel(20, 20, &rgba));
    EXPECT_FALSE(NearColour(rgba, 0xFF0000FF)) << std::hex << rgba;
    // A polygon region read from a list removes the lone particle at the world's next step.
    CInstance* self = h.FirstInstance("obj_controller");
    ASSERT_NE(self, nullptr);
    const double before = g_seen.count;
    const Val list = Call(self, "ds_list_create");
    for (double v : {210.0, 180.0, 230.0, 180.0, 230.0, 199.0, 210.0, 199.0, 5.0})  // odd last item ignored
        Call(self, "ds_list_add", {list, Val(v)});
    Call(self, "physics_particle_delete_region_poly", {list});
    // Counted until the world steps, which comes after the Step event that reads the count.
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_seen.count, before);
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(g_seen.count, before - 1);
    EXPECT_EQ(ErrorOf([&] { Call(self, "physics_particle_delete_region_poly", {Val(999)}); }),
              "Data structure with index does not exist.");
}

}  // namespace

}  // namespace e2e_physparticles
