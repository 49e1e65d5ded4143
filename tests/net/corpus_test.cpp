// Every file of the network readers' fuzz corpus is read into packets and events, or refused,
// without harm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "runner/core/error/console.h"
#include "tests/core/console_lines.h"
#include "tests/fuzz/netframe_fuzz_body.h"

namespace test_net_corpus {

namespace {

TEST(NetCorpus, EveryFileIsReadOrRefused) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    ConsoleCapture quiet;
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(fixtures) / "fuzz" / "net")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        NetFrameFuzz_OneInput(bytes.data(), bytes.size());
        for (const SocketTableEntry& e : g_SocketTable) EXPECT_FALSE(e.inUse) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 10u);
}

}  // namespace

}  // namespace test_net_corpus
