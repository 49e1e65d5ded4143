// A content folder built by the zvpack command, which alone holds the Ogg Vorbis encoder (it cannot
// share a process with the runner's decoder): the data file and its side files read back into the
// harness's options. For tests and benchmarks alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/game_table.h"
#include "tests/e2e/harness.h"

// Reads a folder the command built into: data.win as the data file, every other file as a side file
// laid beside it. False when the folder holds no data file. linkDataFile: the folder stays for the
// whole run, and the options name its data file instead of holding the bytes.
inline bool ContentCommand_ReadBuilt(const std::string& folder, E2EOptions* options, bool linkDataFile = false) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(folder + "/data.win", missing)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Read in one go, straight into where it is kept: a character at a time took most of a
        // second for the game's data file, and a copy of it another tenth.
        std::ifstream in(entry.path(), std::ios::binary | std::ios::ate);
        const auto size = static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0));
        in.seekg(0);
        const std::string name = entry.path().filename().string();
        if (name == "data.win" && linkDataFile) {
            options->dataFile.clear();
            options->dataFileFrom = entry.path().string();
        } else if (name == "data.win") {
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

// Options that name their data file on disk take its bytes in, for a test that changes or writes them.
inline void ContentCommand_HoldDataFile(E2EOptions* options) {
    if (options->dataFileFrom.empty()) return;
    std::ifstream in(options->dataFileFrom, std::ios::binary | std::ios::ate);
    const auto size = static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    options->dataFile.resize(size);
    in.read(reinterpret_cast<char*>(options->dataFile.data()), static_cast<std::streamsize>(size));
    options->dataFileFrom.clear();
}

namespace content_command_detail {

// FNV-1a over bytes, continued from h.
inline uint64_t Mix(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// What a build's output depends on: every file of the content folder (relative name and bytes), the
// switches, and the builder program itself (size and modification time).
inline std::string BuildKey(const std::string& zvpack, const std::string& contentFolder, const std::string& switches) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(contentFolder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ull;
    for (const fs::path& f : files) {
        const std::string name = fs::relative(f, contentFolder, ec).string();
        h = Mix(h, name.data(), name.size() + 1);
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const uint64_t size = bytes.size();
        h = Mix(h, &size, sizeof size);
        h = Mix(h, bytes.data(), bytes.size());
    }
    h = Mix(h, switches.data(), switches.size() + 1);
    struct stat program {};
    if (::stat(zvpack.c_str(), &program) == 0) {
        h = Mix(h, &program.st_size, sizeof program.st_size);
        h = Mix(h, &program.st_mtim, sizeof program.st_mtim);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Runs the command into folder (made afresh); false, with the command in error, when it failed.
inline bool Run(const std::string& zvpack, const std::string& contentFolder, const std::string& switches,
                const std::string& folder, std::string* error) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string command = zvpack + " -o " + folder + "/data.win -content " + contentFolder + " " + switches +
                                " >/dev/null";
    if (std::system(command.c_str()) == 0) return true;
    if (error) *error = "failed: " + command;
    return false;
}

}  // namespace content_command_detail

// False, with the command in error, when the build failed. switches go on the command line too.
// In a test run (ZV_GAME_DATA names the run's game data) a build is kept beside that folder, under a
// key of everything it depends on, and every test program of the run that asks for the same build
// reads it there: the suites' shards and the tests that build the same variant of the game make it
// once a run, not once a process. The run's game-data step clears builds left unused for a day.
inline bool ContentCommand_Build(const std::string& zvpack, const std::string& contentFolder, E2EOptions* options,
                                 std::string* error, const std::string& switches = "") {
    namespace fs = std::filesystem;
    const std::string own = (fs::temp_directory_path() / ("zv_content_command_" + std::to_string(::getpid()))).string();
    const char* run = std::getenv("ZV_GAME_DATA");
    if (!run || !*run) {
        const bool built = content_command_detail::Run(zvpack, contentFolder, switches, own, error);
        if (built) ContentCommand_ReadBuilt(own, options);
        fs::remove_all(own);
        return built;
    }
    const fs::path kept = fs::path(std::string(run) + "-builds");
    std::error_code ec;
    fs::create_directories(kept, ec);
    const fs::path folder = kept / content_command_detail::BuildKey(zvpack, contentFolder, switches);
    if (ContentCommand_ReadBuilt(folder.string(), options, true)) {
        // Marked as used: the game-data step clears builds left unused for a day.
        fs::last_write_time(folder, fs::file_time_type::clock::now(), ec);
        return true;
    }
    // One process builds while the others that want the same build wait for it.
    const int lock = ::open((folder.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    bool built = ContentCommand_ReadBuilt(folder.string(), options, true);
    if (!built) {
        const std::string building = folder.string() + ".building";
        built = content_command_detail::Run(zvpack, contentFolder, switches, building, error);
        if (built) {
            fs::rename(building, folder, ec);
            built = ec ? ContentCommand_ReadBuilt(building, options) : ContentCommand_ReadBuilt(folder.string(), options, true);
        }
        fs::remove_all(building, ec);
    }
    if (lock >= 0) ::close(lock);
    return built;
}
