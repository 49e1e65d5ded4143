// Every file of the loader's fuzz corpus goes through both walks and the side-file reader without
// harm, and the corpus holds the refusals that matter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "runner/core/variable/varnames.h"
#include "runner/shell/datafile/debug_file.h"
#include "runner/shell/datafile/game_data.h"

namespace test_shell_datafile_corpus {

namespace {

TEST(DataFileCorpus, EveryFileLoadsOrIsRefusedWithAMessage) {
    const char* fixtures = std::getenv("ZV_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "datafile";
    size_t files = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        GameData_ClearError();
        const bool loaded = GameData_LoadImage(bytes.data(), bytes.size()) && GameData_ReadHeaderChunks() &&
                            GameData_ProcessChunks();
        if (!loaded) {
            ++refused;
            EXPECT_FALSE(GameData_LastError().message.empty()) << entry.path();
        }
        DebugFile_Load(bytes.data(), bytes.size());
        for (int32_t i = -1; i < 4; ++i) DebugInfo_FindForCode(i);
        GameData_Release();
        Variable_FreeNameTables();
        ++files;
    }
    GameData_ClearError();
    EXPECT_GT(files, 5u);
    EXPECT_GT(refused, 0u);
}

}  // namespace

}  // namespace test_shell_datafile_corpus
