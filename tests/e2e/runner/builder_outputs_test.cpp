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

}  // namespace e2e_builder_outputs
