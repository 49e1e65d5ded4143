// Fuzz target for the markup parser. Built only with clang (libFuzzer); the game starts once and
// every input is parsed in the probe's next Step. The corpus in tests/fixtures/fuzz/parser is
// replayed by the end-to-end tests on every build.
#include <cstdlib>

#include "tests/fuzz/parser_fuzz_body.h"
#include "tests/fuzz/text_fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool ok = true;
    StepProbe_Run(TextFuzz_Game(), [&](CInstance* self) {
        zv::Script script("fuzz", self, self);
        ok = ParserFuzz_OneInput(data, size);
    });
    if (!ok) std::abort();
    return 0;
}
