// Fuzz target for the vector sprite reader. Built only with clang (libFuzzer); the corpus in
// tests/fixtures/fuzz/vector is replayed by the sprite tests on every build.
#include "tests/fuzz/quiet_consoles.h"
#include "tests/fuzz/vector_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_QuietConsoles();
    VectorFuzz_OneInput(data, size);
    return 0;
}
