// MSDF text and inline sprites on llvmpipe: a border and a soft shadow keep within the reach of the
// glyphs' distance field (a real atlas made from an installed face), and the test game's MSDF line
// shows its border around the glyphs and its shadow at its offset, its gem sprite where the tag
// stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "game/testgame/testgame.h"
#include "tests/e2e/content_game.h"
#include "tests/textlib/library_probe.h"
#include "tests/textlib/textlib_game.h"
#include "textlib/support/library_script.h"
#include "tools/zvpack/lib/images.h"
#include "tools/zvpack/lib/msdf.h"
#include "tools/zvpack/lib/tags.h"

namespace e2e_msdf_text {

using namespace zv;
using namespace zv::textlib;
using namespace textprobe;

namespace {

constexpr const char* kMsdfFont = "spr_msdf";
// The field reaches half its range, 2 pixels, outside the outline.
constexpr double kRange = 4;

// The probe game with an MSDF font "spr_msdf" of the bold face's "T" at 32 pixels per em: its atlas
// a tagged sprite, its description beside the game.
E2EOptions MsdfGame() {
    FontFaceRef face;
    std::string error;
    MsdfAtlas atlas;
    EXPECT_TRUE(Zvpack_FindFontFace("DejaVu Sans", "Bold", &face, &error)) << error;
    EXPECT_TRUE(Zvpack_MakeMsdfAtlas(face, {'T'}, 32, kRange, &atlas, &error)) << error;
    const auto w = static_cast<int16_t>(atlas.width), h = static_cast<int16_t>(atlas.height);
    TexturePageInfo page;
    page.width = w;
    page.height = h;
    page.data = Zvpack_EncodeQoif(atlas.rgba.data(), atlas.width, atlas.height, false);
    E2EOptions o = TextlibProbe_Options(
        [w, h](DataFileWriter& out) {
            const std::vector<size_t> at = Zvpack_WriteTPAG(out, {{0, 0, w, h, 0, 0, w, h, w, h, 0}});
            SpriteInfo sprite;
            sprite.name = kMsdfFont;
            sprite.width = w;
            sprite.height = h;
            sprite.bboxRight = w - 1;
            sprite.bboxBottom = h - 1;
            sprite.collisionKind = 0;
            sprite.frames = {{"TPAG", at[0]}};
            Zvpack_WriteSPRT(out, {sprite});
            Zvpack_WriteTAGS(out, {{1, 0, {"vevizuri msdf"}}});
        },
        {page});
    o.files[std::string(kMsdfFont) + ".json"] = Zvpack_MsdfDescription(atlas);
    o.realGpu = true;
    return o;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb At(const E2EHarness& h, int x, int y) {
    uint32_t p = 0;
    h.Pixel(x, y, &p);
    return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>((p >> 16) & 0xFF)};
}

// The pixels of a rectangle that match.
struct Pixels {
    int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    std::vector<std::pair<int, int>> at;
};

Pixels Find(const E2EHarness& h, int left, int top, int right, int bottom,
            const std::function<bool(Rgb)>& like) {
    Pixels found;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (like(At(h, x, y))) {
                ++found.count;
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
                found.at.emplace_back(x, y);
            }
    return found;
}

// How far (in whole pixels, along the larger axis) the nearest pixel of near lies from (x, y).
int Distance(const Pixels& near, int x, int y) {
    int best = 1 << 20;
    for (auto [nx, ny] : near.at) best = std::min(best, std::max(std::abs(nx - x), std::abs(ny - y)));
    return best;
}

bool White(Rgb c) {
    return c.r > 0xE0 && c.g > 0xE0 && c.b > 0xE0;
}

// The white glyphs' pixels with their edges, blended over any of the colours of these tests.
bool Ink(Rgb c) {
    return c.r > 0x50 && c.g > 0x50 && c.b > 0x50;
}

// Draws "T" in the MSDF font at (40, 40) each frame, after set on the element, for two frames.
void DrawT(E2EHarness& h, int id, const std::function<void(Value&)>& set) {
    DrawProbe_Closure() = [id, set](CInstance* self) {
        Script script("probe draw", self, self);
        Value e = Call(zvl_Script_vevizuri, "T", id);
        e[v___starting_font] = kMsdfFont;
        set(e);
        Invoke(e, v_draw, 40, 40);
    };
    h.RunFrames(2);
    DrawProbe_Closure() = nullptr;
}

}  // namespace

// A border far wider than the field reaches stops where the field does: no pixel of the border's
// colour lies further from the glyph than the field's reach, so the glyph's quad (which spans the
// whole crossbar, over the empty corners beside the stem) shows no box of it.
TEST(MsdfBorderAndShadow, ABorderWiderThanTheFieldStopsWhereTheFieldDoes) {
    E2EHarness h(MsdfGame());
    ASSERT_TRUE(h.Start()) << Console(h);
    const auto blue = [](Rgb c) { return c.b > 0xC0 && c.r < 0x40 && c.g < 0x40; };
    for (const double thickness : {1.0, 40.0}) {
        SCOPED_TRACE(thickness);
        DrawT(h, static_cast<int>(thickness),
              [&](Value& e) { Invoke(e, v_msdf_border, 0xFF0000, thickness); });
        const Pixels fill = Find(h, 20, 20, 100, 100, Ink);
        const Pixels border = Find(h, 20, 20, 100, 100, blue);
        ASSERT_GT(fill.count, 100) << Console(h);
        EXPECT_GT(border.count, 20) << "the border shows";
        int furthest = 0;
        for (auto [x, y] : border.at) furthest = std::max(furthest, Distance(fill, x, y));
        EXPECT_LE(furthest, kRange / 2) << "no border beyond the field";
        // Below the crossbar, beside the stem: inside the quad, far from the outline.
        EXPECT_FALSE(blue(At(h, fill.left + 1, fill.bottom - 1)));
    }
}

// The shadow lies at its offset: beyond the stem's right edge and below its foot by the offset, not
// on the left, and a softness beyond the field's reach leaves no box either.
TEST(MsdfBorderAndShadow, TheShadowFallsAtItsOffsetWithinTheFieldsReach) {
    E2EHarness h(MsdfGame());
    ASSERT_TRUE(h.Start()) << Console(h);
    // The room is black: the shadow is red.
    const auto dark = [](Rgb c) { return c.r > 0xC0 && c.g < 0x40 && c.b < 0x40; };
    DrawT(h, 1, [](Value& e) { Invoke(e, v_msdf_shadow, 0x0000FF, 1, 2, 2, 0); });
    const Pixels fill = Find(h, 20, 20, 100, 100, White);
    ASSERT_GT(fill.count, 100) << Console(h);
    // The stem's foot row: its white run, then the shadow beyond it.
    const int y = fill.bottom - 3;
    int stemLeft = 1 << 20, stemRight = -1;
    for (int x = 20; x < 100; ++x)
        if (White(At(h, x, y))) stemLeft = std::min(stemLeft, x), stemRight = std::max(stemRight, x);
    ASSERT_GT(stemRight, stemLeft);
    EXPECT_TRUE(dark(At(h, stemRight + 2, y))) << "right of the stem";
    EXPECT_FALSE(dark(At(h, stemRight + 4, y))) << "past the offset";
    EXPECT_FALSE(dark(At(h, stemLeft - 2, y))) << "nothing on the left";
    EXPECT_TRUE(dark(At(h, (stemLeft + stemRight) / 2 + 2, fill.bottom + 2))) << "below the foot";

    DrawT(h, 2, [](Value& e) { Invoke(e, v_msdf_shadow, 0x0000FF, 1, 0, 0, 40); });
    const Pixels soft =
        Find(h, 20, 20, 100, 100, [](Rgb c) { return c.r > 0x10 && c.g < 0x20 && c.b < 0x20; });
    const Pixels softFill = Find(h, 20, 20, 100, 100, Ink);
    int furthest = 0;
    for (auto [x, yy] : soft.at) furthest = std::max(furthest, Distance(softFill, x, yy));
    EXPECT_GT(soft.count, 0);
    EXPECT_LE(furthest, kRange / 2) << "no shadow beyond the field";
}

// The test game's MSDF line: white glyphs ringed by the border's colour, the shadow showing past the
// border towards the bottom right by its offset; and the gem sprite between the words of its line.
TEST(MsdfTestGame, TheTestGameDrawsItsMsdfLineAndItsInlineSprite) {
    E2EHarness h(ContentGame_Options(ContentGame_Folder("testgame"), true));
    ASSERT_TRUE(h.Start()) << Console(h);
    h.RunFrames(2);
    using namespace testgame;
    const int left = kLibraryRightX - 4, top = kLibraryMsdfY - 8;
    // kMsdfBorderColour 0xFF8000 is red 0, green 0x80, blue 0xFF.
    const auto azure = [](Rgb c) { return c.r < 0x40 && c.g > 0x60 && c.g < 0xA0 && c.b > 0xE0; };
    const auto dark = [](Rgb c) { return c.r < 0x20 && c.g < 0x20 && c.b < 0x30; };
    const Pixels fill = Find(h, left, top, 320, top + 60, Ink);
    const Pixels border = Find(h, left, top, 320, top + 60, azure);
    const Pixels shadow = Find(h, left, top, 320, top + 60, dark);
    ASSERT_GT(fill.count, 200) << Console(h);
    EXPECT_GT(border.count, 100);
    int furthest = 0;
    for (auto [x, y] : border.at) furthest = std::max(furthest, Distance(fill, x, y));
    EXPECT_LE(furthest, kMsdfBorderThickness + 1) << "the border rings the glyphs";
    EXPECT_GT(shadow.count, 30);
    // The shadow is the glyphs with their border moved by the offset: it ends that much further
    // right and down, and starts right of and below the border.
    EXPECT_NEAR(shadow.right - border.right, kMsdfShadowOffset, 1);
    EXPECT_NEAR(shadow.bottom - border.bottom, kMsdfShadowOffset, 1);
    EXPECT_GT(shadow.left, border.left);
    EXPECT_GT(shadow.top, border.top);

    // spr_gem: a disc 12 pixels across, green from #40FF60 at the centre to #10A030 at the rim.
    const auto green = [](Rgb c) { return c.g > 0x90 && c.r < 0x60 && c.b < 0x80; };
    const int lineTop = kLibrarySpriteY - 4, lineBottom = kLibrarySpriteY + 24;
    const Pixels gem = Find(h, kLibraryRightX, lineTop, 320, lineBottom, green);
    EXPECT_GT(gem.count, 60);
    EXPECT_NEAR(gem.right - gem.left + 1, 12, 1);
    EXPECT_NEAR(gem.bottom - gem.top + 1, 12, 1);
    const auto text = [](Rgb c) { return c.r > 0xC0 && c.g > 0xC0 && c.b > 0xC0; };
    EXPECT_GT(Find(h, kLibraryRightX, lineTop, gem.left, lineBottom, text).count, 20)
        << "words before the gem";
    EXPECT_GT(Find(h, gem.right + 1, lineTop, 320, lineBottom, text).count, 20) << "words after the gem";
    if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s", Console(h).c_str());
}

}  // namespace e2e_msdf_text
