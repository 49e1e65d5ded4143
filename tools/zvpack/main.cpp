// zvpack: writes a game data file. With -content it builds the game described in a content folder
// (its game.json) against the game's compiled-function names, and with -ids and -manifest writes the
// header of asset ids and the manifest (with -ids alone nothing is drawn or encoded: the build runs
// that before it compiles the game's code); otherwise the smallest complete game: the general and
// options chunks, empty rooms in order, and every other chunk the runner walks, empty.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/zvpack/game_names.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/content_file.h"
#include "tools/zvpack/lib/memo.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/ogg/ogg_encoder.h"

namespace {

void Usage() {
    std::fprintf(
        stderr,
        "usage: zvpack -o <data file> -content <folder> [-manifest <file>] [-debugger] [-developer]\n"
        "              [-cache <folder>]\n"
        "       zvpack -content <folder> -ids <header> -namespace <name> [-manifest <file>]\n"
        "       zvpack -o <data file> [-name <project>] [-caption <text>] [-width <pixels>]\n"
        "              [-height <pixels>] [-speed <frames per second>] [-rooms <count>]\n");
}

// Writes text to path unless the file holds it already, so that the build does not recompile what
// includes an unchanged header.
bool SaveIfChanged(const std::string& path, const std::string& text) {
    // The old file through the bounded reader of regular files: a pipe or a device is never read.
    std::string old, why;
    if (Zvpack_ReadContentFile(path, &old, &why, text.size() + 1) && old == text) return true;
    return Zvpack_SaveFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Whether a file can be made at path: its folder must exist and take new files. Checked before a
// build, which can take a while, rather than after it.
bool CanWriteInto(const std::string& path, std::string* why) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        *why = "the folder " + folder + " does not exist";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = folder + " is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *why = "the folder " + folder + " cannot be written";
        return false;
    }
    return true;
}

// Where path lands once its links are followed: the real path of what is there, or for a new name
// its folder's real path and the name; empty when the folder is not there.
std::string RealPath(const std::string& path) {
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = realpath(folder.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return (out == "/" ? "" : out) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

bool Within(const std::string& real, const std::string& folder) {
    return !folder.empty() && (real == folder || real.compare(0, folder.size() + 1, folder + "/") == 0);
}

// Why path cannot take one of the builder's outputs: only a regular file or a new name in a folder
// can, and never a file of the content folder, by any name or link, nor another output of the run.
std::string OutputRefusal(const std::string& path, const std::string& contentReal,
                          const std::vector<std::string>& taken) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode)    ? "it is a folder, not a file"
               : S_ISFIFO(st.st_mode) ? "it is a named pipe, not a file"
                                      : "it is a device, not a file";
    const std::string real = RealPath(path);
    if (Within(real, contentReal)) return "it is in the content folder, which the build reads";
    for (const std::string& other : taken)
        if (!real.empty() && RealPath(other) == real) return "it is also " + other + ", another output";
    return {};
}

bool ParseInt(const char* text, int32_t low, int32_t high, int32_t* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// What the command line asks for.
struct Arguments {
    std::string output;
    std::string content;
    std::string idsHeader, manifest, codeNamespace;
    std::string cacheFolder = Zvpack_DefaultCacheFolder();
    bool debugger = false;
    bool developer = false;
    GeneralInfo general;
    int32_t rooms = 1;
};

// Reads the command line into a; 0, or the exit code for a command line that is not understood.
int ParseArguments(int argc, char** argv, Arguments* parsed) {
    std::string& output = parsed->output;
    std::string& content = parsed->content;
    std::string& idsHeader = parsed->idsHeader;
    std::string& manifest = parsed->manifest;
    std::string& codeNamespace = parsed->codeNamespace;
    std::string& cacheFolder = parsed->cacheFolder;
    bool& debugger = parsed->debugger;
    bool& developer = parsed->developer;
    GeneralInfo& general = parsed->general;
    int32_t& rooms = parsed->rooms;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        // A switch without a value: the data file keeps the debugger-off byte clear, so the runner
        // profiles and talks to the IDE.
        if (std::strcmp(a, "-debugger") == 0) {
            debugger = true;
            continue;
        }
        // A switch without a value: the rooms keep their developer tools.
        if (std::strcmp(a, "-developer") == 0 || std::strcmp(a, "--developer") == 0) {
            developer = true;
            continue;
        }
        if (ok && std::strcmp(a, "-o") == 0) {
            output = value;
        } else if (ok && std::strcmp(a, "-content") == 0) {
            content = value;
        } else if (ok && std::strcmp(a, "-cache") == 0) {
            cacheFolder = value;
        } else if (ok && std::strcmp(a, "-ids") == 0) {
            idsHeader = value;
        } else if (ok && std::strcmp(a, "-manifest") == 0) {
            manifest = value;
        } else if (ok && std::strcmp(a, "-namespace") == 0) {
            codeNamespace = value;
        } else if (ok && std::strcmp(a, "-name") == 0) {
            general.projectName = value;
        } else if (ok && std::strcmp(a, "-caption") == 0) {
            general.displayName = std::string(value);
        } else if (ok && std::strcmp(a, "-width") == 0) {
            ok = ParseInt(value, 1, 16384, &general.windowWidth);
        } else if (ok && std::strcmp(a, "-height") == 0) {
            ok = ParseInt(value, 1, 16384, &general.windowHeight);
        } else if (ok && std::strcmp(a, "-speed") == 0) {
            int32_t speed = 0;
            ok = ParseInt(value, 1, 1000, &speed);
            general.gameSpeed = static_cast<float>(speed);
        } else if (ok && std::strcmp(a, "-rooms") == 0) {
            ok = ParseInt(value, 1, 100000, &rooms);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "zvpack: bad argument %s%s%s\n", a, value ? " " : "", value ? value : "");
            Usage();
            return 2;
        }
        ++i;
    }
    if ((output.empty() && idsHeader.empty()) ||
        (!idsHeader.empty() && (content.empty() || codeNamespace.empty()))) {
        Usage();
        return 2;
    }
    return 0;
}

// Whether each output can be written before anything is built; 0, or the exit code. contentReal and
// taken are what the build checks its side files against.
int CheckOutputs(const Arguments& parsed, std::string* contentRealOut, std::vector<std::string>* takenOut) {
    const std::string& output = parsed.output;
    const std::string& content = parsed.content;
    const std::string& idsHeader = parsed.idsHeader;
    const std::string& manifest = parsed.manifest;
    const std::string& cacheFolder = parsed.cacheFolder;
    // The content is what the build reads: no output goes over it, nor the cache into it.
    std::string& contentReal = *contentRealOut;
    contentReal = content.empty() ? std::string() : RealPath(content);
    std::vector<std::string>& taken = *takenOut;
    for (const std::string* path : {&output, &idsHeader, &manifest}) {
        std::string why;
        if (path->empty()) continue;
        if (!CanWriteInto(*path, &why)) {
            std::fprintf(stderr, "zvpack: cannot write %s: %s\n", path->c_str(), why.c_str());
            return 1;
        }
        why = OutputRefusal(*path, contentReal, taken);
        // The cache is a folder the build writes: no output goes into it, nor over it.
        if (why.empty() && !output.empty() && Within(RealPath(*path), RealPath(cacheFolder)))
            why = "it is in the cache folder " + cacheFolder + ", which the build writes";
        if (!why.empty()) {
            std::fprintf(stderr, "zvpack: cannot write %s: %s\n", path->c_str(), why.c_str());
            return 1;
        }
        taken.push_back(*path);
    }
    if (!content.empty() && Within(RealPath(cacheFolder), contentReal)) {
        std::fprintf(
            stderr,
            "zvpack: cannot keep the cache in %s: it is in the content folder, which the build reads\n",
            cacheFolder.c_str());
        return 1;
    }
    return 0;
}

// The header of asset ids and the manifest; 0, or the exit code.
int WriteIds(const Arguments& parsed) {
    const std::string& content = parsed.content;
    const std::string& idsHeader = parsed.idsHeader;
    const std::string& manifest = parsed.manifest;
    const std::string& codeNamespace = parsed.codeNamespace;
    ContentIds ids;
    std::string error;
    if (!Zvpack_ContentIdsFolder(content, Zvpack_GameContentNames(), codeNamespace, &ids, &error)) {
        std::fprintf(stderr, "zvpack: %s\n", error.c_str());
        return 1;
    }
    if (!SaveIfChanged(idsHeader, ids.header) ||
        (!manifest.empty() && !SaveIfChanged(manifest, ids.manifest))) {
        std::fprintf(stderr, "zvpack: cannot write %s\n",
                     manifest.empty() ? idsHeader.c_str() : manifest.c_str());
        return 1;
    }
    return 0;
}

// The game of the content folder, its side files beside it and the manifest; the exit code.
int BuildContent(const Arguments& parsed, const std::string& contentReal,
                 const std::vector<std::string>& taken) {
    const std::string& output = parsed.output;
    const std::string& content = parsed.content;
    const std::string& manifest = parsed.manifest;
    const bool& debugger = parsed.debugger;
    const bool& developer = parsed.developer;
    std::vector<uint8_t> bytes;
    std::string error;
    ContentSideFiles sideFiles;
    ContentIds ids;
    if (!Zvpack_BuildContentFolder(content, Zvpack_GameContentNames(), &bytes, &error, &sideFiles, &ids,
                                   debugger, developer)) {
        std::fprintf(stderr, "zvpack: %s\n", error.c_str());
        return 1;
    }
    // The side files go where the runner looks for included files: beside the data file. Each
    // is looked at before anything is written.
    const size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    for (const auto& [name, text] : sideFiles) {
        const std::string why = OutputRefusal(folder + name, contentReal, taken);
        if (!why.empty()) {
            std::fprintf(stderr, "zvpack: cannot write %s: %s\n", (folder + name).c_str(), why.c_str());
            return 1;
        }
    }
    if (!Zvpack_SaveFile(output, bytes)) {
        std::fprintf(stderr, "zvpack: cannot write %s\n", output.c_str());
        return 1;
    }
    for (const auto& [name, text] : sideFiles)
        if (!Zvpack_SaveFile(folder + name, std::vector<uint8_t>(text.begin(), text.end()))) {
            std::fprintf(stderr, "zvpack: cannot write %s\n", (folder + name).c_str());
            return 1;
        }
    if (!manifest.empty() && !SaveIfChanged(manifest, ids.manifest)) {
        std::fprintf(stderr, "zvpack: cannot write %s\n", manifest.c_str());
        return 1;
    }
    for (const std::string& note : ids.notes) std::fprintf(stderr, "zvpack: %s\n", note.c_str());
    std::printf("zvpack: wrote %s (%zu bytes) from %s\n", output.c_str(), bytes.size(), content.c_str());
    return 0;
}

// The smallest complete game: the general and options chunks, empty rooms in order, and every other
// chunk the runner walks, empty; the exit code.
int WriteSmallestGame(Arguments* parsed) {
    std::string& output = parsed->output;
    bool& debugger = parsed->debugger;
    GeneralInfo& general = parsed->general;
    int32_t& rooms = parsed->rooms;
    DataFileWriter writer;
    if (debugger) general.releaseFlag = 0;
    if (!general.displayName) general.displayName = general.projectName;
    std::vector<std::optional<RoomInfo>> roomList;
    for (int32_t r = 0; r < rooms; ++r) {
        RoomInfo room;
        room.name = "room" + std::to_string(r);
        room.width = general.windowWidth;
        room.height = general.windowHeight;
        room.speed = static_cast<int32_t>(general.gameSpeed);
        LayerInfo layer;
        layer.name = "Instances";
        layer.id = 1;
        room.layers.push_back(layer);
        roomList.push_back(std::move(room));
        general.roomOrder.push_back(r);
    }
    Zvpack_WriteGEN8(writer, general);
    Zvpack_WriteOPTN(writer, OptionsInfo{});
    Zvpack_WriteROOM(writer, roomList);
    Zvpack_WriteEmptyChunks(writer);
    const std::vector<uint8_t> bytes = writer.Build();
    if (!Zvpack_SaveFile(output, bytes)) {
        std::fprintf(stderr, "zvpack: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("zvpack: wrote %s (%zu bytes, %d room%s)\n", output.c_str(), bytes.size(), rooms,
                rooms == 1 ? "" : "s");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Zvpack_SetOggEncoder(Zvpack_EncodeOggVorbis);
    Arguments parsed;
    if (const int rc = ParseArguments(argc, argv, &parsed)) return rc;
    std::string contentReal;
    std::vector<std::string> taken;
    if (const int rc = CheckOutputs(parsed, &contentReal, &taken)) return rc;
    if (!parsed.idsHeader.empty()) {
        if (const int rc = WriteIds(parsed)) return rc;
        if (parsed.output.empty()) return 0;
    }
    // One build a process: nothing is built twice, so results are not kept for a second time.
    Zvpack_MemoKeeps() = false;
    // Drawn frames, encodings and shader reflections kept between builds.
    ContentCache cache(parsed.cacheFolder);
    Zvpack_SetContentCache(&cache);
    if (!parsed.content.empty()) return BuildContent(parsed, contentReal, taken);
    return WriteSmallestGame(&parsed);
}
