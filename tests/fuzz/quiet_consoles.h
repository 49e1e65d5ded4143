// The fuzz targets' consoles: a refusal's line for every input would drown the fuzzer's own output.
#pragma once

#include "runner/core/error/console.h"

// Points the main, debug and trace consoles at one that writes nothing; once a process.
inline void Fuzz_QuietConsoles() {
    static const bool once = [] {
        static DummyConsole quiet;
        MainConsole = DebugConsole = TraceConsole = &quiet;
        return true;
    }();
    (void)once;
}
