// Every file of the particle readers' fuzz corpus is read, instantiated and updated, or refused,
// without harm; the whole files make their assets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "runner/shell/datafile/game_data.h"
#include "tests/fuzz/particles_fuzz_body.h"

namespace test_sprites_particle_corpus {

namespace {

TEST(ParticleCorpus, EveryFileLoadsOrIsRefused) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "particles";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        GameData_ClearError();
        ParticleFuzz_OneInput(bytes.data(), bytes.size());
        ++files;
    }
    GameData_ClearError();
    EXPECT_GE(files, 5u);
}

}  // namespace

}  // namespace test_sprites_particle_corpus
