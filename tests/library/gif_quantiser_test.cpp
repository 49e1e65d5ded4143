// The GIF writer's palettes: the fixed 256-colour index and the colours the quantiser learns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "runner/library/buffer/gif_writer.h"

namespace test_library_gif_quantiser {

namespace {

TEST(GifPalette, FixedIndexSplitsRedGreenIntoEightsAndBlueIntoQuarters) {
    const struct {
        int r, g, b, index;
    } cases[] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {32, 0, 0, 32}, {0, 32, 0, 4}, {0, 0, 64, 1}, {31, 31, 63, 0}};
    for (const auto& c : cases) EXPECT_EQ(Gif_FixedIndex(c.r, c.g, c.b), c.index) << c.r << "," << c.g << "," << c.b;
}

TEST(GifPalette, TheQuantiserFindsTheColoursOfAFrame) {
    // Red in the low byte, as surface pixels hold it; short frames and frames of one colour included.
    const uint32_t colours[] = {0x1E1EC8, 0x1EC81E, 0xC81E1E, 0x28FAFA, 0xFFFFFF, 0x000000};
    for (int count : {503, 4096, 30011}) {
        std::vector<uint32_t> frame(static_cast<size_t>(count));
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = colours[(i / 7) % 6];
        NeuQuant quant;
        quant.Learn(frame.data(), count);
        for (uint32_t c : colours) {
            const int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
            const int k = quant.Search(b, g, r);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, 256);
            uint8_t rgb[3];
            quant.Colour(k, rgb);
            EXPECT_LE(std::abs(rgb[0] - r) + std::abs(rgb[1] - g) + std::abs(rgb[2] - b), 24) << count << " " << c;
        }
    }
    std::vector<uint32_t> flat(600, 0x336699);
    NeuQuant one;
    one.Learn(flat.data(), static_cast<int>(flat.size()));
    uint8_t rgb[3];
    one.Colour(one.Search(0x33, 0x66, 0x99), rgb);
    EXPECT_EQ(rgb[0], 0x99);
    EXPECT_EQ(rgb[2], 0x33);
}

}  // namespace

}  // namespace test_library_gif_quantiser
