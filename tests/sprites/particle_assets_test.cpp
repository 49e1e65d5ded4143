// PSEM and PSYS written by zvpack and read back by the runner: fields, the region and colour
// conversions, instantiation order, and damaged chunks refused without changing the tables.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/core/containers/byte_view.h"
#include "runner/shell/platform/random.h"
#include "runner/sprites/particles/particle_assets.h"
#include "tests/sprites/particle_room.h"
#include "tools/zvpack/lib/psys.h"

namespace test_sprites_particle_assets {

namespace {

struct Built {
    std::vector<uint8_t> bytes;
    size_t psem = 0, psys = 0;
    uint32_t Length(size_t payload) const {
        uint32_t n = 0;
        std::memcpy(&n, bytes.data() + payload - 4, 4);
        return n;
    }
    ByteView Image() const { return ByteView{bytes.data(), bytes.size()}; }
    bool LoadEmitters() const { return ParticleEmitter_LoadChunk(Image(), psem, Length(psem)); }
    bool LoadSystems() const { return ParticleSystem_LoadChunk(Image(), psys, Length(psys)); }
};

ParticleEmitterInfo Emitter(const char* name) {
    ParticleEmitterInfo e;
    e.name = name;
    return e;
}

Built Build(const std::vector<std::optional<ParticleEmitterInfo>>& emitters,
            const std::vector<std::optional<ParticleSystemInfo>>& systems) {
    DataFileWriter w;
    Zvpack_WritePSEM(w, emitters);
    Zvpack_WritePSYS(w, systems);
    Built b;
    b.bytes = w.Build();
    b.psem = w.PayloadOffset("PSEM");
    b.psys = w.PayloadOffset("PSYS");
    return b;
}

class ParticleAssets : public ::testing::Test {
  protected:
    void TearDown() override {
        ParticleSystem_FreeAllWithTypes();
        ParticleAssets_FreeAll();
    }
    ParticleRoom room_;
};

TEST_F(ParticleAssets, EmittersAndSystemsSurviveTheRoundTrip) {
    std::vector<std::optional<ParticleEmitterInfo>> emitters(6);
    for (int i = 0; i < 6; ++i)
        if (i != 1) emitters[static_cast<size_t>(i)] = Emitter(("em" + std::to_string(i)).c_str());
    ParticleEmitterInfo& e = *emitters[3];
    e.centreX = 100, e.centreY = 50, e.width = 40, e.height = 20;
    e.colour[0] = 0x80FF0000u;
    e.lifeMin = 10.9f, e.lifeMax = 20.2f;
    e.mode = 1, e.number = 4, e.delayMin = 10, e.delayMax = 10;
    e.gravDir = 123, e.angRelative = true, e.stepNumber = -3, e.stepType = 2, e.additive = true;
    ParticleSystemInfo s;
    s.name = "ps_spark";
    s.xOrigin = 7;
    s.drawOrder = 1;
    s.emitters = {3, 5, 1, 99};
    const Built b = Build(emitters, {std::nullopt, s});
    ASSERT_TRUE(b.LoadEmitters());
    ASSERT_TRUE(b.LoadSystems());

    EXPECT_EQ(ParticleType_CountLive(nullptr, nullptr), 5);  // one type per record present
    EXPECT_EQ(ParticleEmitter_Template(1), nullptr);
    const ParticleEmitter* t = ParticleEmitter_Template(3);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "em3");
    EXPECT_FLOAT_EQ(t->xMin, 80);
    EXPECT_FLOAT_EQ(t->xMax, 120);
    EXPECT_FLOAT_EQ(t->yMin, 40);
    EXPECT_FLOAT_EQ(t->yMax, 60);
    EXPECT_EQ(t->type, 2);  // the fourth record present after an empty slot
    const ParticleType* type = ParticleType_Get(t->type);
    EXPECT_EQ(type->colour[0] & 0xFFFFFF, 0xFF0000);
    EXPECT_NEAR(type->alpha1, 128 / 255.0, 1e-6);
    EXPECT_EQ(type->lifeMin, 10);
    EXPECT_EQ(type->lifeMax, 20);
    EXPECT_EQ(type->colourMode, 2);
    EXPECT_FLOAT_EQ(type->gravDir, 123);
    EXPECT_TRUE(type->angRelative);
    EXPECT_TRUE(type->additive);
    EXPECT_EQ(type->stepNumber, -3);

    ASSERT_EQ(ParticleSystemAsset_Count(), 1);  // only records with an offset count
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(0);
    EXPECT_EQ(a->name, "ps_spark");
    EXPECT_EQ(a->xOrigin, 7);
    EXPECT_EQ(a->emitters, (std::vector<int32_t>{3, 5, 1, 99}));

    // Instantiated from the last emitter to the first; missing templates are skipped.
    const int32_t system = ParticleSystemAsset_CreateInstance(0, -1, true, -1);
    ParticleSystem* ps = ParticleSystem_Get(system);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(ps->emitters.size(), 2u);
    EXPECT_STREQ(ps->emitters[0]->name, "em5");
    EXPECT_STREQ(ps->emitters[1]->name, "em3");
    EXPECT_FALSE(ps->oldToNew);
    // The burst emitter with a 10-frame delay emits on the tenth update.
    for (int i = 0; i < 9; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(ps->emitters[1]->count, 0);
    ParticleSystem_Update(system);
    EXPECT_EQ(ps->emitters[1]->count, 4);
}

TEST_F(ParticleAssets, DamagedChunksAreRefusedAndChangeNothing) {
    const Built good = Build({Emitter("a")}, {ParticleSystemInfo{"s", 0, 0, 0, false, {0}}});
    ASSERT_TRUE(good.LoadEmitters());
    ASSERT_TRUE(good.LoadSystems());
    const int32_t types = ParticleType_TableLength();

    // Cut short: the record list does not fit in the chunk.
    EXPECT_FALSE(ParticleEmitter_LoadChunk(good.Image(), good.psem, 8));
    EXPECT_FALSE(ParticleSystem_LoadChunk(good.Image(), good.psys, 4));
    // A count larger than the chunk.
    Built counted = good;
    const uint32_t huge = 0x40000000u;
    std::memcpy(counted.bytes.data() + counted.psem + 4, &huge, 4);
    EXPECT_FALSE(counted.LoadEmitters());
    std::memcpy(counted.bytes.data() + counted.psys + 4, &huge, 4);
    EXPECT_FALSE(counted.LoadSystems());
    // A record offset past the end of the file, and an emitter count past the record.
    Built far = good;
    const uint32_t beyond = static_cast<uint32_t>(far.bytes.size() - 8);
    std::memcpy(far.bytes.data() + far.psem + 8, &beyond, 4);
    EXPECT_FALSE(far.LoadEmitters());
    uint32_t record = 0;
    std::memcpy(&record, far.bytes.data() + far.psys + 8, 4);
    std::memcpy(far.bytes.data() + record + 20, &huge, 4);
    EXPECT_FALSE(far.LoadSystems());

    EXPECT_EQ(ParticleType_TableLength(), types);
    EXPECT_EQ(ParticleSystemAsset_Count(), 1);
    EXPECT_NE(ParticleEmitter_Template(0), nullptr);
}

}  // namespace

}  // namespace test_sprites_particle_assets
