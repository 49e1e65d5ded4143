// Fuzz target for the network readers. Built only with clang (libFuzzer); the corpus in
// tests/fixtures/fuzz/net is replayed by the networking tests on every build.
#include "tests/fuzz/quiet_consoles.h"
#include "tests/fuzz/netframe_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_QuietConsoles();
    NetFrameFuzz_OneInput(data, size);
    return 0;
}
