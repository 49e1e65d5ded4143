#pragma once

#include <string>

// Files the build makes for the tests to run: the zvpack command, the runner and the extension tests'
// native library. Only build_paths.cpp is compiled with their paths, so the other test sources do not depend
// on where the build folder lies and a compiler cache serves them to every checkout.
const char* E2E_ZvpackCommand();
const char* E2E_RunnerCommand();
const char* E2E_NativeLibrary();
// The native library's bytes, to ship beside a test's data file.
std::string E2E_NativeLibraryBytes();
