// The markup parser in a running game: strings on the layout fixture become glyph records and
// controls in the generator state, with the direction and model flags the later stages read.
#include <gtest/gtest.h>

#include <string>

#include "runner/core/compiled/script_scope.h"
#include "tests/textlib/fixture_font.h"
#include "textlib/support/library_script.h"

using namespace zv;
using namespace zv::textlib;

namespace {

std::string Console(const E2EHarness& h) {
    std::string all;
    for (const std::string& line : h.ConsoleLines()) all += line + "\n";
    return all;
}

void InFixtureGame(E2EHarness& h, const std::function<void()>& body) {
    ASSERT_TRUE(h.Start()) << Console(h);
    ASSERT_TRUE(StepProbe_Run(h, [&](CInstance* self) {
        Script script("probe", self, self);
        body();
    }));
}

}  // namespace

TEST(TparseE2E, TheFixtureFontsAndSpriteLoadWithTheirRoundNumbers) {
    using namespace textfixture;
    E2EHarness h(TextFixture_Options(nullptr, {.bold = true}));
    InFixtureGame(h, [] {
        for (const auto& [name, width, space] :
             {std::tuple{kFont, kGlyphWidth, kSpaceWidth}, std::tuple{kBoldFont, kBoldGlyphWidth, kBoldSpaceWidth}}) {
            SCOPED_TRACE(name);
            Value record = Call(zvl_Script___vevizuri_get_font_data, name);
            ASSERT_FALSE(record.IsUndefined());
            EXPECT_EQ(record[v___scale].Real(), 1);
            const Value grid = record[v___glyph_data_grid];
            const Value glyphs = record[v___glyphs_map];
            auto cell = [&](int code, int row) {
                return Call(f_ds_grid_get, grid, Call(f_ds_map_find_value, glyphs, code), row).Real();
            };
            EXPECT_EQ(cell(32, 5), space);
            EXPECT_EQ(cell(32, 8), space);
            EXPECT_EQ(cell(32, 7), kGlyphHeight);
            for (int code : {int{'?'}, int{'a'}, 0x05D0, 0xFEFB}) {
                EXPECT_EQ(cell(code, 5), width) << code;
                EXPECT_EQ(cell(code, 8), width) << code;
                EXPECT_EQ(cell(code, 6), kGlyphHeight) << code;
            }
            EXPECT_FALSE(static_cast<bool>(Call(f_ds_map_exists, glyphs, static_cast<int32_t>(kMissing))));
            EXPECT_EQ(Call(f_ds_map_find_value, record[v___kerning_map],
                           Value(int64_t{(kKernSecond << 16) | kKernFirst}))
                          .Real(),
                      kKernAmount);
        }
        const Value sprite = Call(f_asset_get_index, kSprite);
        EXPECT_EQ(Call(f_sprite_get_number, sprite).Int(), kSpriteFrames);
        EXPECT_EQ(Call(f_sprite_get_width, sprite).Int(), kSpriteWidth);
        EXPECT_EQ(Call(f_sprite_get_height, sprite).Int(), kSpriteHeight);
    });
}
