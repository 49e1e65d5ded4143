// Physics particles in the running game: a controller makes a lone particle and a group of
// particles in a physics room, they fall onto a static floor, the controller reads their positions
// back through a buffer each frame and draws them with a sprite, and the pixels show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "runner/core/function/function.h"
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

// The start of a particle game's data file: a 320 x 240 window (the room's size, shown pixel for
// pixel), the compiled table and a white 8 x 8 sprite with its origin in the centre.
void WriteParticleGameStart(DataFileWriter& w, const char* name, const CompiledFunctionTable& table) {
    GeneralInfo g;
    g.displayName = name;
    g.roomOrder = {0};
    g.windowWidth = 320;
    g.windowHeight = 240;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, table);
    Zvpack_WriteTXTR(w, {ProbeGame_WhitePage(8)});
    ProbeGame_WriteWhiteSprite(w, "spr_dot", 8, 4);
}

// An object whose body its Create event (the table's entry given) builds from script.
ObjectInfo ScriptBodyObject(const char* name, int32_t createEntry) {
    ObjectInfo object;
    object.name = name;
    object.physics.usesPhysics = true;
    object.events.resize(1);
    object.events[0] = {{0, createEntry}};
    return object;
}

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
    WriteParticleGameStart(w, "e2e physics particles", kTable);

    std::vector<std::optional<ObjectInfo>> objects(2);
    objects[kFloor] = ScriptBodyObject("obj_floor", 0);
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

TEST(PhysicsParticlesE2E, TheBuiltInsKeepTheirOrderAndTheirPlainAnswers) {
    g_seen = Seen{};
    E2EHarness h(ParticleGame());
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    // Registered table by table: the particles after the joints, the ray cast last of all.
    auto id = [](const char* name) {
        int32_t i = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &i)) << name;
        return i;
    };
    EXPECT_EQ(id("physics_particle_create"), id("physics_joint_delete") + 1);
    EXPECT_EQ(id("physics_particle_get_max_count"), id("physics_particle_get_group_flags") + 1);
    EXPECT_EQ(id("physics_raycast"), id("physics_particle_set_gravity_scale") + 1);
    CInstance* self = h.FirstInstance("obj_controller");
    ASSERT_NE(self, nullptr);
    // A buffer that does not exist, in the words given for these three.
    EXPECT_EQ(ErrorOf([&] {
                  Call(self, "physics_particle_get_data", {Val(999), Val(2)});
              }),
              "Illegal Buffer Index");
    EXPECT_EQ(ErrorOf([&] {
                  Call(self, "physics_particle_get_data_particle", {Val(0), Val(999), Val(2)});
              }),
              "Illegal Buffer Index");
    EXPECT_EQ(ErrorOf([&] {
                  Call(self, "physics_particle_group_get_data", {Val(0), Val(999), Val(2)});
              }),
              "Illegal Buffer Index");
    // A list of one item holds no pair: the polygon of no points, a square a metre (10 pixels) each
    // way around the room's origin, takes the particle inside it and leaves the one outside.
    const double before = Call(self, "physics_particle_count").Real();
    Call(self, "physics_particle_create", {Val(0), Val(5), Val(5), Val(0), Val(0), Val(0), Val(1), Val(7)});
    Call(self, "physics_particle_create", {Val(0), Val(15), Val(5), Val(0), Val(0), Val(0), Val(1), Val(7)});
    const Val list = Call(self, "ds_list_create");
    Call(self, "ds_list_add", {list, Val(100)});
    Call(self, "physics_particle_delete_region_poly", {list});
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(Call(self, "physics_particle_count").Real(), before + 1);
    // At the cap a particle that cannot be made answers -1, with no error.
    Call(self, "physics_particle_set_radius", {Val(1)});
    Call(self, "physics_particle_group_begin",
         {Val(0), Val(0), Val(0), Val(0), Val(0), Val(0), Val(0), Val(0), Val(0), Val(1), Val(1), Val(0)});
    Call(self, "physics_particle_group_box", {Val(225), Val(225)});
    ASSERT_GE(Call(self, "physics_particle_group_end").Real(), 0);
    std::string error;
    double made = 0;
    for (int i = 0; i < 20000 && made >= 0; ++i)
        error = ErrorOf([&] {
            made = Call(self, "physics_particle_create",
                        {Val(0), Val(160), Val(20), Val(0), Val(0), Val(0), Val(1), Val(0)})
                       .Real();
        });
    EXPECT_EQ(made, -1);
    EXPECT_EQ(error, "<no error>");
    EXPECT_EQ(Call(self, "physics_particle_count").Real(), 100000);
}

// The solver's scenes: liquids poured into a dish of static boxes settle on its
// floor and never pass through it or through a box lying in it, a stream of particles shoves a
// loose box along, viscous and elastic matter keep together where water spreads, mixing particles
// trade colours, and the world's debug drawing shows every particle. Each scene is one controller
// in a physics room (10 pixels to the metre, gravity 10 down); its data come back through a buffer.
namespace solver {

constexpr int32_t kDish = 0, kBox = 1, kController = 2;
// The dish's inside: walls at x 60 and 260, the floor's top at y 200.
constexpr double kInLeft = 60, kInRight = 260, kFloorTop = 200;
constexpr double kRadius = 3;
constexpr int32_t kViscous = 1 << 5, kElastic = 1 << 4, kColourMixing = 1 << 8;
constexpr int32_t kBufferU32 = 5, kBufferS32 = 6, kBufferF32 = 8;

enum class Scene { Pour, Stream, Spread, Mixing };

struct Scenario {
    Scene scene = Scene::Pour;
    int32_t flags = 0;              // of the poured or spread group
    double boxX = 160, boxY = 190;  // where the box starts (its centre)
    double boxDensity = 1;
};
Scenario g_setup;

struct Seen {
    double group = -1;
    int frame = 0;
};
Seen g_seen;

// Floor and walls: three static boxes of one instance at (160, 150).
void DishCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    const Val f = Call(self, "physics_fixture_create");
    Call(self, "physics_fixture_set_density", {f, Val(0)});
    Call(self, "physics_fixture_set_friction", {f, Val(0.2)});
    struct Part {
        double hw, hh, ox, oy;
    } parts[] = {{110, 5, 0, 55}, {5, 60, -105, 0}, {5, 60, 105, 0}};
    for (const Part& p : parts) {
        Call(self, "physics_fixture_set_box_shape", {f, Val(p.hw), Val(p.hh)});
        Call(self, "physics_fixture_bind_ext", {f, Val(-1), Val(p.ox), Val(p.oy)});
    }
    Call(self, "physics_fixture_delete", {f});
}

// A 40 x 20 box body.
void BoxCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    const Val f = Call(self, "physics_fixture_create");
    Call(self, "physics_fixture_set_box_shape", {f, Val(20), Val(10)});
    Call(self, "physics_fixture_set_density", {f, Val(g_setup.boxDensity)});
    Call(self, "physics_fixture_set_friction", {f, Val(0.2)});
    Call(self, "physics_fixture_bind", {f, Val(-1)});
    Call(self, "physics_fixture_delete", {f});
}

void BoxMeetsDish(CInstance*, CInstance*, CCode*, RValue*) {}

double Group(CInstance* self, int32_t flags, double x, double y, double hw, double hh, uint32_t colour,
             int32_t category) {
    Call(self, "physics_particle_group_begin",
         {Val(flags), Val(0), Val(x), Val(y), Val(0), Val(0), Val(0), Val(0),
          Val(static_cast<double>(colour)), Val(1), Val(1), Val(category)});
    Call(self, "physics_particle_group_box", {Val(hw), Val(hh)});
    return Call(self, "physics_particle_group_end").Real();
}

void ControllerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "physics_particle_set_radius", {Val(kRadius)});
    switch (g_setup.scene) {
        case Scene::Pour:
            // Water over the box, as wide as the dish's inside, blue, category 4.
            g_seen.group = Group(self, g_setup.flags, 160, 120, 90, 25, 0xFF0000, 4);
            break;
        case Scene::Spread:
            g_seen.group = Group(self, g_setup.flags, 160, 170, 12, 25, 0xFF0000, 4);
            break;
        case Scene::Mixing:
            // Two columns touching in the middle, red on the left and blue on the right, drawn in their
            // own colours by the debug view; and one red particle that floats alone up high.
            Call(self, "physics_particle_set_gravity_scale", {Val(0)});
            Group(self, kColourMixing, 150, 100, 10, 10, 0x0000FF, 1);
            Group(self, kColourMixing, 170, 100, 10, 10, 0xFF0000, 2);
            Call(self, "physics_particle_create",
                 {Val(0), Val(30), Val(30), Val(0), Val(0), Val(0x0000FF), Val(1), Val(3)});
            break;
        case Scene::Stream:
            break;
    }
}

void ControllerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.frame;
    // A jet from the left wall at the box's height, 300 pixels a second to the right.
    if (g_setup.scene == Scene::Stream && g_seen.frame <= 90)
        for (double y : {184.0, 190.0, 196.0})
            Call(self, "physics_particle_create",
                 {Val(0), Val(kInLeft + 5), Val(y), Val(300), Val(0), Val(0xFFFFFF), Val(1), Val(1)});
}

void ControllerDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_setup.scene == Scene::Mixing) Call(self, "physics_world_draw_debug", {Val(1)});
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_dish_Create_0", AsCompiled(&DishCreate)},
    {"zvl_Object_obj_controller_Create_0", AsCompiled(&ControllerCreate)},
    {"zvl_Object_obj_controller_Step_0", AsCompiled(&ControllerStep)},
    {"zvl_Object_obj_controller_Draw_0", AsCompiled(&ControllerDraw)},
    {"zvl_Object_obj_box_Create_0", AsCompiled(&BoxCreate)},
    {"zvl_Object_obj_box_Collision_obj_dish", AsCompiled(&BoxMeetsDish)},
};
const CompiledFunctionTable kTable{kDefs, 6};

E2EOptions SolverGame() {
    DataFileWriter w;
    WriteParticleGameStart(w, "e2e particle solver", kTable);

    std::vector<std::optional<ObjectInfo>> objects(3);
    objects[kDish] = ScriptBodyObject("obj_dish", 0);
    ObjectInfo box = ScriptBodyObject("obj_box", 4);
    box.events.resize(5);
    box.events[4] = {{kDish, 5}};
    objects[kBox] = box;
    objects[kController] = ProbeGame_CreateStepDrawObject("obj_controller");
    Zvpack_WriteOBJT(w, 17, objects);

    RoomInfo room = ProbeGame_PhysicsRoom("rm_solver");
    room.instances = {{160, 150, kDish, 100001},
                      {static_cast<int32_t>(g_setup.boxX), static_cast<int32_t>(g_setup.boxY), kBox, 100002},
                      {0, 0, kController, 100003}};
    room.layers = {ProbeGame_InstanceLayer({100001, 100002, 100003})};
    Zvpack_WriteROOM(w, {room});
    return ProbeGame_GpuOptions(w, kTable);
}

struct Particle {
    double x = 0, y = 0, vx = 0, vy = 0;
    uint32_t colour = 0;
    int32_t category = 0;
};

// Every particle's position, velocity, colour and category through physics_particle_get_data (or
// one group's through physics_particle_group_get_data), read back from the buffer.
std::vector<Particle> ReadParticles(CInstance* self, double group = -1) {
    const Val buffer = Call(self, "buffer_create", {Val(64), Val(1), Val(1)});
    const int32_t flags = 2 | 4 | 8 | 16;
    const double n = group < 0 ? Call(self, "physics_particle_count").Real()
                               : Call(self, "physics_particle_group_count", {Val(group)}).Real();
    if (group < 0)
        Call(self, "physics_particle_get_data", {buffer, Val(flags)});
    else
        Call(self, "physics_particle_group_get_data", {Val(group), buffer, Val(flags)});
    std::vector<Particle> out(static_cast<size_t>(n));
    auto read = [&](int32_t type) { return Call(self, "buffer_read", {buffer, Val(type)}).Real(); };
    for (Particle& p : out) {
        p.x = read(kBufferF32);
        p.y = read(kBufferF32);
        p.vx = read(kBufferF32);
        p.vy = read(kBufferF32);
        p.colour = static_cast<uint32_t>(read(kBufferU32));
        p.category = static_cast<int32_t>(read(kBufferS32));
    }
    Call(self, "buffer_delete", {buffer});
    return out;
}

// Builds the scene's game and starts it; its controller comes back in *self.
std::unique_ptr<E2EHarness> StartScene(const Scenario& setup, CInstance** self) {
    g_setup = setup;
    g_seen = Seen{};
    auto h = std::make_unique<E2EHarness>(SolverGame());
    EXPECT_TRUE(h->Start());
    *self = h->FirstInstance("obj_controller");
    return h;
}

TEST(ParticleSolverE2E, PouredWaterSettlesInTheDishWithoutPassingThroughItsBodies) {
    Scenario setup;
    setup.scene = Scene::Pour;
    CInstance* self = nullptr;
    const std::unique_ptr<E2EHarness> run = StartScene(setup, &self);
    E2EHarness& h = *run;
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(h.RunFrames(1), 1);
    const double made = Call(self, "physics_particle_count").Real();
    ASSERT_GT(made, 300);
    EXPECT_EQ(Call(self, "physics_particle_group_count", {Val(g_seen.group)}).Real(), made);
    const double startCentreY = Call(self, "physics_particle_group_get_centre_y", {Val(g_seen.group)}).Real();

    CInstance* box = h.FirstInstance("obj_box");
    ASSERT_NE(box, nullptr);
    double centreY = 0, previousCentreY = 0;
    for (int second = 0; second < 8; ++second) {
        ASSERT_EQ(h.RunFrames(60), 60);
        previousCentreY = centreY;
        centreY = Call(self, "physics_particle_group_get_centre_y", {Val(g_seen.group)}).Real();
        // Every particle stays inside the dish and out of the box at every check.
        const double bx = h.InstanceReal(box, "x"), by = h.InstanceReal(box, "y");
        const double angle = h.InstanceReal(box, "image_angle") * M_PI / 180;
        for (const Particle& p : ReadParticles(self)) {
            EXPECT_GT(p.x, kInLeft) << second;
            EXPECT_LT(p.x, kInRight) << second;
            EXPECT_LT(p.y, kFloorTop) << second;
            // In the box's own axes (image_angle turns anticlockwise on screen).
            const double dx = p.x - bx, dy = p.y - by;
            const double lx = dx * std::cos(angle) - dy * std::sin(angle);
            const double ly = dx * std::sin(angle) + dy * std::cos(angle);
            EXPECT_FALSE(std::fabs(lx) < 20 && std::fabs(ly) < 10) << second << ": " << p.x << "," << p.y;
        }
    }
    // Settled after its sloshing: nothing lost, the water came down and is still, resting a radius
    // above the floor.
    const std::vector<Particle> last = ReadParticles(self, g_seen.group);
    ASSERT_EQ(static_cast<double>(last.size()), made);
    EXPECT_GT(centreY, startCentreY + 20);
    EXPECT_NEAR(centreY, previousCentreY, 0.5);
    EXPECT_NEAR(Call(self, "physics_particle_group_get_vel_y", {Val(g_seen.group)}).Real(), 0, 5);
    double lowest = 0;
    for (const Particle& p : last) {
        lowest = std::max(lowest, p.y);
        // Group data: the group's colour with full alpha, its category.
        EXPECT_EQ(p.colour, 0xFF0000FFu);
        EXPECT_EQ(p.category, 4);
    }
    EXPECT_NEAR(lowest, kFloorTop - kRadius, 1.0);
    // The box stayed on the floor under the water.
    EXPECT_NEAR(h.InstanceReal(box, "y"), kFloorTop - 10, 1.0);
}

TEST(ParticleSolverE2E, AStreamOfParticlesPushesALooseBoxAlong) {
    Scenario setup;
    setup.scene = Scene::Stream;
    setup.boxX = 120;
    setup.boxDensity = 0.5;
    CInstance* self = nullptr;
    const std::unique_ptr<E2EHarness> run = StartScene(setup, &self);
    E2EHarness& h = *run;
    ASSERT_NE(self, nullptr);
    CInstance* box = h.FirstInstance("obj_box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(h.RunFrames(1), 1);
    const double before = h.InstanceReal(box, "x");
    EXPECT_NEAR(before, 120, 0.5);  // at rest on the floor until the jet reaches it
    ASSERT_EQ(h.RunFrames(150), 150);
    // Shoved to the right, and still on the floor; the particles stopped at its face, none inside.
    const double after = h.InstanceReal(box, "x");
    EXPECT_GT(after, before + 20);
    EXPECT_GT(h.InstanceReal(box, "phy_speed_x"), -0.01);
    const double bx = h.InstanceReal(box, "x"), by = h.InstanceReal(box, "y");
    for (const Particle& p : ReadParticles(self))
        EXPECT_FALSE(std::fabs(p.x - bx) < 19 && std::fabs(p.y - by) < 9) << p.x << "," << p.y;
}

// The width of a group poured onto the floor after the given frames: from its tenth to its
// ninetieth percentile across, so that a stray drop does not count.
double SpreadAfter(int32_t flags, int frames) {
    Scenario setup;
    setup.scene = Scene::Spread;
    setup.flags = flags;
    setup.boxX = 240;  // out of the way, in the dish's right corner
    CInstance* self = nullptr;
    const std::unique_ptr<E2EHarness> run = StartScene(setup, &self);
    if (!self || run->RunFrames(frames) != frames) return NAN;
    std::vector<double> xs;
    for (const Particle& p : ReadParticles(self, g_seen.group)) xs.push_back(p.x);
    if (xs.size() < 10) return NAN;
    std::sort(xs.begin(), xs.end());
    return xs[xs.size() * 9 / 10] - xs[xs.size() / 10];
}

TEST(ParticleSolverE2E, ViscousAndElasticMatterKeepsTogetherWhereWaterSpreads) {
    const double start = SpreadAfter(0, 1);
    const double water = SpreadAfter(0, 80);
    const double viscous = SpreadAfter(kViscous, 80);
    const double elastic = SpreadAfter(kElastic, 80);
    // A 24-pixel column: water runs out across the floor, viscous liquid flows more slowly, and an
    // elastic block barely changes its width.
    EXPECT_NEAR(start, 20, 6);
    EXPECT_GT(water, 3 * start);
    EXPECT_LT(viscous, 0.75 * water);
    EXPECT_GT(viscous, start);
    EXPECT_LT(elastic, 1.5 * start);
}

TEST(ParticleSolverE2E, MixingParticlesTradeColoursAndTheDebugViewDrawsEachParticle) {
    Scenario setup;
    setup.scene = Scene::Mixing;
    CInstance* self = nullptr;
    const std::unique_ptr<E2EHarness> run = StartScene(setup, &self);
    E2EHarness& h = *run;
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(h.RunFrames(10), 10);
    int purple = 0, pure = 0;
    for (const Particle& p : ReadParticles(self)) {
        if (p.category == 3) {
            // The lone one floats where it was made (no gravity for particles) and keeps its red.
            EXPECT_NEAR(p.x, 30, 0.5);
            EXPECT_NEAR(p.y, 30, 0.5);
            EXPECT_EQ(p.colour, 0xFFFF0000u);
            continue;
        }
        const uint32_t red = (p.colour >> 16) & 0xFF, blue = p.colour & 0xFF;
        if (red > 0x30 && blue > 0x30) ++purple;
        if (red < 0x20 || blue < 0x20) ++pure;
    }
    // Where the columns touch the colours mixed; far from the seam they are still as made.
    EXPECT_GT(purple, 4);
    EXPECT_GT(pure, 4);
    // The debug view: an outline circle of the particle's radius in its colour, hollow inside.
    auto red = [&](int x, int y) {
        uint32_t rgba = 0;
        EXPECT_TRUE(h.Pixel(x, y, &rgba));
        return (rgba & 0xFF) > 0x80 && ((rgba >> 8) & 0xFF) < 0x40 && ((rgba >> 16) & 0xFF) < 0x40;
    };
    int ring = 0;
    for (int y = 26; y <= 34; ++y)
        for (int x = 26; x <= 34; ++x) ring += red(x, y) ? 1 : 0;
    EXPECT_GE(ring, 12);
    EXPECT_LE(ring, 30);
    EXPECT_FALSE(red(30, 30));
    EXPECT_FALSE(red(20, 20));
    EXPECT_FALSE(red(40, 30));
}

}  // namespace solver

}  // namespace

}  // namespace e2e_physparticles
