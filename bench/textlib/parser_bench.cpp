// The markup parser on the layout fixture: 1 000 characters of Latin text, the same with a colour
// tag every 10 characters, 1 000 characters of Arabic, and 10 000 of Latin for the growth. The game
// starts once; each benchmark times its parses inside one probe Step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/textlib/parse_probe.h"

namespace {

E2EHarness& Game() {
    static std::unique_ptr<E2EHarness> game = [] {
        auto h = std::make_unique<E2EHarness>(TextFixture_Options());
        if (!h->Start()) return std::unique_ptr<E2EHarness>();
        return h;
    }();
    return *game;
}

std::string Latin(size_t characters, bool tags) {
    static const char* const kColours[] = {"[c_red]", "[c_lime]", "[c_blue]", "[/c]"};
    std::string text;
    for (size_t i = 0; i < characters; ++i) {
        if (tags && i % 10 == 0) text += kColours[(i / 10) % 4];
        text += i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26);
    }
    return text;
}

std::string Arabic(size_t characters) {
    // Beh, alef, lam, meem and a space: joining letters, lam-alef pairs and isolated forms.
    static const char* const kLetters[] = {"\xD8\xA8", "\xD8\xA7", "\xD9\x84", "\xD9\x85", " "};
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += kLetters[i % 5];
    return text;
}

void Run(benchmark::State& state, const std::string& text) {
    double seconds = 0;
    StepProbe_Run(Game(), [&](CInstance* self) {
        zv::Script script("bench", self, self);
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            parseprobe::RunParser(text);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
        }
    });
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ParseLatin(benchmark::State& state) {
    Run(state, Latin(static_cast<size_t>(state.range(0)), false));
}
void BM_ParseLatinTagEvery10(benchmark::State& state) {
    Run(state, Latin(1000, true));
}
void BM_ParseArabic(benchmark::State& state) {
    Run(state, Arabic(1000));
}

BENCHMARK(BM_ParseLatin)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLatinTagEvery10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseArabic)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
