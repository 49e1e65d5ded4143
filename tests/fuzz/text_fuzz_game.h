// The started library game with the layout fixture that the text fuzz targets run their inputs in:
// made once per process, each input then runs in the probe's next Step.
#pragma once

#include <cstdlib>

#include "tests/textlib/fixture_font.h"

inline E2EHarness& TextFuzz_Game() {
    static E2EHarness* game = [] {
        auto* h = new E2EHarness(TextFixture_Options());
        if (!h->Start()) std::abort();
        // The game ends before the process's statics go, so its threads never outlive them.
        std::atexit([] { delete game; });
        return h;
    }();
    return *game;
}
