// Fuzz target for the PSEM and PSYS readers. Built only with clang (libFuzzer); the corpus in
// tests/fixtures/fuzz/particles is replayed by the sprite tests on every build.
#include "tests/fuzz/quiet_consoles.h"
#include "tests/fuzz/particles_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_QuietConsoles();
    ParticleFuzz_OneInput(data, size);
    return 0;
}
