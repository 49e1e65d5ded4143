// Texture atlases: images packed onto shared pages keep their pixels under their entries, get a border
// of their repeated edges, never overlap, stay with their group's pages, and come out the same every
// time; frames lose their clear margins but keep their place in the frame.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "runner/graphics/image/image.h"
#include "tools/zvpack/lib/atlas.h"

namespace test_tools_atlas {

namespace {

struct Image {
    int32_t width, height;
    std::vector<uint8_t> rgba;
};

// Every pixel distinct and opaque, so a misplaced copy shows.
Image Pattern(int32_t w, int32_t h, uint8_t seed) {
    Image im{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p =
                &im.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(x * 7 + seed);
            p[1] = static_cast<uint8_t>(y * 13 + seed * 3);
            p[2] = seed;
            p[3] = 255;
        }
    return im;
}

struct Decoded {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int32_t x, int32_t y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

Decoded Decode(const TexturePageInfo& page) {
    Decoded d;
    auto* px =
        static_cast<uint8_t*>(QoifImage_Decode(page.data.data(), page.data.size(), &d.width, &d.height));
    EXPECT_NE(px, nullptr);
    if (!px) return d;
    d.rgba.assign(px, px + static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 4);
    ReadPNG_FreeImage(px);
    return d;
}

TexturePageEntry WholeEntry(const Image& im, int16_t block) {
    const auto w = static_cast<int16_t>(im.width), h = static_cast<int16_t>(im.height);
    return {0, 0, w, h, 0, 0, w, h, w, h, block};
}

TEST(Atlas, PackedEntriesShowTheirImagesWithRepeatedEdgesAndNeverOverlap) {
    // Twelve images for pages of 64: one larger than a page, two identical, two groups.
    std::vector<Image> images;
    for (int i = 0; i < 9; ++i) images.push_back(Pattern(5 + 3 * i, 20 - i, static_cast<uint8_t>(i * 20)));
    images.push_back(Pattern(70, 10, 200));  // wider than a page
    images.push_back(images[7]);             // the same pixels as image 7, in its group
    images.push_back(Pattern(12, 12, 99));
    std::vector<AtlasBlock> blocks;
    std::vector<TexturePageEntry> entries;
    for (size_t i = 0; i < images.size(); ++i) {
        blocks.push_back({images[i].width, images[i].height, images[i].rgba.data(), i >= 6 ? 1u : 0u, 2});
        entries.push_back(WholeEntry(images[i], static_cast<int16_t>(i)));
    }
    // An entry on part of image 3.
    entries.push_back({2, 3, 4, 5, 0, 0, 4, 5, 4, 5, 3});
    const std::vector<TexturePageEntry> asGiven = entries;
    std::vector<TexturePageInfo> pages;
    std::string error;
    ASSERT_TRUE(Zvpack_PackAtlases(blocks, 64, &entries, &pages, &error)) << error;
    ASSERT_GE(pages.size(), 3u);  // group 0, then group 1 with the wide image on a page of its own

    std::vector<Decoded> decoded;
    for (const TexturePageInfo& p : pages) {
        decoded.push_back(Decode(p));
        EXPECT_EQ(decoded.back().width, p.width);
        EXPECT_EQ(decoded.back().height, p.height);
        EXPECT_LE(p.width * p.height, 70 * 70 * 2);
    }
    // Group 0's pages come first, and every image is on a page of its group.
    for (size_t p = 1; p < pages.size(); ++p) EXPECT_LE(pages[p - 1].group, pages[p].group);
    for (size_t k = 0; k < images.size(); ++k)
        EXPECT_EQ(pages[static_cast<size_t>(entries[k].page)].group, blocks[k].group) << k;

    std::vector<std::vector<std::array<int32_t, 4>>> used(pages.size());  // x0, y0, x1, y1 with borders
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto& e = entries[k];
        const Image& im = images[static_cast<size_t>(asGiven[k].page)];
        const Decoded& page = decoded[static_cast<size_t>(e.page)];
        ASSERT_LE(e.x + e.width, page.width);
        ASSERT_LE(e.y + e.height, page.height);
        // Packing moves the rectangle and names the page; the sizes and offsets stay as given.
        auto sizes = [](const TexturePageEntry& t) {
            return std::tie(t.width, t.height, t.xOffset, t.yOffset, t.cropWidth, t.cropHeight, t.frameWidth,
                            t.frameHeight);
        };
        EXPECT_EQ(sizes(e), sizes(asGiven[k])) << "entry " << k;
        for (int32_t y = 0; y < e.height; ++y)
            for (int32_t x = 0; x < e.width; ++x)
                ASSERT_EQ(
                    std::memcmp(
                        page.At(e.x + x, e.y + y),
                        &im.rgba[(static_cast<size_t>(asGiven[k].y + y) * static_cast<size_t>(im.width) +
                                  static_cast<size_t>(asGiven[k].x + x)) *
                                 4],
                        4),
                    0)
                    << "entry " << k << " at " << x << ", " << y;
        if (k >= images.size()) continue;
        // The border repeats the corners and edges two pixels out.
        const int32_t x0 = e.x, y0 = e.y, x1 = e.x + e.width - 1, y1 = e.y + e.height - 1;
        EXPECT_EQ(std::memcmp(page.At(x0 - 2, y0 - 2), page.At(x0, y0), 4), 0) << k;
        EXPECT_EQ(std::memcmp(page.At(x1 + 2, y1 + 1), page.At(x1, y1), 4), 0) << k;
        EXPECT_EQ(std::memcmp(page.At(x0 + 1, y1 + 2), page.At(x0 + 1, y1), 4), 0) << k;
        if (k != 10) used[static_cast<size_t>(e.page)].push_back({x0 - 2, y0 - 2, x1 + 2, y1 + 2});
    }
    // Identical images share their place; the others never overlap, borders included.
    EXPECT_EQ(entries[10].x, entries[7].x);
    EXPECT_EQ(entries[10].y, entries[7].y);
    EXPECT_EQ(entries[10].page, entries[7].page);
    for (const auto& rects : used)
        for (size_t a = 0; a < rects.size(); ++a)
            for (size_t b = a + 1; b < rects.size(); ++b)
                EXPECT_TRUE(rects[a][2] < rects[b][0] || rects[b][2] < rects[a][0] ||
                            rects[a][3] < rects[b][1] || rects[b][3] < rects[a][1])
                    << a << " and " << b;

    // The same images give the same pages.
    std::vector<TexturePageEntry> again = asGiven;
    std::vector<TexturePageInfo> pagesAgain;
    ASSERT_TRUE(Zvpack_PackAtlases(blocks, 64, &again, &pagesAgain, &error)) << error;
    EXPECT_EQ(again, entries);
    ASSERT_EQ(pagesAgain.size(), pages.size());
    for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pagesAgain[p].data, pages[p].data) << p;

    // Refusals: an entry outside its image, an entry naming no image, an image without pixels.
    std::vector<TexturePageEntry> outside = {{0, 0, 6, 21, 0, 0, 6, 21, 6, 21, 0}};
    EXPECT_FALSE(Zvpack_PackAtlases(blocks, 64, &outside, &pagesAgain, &error));
    EXPECT_EQ(error, "texture-page entry 0 lies outside its image");
    std::vector<TexturePageEntry> nameless = {{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 40}};
    EXPECT_FALSE(Zvpack_PackAtlases(blocks, 64, &nameless, &pagesAgain, &error));
    EXPECT_EQ(error, "texture-page entry 0 names no image");
    EXPECT_FALSE(Zvpack_PackAtlases({{0, 4, nullptr, 0, 2}}, 64, &nameless, &pagesAgain, &error));
    EXPECT_EQ(error, "image 0 has no pixels or is too large for a page");
}

// White images (glyph sheets) and coloured ones never share a page. A page of white images is white
// where nothing lies too, so the runner can keep it at one byte a texel; a page of coloured images
// leaves its free area clear black. A group with a page size of its own packs to that size.
TEST(Atlas, WhiteImagesKeepToPagesOfTheirOwn) {
    std::vector<Image> images;
    for (int i = 0; i < 3; ++i) {
        Image im{9 + i, 5, std::vector<uint8_t>(static_cast<size_t>(9 + i) * 5 * 4, 255)};
        for (size_t k = 3; k < im.rgba.size(); k += 4) im.rgba[k] = static_cast<uint8_t>(k * 7);
        images.push_back(im);
    }
    images.push_back(Pattern(6, 6, 40));
    images.push_back(Pattern(5, 5, 70));
    std::vector<AtlasBlock> blocks;
    std::vector<TexturePageEntry> entries;
    for (size_t i = 0; i < images.size(); ++i) {
        // Two white images in group 0, borderless as glyph sheets are; in group 1 a white one and two
        // coloured ones.
        const uint32_t group = i < 2 ? 0u : 1u;
        blocks.push_back({images[i].width, images[i].height, images[i].rgba.data(), group, i < 2 ? 0 : 2});
        entries.push_back(WholeEntry(images[i], static_cast<int16_t>(i)));
    }
    std::vector<TexturePageInfo> pages;
    std::string error;
    const std::vector<TexturePageEntry> asGiven = entries;
    ASSERT_TRUE(Zvpack_PackAtlases(blocks, 64, &entries, &pages, &error)) << error;
    // Group 0's white page, then group 1's coloured page and its white one.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(entries[0].page, 0);
    EXPECT_EQ(entries[1].page, 0);
    EXPECT_EQ(entries[3].page, 1);
    EXPECT_EQ(entries[4].page, 1);
    EXPECT_EQ(entries[2].page, 2);
    const Decoded white = Decode(pages[0]), coloured = Decode(pages[1]), groupWhite = Decode(pages[2]);
    // A group of its own page size: group 1's pages at most 12 a side hold one coloured image each.
    std::vector<TexturePageEntry> apart = asGiven;
    std::vector<TexturePageInfo> apartPages;
    ASSERT_TRUE(Zvpack_PackAtlases(blocks, 64, &apart, &apartPages, &error, {0, 12})) << error;
    ASSERT_EQ(apartPages.size(), 4u);
    EXPECT_EQ(apartPages[0].data, pages[0].data);
    EXPECT_NE(apart[3].page, apart[4].page);
    for (const Decoded* page : {&white, &groupWhite})
        for (int32_t y = 0; y < page->height; ++y)
            for (int32_t x = 0; x < page->width; ++x)
                ASSERT_EQ(page->At(x, y)[0] & page->At(x, y)[1] & page->At(x, y)[2], 255) << x << ", " << y;
    size_t clearBlack = 0;
    for (int32_t y = 0; y < coloured.height; ++y)
        for (int32_t x = 0; x < coloured.width; ++x)
            clearBlack += std::memcmp(coloured.At(x, y), "\0\0\0\0", 4) == 0;
    EXPECT_GT(clearBlack, 0u);
    // The white images keep their alpha under their entries.
    for (size_t k = 0; k < 3; ++k) {
        const Decoded& page = k < 2 ? white : groupWhite;
        for (int32_t x = 0; x < images[k].width; ++x)
            EXPECT_EQ(page.At(entries[k].x + x, entries[k].y + 2)[3],
                      images[k].rgba[(static_cast<size_t>(2 * images[k].width + x)) * 4 + 3])
                << k;
    }
}

TEST(Atlas, FramesLoseTheirClearMarginsButOnePixel) {
    // A 6 x 5 frame at (3, 0) of a 12 x 5 strip, ink at (2..3, 1..2) of the frame; a clear frame beside.
    std::vector<uint8_t> strip(12 * 5 * 4, 0);
    for (int32_t y = 1; y <= 2; ++y)
        for (int32_t x = 2; x <= 3; ++x)
            strip[(static_cast<size_t>(y) * 12 + 3 + static_cast<size_t>(x)) * 4 + 3] = 255;
    const TrimmedFrame kept = Zvpack_TrimFrame(strip.data(), 12, 3, 0, 6, 5);
    EXPECT_EQ(kept.left, 1);
    EXPECT_EQ(kept.top, 0);
    EXPECT_EQ(kept.width, 4);
    EXPECT_EQ(kept.height, 4);
    EXPECT_EQ(kept.rgba[(1 * 4 + 1) * 4 + 3], 255);
    EXPECT_EQ(kept.rgba[(0 * 4 + 0) * 4 + 3], 0);
    // Ink at the frame's edge keeps no margin there.
    strip[(4 * 12 + 3 + 5) * 4 + 3] = 255;
    const TrimmedFrame edge = Zvpack_TrimFrame(strip.data(), 12, 3, 0, 6, 5);
    EXPECT_EQ(edge.left + edge.width, 6);
    EXPECT_EQ(edge.top + edge.height, 5);
    const TrimmedFrame clear = Zvpack_TrimFrame(strip.data(), 12, 9, 0, 3, 5);
    EXPECT_EQ(clear.width, 1);
    EXPECT_EQ(clear.height, 1);
    EXPECT_EQ(clear.rgba, std::vector<uint8_t>(4, 0));
}

}  // namespace

}  // namespace test_tools_atlas
