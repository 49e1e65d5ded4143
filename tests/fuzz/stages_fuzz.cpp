// Fuzz target for the whole layout chain, markup through vertex buffers. Built only with clang
// (libFuzzer); the game starts once and every input is built in the probe's next Step. The corpus
// in tests/fixtures/fuzz/stages is replayed by the end-to-end tests on every build.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/stages_fuzz_body.h"
#include "tests/textlib/textlib_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static E2EHarness* game = [] {
        auto* h = new E2EHarness(TextFixture_Options());
        if (!h->Start()) std::abort();
        // The game ends before the process's statics go, so its threads never outlive them.
        std::atexit([] { delete game; });
        return h;
    }();
    bool ok = true;
    std::string why;
    StepProbe_Run(*game, [&](CInstance* self) {
        zv::Script script("fuzz", self, self);
        ok = StagesFuzz_OneInput(data, size, &why);
    });
    if (!ok) {
        std::fprintf(stderr, "layout check failed: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
