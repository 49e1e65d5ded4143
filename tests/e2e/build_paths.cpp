#include "tests/e2e/build_paths.h"

const char* E2E_ZvpackCommand() { return ZV_ZVPACK_COMMAND; }
const char* E2E_NativeLibrary() { return ZV_TEST_NATIVE_LIBRARY; }
