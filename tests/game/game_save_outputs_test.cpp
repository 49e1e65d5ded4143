// The real game (content/game built with zvpack) started with outputs named over its save area: each
// is refused before the game runs and no save changes; a damaged save set aside is a copy of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"
#include "tests/game/game_steps.h"

namespace e2e_game_save_outputs {

namespace {

namespace fs = std::filesystem;

// The game's save area under a harness's data folder: the game's display name.
std::string SaveArea(const E2EHarness& h) {
    return h.SaveFolder() + "/Merge Circles";
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "<missing>";
}

// Every file of a folder and its subfolders by name below it, with its bytes.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = Bytes(entry.path());
    return files;
}

class SaveAreaOutputs : public GameTest {};

// ---- outputs over the save area ------------------------------------------------------------------

// Every output switch naming any file of the save area (the run's two files, the settings, the
// progress, their safeguards, a set-aside damaged file, a name no save has made yet, the folder
// reached through a link, a hard link to a save) refuses the start before the game runs, with the
// line naming the switch and the file and exit code 1; no file of the save area changes.
TEST_F(SaveAreaOutputs, EveryOutputNamingAFileOfTheSaveAreaRefusesTheStart) {
    // The files the game itself writes, taken from a played run: the run saved twice (so that its
    // safeguards exist), the settings and the progress saved, a damaged file set aside.
    std::map<std::string, std::string> saved;
    {
        ASSERT_NO_FATAL_FAILURE(StartCreatedGame());
        ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena));
        for (int i = 0; i < 2; ++i) {
            for (const char* script : {"SaveGameStatus", "SaveDeviceData", "SavePlayerData"}) Run(script, manager);
            h->RunFrames(1);
        }
        saved = FilesOf(SaveArea(*h));
        h.reset();
    }
    for (const char* name : {"0savedgame.save", "0saveddatagame.save", "0savedgame_safeguard.save",
                             "0saveddatagame_safeguard.save", "0devicedata.device"})
        ASSERT_EQ(saved.count(name), 1u) << name;
    saved["0devicedata_damaged.device"] = "{\"cut";
    std::vector<std::string> names;
    for (const auto& [name, bytes] : saved) names.push_back(name);
    names.push_back("0savedgame.save.tmp-abcdef");  // a name no save has made yet
    names.push_back("newfolder/shot.png");          // below the area, in a folder made here

    const fs::path outside = fs::temp_directory_path() / ("zv-bad-outputs-" + std::to_string(getpid()));
    fs::create_directories(outside);
    const struct {
        const char* option;
        const char* refused;
    } switches[] = {{"-record", "Recording refused: "},
                    {"-output", "Console output refused: -output "},
                    {"-debugoutput", "Console output refused: -debugoutput "},
                    {"-screenshot", "Screenshot refused: "}};
    for (const auto& sw : switches) {
        // The save area's own names, then the area through a symbolic link, then a hard link to a
        // save made outside it.
        for (size_t i = 0; i < names.size() + 2; ++i) {
            const bool viaLink = i == names.size(), hardLink = i == names.size() + 1;
            const std::string name = i < names.size() ? names[i] : "0saveddatagame.save";
            SCOPED_TRACE(std::string(sw.option) + " " + name + (viaLink ? " through a link" : "") +
                         (hardLink ? " as a hard link" : ""));
            E2EOptions options = ContentGame_RealGame();
            const std::string shot = (outside / "s.png").string();
            if (std::string(sw.option) != "-screenshot") options.arguments = {"-screenshot", shot};
            options.arguments.insert(options.arguments.end(), {"-screenshotframes", "3", sw.option, ""});
            h = std::make_unique<E2EHarness>(std::move(options));
            const std::string area = SaveArea(*h);
            for (const auto& [file, bytes] : saved) {
                fs::create_directories(fs::path(area + "/" + file).parent_path());
                std::ofstream(area + "/" + file, std::ios::binary) << bytes;
            }
            fs::create_directories(area + "/newfolder");
            std::string path = area + "/" + name;
            fs::remove(outside / "area");
            fs::remove(outside / "run.save");
            if (viaLink) {
                fs::create_directory_symlink(area, outside / "area");
                path = (outside / "area" / name).string();
            } else if (hardLink) {
                fs::create_hard_link(area + "/" + name, outside / "run.save");
                path = (outside / "run.save").string();
            }
            h->Arguments().back() = path;
            EXPECT_FALSE(h->Start());
            h->RunFrames(5);
            EXPECT_FALSE(h->Running());
            EXPECT_EQ(h->ExitCode(), 1);
            EXPECT_TRUE(h->ConsoleHas(sw.refused + path + " is a file of the save area, which the run reads"))
                << Console();
            EXPECT_FALSE(h->ConsoleHas("Entering main loop")) << Console();
            EXPECT_EQ(FilesOf(area), saved);
            EXPECT_FALSE(fs::exists(shot));
            h.reset();
        }
    }
    fs::remove_all(outside);
}

// A damaged settings file is set aside as a copy of its own, never a second name of the main file:
// what is written to the main file later leaves the set-aside bytes as they were found.
TEST_F(SaveAreaOutputs, ADamagedFileIsSetAsideAsACopy) {
    h = std::make_unique<E2EHarness>(ContentGame_RealGame());
    const std::string own = SaveArea(*h);
    fs::create_directories(own);
    std::ofstream(own + "/0devicedata.device", std::ios::binary) << "{\"cut";
    ASSERT_TRUE(h->Start()) << Console();
    h->RunFrames(2);
    const std::string aside = own + "/0devicedata_damaged.device";
    struct stat st;
    ASSERT_EQ(stat(aside.c_str(), &st), 0) << Console();
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(Bytes(aside), "{\"cut");
    EXPECT_TRUE(h->ConsoleHas("0devicedata.device is damaged")) << Console();
    // Bytes added to the main file in place reach the copy no more.
    std::ofstream(own + "/0devicedata.device", std::ios::binary | std::ios::app) << "grown";
    EXPECT_EQ(Bytes(aside), "{\"cut");
}

}  // namespace

}  // namespace e2e_game_save_outputs
