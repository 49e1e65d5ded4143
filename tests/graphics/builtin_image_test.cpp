// The runner's block of built-in images: its table, the kinds and sizes of its images, textures made
// from it, and the block's memory kept from every free.
#include <gtest/gtest.h>

#include <cstring>

#include "renderer_fixture.h"
#include "runner/graphics/image/builtin_image.h"
#include "runner/graphics/image/image.h"

namespace test_graphics_builtin_image {

namespace {

uint32_t U32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class BuiltinImageTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory);
        BuiltinImage_Init(BuiltinImage_Block());
    }
};

TEST_F(BuiltinImageTest, TheBlockHoldsSeventeenImagesOfTheirKindsAndSizes) {
    const uint8_t* block = BuiltinImage_Block();
    ASSERT_EQ(U32(block), 17u);
    for (int32_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        const uint32_t size = U32(block + 4 + 8 * i), offset = U32(block + 8 + 8 * i);
        EXPECT_EQ(offset % 128, 0u);
        EXPECT_GE(offset, 4u + 8 * 17);
        uint32_t got = 0;
        ASSERT_EQ(BuiltinImage_Bytes(i, &got), block + offset);
        EXPECT_EQ(got, size);
        const uint8_t* image = block + offset;
        if (i == 16) {
            int32_t w = 0, h = 0;
            ASSERT_TRUE(ReadPNG_Header(image, size, &w, &h));
            EXPECT_EQ(w, 64);
            EXPECT_EQ(h, 64);
            continue;
        }
        const uint32_t w = i == 15 ? 256 : 64, h = i == 15 ? 128 : 64;
        EXPECT_EQ(std::memcmp(image, "RAW ", 4), 0);
        EXPECT_EQ(U32(image + 4), w);
        EXPECT_EQ(U32(image + 8), h);
        EXPECT_EQ(U32(image + 12), 0u);
        EXPECT_EQ(size, 16 + w * h * 4);
        if (i > 0) {
            EXPECT_GE(offset, U32(block + 8 + 8 * (i - 1)) + U32(block + 4 + 8 * (i - 1)));
        }
    }
}

TEST_F(BuiltinImageTest, TexturesBorrowTheBlockAndAnIndexPastItMakesNone) {
    const uint8_t* block = BuiltinImage_Block();
    const uint32_t lastOffset = U32(block + 8 + 8 * 16), lastSize = U32(block + 4 + 8 * 16);
    // Every byte of every image is the block's, the last image's last byte too; nothing past it is.
    EXPECT_TRUE(BuiltinImage_Owns(block));
    EXPECT_TRUE(BuiltinImage_Owns(block + lastOffset + lastSize - 1));
    EXPECT_FALSE(BuiltinImage_Owns(block + lastOffset + lastSize));
    EXPECT_FALSE(BuiltinImage_Owns(block - 1));
    for (int32_t i : {0, 15, 16}) {
        GPUTexture* t = BuiltinImage_Load(i);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->width, i == 15 ? 256 : 64) << i;
        EXPECT_EQ(t->height, i == 15 ? 128 : 64) << i;
        EXPECT_TRUE(BuiltinImage_Owns(t->blob)) << i;
        GR_D3D_PrepareTexture(t, false, -1);
        EXPECT_NE(t->objects, nullptr) << i;  // made on the device from the block's bytes
        GR_D3D_FreeTexture(t);                // the block's bytes stay
    }
    EXPECT_EQ(std::memcmp(block + U32(block + 8), "RAW ", 4), 0);
    for (int32_t i : {17, 40, -1}) EXPECT_EQ(BuiltinImage_Load(i), nullptr) << i;
    // Without a block recorded nothing is the block's and no image can be made.
    BuiltinImage_Init(nullptr);
    EXPECT_FALSE(BuiltinImage_Owns(block));
    EXPECT_EQ(BuiltinImage_Load(1), nullptr);
    BuiltinImage_Init(BuiltinImage_Block());
}

}  // namespace

}  // namespace test_graphics_builtin_image
