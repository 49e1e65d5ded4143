// A content folder built by the zvpack command, which alone holds the Ogg Vorbis encoder (it cannot
// share a process with the runner's decoder): the data file and its side files read back into the
// harness's options. For tests and benchmarks alike.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "game/game_table.h"
#include "tests/e2e/harness.h"

// Reads a folder the command built into: data.win as the data file, every other file as a side file
// laid beside it. False when the folder holds no data file.
inline bool ContentCommand_ReadBuilt(const std::string& folder, E2EOptions* options) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(folder + "/data.win", missing)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Read in one go, straight into where it is kept: a character at a time took most of a
        // second for the game's data file, and a copy of it another tenth.
        std::ifstream in(entry.path(), std::ios::binary | std::ios::ate);
        const auto size = static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0));
        in.seekg(0);
        const std::string name = entry.path().filename().string();
        if (name == "data.win") {
            options->dataFile.resize(size);
            in.read(reinterpret_cast<char*>(options->dataFile.data()), static_cast<std::streamsize>(size));
        } else {
            std::string bytes(size, '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(size));
            options->files[name] = std::move(bytes);
        }
    }
    options->functions = &Game_CompiledFunctions();
    return true;
}

// False, with the command in error, when the build failed. switches go on the command line too.
inline bool ContentCommand_Build(const std::string& zvpack, const std::string& contentFolder, E2EOptions* options,
                                 std::string* error, const std::string& switches = "") {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("zv_content_command_" + std::to_string(::getpid())))
                                   .string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string command = zvpack + " -o " + folder + "/data.win -content " + contentFolder + " " + switches +
                                " >/dev/null";
    const bool built = std::system(command.c_str()) == 0;
    if (built) {
        ContentCommand_ReadBuilt(folder, options);
    } else if (error) {
        *error = "failed: " + command;
    }
    std::filesystem::remove_all(folder);
    return built;
}
