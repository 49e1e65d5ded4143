// Fuzz target for the GIF, JPEG and DDS readers: any input must end in pixels or a clean refusal,
// never a crash. Built only with clang (libFuzzer); the corpus in tests/fixtures/fuzz/images is
// replayed by the graphics tests on every build.
#include "runner/core/error/console.h"
#include "tests/fuzz/image_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        static DummyConsole quiet;
        MainConsole = DebugConsole = TraceConsole = &quiet;
        return true;
    }();
    (void)once;
    ImageFuzz_OneInput(data, size);
    return 0;
}
