// Fuzz target for the debugger's packet handling. Built only with clang (libFuzzer); the corpus in
// tests/fixtures/fuzz/debugger is replayed by the debug tests on every build.
#include "tests/fuzz/quiet_consoles.h"
#include "tests/fuzz/debug_packet_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_QuietConsoles();
    DebugPacketFuzz_OneInput(data, size);
    return 0;
}
