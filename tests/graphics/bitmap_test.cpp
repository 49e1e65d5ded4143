// Bitmaps in main memory: TBitmap blocks, the loader, and CBitmap32's conversions and operations.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/graphics/image/bitmap.h"

namespace test_graphics_bitmap {

namespace {

// A TBitmap of the given format with pixels written row by row, bytes as given per pixel.
std::unique_ptr<TBitmap> Source(int32_t format, int32_t w, int32_t h, const std::vector<uint32_t>& bgra) {
    std::unique_ptr<TBitmap> b(TBitmap::Create());
    b->SetFormat(format);
    b->SetWidth(w);
    b->SetHeight(h);
    int32_t pitch = 0;
    uint8_t* base = b->GetPixels(0, nullptr, &pitch);
    const int step = format == kBitmapFormat24 ? 3 : 4;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) std::memcpy(base + y * pitch + x * step, &bgra[y * w + x], step);
    return b;
}

uint32_t At(const CBitmap32& b, int32_t x, int32_t y) {
    return b.GetData().pixels[y * b.GetWidth() + x];
}

TEST(Bitmap, SourcesOfEachFormatGiveOpaqueOrKeptAlpha) {
    auto rgb = Source(kBitmapFormat24, 2, 1, {0x00332211, 0x00665544});
    CBitmap32 a(rgb.get(), false, false);
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(At(a, 0, 0), 0xFF332211u);
    EXPECT_EQ(At(a, 1, 0), 0xFF665544u);
    auto rgba = Source(kBitmapFormat32, 2, 1, {0x10332211, 0x80665544});
    CBitmap32 opaque(rgba.get(), false, false);
    EXPECT_EQ(At(opaque, 0, 0), 0xFF332211u);
    std::unique_ptr<CBitmap32> kept(CBitmap32::CBitmap32FromBitmap(rgba.get(), false, false));
    EXPECT_EQ(At(*kept, 1, 0), 0x80665544u);
    std::unique_ptr<CBitmap32> refused(CBitmap32::CBitmap32FromBitmap(rgb.get(), false, false));
    EXPECT_FALSE(refused->IsValid());
    // Back to a TBitmap and in again: the same pixels.
    std::unique_ptr<TBitmap> out(kept->ToTBitmap());
    std::unique_ptr<CBitmap32> again(CBitmap32::CBitmap32FromTBitmap(out.get(), false, false, true));
    ASSERT_EQ(again->GetData().byteSize, kept->GetData().byteSize);
    EXPECT_EQ(std::memcmp(again->GetData().pixels, kept->GetData().pixels, 8), 0);
}

TEST(Bitmap, BackgroundRemovalBleedsAndSmooths) {
    const uint32_t key = 0x00FF00FF, red = 0x00FF0000, blue = 0x000000FF;
    // Row 0: key red key / row 1: blue key key / row 2 (key row): key key key.
    auto src = Source(kBitmapFormat24, 3, 3, {key, red, key, blue, key, key, key, key, key});
    CBitmap32 b(src.get(), true, false);
    EXPECT_EQ(At(b, 0, 0), red) << "left has none, right is red";
    EXPECT_EQ(At(b, 2, 0), red) << "left neighbour";
    EXPECT_EQ(At(b, 1, 1), blue) << "left neighbour first";
    EXPECT_EQ(At(b, 1, 0), 0xFF000000u | red);
    CBitmap32 s(src.get(), true, true);
    // The red pixel has four transparent pixels around it: 255 - 4 x 32.
    EXPECT_EQ(At(s, 1, 0) >> 24, 255u - 4 * 32);
    auto two = Source(kBitmapFormat24, 3, 2, {red, red, key, red, red, red});
    auto edge = Source(kBitmapFormat24, 2, 2, {red, key, key, red});
    CBitmap32 e(edge.get(), true, true);
    EXPECT_EQ(At(e, 0, 0) >> 24, 255u - 2 * 32) << "an opaque pixel touching two transparent ones";
    CBitmap32 noBackground(two.get(), false, true);
    EXPECT_EQ(At(noBackground, 2, 0), 0xFF000000u | key) << "smoothing needs background removal";
}

TEST(Bitmap, FilledPartsBoundsAlphaAndResize) {
    std::unique_ptr<CBitmap32> f(CBitmap32::CBitmap32Filled(0, 3, 0x0000FF));
    EXPECT_EQ(f->GetWidth(), 1);
    EXPECT_EQ(At(*f, 0, 2), 0xFFFF0000u) << "0xBBGGRR in, 0xAARRGGBB kept";
    std::vector<uint32_t> px(16);
    for (int i = 0; i < 16; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i);
    auto src = Source(kBitmapFormat32, 4, 4, px);
    std::unique_ptr<CBitmap32> b(CBitmap32::CBitmap32FromBitmap(src.get(), false, false));
    std::unique_ptr<CBitmap32> part(CBitmap32::CBitmap32Part(*b, 1, 2, 3, 2));
    ASSERT_TRUE(part->IsValid());
    EXPECT_EQ(At(*part, 0, 0) & 0xFF, 9u);
    EXPECT_EQ(At(*part, 2, 1) & 0xFF, 15u);
    EXPECT_FALSE(std::unique_ptr<CBitmap32>(CBitmap32::CBitmap32Part(*b, 2, 0, 3, 1))->IsValid());
    EXPECT_FALSE(std::unique_ptr<CBitmap32>(CBitmap32::CBitmap32Part(*b, -1, 0, 2, 1))->IsValid());
    std::unique_ptr<CBitmap32> copy(CBitmap32::CBitmap32Copy(*b));
    copy->Resize(2, 2);
    EXPECT_EQ(At(*copy, 0, 0) & 0xFF, 0u);
    EXPECT_EQ(At(*copy, 1, 0) & 0xFF, 2u);
    EXPECT_EQ(At(*copy, 0, 1) & 0xFF, 8u);
    EXPECT_EQ(At(*copy, 1, 1) & 0xFF, 10u);
    EXPECT_EQ(copy->GetData().byteSize, 16);
    // Alpha from another image's grey level, never raised.
    std::unique_ptr<CBitmap32> grey(CBitmap32::CBitmap32Filled(4, 4, 0x303030));
    b->SetAlphaFromBitmap(grey.get());
    EXPECT_EQ(At(*b, 3, 3) >> 24, 0x30u);
    std::vector<uint32_t> clear(16, 0);
    clear[6] = 0xFF000000u;  // (2, 1)
    auto sparse = Source(kBitmapFormat32, 4, 4, clear);
    std::unique_ptr<CBitmap32> s(CBitmap32::CBitmap32FromBitmap(sparse.get(), false, false));
    BitmapBounds r = s->GetOpaqueBounds();
    EXPECT_EQ(r.left, 2.0f);
    EXPECT_EQ(r.top, 1.0f);
    EXPECT_EQ(r.right, 2.0f);
    EXPECT_EQ(r.bottom, 1.0f);
    std::vector<uint32_t> none16(16, 0);
    auto empty = Source(kBitmapFormat32, 4, 4, none16);
    r = std::unique_ptr<CBitmap32>(CBitmap32::CBitmap32FromBitmap(empty.get(), false, false))
            ->GetOpaqueBounds();
    EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0.0f);
}

TEST(Bitmap, LoaderFramesAndDamagedBlocks) {
    const uint32_t px[2] = {0x11223344, 0x55667788};
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(px, 2, 1));
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(loader->HasMultipleFrames());
    EXPECT_EQ(loader->CreateFrameBitmap(1), nullptr);
    std::unique_ptr<TBitmap> frame(loader->CreateFrameBitmap(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 2);
    int32_t pitch = 0;
    uint8_t* base = frame->GetPixels(0, nullptr, &pitch);
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(std::memcmp(base, px, 8), 0);
    std::unique_ptr<TBitmap> assigned(TBitmap::Create());
    assigned->Assign(frame.get());
    EXPECT_EQ(assigned->GetFormat(), kBitmapFormat32);
    EXPECT_EQ(assigned->GetHeight(), 1);
    EXPECT_EQ(BitmapLoader_Create(px, 0, 1), nullptr);
    // A header that claims more rows than the block holds leaves the bitmap empty.
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(60, __FILE__, __LINE__, true));
    const int32_t header[4] = {52, 40, 1000, 1000};
    std::memcpy(block + 8, header, sizeof header);
    std::unique_ptr<TBitmap> bad(TBitmap::Create());
    bad->AttachImage(block, 60);
    EXPECT_EQ(bad->GetWidth(), 0);
    CBitmap32 fromBad(bad.get(), true, true);
    EXPECT_FALSE(fromBad.IsValid()) << "an empty bitmap converts to an invalid one";
}

}  // namespace

}  // namespace test_graphics_bitmap
