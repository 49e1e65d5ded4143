// Markdown conversion of a 100 KB text: headers, paragraphs with bold, italic and links, list items
// and quotes, repeated. The game starts once; each iteration converts the whole text from inside the
// probe's Step. Every edit moves the text's tail twice, so the cost grows with length times edits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/textlib_game.h"

namespace {

std::string MarkdownText(size_t bytes) {
    static const char* const kBlock =
        "# Chapter heading\n"
        "Some **bold words** and *italic words* with a [link](https://example.invalid/page) in a "
        "plain sentence that goes on for a while, snake_case_names included.\n"
        "- first item with _emphasis_\n"
        "- second item\n"
        "1. numbered item\n"
        "> a quoted line of text\n"
        "\n";
    std::string text;
    while (text.size() < bytes) text += kBlock;
    return text;
}

void BM_MarkdownFormat(benchmark::State& state) {
    const std::string text = MarkdownText(static_cast<size_t>(state.range(0)));
    E2EHarness h(TextlibProbe_Options());
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    size_t out = 0;
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("bench", self, self);
            const auto start = std::chrono::steady_clock::now();
            out = zv::Call(zvl_Script_vevizuri_markdown_format, text).Text().size();
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["out_bytes"] = static_cast<double>(out);
}
BENCHMARK(BM_MarkdownFormat)->Arg(100 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
