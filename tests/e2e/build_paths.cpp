#include "tests/e2e/build_paths.h"

#include "tools/zvpack/lib/cache/content_cache.h"

const char* E2E_ZvpackCommand() { return ZV_ZVPACK_COMMAND; }
const char* E2E_NativeLibrary() { return ZV_TEST_NATIVE_LIBRARY; }

namespace {

// Each test process builds its probe games anew, and the text library's shaders alone run the GLSL
// validator some hundred times: most of a process's start, paid again by every suite and every death
// test's child. The builder's own cache in the build folder keeps the validator's answers, so only
// the first process after a shader changes runs it.
const bool kContentCacheSet = [] {
    static ContentCache cache(Zvpack_DefaultCacheFolder());
    Zvpack_SetContentCache(&cache);
    return true;
}();

}  // namespace
