// Paths described in a game's content text reach the PATH chunk the runner reads; wrong path
// descriptions are refused with the entry named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/world/path/path.h"
#include "tools/zvpack/lib/content.h"

namespace test_world_content_paths {

namespace {

const char* const kNames[] = {"zvl_Object_a_Create_0"};
const ContentNames kContentNames{kNames, 1};

std::string Game(const std::string& paths) {
    return R"({"objects": [{"name": "a"}], "rooms": [{"name": "r", "layers": [{"name": "B", "type": "background"}]}],
               "paths": )" +
           paths + "}";
}

}  // namespace

TEST(ContentPaths, PathsReachThePathChunk) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Zvpack_BuildContentText(Game(R"([{"name": "pth_a", "points": [[0, 0], [30, 40, 50]]},
                 {"name": "pth_b", "smooth": true, "closed": true, "precision": 2, "points": [[1, 2]]}])"),
                                        kContentNames, &bytes, &error))
        << error;
    bool read = false;
    GameData_ForEachChunk(bytes.data(), bytes.size(), [&](const GameDataChunk& c) {
        if (GameData_ChunkName(c.id) != "PATH") return true;
        read = Path_LoadChunk(ByteView{bytes.data(), bytes.size()}, c.payloadOffset, c.length);
        return true;
    });
    ASSERT_TRUE(read);
    ASSERT_EQ(Path_GetCount(), 2);
    EXPECT_STREQ(Path_GetName(0), "pth_a");
    EXPECT_FLOAT_EQ(Path_Find(0)->GetLength(), 50.0f);
    EXPECT_FLOAT_EQ(Path_Find(0)->GetPoint(0).speed, 100.0f);
    EXPECT_FLOAT_EQ(Path_Find(0)->GetPoint(1).speed, 50.0f);
    EXPECT_FALSE(Path_Find(0)->GetClosed());
    EXPECT_EQ(Path_Find(1)->GetKind(), 1);
    EXPECT_TRUE(Path_Find(1)->GetClosed());
    EXPECT_EQ(Path_Find(1)->GetPrecision(), 2);
    Path_ResetTable();
}

TEST(ContentPaths, WrongPathsNameWhatIsWrong) {
    struct Case {
        const char* paths;
        const char* expected;
    };
    for (const Case& k :
         {Case{R"([{"points": []}])", "game.json: paths[0].name: is missing"},
          Case{R"([{"name": "p"}, {"name": "p"}])",
               "game.json: paths[1].name: \"p\" is already the name of a path (game.json: paths[0])"},
          Case{R"([{"name": "p", "points": [[1]]}])", "game.json: paths[0].points[0]: must be [x, y] or [x, y, speed]"},
          Case{R"([{"name": "p", "points": [[1, "a"]]}])", "game.json: paths[0].points[0]: must hold numbers"},
          Case{R"([{"name": "p", "precision": 12}])", "game.json: paths[0].precision: is 12, outside 0 to 8"}}) {
        SCOPED_TRACE(k.paths);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(Zvpack_BuildContentText(Game(k.paths), kContentNames, &bytes, &error));
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    }
}

}  // namespace test_world_content_paths
