// Sprites of the content description refused with a clear reason when their files or names are wrong;
// particle emitters' death and step types read back by the runner's emitter reader.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "runner/core/containers/byte_view.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/sprites/particles/particle_assets.h"
#include "tools/zvpack/lib/content.h"

namespace test_sprites_content {

namespace {

std::string Game(const std::string& sprites, const std::string& objectSprite) {
    return R"({"sprites": )" + sprites + R"(, "objects": [{"name": "obj_a", "sprite": ")" + objectSprite +
           R"("}], "rooms": [{"name": "rm", "layers": [{"name": "i", "type": "instances"}]}]})";
}

TEST(ContentSprites, WrongFilesAndNamesAreRefused) {
    const std::string folder = ::testing::TempDir();
    std::ofstream(folder + "/not_a.png") << "plain text";
    std::ofstream(folder + "/sk.json") << "{}";
    std::ofstream(folder + "/sk.atlas") << "gone.png\nsize: 4,4\n";
    const struct {
        std::string json;
        const char* says;
    } cases[] = {
        {Game(R"([{"name": "spr_a", "file": "missing.png"}])", "spr_a"), "missing.png"},
        {Game(R"([{"name": "spr_a", "file": "not_a.png"}])", "spr_a"), "not_a.png"},
        {Game(R"([{"name": "spr_a"}])", "spr_a"),
         "game.json: sprites[0]: a sprite is one of a \"file\", a \"draw\", an \"outline\", a list of "
         "\"frames\" of shapes, a \"vector\" or a \"skeleton\""},
        {Game("[]", "spr_b"), "game.json: objects[0].sprite: \"spr_b\" is not a sprite"},
        {Game(R"([{"name": "spr_a", "vector": {"width": 8, "height": 8, "frames": [{"shapes": [
              {"type": "polygon", "points": [[0, 0], [4, 0], [8, 0]]}]}]}}])",
              "spr_a"),
         "game.json: sprites[0].vector.frames[0].shapes[0].points: the outline crosses itself"},
        {Game(R"([{"name": "spr_a", "vector": {"width": 8, "height": 8, "frames": [{"shapes": []}]},
              "mask": "box"}])",
              "spr_a"),
         "game.json: sprites[0].mask: a vector sprite takes no \"mask\""},
        {Game(R"([{"name": "spr_a", "skeleton": {"json": "sk.json", "atlas": "sk.atlas"}}])", "spr_a"),
         "game.json: sprites[0].skeleton.atlas: page \"gone.png\""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(Zvpack_BuildContentText(c.json, ContentNames{}, &out, &error, folder)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
}

// Emitters name the emitter whose particle type they make when a particle dies or each step; types
// take the emitter records' indices.
TEST(ContentParticles, DeathAndStepTypesNameEmitters) {
    const char kGame[] = R"({"rooms": [{"name": "rm", "layers": [{"name": "i", "type": "instances"}]}],
      "particle_systems": [
        {"name": "ps_a", "emitters": [{"name": "sparks", "death": {"emitter": "smoke", "number": 3},
                                       "step": {"emitter": "trail", "number": -5}},
                                      {"name": "trail"}]},
        {"name": "ps_b", "emitters": [{"name": "smoke", "death": {"emitter": "smoke", "number": 1}}]}]})";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(kGame, ContentNames{}, &bytes, &error)) << error;
    ParticleType_FreeAll();
    std::map<std::string, GameDataChunk> chunks;
    GameData_ForEachChunk(bytes.data(), bytes.size(), [&](const GameDataChunk& c) {
        chunks.emplace(GameData_ChunkName(c.id), c);
        return true;
    });
    const ByteView image{bytes.data(), bytes.size()};
    ASSERT_TRUE(ParticleEmitter_LoadChunk(image, chunks.at("PSEM").payloadOffset, chunks.at("PSEM").length));
    const struct {
        int32_t emitter, deathType, deathNumber, stepType, stepNumber;
    } expected[] = {{0, 2, 3, 1, -5}, {1, 0, 0, 0, 0}, {2, 2, 1, 0, 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.emitter);
        const ParticleEmitter* em = ParticleEmitter_Template(e.emitter);
        ASSERT_NE(em, nullptr);
        const ParticleType* t = ParticleType_Get(em->type);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(em->type, e.emitter);
        EXPECT_EQ(t->deathType, e.deathType);
        EXPECT_EQ(t->deathNumber, e.deathNumber);
        EXPECT_EQ(t->stepType, e.stepType);
        EXPECT_EQ(t->stepNumber, e.stepNumber);
    }
    ParticleAssets_FreeAll();
    ParticleType_FreeAll();
}

}  // namespace

}  // namespace test_sprites_content
