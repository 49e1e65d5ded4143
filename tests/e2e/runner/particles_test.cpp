// Particles in the running runner: a probe's Step makes a system, a type and an emitter and bursts
// particles that the room drawing shows at the system's layer; handles of destroyed systems raise
// their error; particle-system assets written by zvpack are instantiated, burst and described; the
// effect presets fill and clear their shared systems.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "runner/core/value/value.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/particles/particle.h"
#include "runner/sprites/particles/particle_assets.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/psys.h"

namespace e2e_particles {

namespace {

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)}};
const CompiledFunctionTable kTable{kDefs, 1};

constexpr uint32_t kBlack = 0xFF000000u;

// The data file's particle assets: a burst of four green squares and a stream of one.
void WriteAssets(DataFileWriter& w) {
    ParticleEmitterInfo spark;
    spark.name = "spark";
    spark.mode = 1;  // a burst
    spark.number = 4;
    spark.centreX = 10, spark.centreY = 10, spark.width = 4, spark.height = 4;
    spark.shape = 2;
    spark.sizeXMin = spark.sizeXMax = spark.sizeYMin = spark.sizeYMax = 0.1f;
    spark.colour[0] = spark.colour[1] = spark.colour[2] = 0xFF00FF00u;
    spark.lifeMin = spark.lifeMax = 500;
    ParticleEmitterInfo smoke = spark;
    smoke.name = "smoke";
    smoke.mode = 0;
    smoke.number = 1;
    Zvpack_WritePSEM(w, {spark, smoke});
    ParticleSystemInfo ps;
    ps.name = "ps_sparks";
    ps.emitters = {0, 1};
    Zvpack_WritePSYS(w, {ps});
}

class ParticlesE2E : public StepProbeTest {
  protected:
    void SetUp() override {
        ProbeGameSetup setup;
        setup.windowFitsRoom = true;
        setup.displayName = "e2e particles";
        setup.roomWidth = 160;
        setup.roomHeight = 120;
        setup.moreChunks = WriteAssets;
        E2EOptions o = ProbeGameOptions(kTable, setup);
        o.realGpu = true;
        harness_ = std::make_unique<E2EHarness>(std::move(o));
        ASSERT_TRUE(harness_->Start());
    }
    uint32_t Pixel(int x, int y) {
        uint32_t rgba = 0;
        EXPECT_TRUE(harness_->Pixel(x, y, &rgba));
        return rgba;
    }
};

TEST_F(ParticlesE2E, AScriptBurstsParticlesThatTheRoomDraws) {
    Val system, type;
    InStep([&](CInstance* self) {
        system = Call(self, "part_system_create");
        ASSERT_EQ(system.Kind(), VALUE_REF);
        EXPECT_EQ(static_cast<int32_t>(system.v.bits >> 32), REFTYPE_PARTICLE_SYSTEM_INSTANCE);
        type = Call(self, "part_type_create");
        Call(self, "part_type_shape", {type, Val(2)});
        Call(self, "part_type_size", {type, Val(0.125), Val(0.125), Val(0), Val(0)});
        Call(self, "part_type_colour1", {type, Val(0x0000FF)});
        Call(self, "part_type_life", {type, Val(1000), Val(1000)});
        Val emitter = Call(self, "part_emitter_create", {system});
        Call(self, "part_emitter_region",
             {system, emitter, Val(40), Val(40), Val(30), Val(30), Val(0), Val(0)});
        Call(self, "part_emitter_burst", {system, emitter, type, Val(2.7)});
        EXPECT_EQ(Call(self, "part_particles_count", {system}).Real(), 2);  // 2.7 is cut to 2
        EXPECT_EQ(Call(self, "part_system_get_layer", {system}).Real() >= 0, true);
        Call(self, "part_particles_create", {system, Val(100), Val(80), type, Val(1)});
    });
    harness_->RunFrames(1);
    EXPECT_EQ(Pixel(40, 30), 0xFF0000FFu);  // a 8 x 8 red square on (40, 30)
    EXPECT_EQ(Pixel(43, 33), 0xFF0000FFu);
    EXPECT_EQ(Pixel(100, 80), 0xFF0000FFu);
    EXPECT_EQ(Pixel(50, 30), kBlack);

    InStep([&](CInstance* self) {
        Val counts = Call(self, "debug_event", {Val("ResourceCounts"), Val(1)});
        EXPECT_EQ(Call(self, "struct_get", {counts, Val("partSystemCount")}).Real(), 1);
        // The data file's two emitter assets brought a type each.
        EXPECT_EQ(Call(self, "struct_get", {counts, Val("partTypeCount")}).Real(), 3);
        EXPECT_EQ(Call(self, "struct_get", {counts, Val("partEmitterCount")}).Real(), 1);
        EXPECT_EQ(Call(self, "handle_parse", {Val("ref particle_system_instance 0")}).Kind(), VALUE_REF);
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "part_emitter_delay", {system, Val(0), Val(1), Val(2), Val(3)});
                  }),
                  "part_emitter_delay invalid argument 5 expecting a time source unit");
        // A sprite argument is checked against the sprite table, its length named (the game has none).
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "part_type_sprite", {type, Val(7), Val(1), Val(0), Val(0)});
                  }),
                  "part_type_sprite argument 2 invalid reference to (sprite) - requested 7 max is 0");
        // Destroyed handles raise the argument error; the quiet ones answer.
        Call(self, "part_system_destroy", {system});
        Call(self, "part_type_destroy", {type});
        EXPECT_EQ(Call(self, "part_system_exists", {system}).Real(), 0);
        EXPECT_EQ(Call(self, "part_type_exists", {type}).Real(), 0);
        EXPECT_EQ(
            ErrorOf([&] { Call(self, "part_particles_count", {system}); }),
            "part_particles_count argument 1 invalid reference to (particle_system_instance) - requested 0 "
            "max is 1");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "part_type_life", {type, Val(1), Val(2)});
                  }),
                  "part_type_life argument 1 invalid reference to (particle_type) - requested 2 max is 3");
        EXPECT_EQ(Call(self, "handle_parse", {Val("ref particle_system_instance 0")}).Kind(),
                  VALUE_UNDEFINED);
    });
    harness_->RunFrames(1);
    EXPECT_EQ(Pixel(40, 30), kBlack);
}

// A type whose step makes particles of itself would never end a pass: the particle update refuses
// it with a runtime error, which ends the game.
TEST(ParticlesE2EDeathTest, AStepTypeThatMakesItselfIsARuntimeError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the runner's console goes to stdout; the death test reads stderr
            ProbeGameSetup setup;
            setup.displayName = "e2e particle step";
            E2EHarness h(ProbeGameOptions(kTable, setup));
            if (!h.Start()) std::exit(3);
            StepProbe_Pending() = [](CInstance* self) {
                Val system = Call(self, "part_system_create");
                Val type = Call(self, "part_type_create");
                Call(self, "part_type_life", {type, Val(100), Val(100)});
                Call(self, "part_type_step", {type, Val(1), type});
                Call(self, "part_particles_create", {system, Val(20), Val(20), type, Val(1)});
            };
            h.RunFrames(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Error: a particle cannot spawn another of the same type");
}

TEST_F(ParticlesE2E, AssetsInstantiateBurstAndDescribeThemselves) {
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "particle_exists", {Val(0)}).Kind(), VALUE_BOOL);
        EXPECT_EQ(Call(self, "particle_exists", {Val(0)}).Real(), 1);
        EXPECT_EQ(Call(self, "particle_exists", {Val(5)}).Real(), 0);
        Val system = Call(self, "part_system_create", {Val(0)});
        // The burst emitter fired at creation; the stream waits for the first update.
        EXPECT_EQ(Call(self, "part_particles_count", {system}).Real(), 4);
        Call(self, "part_system_position", {system, Val(50), Val(40)});
        Call(self, "part_particles_burst", {system, Val(20), Val(20), Val(0)});
        EXPECT_EQ(Call(self, "part_particles_count", {system}).Real(), 9);
        Val info = Call(self, "part_system_get_info", {system});
        EXPECT_EQ(Call(self, "struct_get", {info, Val("name")}).Text(), "ps_sparks");
        Val emitters = Call(self, "struct_get", {info, Val("emitters")});
        ASSERT_EQ(emitters.Kind(), VALUE_ARRAY);
        ASSERT_EQ(emitters.v.arr->length, 2);
        Val first;
        ConstructValueCopy(&first.v, &emitters.v.arr->items[0]);
        EXPECT_EQ(Call(self, "struct_get", {first, Val("name")}).Text(), "spark");
        Val asset = Call(self, "particle_get_info", {Val(0)});
        Val assetEmitters = Call(self, "struct_get", {asset, Val("emitters")});
        Val assetFirst;
        ConstructValueCopy(&assetFirst.v, &assetEmitters.v.arr->items[0]);
        EXPECT_EQ(Call(self, "struct_get", {assetFirst, Val("name")}).Text(), "spark");
        EXPECT_EQ(ErrorOf([&] { Call(self, "part_system_create", {Val(7)}); }),
                  "part_system_create particle system resource 7 does not exist");
    });
    harness_->RunFrames(1);
    // The burst at (20, 20) over the region 8..12, drawn at the system's offset (50, 40).
    bool green = false;
    for (int y = 66; y <= 74 && !green; ++y)
        for (int x = 76; x <= 84 && !green; ++x) green = Pixel(x, y) == 0xFF00FF00u;
    EXPECT_TRUE(green);
}

// A destroyed emitter whose particles are gone is free but still enabled: a burst of an asset must
// not count it as one of the system's emitters, nor pair two asset emitters with the one slot that
// the emitter made for the missing ones takes again.
TEST_F(ParticlesE2E, AnAssetBurstGivesEachAssetEmitterAnEmitterOfItsOwn) {
    Val system;
    InStep([&](CInstance* self) {
        system = Call(self, "part_system_create");
        Val emitter = Call(self, "part_emitter_create", {system});
        Call(self, "part_emitter_destroy", {system, emitter});
    });
    harness_->RunFrames(1);  // the update frees the slot of the emitter without particles
    InStep([&](CInstance* self) {
        Call(self, "part_particles_burst", {system, Val(20), Val(20), Val(0)});
        EXPECT_EQ(Call(self, "part_particles_count", {system}).Real(), 5);
        EXPECT_EQ(Call(self, "part_emitter_exists", {system, Val(0)}).Real(), 1);
        EXPECT_EQ(Call(self, "part_emitter_exists", {system, Val(1)}).Real(), 1);
        // A second burst reuses the two emitters it made.
        Call(self, "part_particles_burst", {system, Val(20), Val(20), Val(0)});
        EXPECT_EQ(Call(self, "part_particles_count", {system}).Real(), 10);
        EXPECT_EQ(Call(self, "part_emitter_exists", {system, Val(2)}).Real(), 0);
    });
}

// A destroyed emitter lets its particles live out their lives but emits no more: its stream stops,
// and once the last particle is gone its slot is free for the next emitter.
TEST_F(ParticlesE2E, ADestroyedStreamStopsEmittingAndItsSlotComesFree) {
    Val system, emitter;
    InStep([&](CInstance* self) {
        system = Call(self, "part_system_create");
        Val type = Call(self, "part_type_create");
        Call(self, "part_type_life", {type, Val(3), Val(3)});
        emitter = Call(self, "part_emitter_create", {system});
        Call(self, "part_emitter_region", {system, emitter, Val(40), Val(50), Val(40), Val(50), Val(0), Val(0)});
        Call(self, "part_emitter_stream", {system, emitter, type, Val(2)});
    });
    harness_->RunFrames(2);
    InStep([&](CInstance* self) {
        EXPECT_GT(Call(self, "part_particles_count", {system}).Real(), 0);
        Call(self, "part_emitter_destroy", {system, emitter});
        EXPECT_EQ(Call(self, "part_emitter_exists", {system, emitter}).Real(), 0);
    });
    harness_->RunFrames(6);
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "part_particles_count", {system}).Real(), 0);
        EXPECT_EQ(Call(self, "part_emitter_create", {system}).Real(), 0);
    });
}

// The probe's End Step runs the closure set here, once.
std::function<void(CInstance*)>& EndStepClosure() {
    static std::function<void(CInstance*)> closure;
    return closure;
}
void EndStepHandler(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!EndStepClosure()) return;
    auto closure = std::move(EndStepClosure());
    EndStepClosure() = nullptr;
    closure(self);
}

// A depth asked for in the Step is applied once that stage ends: the same Step still sees the
// system on its layer, the End Step sees it on a layer at the new depth.
TEST(ParticlesDepthE2E, ADepthChangeLandsWhenTheStageEnds) {
    StepProbe_Reset();
    static const CompiledFunctionDef defs[] = {
        {"zvl_Object_obj_probe_Step_0", AsCompiled(&StepProbe_Handler)},
        {"zvl_Object_obj_probe_Step_2", AsCompiled(&EndStepHandler)}};
    static const CompiledFunctionTable table{defs, 2};
    ProbeGameSetup setup;
    setup.probeEvents.resize(4);
    setup.probeEvents[3] = {{0, 0}, {2, 1}};
    E2EHarness h(ProbeGameOptions(table, setup));
    ASSERT_TRUE(h.Start());
    Val system, before, inEndStep;
    EndStepClosure() = [&](CInstance* self) {
        inEndStep = Call(self, "part_system_get_layer", {system});
    };
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        system = Call(self, "part_system_create");
        before = Call(self, "part_system_get_layer", {system});
        Call(self, "part_system_depth", {system, Val(50)});
        EXPECT_EQ(Call(self, "part_system_get_layer", {system}).Real(), before.Real());
    }));
    EndStepClosure() = nullptr;
    ASSERT_EQ(inEndStep.Kind(), VALUE_REAL);
    EXPECT_NE(inEndStep.Real(), before.Real());
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        EXPECT_EQ(Call(self, "layer_get_depth", {inEndStep}).Real(), 50);
    }));
}

TEST_F(ParticlesE2E, EffectPresetsFillAndClearTheirSystems) {
    InStep([&](CInstance* self) {
        Call(self, "effect_create_above", {Val(0), Val(80), Val(60), Val(1), Val(0xFFFFFF)});
        Call(self, "effect_create_below", {Val(3), Val(30), Val(30), Val(0), Val(0x00FFFF)});
        Call(self, "effect_create_below", {Val(10), Val(0), Val(0), Val(2), Val(0xFFFFFF)});
        Call(self, "effect_create_layer",
             {Val("Instances"), Val(6), Val(10), Val(10), Val(1), Val(0xFFFFFF)});
        Call(self, "effect_create_depth", {Val(-500), Val(9), Val(10), Val(10), Val(0), Val(0xFFFFFF)});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "effect_create_layer",
                           {Val("nowhere"), Val(6), Val(10), Val(10), Val(1), Val(0xFFFFFF)});
                  }),
                  "effect_create_layer invalid argument 1 layer name (nowhere) does not exist");
    });
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_SystemAbove()), 21);
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_SystemBelow()), 75 + 9);
    EXPECT_EQ(ParticleSystem_CountLive(nullptr, nullptr), 4);
    harness_->RunFrames(1);
    EXPECT_NE(Pixel(80, 60), kBlack);  // the explosion's core and burst
    InStep([&](CInstance* self) { Call(self, "effect_clear"); });
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_SystemAbove()), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(Effect_SystemBelow()), 0);
    // The layers' own effect systems keep theirs.
    int32_t others = 0;
    for (int32_t s = 0; s < ParticleSystem_TableLength(); ++s)
        if (s != Effect_SystemAbove() && s != Effect_SystemBelow())
            others += ParticleSystem_CountParticles(s);
    EXPECT_GT(others, 0);
    harness_->RunFrames(1);
    EXPECT_EQ(Pixel(80, 60), kBlack);
}

// A 160 x 120 room, shown pixel for pixel, whose asset layer holds the particle-system element. With
// twoRooms the room persists, the probe travels, and a second, empty room follows it.
E2EOptions ParticleRoom(const LayerParticleInfo& element, bool twoRooms = false) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e particle room";
    g.roomOrder = twoRooms ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0};
    g.windowWidth = 160;  // the room's size: the application surface shown pixel for pixel
    g.windowHeight = 120;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, OptionsInfo{});
    Zvpack_WriteCompiledCODE(w, kTable);
    ObjectInfo probe = ProbeGame_StepProbe();
    probe.persistent = twoRooms;
    Zvpack_WriteOBJT(w, 17, {probe});
    RoomInfo room;
    room.name = "rm_particles";
    room.persistent = twoRooms;
    room.width = 160;
    room.height = 120;
    room.showColour = true;
    room.instances = {{0, 0, 0, 100001}};
    const LayerInfo instances = ProbeGame_InstanceLayer({100001});
    LayerInfo effects;
    effects.name = "Effects";
    effects.id = 2;
    effects.type = 3;
    effects.depth = -100;
    effects.particleSystems = {element};
    room.layers = {instances, effects};
    RoomInfo other;
    other.name = "rm_other";
    other.width = 160;
    other.height = 120;
    other.layers = {ProbeGame_InstanceLayer({})};
    if (twoRooms)
        Zvpack_WriteROOM(w, {room, other});
    else
        Zvpack_WriteROOM(w, {room});
    WriteAssets(w);
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kTable;
    o.realGpu = true;
    return o;
}

// A persistent room's particle-system element outlives the system that room end takes with it: the
// next visit to the room makes the element a system again from its asset.
TEST(ParticlesRoomE2E, APersistentRoomsElementGetsItsSystemBackOnTheNextVisit) {
    StepProbe_Reset();
    E2EOptions o = ParticleRoom({"pe_sparks", 0, 30, 90, 1, 1, 0xFFFFFFFF, 0}, true);
    E2EHarness h(std::move(o));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(1), 1);
    EXPECT_EQ(ParticleSystem_CountLive(nullptr, nullptr), 1);
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) { Call(self, "room_goto", {Val(1)}); }));
    ASSERT_EQ(h.RunFrames(1), 1);
    ASSERT_EQ(h.CurrentRoom(), 1);
    EXPECT_EQ(ParticleSystem_CountLive(nullptr, nullptr), 0);
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) { Call(self, "room_goto", {Val(0)}); }));
    ASSERT_EQ(h.RunFrames(1), 1);
    ASSERT_EQ(h.CurrentRoom(), 0);
    ASSERT_EQ(ParticleSystem_CountLive(nullptr, nullptr), 1);
    int32_t system = -1;
    for (int32_t s = 0; s < ParticleSystem_TableLength() && system < 0; ++s)
        if (ParticleSystem_Exists(s)) system = s;
    ASSERT_GE(system, 0);
    EXPECT_EQ(ParticleSystem_Get(system)->asset, 0);
    EXPECT_GE(ParticleSystem_CountParticles(system), 4);  // the asset's burst again
}

// Moving a system to a layer of a room that is not running leaves it at its own depth in the running
// room, its depth unchanged: with layer functions aimed at the second room, the system of the
// "Effects" layer (depth -100) asked onto that room's "Instances" layer stays on "Effects".
TEST(ParticlesRoomE2E, AMoveToALayerOfAnotherRoomKeepsTheSystemAtItsDepth) {
    StepProbe_Reset();
    E2EHarness h(ParticleRoom({"pe_sparks", 0, 30, 90, 1, 1, 0xFFFFFFFF, 0}, true));
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        Val system = Call(self, "part_system_create_layer", {Val("Effects"), Val(false)});
        EXPECT_EQ(Call(self, "part_system_get_layer", {system}).Real(), 2);
        Call(self, "layer_set_target_room", {Val(1)});
        Call(self, "part_system_layer", {system, Val(1)});
        Call(self, "layer_reset_target_room");
        EXPECT_EQ(Call(self, "part_system_get_layer", {system}).Real(), 2);
        EXPECT_EQ(ParticleSystem_Get(static_cast<int32_t>(system.Real()))->depth, -100);
    }));
}

// A room whose asset layer holds a particle-system element: the room start makes its system from the
// asset and the layer drawing shows it through the element's placement.
TEST(ParticlesRoomE2E, ARoomElementMakesAndDrawsItsSystem) {
    E2EOptions o = ParticleRoom({"pe_sparks", 0, 30, 90, 1, 1, 0xFFFFFFFF, 0});
    E2EHarness h(std::move(o));
    ASSERT_TRUE(h.Start());
    ASSERT_EQ(h.RunFrames(2), 2);
    EXPECT_EQ(ParticleSystem_CountLive(nullptr, nullptr), 1);
    const ParticleSystem* ps = ParticleSystem_Get(0);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->asset, 0);
    EXPECT_GE(ParticleSystem_CountParticles(0), 4 + 2);  // the burst, and the stream on each update
    // The burst over 8..12 of the asset, moved by the element to (38..42, 98..102).
    bool green = false;
    uint32_t rgba = 0;
    for (int y = 96; y <= 104 && !green; ++y)
        for (int x = 36; x <= 44 && !green; ++x) green = h.Pixel(x, y, &rgba) && rgba == 0xFF00FF00u;
    EXPECT_TRUE(green);
    ASSERT_TRUE(h.Pixel(10, 10, &rgba));
    EXPECT_EQ(rgba, kBlack);
}

// An element's scale comes before its turn, both about the system's own position: with the system at
// (4, 4), a point (px, py) of the system is scaled by (2, 1) about it, turned a quarter (x, y -> y, -x)
// and placed at the element's (30, 90) from it: (py + 30, 94 - 2 (px - 4)). The sparks, born over
// 8..12 and drifting right, land over x 38..46, y 64..86.
TEST(ParticlesRoomE2E, AnElementScalesThenTurnsAboutItsSystem) {
    StepProbe_Reset();
    E2EHarness h(ParticleRoom({"pe_sparks", 0, 30, 90, 2, 1, 0xFFFFFFFF, 90}));
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(StepProbe_Run(h, [](CInstance* self) {
        Call(self, "part_system_position", {Val(0), Val(4), Val(4)});
    }));
    ASSERT_EQ(h.RunFrames(1), 1);
    const auto greenIn = [&](int x0, int y0, int x1, int y1) {
        uint32_t rgba = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (h.Pixel(x, y, &rgba) && rgba == 0xFF00FF00u) return true;
        return false;
    };
    EXPECT_TRUE(greenIn(36, 64, 48, 88));
    EXPECT_FALSE(greenIn(0, 0, 159, 62));
    EXPECT_FALSE(greenIn(0, 90, 159, 119));
    EXPECT_FALSE(greenIn(0, 0, 34, 119));
    EXPECT_FALSE(greenIn(50, 0, 159, 119));
}

// A game that ships an embedded image named after a built-in shape draws that image instead.
TEST(ParticlesShapeE2E, AnEmbeddedImageReplacesTheBuiltInShape) {
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e particle shape";
    std::vector<uint8_t> blue(64 * 64 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 0xFF;
    TexturePageInfo page;
    page.width = page.height = 64;
    page.data = Zvpack_EncodeQoif(blue.data(), 64, 64, false);
    setup.texturePages = {page};
    setup.moreChunks = [](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0}});
        Zvpack_WriteEMBI(w, {{"pt_shape_square", {"TPAG", at[0]}}});
    };
    E2EOptions o = ProbeGameOptions(kTable, setup);
    o.realGpu = true;
    E2EHarness h(std::move(o));
    ASSERT_TRUE(h.Start());
    StepProbe_Pending() = [](CInstance* self) {
        Val system = Call(self, "part_system_create");
        Val type = Call(self, "part_type_create");
        Call(self, "part_type_shape", {type, Val(2)});
        Call(self, "part_type_size", {type, Val(0.125), Val(0.125), Val(0), Val(0)});
        Call(self, "part_particles_create", {system, Val(60), Val(60), type, Val(1)});
    };
    ASSERT_EQ(h.RunFrames(2), 2);
    uint32_t rgba = 0;
    ASSERT_TRUE(h.Pixel(60, 60, &rgba));
    EXPECT_EQ(rgba, 0xFFFF0000u);  // the game's blue image, not the built-in white square
    ASSERT_TRUE(h.Pixel(70, 60, &rgba));
    EXPECT_EQ(rgba, kBlack);
}

// The embedded images live in the data they were read from: a game started after one that had some
// starts without them.
TEST(ParticlesShapeE2E, EmbeddedImagesGoWithTheirGame) {
    {
        ProbeGameSetup setup;
        setup.windowFitsRoom = true;
        std::vector<uint8_t> pixels(8 * 8 * 4, 0xFF);
        TexturePageInfo page;
        page.width = page.height = 8;
        page.data = Zvpack_EncodeQoif(pixels.data(), 8, 8, false);
        setup.texturePages = {page};
        setup.moreChunks = [](DataFileWriter& w) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
            Zvpack_WriteEMBI(w, {{"pt_shape_star", {"TPAG", at[0]}}});
        };
        E2EHarness h(ProbeGameOptions(kTable, setup));
        ASSERT_TRUE(h.Start());
        EXPECT_EQ(EmbeddedImage_Count(), 1);
    }
    E2EHarness h(ProbeGameOptions(kTable, ProbeGameSetup{}));
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(EmbeddedImage_Count(), 0);
    ASSERT_EQ(h.RunFrames(1), 1);
}

}  // namespace

}  // namespace e2e_particles
