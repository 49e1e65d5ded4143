// Steps of a test in the text library's probe game: the console, running a closure as the probe's
// Step, and the message of a script error.
//
//   InLibraryGame(h, [&] { ... });            // start the game, then body in the probe's first Step
//   NextFrame(h, [&] { ... });                // body in the next frame's Step
//   EXPECT_EQ(ErrorOf([&] { ... }), "");      // the script error body raises, "" when none
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runner/core/compiled/script_scope.h"
#include "runner/core/exception/exception.h"
#include "tests/textlib/minimal_element.h"
#include "tests/textlib/textlib_game.h"

// In a namespace of their own: other test headers have inline helpers of the same names.
namespace librarysteps {

inline std::string Console(const E2EHarness& h) {
    std::string all;
    for (const std::string& line : h.ConsoleLines()) all += line + "\n";
    return all;
}

inline int CountLines(const E2EHarness& h, const std::string& text) {
    int n = 0;
    for (const std::string& line : h.ConsoleLines()) n += line.find(text) != std::string::npos;
    return n;
}

inline void NextFrame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        zv::Script script("probe", self, self);
        body();
    }));
}

inline void InLibraryGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    NextFrame(h, body);
}

inline std::string ErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const KKZVLException& e) {
        return Member(zv::Value::Copy(&e.value), "message").Text();
    }
    return "";
}

}  // namespace librarysteps
