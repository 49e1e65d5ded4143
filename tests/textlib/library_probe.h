// What the text library's end-to-end tests keep asking of a running probe game: its console, a
// closure run in the probe's Step (the first or the next frame's), and the message of a script error.
//
//   using namespace textprobe;
//   E2EHarness h(TextFixture_Options());
//   InLibraryGame(h, [&] { EXPECT_EQ(ErrorOf([&] { Invoke(e, v_get_pages); }), "..."); });
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/exception.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"
#include "tests/textlib/minimal_element.h"

// In a namespace of their own: other test headers have global helpers of these names.
namespace textprobe {

// Every console line so far, one text.
inline std::string Console(const E2EHarness& h) {
    return h.ConsoleText();
}

// How many console lines contain text.
inline int CountLines(const E2EHarness& h, const std::string& text) {
    int n = 0;
    for (const std::string& line : h.ConsoleLines()) n += line.find(text) != std::string::npos;
    return n;
}

// Runs body as the next frame's Step of the probe, with the probe as self.
inline void NextFrame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        zv::Script script("probe", self, self);
        body();
    }));
}

// Starts the game and runs body as the probe's first Step.
inline void InLibraryGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    NextFrame(h, body);
}

// The message of the script error that body raises; empty when it raises none.
inline std::string ErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const KKZVLException& e) {
        return Member(zv::Value::Copy(&e.value), "message").Text();
    }
    return "";
}

}  // namespace textprobe
