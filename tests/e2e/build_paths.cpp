#include "tests/e2e/build_paths.h"

#include <fstream>
#include <iterator>

#include "tools/zvpack/lib/cache/content_cache.h"

// clang-format off
const char* E2E_ZvpackCommand() { return ZV_ZVPACK_COMMAND; }
const char* E2E_RunnerCommand() { return ZV_RUNNER_COMMAND; }
const char* E2E_NativeLibrary() { return ZV_TEST_NATIVE_LIBRARY; }
// clang-format on

std::string E2E_NativeLibraryBytes() {
    std::ifstream in(E2E_NativeLibrary(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Content built in-process keeps its shaders' checks in the build folder (the builder's own cache).
const bool kContentCacheSet = (Zvpack_UseDefaultContentCache(), true);

}  // namespace
