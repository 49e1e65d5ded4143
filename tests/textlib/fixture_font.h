// The layout fixture: a standard font made in code whose every glyph is 10 wide and 20 high (the
// space 5 wide), with "?" for missing characters and one kerning pair, a 2-frame sprite for in-line
// sprites, and on request a bold font (glyphs 12 wide, space 6). The numbers are round so that
// layout tests can state their expectations by hand.
//
//   E2EHarness h(TextFixture_Options());            // the library game with the fixture
//   TextFixture_Options(chunks, {.bold = true});    // plus the test's own chunks and the bold font
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/textlib/textlib_game.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/images.h"

namespace textfixture {
inline constexpr const char* kFont = "fnt_fixture";
inline constexpr const char* kBoldFont = "fnt_fixture_bold";
inline constexpr const char* kSprite = "spr_fixture";
inline constexpr int32_t kGlyphWidth = 10, kGlyphHeight = 20, kSpaceWidth = 5;
inline constexpr int32_t kBoldGlyphWidth = 12, kBoldSpaceWidth = 6;
// The one kerning pair: "A" followed by "V" moves the V 2 pixels closer.
inline constexpr uint16_t kKernFirst = 'A', kKernSecond = 'V';
inline constexpr int16_t kKernAmount = -2;
inline constexpr int32_t kSpriteWidth = 16, kSpriteHeight = 12, kSpriteFrames = 2;
// A character the fonts lack (drawn as "?").
inline constexpr uint32_t kMissing = 0x4E00;

// The characters of both fonts: printable ASCII, Latin-1, Hebrew, Arabic with its presentation
// forms, Thai with its shifted marks, and Devanagari.
inline std::vector<uint16_t> Characters() {
    std::vector<uint16_t> chars;
    auto range = [&](uint16_t first, uint16_t last) {
        for (uint32_t c = first; c <= last; ++c) chars.push_back(static_cast<uint16_t>(c));
    };
    range(32, 126);
    range(0xA1, 0xFF);
    range(0x05D0, 0x05EA);
    range(0x0600, 0x06FF);
    range(0x0900, 0x097F);
    range(0x0E00, 0x0E7F);
    range(0xF700, 0xF718);
    range(0xFB50, 0xFDFF);
    range(0xFE70, 0xFEFC);
    return chars;
}

inline constexpr int32_t kColumns = 64;
inline int32_t PageWidth() {
    return kColumns * kBoldGlyphWidth;
}
inline int32_t PageHeight() {
    const int32_t rows = (static_cast<int32_t>(Characters().size()) + kColumns - 1) / kColumns;
    return (rows + 1) * kGlyphHeight;  // the last row holds the sprite's frames
}
}  // namespace textfixture

struct TextFixtureOptions {
    bool bold = false;  // also the bold font kBoldFont
    // The room's size, which the window and the application surface take.
    int32_t roomWidth = 160, roomHeight = 120;
};

// The fixture's texture page, all white; the game lists it among its pages.
inline TexturePageInfo TextFixture_Page() {
    using namespace textfixture;
    TexturePageInfo page;
    page.width = static_cast<int16_t>(PageWidth());
    page.height = static_cast<int16_t>(PageHeight());
    const std::vector<uint8_t> px(static_cast<size_t>(page.width) * page.height * 4, 255);
    page.data = Zvpack_EncodeQoif(px.data(), page.width, page.height, false);
    return page;
}

// TPAG, SPRT and FONT of the fixture, its images on texture page `page`. These are the game's only
// texture-page entries, sprites and fonts.
inline void TextFixture_Write(DataFileWriter& w, int16_t page = 0, const TextFixtureOptions& options = {}) {
    using namespace textfixture;
    const int16_t pw = static_cast<int16_t>(PageWidth()), ph = static_cast<int16_t>(PageHeight());
    const int16_t frameY = static_cast<int16_t>(ph - kGlyphHeight);
    std::vector<TexturePageEntry> entries = {{0, 0, pw, ph, 0, 0, pw, ph, pw, ph, page}};
    for (int16_t f = 0; f < kSpriteFrames; ++f) {
        const int16_t x = static_cast<int16_t>(f * kSpriteWidth);
        entries.push_back({x, frameY, kSpriteWidth, kSpriteHeight, 0, 0, kSpriteWidth, kSpriteHeight,
                           kSpriteWidth, kSpriteHeight, page});
    }
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);

    SpriteInfo sprite;
    sprite.name = kSprite;
    sprite.width = kSpriteWidth;
    sprite.height = kSpriteHeight;
    sprite.bboxRight = kSpriteWidth - 1;
    sprite.bboxBottom = kSpriteHeight - 1;
    sprite.collisionKind = 0;
    sprite.playbackSpeed = 1.0f;
    sprite.playbackSpeedType = 1;
    for (int f = 0; f < kSpriteFrames; ++f) sprite.frames.push_back({"TPAG", at[1 + f]});
    Zvpack_WriteSPRT(w, {sprite});

    auto font = [&](const char* name, int16_t width, int16_t space, bool bold) {
        FontInfo info;
        info.name = name;
        info.faceName = name;
        info.size = 12;  // below the space's height: the library does not rescale it
        info.bold = bold;
        info.entry = {"TPAG", at[0]};
        info.lineHeight = kGlyphHeight;
        const std::vector<uint16_t> chars = Characters();
        info.rangeWord = chars.front();
        info.last = chars.back();
        for (size_t i = 0; i < chars.size(); ++i) {
            FontGlyphInfo g;
            g.ch = chars[i];
            g.x = static_cast<int16_t>((i % kColumns) * kBoldGlyphWidth);
            g.y = static_cast<int16_t>((i / kColumns) * kGlyphHeight);
            g.w = g.ch == 32 ? space : width;
            g.h = kGlyphHeight;
            g.shift = g.w;
            if (g.ch == kKernSecond) g.kerning = {{kKernFirst, kKernAmount}};
            info.glyphs.push_back(g);
        }
        return info;
    };
    std::vector<std::optional<FontInfo>> fonts = {font(kFont, kGlyphWidth, kSpaceWidth, false)};
    if (options.bold) fonts.push_back(font(kBoldFont, kBoldGlyphWidth, kBoldSpaceWidth, true));
    Zvpack_WriteFONT(w, 17, fonts);
}

// The text library's probe game with the fixture; chunks adds the test's own chunks.
inline E2EOptions TextFixture_Options(std::function<void(DataFileWriter&)> chunks = nullptr,
                                      const TextFixtureOptions& options = {}) {
    return TextlibProbe_Options(
        [chunks, options](DataFileWriter& w) {
            TextFixture_Write(w, 0, options);
            if (chunks) chunks(w);
        },
        {TextFixture_Page()}, options.roomWidth, options.roomHeight);
}
