// A game the builder command makes from content text, for the audio end-to-end tests that need Ogg
// Vorbis sounds (the command alone holds the encoder).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/game_table.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/harness.h"

// One room and these sounds (a JSON list of content sound records); the game's own compiled
// functions come with it.
inline E2EOptions AudioTest_CommandGame(const std::string& sounds) {
    // One folder per process: test runs of several build trees can share the temporary folder.
    const std::string folder = ::testing::TempDir() + "zv_ogg_content_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    {
        std::ofstream json(folder + "/game.json");
        json << R"({"rooms": [{"name": "rm_a", "layers": [{"name": "Instances", "type": "instances"}]}],
                    "sounds": )"
             << sounds << "}";
    }
    // The builder writes nothing into the content it reads.
    const std::string data = folder + ".win";
    const std::string command = std::string(E2E_ZvpackCommand()) + " -o " + data + " -content " + folder;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    E2EOptions options;
    {
        std::ifstream in(data, std::ios::binary);
        options.dataFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(data);
    options.functions = &Game_CompiledFunctions();
    return options;
}
