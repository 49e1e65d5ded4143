// Fuzz target for the rollback state check that guards every load. Built only with clang
// (libFuzzer); the corpus in tests/fixtures/fuzz/rollback is replayed by the rollback tests.
#include "tests/fuzz/rollback_state_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RollbackStateFuzz_OneInput(data, size);
    return 0;
}
