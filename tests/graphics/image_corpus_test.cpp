// Every file of the image readers' fuzz corpus goes through all readers without harm, and the
// corpus's whole files decode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "renderer_fixture.h"
#include "tests/core/console_lines.h"
#include "tests/fuzz/image_fuzz_body.h"

namespace test_graphics_image_corpus {

namespace {

TEST(ImageCorpus, EveryFileDecodesOrIsRefused) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    ConsoleCapture console;
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "images";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        const int decoded = ImageFuzz_OneInput(bytes.data(), bytes.size());
        const std::string name = entry.path().filename().string();
        if (name.rfind("cut", 0) != 0) {
            EXPECT_EQ(decoded, 1) << name;
        }
        ++files;
    }
    EXPECT_GE(files, 6u);
}

}  // namespace

}  // namespace test_graphics_image_corpus
