// The text library's font registration with 52 project fonts: 50 Latin faces of 96 glyphs and two
// CJK faces of 3000 glyphs. The game starts once (the library's start-up registers them all); each
// iteration registers every font again from inside the probe's Step, as start-up does, replacing
// the records. Memory: the process's resident growth over the first start, and the glyph cells.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/resident_memory.h"
#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/textlib_game.h"
#include "tools/zvpack/lib/font.h"

namespace {

constexpr const char* kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Fonts {
    std::vector<RasterisedFont> fonts;
    size_t glyphs = 0;
};

const Fonts& ProjectFonts() {
    static const Fonts made = [] {
        Fonts f;
        std::string error;
        for (int i = 0; i < 52; ++i) {
            RasterisedFont font;
            const bool cjk = i >= 50;
            const bool ok = cjk ? Zvpack_RasteriseFont(kCjk, 16, 0x4E00, 0x4E00 + 2999, 0, &font, &error)
                                : Zvpack_RasteriseFont(kLatin, 10 + static_cast<float>(i % 20), 32, 127, 0,
                                                       &font, &error);
            if (!ok) std::fprintf(stderr, "bench: %s\n", error.c_str());
            if (cjk && !font.info.glyphs.empty()) {
                // The ideograph range has no space; the library needs one for the font's height.
                FontGlyphInfo space = font.info.glyphs.front();
                space.ch = 32;
                space.kerning.clear();
                font.info.glyphs.insert(font.info.glyphs.begin(), space);
            }
            f.glyphs += font.info.glyphs.size();
            f.fonts.push_back(std::move(font));
        }
        return f;
    }();
    return made;
}

void BM_RegisterProjectFonts(benchmark::State& state) {
    const Fonts& fonts = ProjectFonts();
    std::vector<TexturePageInfo> pages;
    for (const RasterisedFont& f : fonts.fonts) pages.push_back(Zvpack_FontPage(f));
    E2EOptions options = TextlibProbe_Options(
        [&](DataFileWriter& w) {
            std::vector<TexturePageEntry> entries;
            for (size_t i = 0; i < fonts.fonts.size(); ++i)
                entries.push_back(Zvpack_FontPageEntry(fonts.fonts[i], static_cast<int16_t>(i)));
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);
            std::vector<std::optional<FontInfo>> infos;
            for (size_t i = 0; i < fonts.fonts.size(); ++i) {
                FontInfo info = fonts.fonts[i].info;
                info.name = "fnt_" + std::to_string(i);
                info.entry = {"TPAG", at[i]};
                for (FontGlyphInfo& g : info.glyphs)
                    if (g.ch == 32) g.h = static_cast<int16_t>(info.size);
                infos.push_back(info);
            }
            Zvpack_WriteFONT(w, 17, infos);
        },
        pages);
    const long before = Bench_ResidentKilobytes();
    E2EHarness h(options);
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    const long after = Bench_ResidentKilobytes();
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("bench", self, self);
            const auto start = std::chrono::steady_clock::now();
            zv::Call(zvl_Script___vevizuri_font_add_all_from_project);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
    state.counters["fonts"] = static_cast<double>(fonts.fonts.size());
    state.counters["glyphs"] = static_cast<double>(fonts.glyphs);
    state.counters["start_rss_kb"] = static_cast<double>(after - before);
}
BENCHMARK(BM_RegisterProjectFonts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
