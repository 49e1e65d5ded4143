// Particle types, emitters and systems without a room: the update rules stepped frame by frame
// against values worked out by hand, emission regions and counts, child particles and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runner/shell/platform/random.h"
#include "runner/sprites/particles/particle.h"
#include "tests/sprites/particle_room.h"

namespace test_sprites_particles {

namespace {

class Particles : public ::testing::Test {
  protected:
    void SetUp() override {
        Random_SetSeed(1234);
        system_ = ParticleSystem_Create(-1, true);
        ASSERT_GE(system_, 0);
        type_ = ParticleType_Create();
        ParticleType_SetLife(type_, 1000, 1000);
    }
    void TearDown() override {
        ParticleSystem_FreeAllWithTypes();
    }
    ParticleSystem* System() { return ParticleSystem_Get(system_); }
    ParticleRoom room_;  // made before SetUp, gone after TearDown
    ParticleEmitter* Emitter(int32_t e = 0) { return System()->emitters[static_cast<size_t>(e)]; }
    // One particle of the type at (x, y), in the system's first emitter.
    Particle& One(float x = 0, float y = 0) {
        ParticleSystem_CreateParticles(system_, x, y, type_, 1);
        return Emitter()->particles[static_cast<size_t>(Emitter()->count - 1)];
    }
    void Update(int n = 1) {
        for (int i = 0; i < n; ++i) ParticleSystem_Update(system_);
    }
    int32_t Count() { return ParticleSystem_CountParticles(system_); }
    int32_t system_ = -1, type_ = -1;
};

TEST_F(Particles, TypeTableDefaultsResetAndSlots) {
    ParticleType* t = ParticleType_Get(type_);
    EXPECT_EQ(t->sprite, -1);
    EXPECT_EQ(t->gravDir, 270);
    EXPECT_EQ(t->colour[0], 0xFFFFFF);
    ParticleType_SetBlend(type_, true);
    ParticleType_SetColourRGB(type_, 1, 2, 3, 4, 5, 6);
    ParticleType_SetSprite(type_, 3, false, true, true);
    ParticleType_SetAlpha2(type_, 1, 0);
    EXPECT_FLOAT_EQ(t->alpha2, 0.5f);
    EXPECT_FLOAT_EQ(t->alpha3, 0);
    ParticleType_SetShape(type_, 4);
    EXPECT_EQ(t->sprite, -1);  // a shape replaces the sprite
    ParticleType_Reset(type_);
    EXPECT_TRUE(t->additive);  // the flag and the last three colour values survive a reset
    EXPECT_EQ(t->colour[3], 4);
    EXPECT_EQ(t->colour[5], 6);
    EXPECT_EQ(t->colour[0], 0xFFFFFF);
    EXPECT_EQ(t->shape, 0);
    EXPECT_EQ(t->lifeMin, 100);

    const int32_t second = ParticleType_Create();
    ParticleType_Destroy(type_);
    EXPECT_FALSE(ParticleType_Exists(type_));
    ParticleType_SetLife(type_, 5, 5);  // on an empty slot: nothing
    ParticleType_SetLife(-1, 5, 5);
    ParticleType_SetLife(99, 5, 5);
    EXPECT_EQ(ParticleType_Create(), type_);  // the emptied slot is taken first
    int32_t last = 0, length = 0;
    EXPECT_EQ(ParticleType_CountLive(&last, &length), 2);
    EXPECT_EQ(last, second);
}

TEST_F(Particles, RandomRangesAndTheirDistributions) {
    const uint32_t before = Random_Next();
    Random_SetSeed(7);
    const uint32_t first = Random_Next();
    Random_SetSeed(7);
    EXPECT_EQ(Particle_RandomInRange(5, 5, 0), 5);  // no range draws nothing
    EXPECT_EQ(Particle_RandomInRange(5, 2, 1), 5);
    EXPECT_EQ(Random_Next(), first);
    (void)before;

    int middle[3] = {0, 0, 0};
    const int n = 6000;
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < n; ++i) {
            const double v = Particle_RandomInRange(10, 40, d);
            ASSERT_GE(v, 10);
            ASSERT_LE(v, 40);
            if (v > 20 && v < 30) ++middle[d];
        }
    EXPECT_NEAR(middle[0], n / 3, n / 20);  // linear: a third in the middle third
    EXPECT_GT(middle[1], n / 2);            // Gaussian: clustered in the middle
    EXPECT_LT(middle[2], n / 6);            // inverse: at the ends
}

TEST_F(Particles, LifeIsTruncatedAndAParticleDiesInItsLastUpdate) {
    ParticleType_SetLife(type_, 10, 20);
    int seen[21] = {};
    for (int i = 0; i < 2000; ++i) ++seen[One().life];
    EXPECT_EQ(seen[20], 0);
    EXPECT_GT(seen[10], 0);
    EXPECT_GT(seen[19], 0);
    ParticleSystem_ClearParticles(system_);

    ParticleType_SetLife(type_, 100, 100);
    ParticleType_SetSpeed(type_, 1, 1, 0, 0);
    One(0, 0);
    Update(99);
    ASSERT_EQ(Count(), 1);
    EXPECT_FLOAT_EQ(Emitter()->particles[0].x, 99);  // moved in 99 updates
    Update();
    EXPECT_EQ(Count(), 0);
}

TEST_F(Particles, GravityTurnsAndSpeedsUpTheMotion) {
    ParticleType_SetSpeed(type_, 1, 1, 0, 0);
    ParticleType_SetGravity(type_, 1, 270);
    Particle& p = One(10, 10);
    Update();
    EXPECT_NEAR(p.direction, 315, 1e-4);
    EXPECT_NEAR(p.speed, std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(p.x, 11, 1e-4);
    EXPECT_NEAR(p.y, 11, 1e-4);
    EXPECT_FLOAT_EQ(p.xPrev, 10);
}

TEST_F(Particles, IncrementsAndWigglesFollowTheSteps) {
    ParticleType_SetSpeed(type_, 2, 2, -0.5f, 0);
    ParticleType_SetDirection(type_, 90, 90, 10, 0);
    ParticleType_SetOrientation(type_, 0, 0, 5, 0, false);
    ParticleType_SetSize(type_, 1, 1, -0.3f, 0);
    Particle& p = One();
    Update(4);
    EXPECT_FLOAT_EQ(p.speed, 0);  // 2 - 4 x 0.5, never below 0
    EXPECT_FLOAT_EQ(p.direction, 130);
    EXPECT_FLOAT_EQ(p.angle, 20);
    EXPECT_FLOAT_EQ(p.xSize, 0);  // 1 - 4 x 0.3 stops at 0
    // The triangle wave: 0 -> -1, a quarter -> 0, half -> 1.
    EXPECT_FLOAT_EQ(Particle_Wave(0, 16), -1);
    EXPECT_FLOAT_EQ(Particle_Wave(4, 16), 0);
    EXPECT_FLOAT_EQ(Particle_Wave(8, 16), 1);
    EXPECT_FLOAT_EQ(Particle_Wave(12, 16), 0);
    EXPECT_FLOAT_EQ(Particle_Wave(20, 16), 0);
}

TEST_F(Particles, ColourAndAlphaFadeOverTheLife) {
    constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
    ParticleType_SetLife(type_, 100, 100);
    ParticleType_SetColour3(type_, kRed, kGreen, kBlue);
    ParticleType_SetAlpha2(type_, 1, 0);
    Particle& p = One();
    EXPECT_EQ(p.colour, kRed);
    EXPECT_FLOAT_EQ(p.alpha, 1);
    Update(25);
    EXPECT_EQ(p.colour, 0x008080);  // merge(red, green, 0.5), rounded
    EXPECT_FLOAT_EQ(p.alpha, 0.75f);
    Update(50);
    EXPECT_EQ(p.colour, 0x808000);  // merge(green, blue, 0.5)
    EXPECT_FLOAT_EQ(p.alpha, 0.25f);

    // Random modes pick once at birth and keep it.
    ParticleSystem_ClearParticles(system_);
    ParticleType_SetColourRGB(type_, 0, 255, 0, 255, 0, 255);
    Particle& q = One();
    const int32_t chosen = q.colour;
    Update(10);
    EXPECT_EQ(q.colour, chosen);
    ParticleType_SetColourMix(type_, kRed, kBlue);
    Particle& m = One();
    EXPECT_EQ(m.colour & 0x00FF00, 0);
    EXPECT_EQ((m.colour & 0xFF) + (m.colour >> 16), 255);
    // A colour given at creation shows from the first update on.
    ParticleType_SetColour1(type_, kRed);
    ParticleSystem_CreateParticlesColour(system_, 0, 0, type_, kGreen, 1);
    Particle& g = Emitter()->particles[static_cast<size_t>(Emitter()->count - 1)];
    EXPECT_EQ(g.colour, kRed);
    Update();
    EXPECT_EQ(Emitter()->particles[static_cast<size_t>(Emitter()->count - 1)].colour, kGreen);
}

TEST_F(Particles, StreamsBurstsDelaysAndIntervals) {
    const int32_t e = ParticleEmitter_Create(system_);
    ParticleEmitter_SetRegion(system_, e, 0, 10, 0, 10, 0, 0);
    ParticleEmitter_SetStream(system_, e, type_, 5);
    Update();
    EXPECT_EQ(Count(), 5);  // a fresh emitter streams on every update
    Update();
    EXPECT_EQ(Count(), 10);
    ParticleEmitter_SetInterval(system_, e, 10, 10, 1);
    Update(9);
    EXPECT_EQ(Count(), 10);
    Update();
    EXPECT_EQ(Count(), 15);
    Update(10);
    EXPECT_EQ(Count(), 20);

    // A burst-mode emitter with a 30-frame delay emits once, on the thirtieth update.
    ParticleSystem_ClearParticles(system_);
    ParticleEmitter_SetStream(system_, e, type_, 3);
    Emitter(e)->mode = 1;
    ParticleEmitter_SetDelay(system_, e, 30, 30, 1);
    Update(29);
    EXPECT_EQ(Count(), 0);
    Update();
    EXPECT_EQ(Count(), 3);
    Update(50);
    EXPECT_EQ(Count(), 3);

    // Seconds advance by the frame's delta time: 0.1 s is six frames of 16.667 ms.
    ParticleSystem_ClearParticles(system_);
    ParticleEmitter_SetDelay(system_, e, 0.1, 0.1, 0);
    Update(5);
    EXPECT_EQ(Count(), 0);
    Update();
    EXPECT_EQ(Count(), 3);
}

TEST_F(Particles, FractionalAndNegativeNumbersEmitOnAverage) {
    const int32_t e = ParticleEmitter_Create(system_);
    ParticleType_SetLife(type_, 1, 1);
    struct Case {
        float number;
        bool relative;
        float x1, y1;
        double perEmission;
    } cases[] = {{2.25f, false, 0, 0, 2.25}, {-10, false, 0, 0, 0.1}, {1, true, 100, 100, 0.3}};
    for (const Case& c : cases) {
        ParticleEmitter_SetRegion(system_, e, 0, c.x1, 0, c.y1, 0, 0);
        ParticleEmitter_SetRelative(system_, e, c.relative);
        int64_t total = 0;
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            ParticleSystem_ClearParticles(system_);
            ParticleEmitter_Burst(system_, e, type_, c.number);
            total += Count();
        }
        EXPECT_NEAR(static_cast<double>(total) / n, c.perEmission, c.perEmission * 0.1) << c.number;
    }
}

TEST_F(Particles, RegionShapesKeepTheirParticlesInside) {
    const int32_t e = ParticleEmitter_Create(system_);
    for (int32_t shape = 0; shape < 4; ++shape)
        for (int32_t distribution = 0; distribution < 3; ++distribution) {
            ParticleSystem_ClearParticles(system_);
            ParticleEmitter_SetRegion(system_, e, 100, 200, 50, 100, shape, distribution);
            ParticleEmitter_Burst(system_, e, type_, 500);
            ASSERT_EQ(Count(), 500);
            for (int32_t i = 0; i < 500; ++i) {
                const Particle& p = Emitter(e)->particles[static_cast<size_t>(i)];
                const double u = (p.x - 100) / 100.0, v = (p.y - 50) / 50.0;
                ASSERT_GE(u, -1e-5);
                ASSERT_LE(u, 1 + 1e-5);
                ASSERT_GE(v, -1e-5);
                ASSERT_LE(v, 1 + 1e-5);
                if (shape == 1) {
                    ASSERT_LE((u - .5) * (u - .5) + (v - .5) * (v - .5), 0.25 + 1e-4);
                }
                if (shape == 2) {
                    ASSERT_LE(std::fabs(u - .5) + std::fabs(v - .5), 0.5 + 1e-4);
                }
                if (shape == 3) {
                    ASSERT_NEAR(u, v, 1e-4);
                }
            }
        }
}

TEST_F(Particles, DeathAndStepTypesMakeChildParticles) {
    const int32_t child = ParticleType_Create();
    ParticleType_SetLife(child, 50, 50);
    ParticleType_SetLife(type_, 1, 1);
    ParticleType_SetDeath(type_, 3, child);
    One(7, 8);
    Update();
    ASSERT_EQ(Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const Particle& p = Emitter()->particles[static_cast<size_t>(i)];
        EXPECT_EQ(p.type, child);
        EXPECT_FLOAT_EQ(p.x, 7);
        EXPECT_EQ(p.age, 1);  // born in the pass, and aged by it
    }
    ParticleSystem_ClearParticles(system_);
    ParticleType_SetLife(type_, 1000, 1000);
    ParticleType_SetDeath(type_, 0, child);
    ParticleType_SetStep(type_, 2, child);
    One();
    Update(3);
    EXPECT_EQ(Count(), 7);
    // One in four on average.
    ParticleSystem_ClearParticles(system_);
    ParticleType_SetLife(child, 1000, 1000);
    ParticleType_SetStep(type_, -4, child);
    One();
    Update(400);
    EXPECT_NEAR(Count() - 1, 100, 30);
    // A step type that does not exist makes nothing.
    ParticleSystem_ClearParticles(system_);
    ParticleType_SetStep(type_, 2, 999);
    One();
    Update();
    EXPECT_EQ(Count(), 1);
}

TEST_F(Particles, StepTypesThatFeedEachOtherAreBoundedPerUpdate) {
    const int32_t other = ParticleType_Create();
    ParticleType_SetLife(other, 1000, 1000);
    ParticleType_SetStep(type_, 1, other);
    ParticleType_SetStep(other, 1, type_);
    One();
    Update();
    EXPECT_GT(Count(), 1);
    EXPECT_LE(Count(), 10000 + 1);
    // A type that dies into itself at life 0 ends too.
    ParticleSystem_ClearParticles(system_);
    ParticleType_SetStep(type_, 0, 0);
    ParticleType_SetLife(type_, 0, 0);
    ParticleType_SetDeath(type_, 2, type_);
    One();
    Update();
    EXPECT_EQ(Count(), 0);
}

TEST_F(Particles, ScriptCountsAreCutAtTheEmitterLimit) {
    ParticleSystem_CreateParticles(system_, 0, 0, type_, INT32_MAX);
    EXPECT_EQ(Count(), kParticleEmitterLimit);
    ParticleSystem_CreateParticles(system_, 0, 0, type_, 10);
    EXPECT_EQ(Count(), kParticleEmitterLimit);
    ParticleSystem_ClearParticles(system_);
    const int32_t e = ParticleEmitter_Create(system_);
    ParticleEmitter_SetRegion(system_, e, 0, 1, 0, 1, 0, 0);
    ParticleEmitter_Burst(system_, e, type_, 1e12f);
    EXPECT_EQ(Count(), kParticleEmitterLimit);
    EXPECT_EQ(ParticleSystem_CountParticles(-3), 0);
}

TEST_F(Particles, TheLiveKeepTheirOrderAndDestroyedEmittersFinishTheirParticles) {
    ParticleType_SetLife(type_, 3, 3);
    One(1);
    Update();
    ParticleType_SetLife(type_, 10, 10);
    One(2);
    One(3);
    Update(2);  // the first dies; the others move up, oldest first
    ASSERT_EQ(Count(), 2);
    EXPECT_FLOAT_EQ(Emitter()->particles[0].x, 2);
    EXPECT_FLOAT_EQ(Emitter()->particles[1].x, 3);

    ParticleEmitter_Destroy(system_, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(system_, 0));
    EXPECT_EQ(ParticleEmitter_CountLive(), 0);
    EXPECT_EQ(ParticleEmitter_Create(system_), 1);  // a pending slot is not reused
    Update(7);
    EXPECT_EQ(Emitter(0)->count, 2);  // still aging
    Update(1);
    EXPECT_EQ(Emitter(0)->count, 0);
    EXPECT_FALSE(Emitter(0)->pending);
    EXPECT_EQ(ParticleEmitter_Create(system_), 0);

    // A disabled emitter is frozen.
    One();
    ParticleEmitter_SetEnabled(system_, 0, false);
    Update(20);
    EXPECT_EQ(Emitter(0)->particles[0].age, 0);
    ParticleEmitter_SetEnabled(system_, 0, true);
    Update();
    EXPECT_EQ(Emitter(0)->particles[0].age, 1);
}

TEST_F(Particles, GlobalSpaceTurnsTheDirectionByTheMatrix) {
    ParticleType_SetDirection(type_, 0, 0, 0, 0);
    ParticleSystem_SetGlobalSpace(system_, true);
    // A quarter turn: x' = -y, y' = x in the row-vector convention; atan2(m[4], m[0]) is -90.
    const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ParticleSystem_SetMatrix(system_, m);
    EXPECT_NEAR(One().direction, -90, 1e-3);
    // The region goes through the matrix too.
    const int32_t e = ParticleEmitter_Create(system_);
    ParticleEmitter_SetRegion(system_, e, 10, 10, 20, 20, 0, 0);
    ParticleEmitter_Burst(system_, e, type_, 1);
    const Particle& p = Emitter(e)->particles[0];
    EXPECT_NEAR(p.x, -20, 1e-4);
    EXPECT_NEAR(p.y, 10, 1e-4);
}

TEST_F(Particles, ASeedRepeatsTheSameParticles) {
    ParticleType_SetSpeed(type_, 1, 5, 0, 1);
    ParticleType_SetDirection(type_, 0, 360, 0, 10);
    ParticleType_SetColourHSV(type_, 0, 255, 0, 255, 0, 255);
    const int32_t e = ParticleEmitter_Create(system_);
    ParticleEmitter_SetRegion(system_, e, 0, 50, 0, 50, 1, 1);
    auto run = [&] {
        ParticleSystem_ClearParticles(system_);
        Random_SetSeed(99);
        ParticleEmitter_SetStream(system_, e, type_, 3);
        Update(20);
        std::vector<float> out;
        for (int32_t i = 0; i < Emitter(e)->count; ++i) {
            const Particle& p = Emitter(e)->particles[static_cast<size_t>(i)];
            out.insert(out.end(), {p.x, p.y, p.speed, static_cast<float>(p.colour)});
        }
        return out;
    };
    const auto first = run();
    EXPECT_EQ(first.size(), 60u * 4);
    EXPECT_EQ(run(), first);
}

TEST_F(Particles, SystemsAndEffectsByIndex) {
    // Effects made without a room have no layer to live on: no system, nothing made.
    g_RunRoom = nullptr;
    EXPECT_EQ(ParticleSystem_Create(-1, true), -1);
    g_RunRoom = &room_.room;
    EXPECT_EQ(ParticleSystem_CountLive(nullptr, nullptr), 1);
    ParticleSystem_Destroy(system_);
    EXPECT_FALSE(ParticleSystem_Exists(system_));
    ParticleSystem_Destroy(system_);  // twice: nothing
    ParticleSystem_Update(system_);
    ParticleEmitter_Burst(system_, 0, type_, 4);
    EXPECT_EQ(ParticleEmitter_Create(system_), -1);
}

TEST_F(Particles, EffectSizeFactorLivesAndSpeeds) {
    // At the default 30 frames per second the factor is 1: a medium explosion burst.
    Effect_CreateLegacy(system_, 0, 50, 60, 5, 0x00FF00);  // size 5 is medium
    ASSERT_EQ(Count(), 21);
    const Particle& burst = Emitter()->particles[0];
    EXPECT_FLOAT_EQ(burst.speed, 4);
    EXPECT_GE(burst.life, 12);
    EXPECT_LT(burst.life, 17);
    const Particle& core = Emitter()->particles[20];
    EXPECT_EQ(core.colourValues[0], 0);  // the black core
    Effect_CreateLegacy(system_, 12, 0, 0, 0, 0);
    EXPECT_EQ(Count(), 21);
    Effect_CreateLegacy(system_, 3, 0, 0, 2, 0xFFFFFF);
    EXPECT_EQ(Count(), 21 + 250);
}

// The room change: a non-persistent system goes with the room; a persistent one leaves its layer and
// comes back on the next room's layer of the same name, or at its depth when its layer had no name.
TEST_F(Particles, PersistentSystemsFollowTheRoomChange) {
    ParticleSystem_Destroy(system_);
    CLayer* effects = Layer_CreateLayer(g_RunRoom, 10, "Effects");
    ASSERT_NE(effects, nullptr);
    const int32_t named = ParticleSystem_Create(effects->id, true);
    const int32_t gone = ParticleSystem_Create(-1, false);
    const int32_t dynamicOne = ParticleSystem_Create(-1, true);  // a dynamic layer at depth 0
    ParticleSystem_SetDepth(dynamicOne, 40);
    EXPECT_EQ(room_.Elements(), 3);
    ParticleSystem_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(gone));
    EXPECT_EQ(ParticleSystem_Get(named)->elementId, -1);
    EXPECT_EQ(ParticleSystem_Get(dynamicOne)->elementId, -1);
    EXPECT_EQ(room_.Elements(), 0);

    ParticleRoom next;
    CLayer* nextEffects = Layer_CreateLayer(g_RunRoom, 30, "Effects");
    ASSERT_NE(nextEffects, nullptr);
    ParticleSystem_RoomStart();
    EXPECT_EQ(ParticleSystem_GetLayer(named), nextEffects->id);
    CLayer* atDepth = Layer_FindById(g_RunRoom, ParticleSystem_GetLayer(dynamicOne));
    ASSERT_NE(atDepth, nullptr);
    EXPECT_EQ(atDepth->depth, 40);
    EXPECT_TRUE(atDepth->dynamic);
    EXPECT_EQ(next.Elements(), 2);
    // A depth change waits for the pending step, then moves the element once.
    ParticleSystem_SetDepth(named, 5);
    ParticleSystem_SetDepth(named, 6);
    EXPECT_EQ(ParticleSystem_GetLayer(named), nextEffects->id);
    ParticleSystem_ApplyPendingDepths();
    CLayer* moved = Layer_FindById(g_RunRoom, ParticleSystem_GetLayer(named));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->depth, 6);
    EXPECT_EQ(next.Elements(), 2);
    EXPECT_EQ(nextEffects->elementCount, 0);
}

}  // namespace

}  // namespace test_sprites_particles
