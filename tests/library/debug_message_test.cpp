// Debug lines: long texts are written in pieces of 1023 bytes with the line break after the last.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/value/value.h"
#include "runner/library/general/general.h"
#include "tests/core/console_lines.h"

namespace test_library_debug_message {

namespace {

TEST(DebugMessage, LongTextsGoOutInPiecesOf1023Bytes) {
    struct Case {
        size_t length;
        std::vector<size_t> pieces;  // bytes of each write, the line break counted in the last
    };
    const Case cases[] = {
        {0, {1}}, {1024, {1025}}, {1025, {1023, 3}}, {2046, {1023, 1024}}, {2047, {1023, 1023, 2}},
    };
    for (const Case& c : cases) {
        ConsoleCapture capture;
        RValue text;
        RValue_InitString(&text, std::string(c.length, 'a').c_str());
        DebugMessage_Output(&text);
        FreeValue(&text);
        ASSERT_EQ(capture.lines.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(capture.lines[i].size(), c.pieces[i]) << c.length << " piece " << i;
            joined += capture.lines[i];
        }
        EXPECT_EQ(joined, std::string(c.length, 'a') + "\n");
    }
}

}  // namespace

}  // namespace test_library_debug_message
