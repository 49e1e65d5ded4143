// Fuzz target for the GIF, JPEG and DDS readers: any input must end in pixels or a clean refusal,
// never a crash. Built only with clang (libFuzzer); the corpus in tests/fixtures/fuzz/images is
// replayed by the graphics tests on every build.
#include "tests/fuzz/quiet_consoles.h"
#include "tests/fuzz/image_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz_QuietConsoles();
    ImageFuzz_OneInput(data, size);
    return 0;
}
