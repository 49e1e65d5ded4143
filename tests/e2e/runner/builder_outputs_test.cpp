// The builder command's outputs as a hostile command line meets them: every output refuses the
// content it reads (by any name or link), another output of the run, and anything that is not a
// regular file or a new name in a folder, before anything is written; the content is left whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/build_paths.h"
#include "tests/e2e/content_game.h"

namespace e2e_builder_outputs {

namespace {

namespace fs = std::filesystem;

// The command's output (both streams) and its exit status.
int RunBuilder(const std::vector<std::string>& arguments, std::string* output) {
    std::string line = "'" + std::string(E2E_ZvpackCommand()) + "'";
    for (const std::string& a : arguments) line += " '" + a + "'";
    line += " 2>&1";
    output->clear();
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

TEST(BuilderOutputs, EveryOutputRefusesTheContentAnotherOutputAndWhatIsNoFile) {
    const fs::path root = fs::temp_directory_path() / ("zv-builder-outputs-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path content = root / "content", out = root / "out", pipe = root / "pipe";
    fs::create_directories(out);
    fs::copy(fs::path(ContentGame_Folder("game")), content, fs::copy_options::recursive);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(content / "game.json", root / "link.win");
    const std::string game = Bytes(content / "game.json"), table = Bytes(content / "locale.csv");
    const std::string c = content.string(), o = (out / "data.win").string();
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {"a content file",
         {"-o", c + "/game.json", "-content", c},
         c + "/game.json: it is in the content folder, which the build reads"},
        {"the translation table",
         {"-o", o, "-manifest", c + "/locale.csv", "-content", c},
         c + "/locale.csv: it is in the content folder, which the build reads"},
        {"a link to a content file",
         {"-o", (root / "link.win").string(), "-content", c},
         "link.win: it is in the content folder, which the build reads"},
        {"the content folder", {"-o", c, "-content", c}, c + ": it is a folder, not a file"},
        {"a device", {"-o", "/dev/full", "-content", c}, "/dev/full: it is a device, not a file"},
        {"a named pipe", {"-o", pipe.string(), "-content", c}, "pipe: it is a named pipe, not a file"},
        {"the header, a pipe",
         {"-content", c, "-ids", pipe.string(), "-namespace", "game"},
         "pipe: it is a named pipe, not a file"},
        {"the manifest, the data file",
         {"-o", o, "-manifest", o, "-content", c},
         "data.win: it is also " + o + ", another output"},
        {"the cache in the content",
         {"-o", o, "-content", c, "-cache", c + "/cache"},
         "cannot keep the cache in " + c + "/cache: it is in the content folder"},
        {"the cache, the content folder",
         {"-o", o, "-content", c, "-cache", c},
         "cannot keep the cache in " + c + ": it is in the content folder"},
        {"the data file, the cache",
         {"-o", o, "-content", c, "-cache", o},
         "cannot write " + o + ": it is in the cache folder " + o + ", which the build writes"},
        {"the data file, in the cache",
         {"-o", o, "-content", c, "-cache", out.string()},
         "cannot write " + o + ": it is in the cache folder " + out.string() + ", which the build writes"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::string said;
        EXPECT_EQ(RunBuilder(k.arguments, &said), 1) << said;
        EXPECT_NE(said.find(k.line), std::string::npos) << said;
        EXPECT_EQ(Bytes(content / "game.json"), game);
        EXPECT_EQ(Bytes(content / "locale.csv"), table);
        EXPECT_FALSE(fs::exists(out / "data.win"));
        EXPECT_FALSE(fs::exists(content / "cache"));
        struct stat st;
        ASSERT_EQ(stat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    // A side file the build writes beside the data file that could not take it: refused after the
    // build, before anything is written.
    const fs::path side = root / "side";
    fs::create_directories(side);
    ASSERT_EQ(mkfifo((side / "spr_msdf_sans.json").c_str(), 0600), 0);
    std::string said;
    EXPECT_EQ(
        RunBuilder({"-o", (side / "data.win").string(), "-content", ContentGame_Folder("testgame")}, &said),
        1);
    EXPECT_NE(said.find("spr_msdf_sans.json: it is a named pipe, not a file"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(side / "data.win"));
    fs::remove_all(root);
}

// The game's own content with one file damaged as a hostile edit would: JSON with text after its
// value (game.json, an included file, an outline table) and outline points whose coordinates are no
// numbers. Each is refused, the file and what is wrong named, and nothing is written.
TEST(BuilderOutputs, JsonWithTextAfterItsValueAndPointsOfOtherKindsAreRefused) {
    const fs::path root = fs::temp_directory_path() / ("zv-builder-json-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path content = root / "content", out = root / "out";
    fs::create_directories(out);
    fs::copy(fs::path(ContentGame_Folder("game")), content, fs::copy_options::recursive);
    const std::string outline = "arenas/Arena1_N.json";
    const std::string original[] = {Bytes(content / "game.json"), Bytes(content / "arenas.json"),
                                    Bytes(content / outline)};
    const std::string firstPoint = "[-392.13, 379.43]";
    ASSERT_NE(original[2].find(firstPoint), std::string::npos);
    const auto pointAs = [&](const std::string& point) {
        std::string text = original[2];
        return text.replace(text.find(firstPoint), firstPoint.size(), point);
    };
    const struct {
        const char* what;
        std::string file, bytes, line;
    } cases[] = {
        {"game.json followed by a word", "game.json", original[0] + " xx",
         "game.json: holds text after its JSON value (at byte " + std::to_string(original[0].size() + 1) + ")"},
        {"an included file followed by brackets", "arenas.json", original[1] + "]]]]",
         "arenas.json: holds text after its JSON value (at byte " + std::to_string(original[1].size()) + ")"},
        {"an outline table followed by a word", outline, original[2] + " xx",
         "\"" + outline + "\" holds text after its JSON value"},
        {"a coordinate of text", outline, pointAs("[100, \"x\"]"),
         "\"" + outline + "\": polygon 0, point 0: y is a text, not a number"},
        {"a coordinate of null", outline, pointAs("[null, 1]"),
         "\"" + outline + "\": polygon 0, point 0: x is null, not a number"},
        {"a coordinate of true", outline, pointAs("[true, 1]"),
         "\"" + outline + "\": polygon 0, point 0: x is true or false, not a number"},
        {"a coordinate that is an object", outline, pointAs("[100, {}]"),
         "\"" + outline + "\": polygon 0, point 0: y is an object, not a number"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::ofstream(content / k.file, std::ios::binary) << k.bytes;
        std::string said;
        EXPECT_EQ(RunBuilder({"-o", (out / "data.win").string(), "-content", content.string()}, &said), 1)
            << said;
        EXPECT_NE(said.find(k.line), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(out / "data.win"));
        std::ofstream(content / "game.json", std::ios::binary) << original[0];
        std::ofstream(content / "arenas.json", std::ios::binary) << original[1];
        std::ofstream(content / outline, std::ios::binary) << original[2];
    }
    fs::remove_all(root);
}

}  // namespace e2e_builder_outputs
