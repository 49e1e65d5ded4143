#!/usr/bin/env bash
# Builds the project and runs every test with ctest.
#   ./test.sh             RelWithDebInfo build in build/
#   ./test.sh --sanitize  Debug build (-O1) with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
#   ./test.sh --tsan      Debug build (-O1) with ThreadSanitizer in build-tsan/ (threaded tests)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

mode=normal
for a in "$@"; do
  case "$a" in
    --sanitize) mode=asan ;;
    --tsan) mode=tsan ;;
    *) echo "usage: ./test.sh [--sanitize|--tsan]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh

export CCACHE_BASEDIR="$root"
# Debug builds hash the working folder unless told not to: a clone in another folder would miss.
export CCACHE_NOHASHDIR=1
jobs=$(nproc)
timeout=900
case "$mode" in
  normal) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON)
        # This compiler's sanitizer runtime can take a dynamic TLS block (of a library loaded at
        # run time) for one of an old C library's layout and read a bogus range from it: the leak
        # checker's tracer then dies at exit after every test passed. Such blocks go unscanned.
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
  tsan) dir=build-tsan; flags=(-DCMAKE_BUILD_TYPE=Debug -DZV_TSAN=ON)
        # The GL driver holds more locks at once than the deadlock detector can track: races only.
        export TSAN_OPTIONS="halt_on_error=1 detect_deadlocks=0 suppressions=$root/tests/tsan.supp"
        # The game's suites run several times slower under this checker: the settings suite alone
        # took ten minutes on four busy cores.
        timeout=2700 ;;
esac

cmake -S . -B "$dir" -G Ninja "${flags[@]}" > /dev/null
cmake --build "$dir" -j "$jobs"
cd "$dir"
ctest --output-on-failure --timeout "$timeout" -j "$jobs"
