// A game of the project's content folders (content/testgame, content/benchmark_arena, content/game)
// built with zvpack against the game's compiled functions, its side files laid beside the data file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <string>

#include <unistd.h>

#include "game/game_table.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/content_command.h"
#include "tests/e2e/harness.h"
#include "tools/zvpack/game_names.h"

// content/<sub> of the source tree ("../game" for the game's code).
inline std::string ContentGame_Folder(const std::string& sub) {
    std::string root;
    if (const char* fixtures = std::getenv("ZV_FIXTURES")) {
        root = std::string(fixtures) + "/../../content";
    } else {
        root = __FILE__;
        root = root.substr(0, root.rfind("/tests/")) + "/content";
    }
    return root + "/" + sub;
}

inline E2EOptions ContentGame_Options(const std::string& folder, bool realGpu = false) {
    E2EOptions options;
    std::string error;
    ContentSideFiles sideFiles;
    EXPECT_TRUE(Zvpack_BuildContentFolder(folder, Zvpack_GameContentNames(), &options.dataFile, &error, &sideFiles))
        << error;
    for (auto& [name, bytes] : sideFiles) options.files[name] = bytes;
    options.functions = &Game_CompiledFunctions();
    options.realGpu = realGpu;
    return options;
}

// A content folder built by the zvpack command, which alone holds the Ogg Vorbis encoder; its data
// file and side files read back, once a process for each folder. Empty options when the build failed.
inline E2EOptions ContentGame_BuiltByCommand(const std::string& contentFolder, bool realGpu = false) {
    static std::map<std::string, E2EOptions> built;
    auto found = built.find(contentFolder);
    if (found == built.end()) {
        E2EOptions options;
        // A test run builds the real game once for all its suites and names the folder in ZV_GAME_DATA.
        const char* prebuilt = std::getenv("ZV_GAME_DATA");
        if (!(prebuilt && contentFolder == ContentGame_Folder("game") && ContentCommand_ReadBuilt(prebuilt, &options, true))) {
            std::string error;
            EXPECT_TRUE(ContentCommand_Build(E2E_ZvpackCommand(), contentFolder, &options, &error)) << error;
        }
        found = built.emplace(contentFolder, std::move(options)).first;
    }
    E2EOptions options = found->second;
    options.realGpu = realGpu;
    return options;
}

// The real game (content/game), built once a process and shared by reference: a test that changes
// the options changes its own copy.
inline const E2EOptions& ContentGame_RealGame(bool realGpu = false) {
    static const E2EOptions recording = ContentGame_BuiltByCommand(ContentGame_Folder("game"));
    if (!realGpu) return recording;
    static const E2EOptions gpu = ContentGame_BuiltByCommand(ContentGame_Folder("game"), true);
    return gpu;
}
