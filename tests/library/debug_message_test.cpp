// Debug lines: long texts are written in pieces of 1023 bytes with the line break after the last.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/value/value.h"
#include "runner/library/general/general.h"

namespace test_library_debug_message {

namespace {

class CaptureConsole : public tagIConsole {
  public:
    void Output(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        char buffer[4096];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        writes.emplace_back(buffer);
    }
    std::vector<std::string> writes;
};

TEST(DebugMessage, LongTextsGoOutInPiecesOf1023Bytes) {
    struct Case {
        size_t length;
        std::vector<size_t> pieces;  // bytes of each write, the line break counted in the last
    };
    const Case cases[] = {
        {0, {1}},
        {1024, {1025}},
        {1025, {1023, 3}},
        {2046, {1023, 1024}},
        {2047, {1023, 1023, 2}},
    };
    tagIConsole* saved = MainConsole;
    for (const Case& c : cases) {
        CaptureConsole capture;
        MainConsole = &capture;
        RValue text;
        RValue_InitString(&text, std::string(c.length, 'a').c_str());
        DebugMessage_Output(&text);
        FreeValue(&text);
        MainConsole = saved;
        ASSERT_EQ(capture.writes.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(capture.writes[i].size(), c.pieces[i]) << c.length << " piece " << i;
            joined += capture.writes[i];
        }
        EXPECT_EQ(joined, std::string(c.length, 'a') + "\n");
    }
}

}  // namespace

}  // namespace test_library_debug_message
