// The test game's language switch with 200 cached elements: the working fonts copied again from the
// other language's sources (the game's font flow) and every cached element laid out again with
// them. Each iteration is one switch, English and Chinese in turn; the runner's frame (upkeep and
// collections) runs between them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "game/game_table.h"
#include "game/game_variables.h"
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "tests/e2e/harness.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"
#include "tools/zvpack/game_names.h"
#include "tools/zvpack/lib/content.h"

namespace {

std::string ContentFolder() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/content/testgame";
}

// A cached element of a 40-character text in the working bold font, laid out and marked drawn this
// frame so that the upkeep keeps it.
void CachedElement(int64_t n) {
    std::string text = "[B]text " + std::to_string(n) + " ";
    text.resize(43, 'x');
    zv::Value element = zv::Call(zvl_Script_vevizuri, text);
    zv::textlib::Invoke(element, zv::textlib::v_build, false);
    element[zv::textlib::v___last_drawn] = zv::Call(zvl_Script___vevizuri_get_state)[zv::textlib::v___frames];
}

void BM_LanguageSwitch200(benchmark::State& state) {
    E2EOptions options;
    std::string error;
    ContentSideFiles sideFiles;
    if (!Zvpack_BuildContentFolder(ContentFolder(), Zvpack_GameContentNames(), &options.dataFile, &error,
                                   &sideFiles)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto& [name, bytes] : sideFiles) options.files[name] = bytes;
    options.functions = &Game_CompiledFunctions();
    E2EHarness h(std::move(options));
    CInstance* line = h.Start() ? h.FirstInstance("obj_library_typist") : nullptr;
    if (!line) {
        state.SkipWithError("the test game did not start");
        return;
    }
    int64_t switches = 0;
    for (auto _ : state) {
        double seconds = 0;
        {
            zv::Script script("bench", line, line);
            for (int i = 0; i < 200; ++i) CachedElement(i);
            const auto start = std::chrono::steady_clock::now();
            // global.locale = (the other language); language_fonts();
            zv::global[g_VAR_locale] = ++switches % 2 ? testgame::kChinese : testgame::kEnglish;
            zv::Call(zvl_Script_language_fonts);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        h.RunFrames(1);
        state.SetIterationTime(seconds);
    }
    state.counters["cached"] = static_cast<double>(
        zv::Call(zv::textlib::f_array_length,
                 zv::Call(zvl_Script___vevizuri_get_cache_state)[zv::textlib::v___ecache_array])
            .Real());
}
// Fewer iterations than the counter's steps in the first room, so the game stays there.
BENCHMARK(BM_LanguageSwitch200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
