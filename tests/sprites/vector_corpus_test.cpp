// Every file of the vector reader's fuzz corpus is read, or refused, without harm; the whole
// payloads among them are read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/vector_fuzz_body.h"

namespace test_sprites_vector_corpus {

namespace {

TEST(VectorCorpus, EveryFileLoadsOrIsRefused) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "vector";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        if (entry.path().filename().string().rfind("whole_", 0) == 0) {
            CSprite* s = Sprite_Data(Sprite_CreateNew());
            std::string why;
            EXPECT_TRUE(s->LoadVectorData(bytes.data(), bytes.size(), 0, 0, &why))
                << entry.path() << ": " << why;
            Sprite_FreeAll();
        }
        VectorFuzz_OneInput(bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_GE(files, 5u);
}

}  // namespace

}  // namespace test_sprites_vector_corpus
