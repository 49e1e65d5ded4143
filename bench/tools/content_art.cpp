// A content build of a folder holding 300 sprites of two 64 x 64 frames drawn from shapes and 50
// one-second sounds encoded to Ogg Vorbis (every fifth streamed), one room: read by the content
// reader and written as a whole data file, as zvpack -content does. From clean (an empty cache folder)
// and unchanged (every drawing and encoding in the cache).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/zvpack/lib/cache/content_cache.h"
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/ogg/ogg_encoder.h"

namespace {

constexpr int kSprites = 300, kSounds = 50, kSize = 64;

std::string SpriteFrames(int i) {
    char text[2048];
    const int r = 18 + i % 10, hue = (i * 37) % 200;
    std::snprintf(text, sizeof text, R"([
      {"shapes": [
        {"type": "circle", "radius": %d, "fill": {"gradient": "radial", "centre": [28, 28], "radius": %d,
          "stops": [[0, "#%02XAA55"], [1, "#20%02X40"]]}, "outline": {"width": 2, "colour": "#102030"},
          "highlight": {}, "shade": {}},
        {"type": "polygon", "points": [[32, 6], [40, 20], [24, 20]], "fill": "#FFFFFFC0"},
        {"type": "ring", "radius": %d, "inner": %d, "fill": "#00000040"}]},
      {"shapes": [
        {"type": "rectangle", "rect": [8, 8, 48, 48], "corner": 10, "fill": {"gradient": "linear",
          "from": [0, 8], "to": [0, 56], "stops": [[0, "#%02X8040"], [1, "#402080"]]},
          "outline": {"width": 3, "colour": "#FFFFFF"}, "highlight": {"at": [0, -0.6]}},
        {"type": "line", "points": [[12, 50], [52, 14]], "width": 2.5, "colour": "#FFEE00", "cap": "round"}]}])",
                  r, r + 4, 55 + hue, hue, r + 6, r + 3, hue);
    return text;
}

std::string SoundEntry(int i) {
    char text[256];
    std::snprintf(text, sizeof text,
                  R"({"wave": "%s", "frequency": %d, "seconds": 1.0, "attack": 0.01, "release": 0.3,
                      "format": "ogg"%s})",
                  i % 3 == 0   ? "square"
                  : i % 3 == 1 ? "sine"
                               : "saw",
                  220 + 13 * i, i % 10 == 0 ? R"(, "stream": true)" : "");
    return text;
}

std::string Folder(const char* what) {
    return (std::filesystem::temp_directory_path() /
            ("zv_bench_" + std::string(what) + "_" + std::to_string(::getpid())))
        .string();
}

// The content folder, written once.
struct Content {
    std::string folder = Folder("content");
    Content() {
        std::string game = R"({"rooms": [{"name": "rm", "layers": [{"name": "I", "type": "instances"}]}],
  "sprites": [)";
        for (int i = 0; i < kSprites; ++i)
            game += std::string(i ? ",\n" : "") + "{\"name\": \"spr_" + std::to_string(i) +
                    "\", \"width\": " + std::to_string(kSize) + ", \"height\": " + std::to_string(kSize) +
                    ", \"frames\": " + SpriteFrames(i) + "}";
        game += "],\n  \"sounds\": [";
        for (int i = 0; i < kSounds; ++i) {
            std::string entry = SoundEntry(i);
            entry.insert(1, "\"name\": \"snd_" + std::to_string(i) + "\", ");
            game += std::string(i ? ",\n" : "") + entry;
        }
        game += "]}";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/game.json") << game;
    }
    ~Content() { std::filesystem::remove_all(folder); }
};

// Reads the folder and writes the data file; false (with the reason in state) on a fault.
bool Build(const Content& content, ContentCache* cache, benchmark::State& state) {
    Zvpack_SetContentCache(cache);
    std::vector<uint8_t> data;
    ContentSideFiles sideFiles;
    std::string error;
    const bool built = Zvpack_BuildContentFolder(content.folder, ContentNames{}, &data, &error, &sideFiles);
    Zvpack_SetContentCache(nullptr);
    if (!built) {
        state.SkipWithError(error.c_str());
        return false;
    }
    state.counters["data_file_bytes"] = static_cast<double>(data.size());
    state.counters["side_files"] = static_cast<double>(sideFiles.size());
    return true;
}

std::string CacheFolder() {
    return Folder("cache");
}

void BM_ContentArt300Sprites50SoundsClean(benchmark::State& state) {
    Zvpack_SetOggEncoder(Zvpack_EncodeOggVorbis);
    const Content content;
    const std::string folder = CacheFolder();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        ContentCache cache(folder);
        state.ResumeTiming();
        if (!Build(content, &cache, state)) break;
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ContentArt300Sprites50SoundsClean)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ContentArt300Sprites50SoundsUnchanged(benchmark::State& state) {
    Zvpack_SetOggEncoder(Zvpack_EncodeOggVorbis);
    const Content content;
    const std::string folder = CacheFolder();
    std::filesystem::remove_all(folder);
    ContentCache cache(folder);
    if (!Build(content, &cache, state)) return;
    for (auto _ : state) {
        ContentCache warm(folder);
        if (!Build(content, &warm, state)) break;
        state.counters["cache_hits"] = static_cast<double>(warm.hits);
        state.counters["cache_misses"] = static_cast<double>(warm.misses);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ContentArt300Sprites50SoundsUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
