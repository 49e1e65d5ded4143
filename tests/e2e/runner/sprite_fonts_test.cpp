// Fonts made from sprites in a running game: a three-frame zvpack sprite becomes a proportional
// font whose letters draw as its frames, measured and spaced as the frames' widths say.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

namespace e2e_sprite_fonts {

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

// A 24 x 8 page holding a red 4-pixel, a green 6-pixel and a blue 8-pixel wide letter.
std::unique_ptr<E2EHarness> LettersGame() {
    StepProbe_Reset();
    std::vector<uint8_t> px(24 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 18; ++x) {
            const uint32_t c = x < 4 ? kRed : x < 10 ? kGreen : kBlue;
            std::memcpy(&px[static_cast<size_t>(y * 24 + x) * 4], &c, 4);
        }
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e sprite fonts";
    setup.roomWidth = 80;
    setup.roomHeight = 40;
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[8] = {{0, 1}};
    setup.texturePages = {ProbeGame_PixelPage(px, 24, 8)};
    setup.moreChunks = [](DataFileWriter& w) {
        const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{{0, 0, 4, 8, 0, 0, 4, 8, 8, 8, 0},
                                                             {4, 0, 6, 8, 0, 0, 6, 8, 8, 8, 0},
                                                             {10, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}}});
        SpriteInfo letters;
        letters.name = "spr_letters";
        letters.width = letters.height = 8;
        letters.bboxRight = letters.bboxBottom = 7;
        letters.collisionKind = 0;
        letters.frames = {{"TPAG", at[0]}, {"TPAG", at[1]}, {"TPAG", at[2]}};
        Zvpack_WriteSPRT(w, {letters});
    };
    E2EOptions o = ProbeGameOptions(StepDrawProbe_Table(), setup);
    o.realGpu = true;
    return std::make_unique<E2EHarness>(o);
}

}  // namespace

TEST(SpriteFontsE2E, AProportionalSpriteFontDrawsItsFramesAsLetters) {
    DrawProbe_Closure() = nullptr;
    auto h = LettersGame();
    ASSERT_TRUE(h->Start());
    Val font;
    EXPECT_TRUE(StepProbe_Run(*h, [&](CInstance* self) {
        font = Call(self, "font_add_sprite", {Val(0), Val(65), Val(1), Val(1)});
        ASSERT_EQ(font.Kind(), VALUE_REF);
        EXPECT_EQ(Call(self, "font_get_name", {font}).Text(), "__newfont" + std::to_string(int(font.Real())));
        Call(self, "draw_set_font", {font});
        // Frames 4, 6 and 8 wide plus one pixel each; the added space is as wide as the widest.
        EXPECT_EQ(Call(self, "string_width", {Val("ABC")}).Real(), 21);
        EXPECT_EQ(Call(self, "string_width", {Val("A A")}).Real(), 19);
        EXPECT_EQ(Call(self, "string_height", {Val("A")}).Real(), 8);
        // Its glyphs are the sprite's frames: no texture of its own, so its texture handle is -1.
        Val texture = Call(self, "font_get_texture", {font});
        EXPECT_EQ(texture.Kind(), static_cast<uint32_t>(VALUE_PTR));
        EXPECT_EQ(texture.v.i64, -1);

        // Without proportion every letter takes the sprite's width.
        Val fixed = Call(self, "font_add_sprite_ext", {Val(0), Val("xyz"), Val(0), Val(0)});
        Call(self, "draw_set_font", {fixed});
        EXPECT_EQ(Call(self, "string_width", {Val("xyz")}).Real(), 24);
        // A space in the text past the last frame: the font gets no space of its own, so a space
        // neither draws nor advances.
        Val noSpace = Call(self, "font_add_sprite_ext", {Val(0), Val("ABC "), Val(1), Val(1)});
        Call(self, "draw_set_font", {noSpace});
        EXPECT_EQ(Call(self, "string_width", {Val("A A")}).Real(), 10);
        Call(self, "font_delete", {noSpace});
        Call(self, "draw_set_font", {font});

        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "font_add_sprite", {Val(9), Val(65), Val(1), Val(0)});
                  }),
                  "Trying to create font from non-existing sprite.");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "font_replace_sprite", {fixed, Val(9), Val(65), Val(1), Val(0)});
                  }),
                  "Trying to replace font from non-existing sprite.");
        EXPECT_EQ(Call(self, "font_replace_sprite", {fixed, Val(0), Val(97), Val(1), Val(0)}).Real(), 1);
        Call(self, "font_delete", {fixed});
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "font_replace_sprite", {fixed, Val(0), Val(65), Val(1), Val(0)});
                  }),
                  "Trying to replace non-existing font.");
        EXPECT_EQ(Call(self, "font_set_cache_size", {font, Val(8)}).Real(), 0);
    }));
    DrawProbe_Closure() = [](CInstance* self) {
        Call(self, "draw_set_colour", {Val(0xFFFFFF)});
        Call(self, "draw_text", {Val(10), Val(10), Val("ABC A")});
    };
    h->RunFrames(2);
    DrawProbe_Closure() = nullptr;
    const struct {
        int x;
        uint32_t want;
        const char* what;
    } probes[] = {{11, kRed, "A"}, {16, kGreen, "B"}, {25, kBlue, "C"}, {41, kRed, "A after the space"}};
    for (const auto& p : probes) {
        uint32_t got = 0;
        ASSERT_TRUE(h->Pixel(p.x, 13, &got));
        EXPECT_EQ(got, p.want) << p.what << " 0x" << std::hex << got;
    }
    uint32_t gap = 0, space = 0, background = 0;
    ASSERT_TRUE(h->Pixel(14, 13, &gap));
    ASSERT_TRUE(h->Pixel(35, 13, &space));
    ASSERT_TRUE(h->Pixel(70, 30, &background));
    EXPECT_EQ(gap, background);
    EXPECT_EQ(space, background);
}

}  // namespace e2e_sprite_fonts
