// Model builds: the ten layout stages over 1 000 and 10 000 characters of Latin text wrapped at
// 600 px, 1 000 characters with a colour tag every 10, and 1 000 of Arabic, on the layout fixture
// font. Each iteration builds one model under a fresh name from inside the probe's Step and flushes
// it afterwards (outside the timing), so the vertex buffers do not pile up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/fixture_font.h"
#include "tests/textlib/minimal_element.h"

namespace {

enum class Text { Latin, Tagged, Arabic };

std::string MakeText(Text kind, int32_t characters) {
    static const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "tempor", "magna"};
    std::string text;
    int32_t count = 0, word = 0;
    while (count < characters) {
        if (kind == Text::Arabic) {
            text += "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ";  // four letters and a space
            count += 5;
            continue;
        }
        const std::string w = kWords[word++ % 7];
        for (char c : w) {
            if (kind == Text::Tagged && count % 10 == 0) text += count % 20 == 0 ? "[c_red]" : "[/c]";
            text += c;
            ++count;
        }
        text += ' ';
        ++count;
    }
    return text;
}

void BM_ModelBuild(benchmark::State& state) {
    const auto kind = static_cast<Text>(state.range(0));
    const auto characters = static_cast<int32_t>(state.range(1));
    const std::string text = MakeText(kind, characters);
    E2EHarness h(TextFixture_Options());
    if (!h.Start()) {
        state.SkipWithError("the game did not start");
        return;
    }
    int64_t builds = 0;
    double pages = 0;
    for (auto _ : state) {
        double seconds = 0;
        StepProbe_Run(h, [&](CInstance* self) {
            zv::Script script("bench", self, self);
            zv::Value element = TextElement_Minimal(text, textfixture::kFont);
            SetMember(element, "__wrap_apply", true);
            SetMember(element, "__wrap_max_width", 600.0);
            const auto start = std::chrono::steady_clock::now();
            zv::Value model = TextElement_NewModel(element, "bench:" + std::to_string(builds++));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            pages = model[zv::textlib::v___pages].Real();
            zv::textlib::Invoke(model, zv::textlib::v___flush);
        });
        state.SetIterationTime(seconds);
    }
    state.counters["characters"] = characters;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ModelBuild)
    ->Args({static_cast<int>(Text::Latin), 1000})
    ->Args({static_cast<int>(Text::Latin), 10000})
    ->Args({static_cast<int>(Text::Tagged), 1000})
    ->Args({static_cast<int>(Text::Arabic), 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
