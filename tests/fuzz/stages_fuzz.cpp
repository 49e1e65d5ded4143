// Fuzz target for the whole layout chain, markup through vertex buffers. Built only with clang
// (libFuzzer); the game starts once and every input is built in the probe's next Step. The corpus
// in tests/fixtures/fuzz/stages is replayed by the end-to-end tests on every build.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/stages_fuzz_body.h"
#include "tests/fuzz/text_fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool ok = true;
    std::string why;
    StepProbe_Run(TextFuzz_Game(), [&](CInstance* self) {
        zv::Script script("fuzz", self, self);
        ok = StagesFuzz_OneInput(data, size, &why);
    });
    if (!ok) {
        std::fprintf(stderr, "layout check failed: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
