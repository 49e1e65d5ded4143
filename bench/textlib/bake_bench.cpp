// Font baking on the real GL device: a 200-glyph font (12-point cells of one face) baked with an
// eight-way outline onto a 512-pixel surface. The game starts once; each iteration deletes the last
// baked font and bakes it again from inside the probe's Step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/textlib_game.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/glsl.h"

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string ShaderFile(const std::string& name) {
    std::string root = __FILE__;
    root = root.substr(0, root.rfind("/bench/")) + "/content/shaders/";
    std::ifstream in(root + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_BakeOutlined200GlyphFont(benchmark::State& state) {
    RasterisedFont font;
    std::string error;
    std::vector<uint32_t> chars;
    for (uint32_t c = 32; c < 127; ++c) chars.push_back(c);
    for (uint32_t c = 0xC0; chars.size() < 200; ++c) chars.push_back(c);
    if (!Zvpack_RasteriseFontCells({kFace, 0}, 12, chars, &font, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<ShaderInfo> shaders;
    const std::string vertex = ShaderFile("vevizuri_bake.vert");
    for (const char* name : {"outline_4dir", "outline_8dir_2px", "outline_8dir", "shadow"}) {
        ShaderInfo info;
        const std::string file = std::string("vevizuri_bake_") + name + ".frag";
        if (!Zvpack_ShaderFromGlsl(std::string("shader_bake_") + name, vertex, ShaderFile(file), &info,
                                   &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        shaders.push_back(std::move(info));
    }
    E2EOptions options = TextlibProbe_Options(
        [&](DataFileWriter& w) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(w, {Zvpack_FontPageEntry(font, 0)});
            FontInfo info = font.info;
            info.name = "fnt_source";
            info.entry = {"TPAG", at[0]};
            Zvpack_WriteFONT(w, 17, {info});
            Zvpack_WriteSHDR(w, shaders);
        },
        {Zvpack_FontPage(font)});
    options.realGpu = true;
    E2EHarness h(options);
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("bench", self, self);
            zv::Call(zvl_Script_vevizuri_font_delete, "fnt_baked");
            const auto start = std::chrono::steady_clock::now();
            zv::Call(zvl_Script_vevizuri_font_bake_outline_8dir, "fnt_source", "fnt_baked", 0xFF, false, 512);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
    state.counters["glyphs"] = static_cast<double>(font.info.glyphs.size());
}
BENCHMARK(BM_BakeOutlined200GlyphFont)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
