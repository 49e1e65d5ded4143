// The LANG chunk reader on bodies made by hand: empty tables, and counts that promise more than the
// chunk holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/library/resource/language.h"
#include "runner/core/containers/byte_view.h"

namespace test_library_language {

namespace {

// A body of little-endian words at offset 0 of the image, then the text "hi" that offsets may name.
struct Body {
    std::vector<uint8_t> bytes;
    size_t bodyLength = 0;
    uint32_t textOffset = 0;
    explicit Body(const std::vector<uint32_t>& words) {
        bytes.resize(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        bodyLength = bytes.size();
        textOffset = static_cast<uint32_t>(bytes.size());
        for (char ch : {'h', 'i', '\0'}) bytes.push_back(static_cast<uint8_t>(ch));
    }
    bool Load() const { return Language_LoadChunk(ByteView{bytes.data(), bytes.size()}, 0, bodyLength); }
};

}  // namespace

TEST(LanguageChunk, CountsDecideWhatIsRead) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        bool loads;
        int32_t languages, entries, current;
    } cases[] = {
        {"two languages, no entries", {7, 2, 0}, true, 0, 0, -1},
        {"negative language count", {0, 0xFFFFFFFFu, 1, 0}, true, 0, 0, -1},
        {"any first word, one of each", {0xDEADBEEFu, 1, 1, 12, 0, 0, 0}, true, 1, 1, 0},
        {"more entries than words", {0, 1, 1000, 0, 0, 0}, false, 0, 0, -1},
        {"counts that overflow 32 bits", {0, 0x7FFFFFFFu, 0x7FFFFFFFu, 0, 0, 0}, false, 0, 0, -1},
        {"shorter than its header", {0, 1}, false, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Body(c.words).Load(), c.loads) << c.what;
        const LanguageTable& t = Language_Table();
        EXPECT_EQ(t.languageCount, c.languages) << c.what;
        EXPECT_EQ(t.entryCount, c.entries) << c.what;
        EXPECT_EQ(t.current, c.current) << c.what;
    }
}

TEST(LanguageChunk, OffsetsOutsideTheImageGiveNoText) {
    Body body({0, 1, 1, 0, 0, 0, 0});
    const uint32_t words[] = {body.textOffset, 0, 0xFFFFFF00u, body.textOffset};
    std::memcpy(body.bytes.data() + 12, words, sizeof words);
    ASSERT_TRUE(body.Load());
    const LanguageTable& t = Language_Table();
    EXPECT_STREQ(t.entryNames[0], "hi");
    EXPECT_EQ(t.languages[0].firstText, nullptr);
    EXPECT_EQ(t.languages[0].secondText, nullptr);
    EXPECT_STREQ(t.languages[0].entries[0], "hi");
    Language_Clear();
    EXPECT_EQ(Language_Table().current, -1);
}

}  // namespace test_library_language
