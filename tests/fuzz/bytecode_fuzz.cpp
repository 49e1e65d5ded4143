// Fuzz target for the bytecode reader: any entry must be accepted whole or refused with a reason,
// never read past its end. Built only with clang (libFuzzer); the corpus in
// tests/fixtures/fuzz/bytecode is replayed by the core tests on every build.
#include "tests/fuzz/bytecode_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BytecodeFuzz_OneInput(data, size);
    return 0;
}
