// The bytecode reader's fuzz corpus, replayed on every build: the entries named ok_ are accepted,
// those named bad_ refused, and none is read past its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/fuzz/bytecode_fuzz_body.h"

namespace test_core_bytecode_corpus {

namespace {

TEST(BytecodeCorpus, EveryEntryIsAcceptedWholeOrRefused) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "bytecode";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // A heap copy of exactly the file's size, so a read past the end is caught by the sanitizers.
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        const std::string name = entry.path().filename().string();
        const bool accepted = BytecodeFuzz_OneInput(exact.get(), bytes.size());
        if (name.rfind("ok_", 0) == 0) {
            EXPECT_TRUE(accepted) << name;
        } else if (name.rfind("bad_", 0) == 0) {
            EXPECT_FALSE(accepted) << name;
        }
        ++files;
    }
    EXPECT_GE(files, 10u);
}

}  // namespace

}  // namespace test_core_bytecode_corpus
