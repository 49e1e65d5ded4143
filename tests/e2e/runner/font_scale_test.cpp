// Text drawn by a running game: with a data-file font whose own scale is 2 each glyph's image keeps a
// margin of one pixel, not one scaled texel, before its left and top edges; with no font chosen, the
// built-in default font the runner carries, whatever fonts the system has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runner/shell/builtins/system_font.h"
#include "tests/e2e/block_font.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tools/zvpack/lib/font.h"

namespace e2e_font_scale {

namespace {

// "A" is a solid 4 x 8 block at (1, 1) of an 8 x 12 page, the rest of the page clear.
E2EOptions BlockFontGame() {
    ProbeGameSetup setup;
    setup.windowFitsRoom = true;
    setup.displayName = "e2e font scale";
    setup.roomWidth = 64;
    setup.roomHeight = 48;
    setup.probeEvents.resize(9);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[8] = {{0, 1}};
    setup.moreChunks = [](DataFileWriter& w) {
        RasterisedFont block = BlockFont_Make('A');
        block.info.lineHeight = 8;
        block.info.xScale = block.info.yScale = 2;
        Zvpack_WriteTXTR(w, {Zvpack_FontPage(block)});
        const std::vector<size_t> entries = Zvpack_WriteTPAG(w, {Zvpack_FontPageEntry(block, 0)});
        block.info.name = "fnt_block";
        block.info.entry = {"TPAG", entries[0]};
        Zvpack_WriteFONT(w, 17, {block.info});
    };
    E2EOptions o = ProbeGameOptions(StepDrawProbe_Table(), setup);
    o.realGpu = true;
    return o;
}

bool Lit(const E2EHarness& h, int x, int y) {
    uint32_t p = 0;
    return h.Pixel(x, y, &p) && (p & 0xFF) > 128;
}

}  // namespace

// Drawn at (10, 10) at scale 2, the block's quad starts one pixel before the pen, so its first
// texel, the clear margin, covers x 9..10 and the block fills x 11..18 and y 11..26.
TEST(FontScaleE2E, AScaledFontKeepsAOnePixelMarginBeforeItsGlyphs) {
    StepProbe_Reset();
    DrawProbe_Closure() = [](CInstance* self) {
        Call(self, "draw_set_font", {Val(0)});
        Call(self, "draw_set_colour", {Val(0xFFFFFF)});
        Call(self, "draw_text", {Val(10), Val(10), Val("A")});
    };
    E2EHarness h(BlockFontGame());
    ASSERT_TRUE(h.Start());
    h.RunFrames(2);
    DrawProbe_Closure() = nullptr;
    const struct {
        int x, y;
        bool lit;
    } probes[] = {{10, 15, false}, {11, 15, true}, {18, 15, true}, {19, 15, false},
                  {14, 10, false}, {14, 11, true}, {14, 26, true}, {14, 27, false}};
    for (const auto& p : probes) EXPECT_EQ(Lit(h, p.x, p.y), p.lit) << p.x << ", " << p.y;
}

// The system's font folder is empty: the default font still draws and measures.
TEST(FontScaleE2E, TheDefaultFontNeedsNoFontFile) {
    StepProbe_Reset();
    const std::string empty = testing::TempDir() + "/no_fonts";
    ASSERT_EQ(std::system(("mkdir -p '" + empty + "'").c_str()), 0);
    File_SetSystemFontFolder(empty.c_str());
    double width = 0;
    DrawProbe_Closure() = [&](CInstance* self) {
        Call(self, "draw_set_colour", {Val(0xFFFFFF)});
        Call(self, "draw_text", {Val(4), Val(4), Val("MMMM")});
        width = Call(self, "string_width", {Val("MMMM")}).Real();
    };
    {
        E2EHarness h(BlockFontGame());
        ASSERT_TRUE(h.Start());
        h.RunFrames(2);
        DrawProbe_Closure() = nullptr;
        int lit = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 48; ++x) lit += Lit(h, x, y);
        EXPECT_GT(lit, 20);
        EXPECT_GT(width, 20);
    }
    File_SetSystemFontFolder(nullptr);
}

}  // namespace e2e_font_scale
