// Sprites of the content description refused with a clear reason when their files or names are wrong.
#include <gtest/gtest.h>

#include <fstream>

#include "tools/zvpack/lib/content.h"

namespace {

std::string Game(const std::string& sprites, const std::string& objectSprite) {
    return R"({"sprites": )" + sprites + R"(, "objects": [{"name": "obj_a", "sprite": ")" + objectSprite +
           R"("}], "rooms": [{"name": "rm", "layers": [{"name": "i", "type": "instances"}]}]})";
}

TEST(ContentSprites, WrongFilesAndNamesAreRefused) {
    const std::string folder = ::testing::TempDir();
    std::ofstream(folder + "/not_a.png") << "plain text";
    const struct {
        std::string json;
        const char* says;
    } cases[] = {
        {Game(R"([{"name": "spr_a", "file": "missing.png"}])", "spr_a"), "missing.png"},
        {Game(R"([{"name": "spr_a", "file": "not_a.png"}])", "spr_a"), "not_a.png"},
        {Game(R"([{"name": "spr_a"}])", "spr_a"),
         "game.json: sprites[0]: a sprite is one of a \"file\", a \"draw\" or a list of \"frames\" of shapes"},
        {Game("[]", "spr_b"), "game.json: objects[0].sprite: \"spr_b\" is not a sprite"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(Zvpack_BuildContentText(c.json, ContentNames{}, &out, &error, folder)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
