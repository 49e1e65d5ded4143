// zvpack making an MSDF atlas of 190 glyphs (printable ASCII and Latin-1) at 48 pixels per em.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/zvpack/lib/msdf.h"

namespace {

void BM_MsdfAtlas190GlyphsAt48(benchmark::State& state) {
    std::vector<uint32_t> chars;
    for (uint32_t c = 32; c < 127; ++c) chars.push_back(c);
    for (uint32_t c = 161; c < 256; ++c) chars.push_back(c);
    const FontFaceRef face{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0};
    MsdfAtlas atlas;
    std::string error;
    for (auto _ : state) {
        if (!Zvpack_MakeMsdfAtlas(face, chars, 48, 4, &atlas, &error, false)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(atlas.rgba.data());
    }
    state.counters["glyphs"] = static_cast<double>(atlas.glyphs.size());
    state.counters["texels"] = static_cast<double>(atlas.width) * atlas.height;
}
BENCHMARK(BM_MsdfAtlas190GlyphsAt48)->Unit(benchmark::kMillisecond);

}  // namespace
