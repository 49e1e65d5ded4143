// The GIF, JPEG and DDS readers on files made at test time by outside tools (python3 with PIL, and
// ImageMagick), and on damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "renderer_fixture.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/image/jpeg_library.h"

namespace test_graphics_decoder {

namespace {

using Bytes = std::vector<uint8_t>;

class DecoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zv_decoders_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    // Runs a PIL script with `out` bound to the output path; false when PIL is not there.
    bool Pil(const std::string& name, const std::string& script, Bytes* out) {
        const std::string path = dir_ + "/" + name;
        const std::string py = dir_ + "/make.py";
        std::ofstream(py) << "from PIL import Image\nout = '" << path << "'\n" << script << "\n";
        if (std::system(("/usr/bin/python3 '" + py + "' 2>/dev/null").c_str()) != 0) return false;
        return Read(path, out);
    }
    bool Magick(const std::string& name, const std::string& args, Bytes* out) {
        const std::string path = dir_ + "/" + name;
        if (std::system(("convert " + args + " '" + path + "' 2>/dev/null").c_str()) != 0) return false;
        return Read(path, out);
    }
    static bool Read(const std::string& path, Bytes* out) {
        std::ifstream f(path, std::ios::binary);
        out->assign(std::istreambuf_iterator<char>(f), {});
        return !out->empty();
    }
    static const uint8_t* Px(const void* pixels, int32_t w, int32_t x, int32_t y) {
        return static_cast<const uint8_t*>(pixels) + (static_cast<size_t>(y) * w + x) * 4;
    }
    ConsoleCapture console_;

  private:
    std::string dir_;
};

#define REQUIRE_TOOL(made) \
    if (!(made)) GTEST_SKIP() << "image tool not available"

TEST_F(DecoderTest, GifOpaqueTransparentAndBled) {
    Bytes opaque, clear;
    REQUIRE_TOOL(Magick("red.gif", "-size 4x3 xc:red", &opaque));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Image_GetGIFSize(opaque.data(), opaque.size(), &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    void* px = ReadGIF(opaque.data(), opaque.size(), &w, &h, false, true);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(std::vector<int>(Px(px, w, 3, 2), Px(px, w, 3, 2) + 4), (std::vector<int>{255, 0, 0, 255}));
    Image_FreeGIF(px);
    // Red, transparent, blue: the middle pixel takes their average colour and stays clear.
    REQUIRE_TOOL(Pil("clear.gif",
                     "im = Image.new('P', (3, 1))\n"
                     "im.putpalette([0, 255, 0, 255, 0, 0, 0, 0, 255] + [0] * 759)\n"
                     "im.putdata([1, 0, 2])\nim.save(out, transparency=0)",
                     &clear));
    px = ReadGIF(clear.data(), clear.size(), &w, &h, false, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Px(px, w, 1, 0)[3], 0);
    EXPECT_EQ(Px(px, w, 0, 0)[3], 255);
    EXPECT_EQ(Px(px, w, 1, 0)[0], 0) << "no bleed asked";
    Image_FreeGIF(px);
    px = ReadGIF(clear.data(), clear.size(), &w, &h, false, true);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(std::vector<int>(Px(px, w, 1, 0), Px(px, w, 1, 0) + 4), (std::vector<int>{127, 0, 127, 0}));
    Image_FreeGIF(px);
}

TEST_F(DecoderTest, GifFirstImageSmallerThanTheScreenIsReadWithinItself) {
    Bytes gif;
    // A 2 x 2 first frame on an 8 x 8 screen.
    REQUIRE_TOOL(Magick("small.gif", "-size 2x2 xc:blue -set page 8x8+0+0", &gif));
    int32_t w = 0, h = 0;
    void* px = ReadGIF(gif.data(), gif.size(), &w, &h, false, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w * h, 64);
    EXPECT_EQ(Px(px, w, 7, 7)[3], 0) << "beyond the first image's indices";
    Image_FreeGIF(px);
}

TEST_F(DecoderTest, JpegInEachColourType) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<int> want;
    } cases[] = {
        {"rgb.jpg", "Image.new('RGB', (8, 8), (200, 40, 90)).save(out, quality=100)", {200, 40, 90, 255}},
        {"grey.jpg", "Image.new('L', (8, 8), 120).save(out, quality=100)", {120, 120, 120, 255}},
        {"progressive.jpg",
         "Image.new('RGB', (16, 8), (10, 220, 30)).save(out, quality=100, progressive=True)",
         {10, 220, 30, 255}},
    };
    for (const Case& c : cases) {
        Bytes jpg;
        REQUIRE_TOOL(Pil(c.name, c.script, &jpg));
        int32_t w = 0, h = 0, sw = 0, sh = 0;
        ASSERT_TRUE(Image_GetJPEGSize(jpg.data(), jpg.size(), &sw, &sh)) << c.name;
        void* px = Image_DecodeJPEG(jpg.data(), jpg.size(), &w, &h);
        ASSERT_NE(px, nullptr) << c.name;
        EXPECT_EQ(w, sw);
        EXPECT_EQ(h, sh);
        const uint8_t* p = Px(px, w, w - 1, h - 1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], c.want[i], 3) << c.name << " channel " << i;
        Image_FreeJPEG(px);
    }
    Bytes cmyk;
    REQUIRE_TOOL(Pil("cmyk.jpg", "Image.new('CMYK', (4, 4), (0, 0, 0, 0)).save(out, quality=100)", &cmyk));
    int32_t w = 0, h = 0;
    void* px = Image_DecodeJPEG(cmyk.data(), cmyk.size(), &w, &h);
    ASSERT_NE(px, nullptr) << "four components are copied as they are";
    Image_FreeJPEG(px);
}

TEST_F(DecoderTest, DamagedFilesAreRefusedWithoutCrashOrHang) {
    Bytes jpg, gif;
    REQUIRE_TOOL(Pil("whole.jpg", "Image.new('RGB', (64, 64), (1, 2, 3)).save(out)", &jpg));
    REQUIRE_TOOL(Magick("whole.gif", "-size 16x16 xc:green", &gif));
    int32_t w = -1, h = -1;
    // Cut short: finishes on an inserted end marker rather than waiting for bytes that never come.
    Bytes cut(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() / 2));
    void* px = Image_DecodeJPEG(cut.data(), cut.size(), &w, &h);
    Image_FreeJPEG(px);
    Bytes junk = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x13, 0x37, 0xAA, 0xBB};
    EXPECT_EQ(Image_DecodeJPEG(junk.data(), junk.size(), &w, &h), nullptr);
    EXPECT_FALSE(Image_GetJPEGSize(junk.data(), junk.size(), &w, &h));
    EXPECT_TRUE(console_.Has("JPEG decode failed"));
    Bytes gcut(gif.begin(), gif.begin() + static_cast<long>(gif.size() - 6));
    EXPECT_EQ(ReadGIF(gcut.data(), gcut.size(), &w, &h, false, true), nullptr);
    EXPECT_TRUE(console_.Has("ReadGIF :: a GIF error occured"));
    // A screen that claims more pixels than any image may have is refused before allocating.
    Bytes huge = gif;
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    EXPECT_EQ(ReadGIF(huge.data(), huge.size(), &w, &h, false, true), nullptr);
    EXPECT_FALSE(Image_DecodeGIFAsync(gif.data(), gif.size(), nullptr, nullptr, 0, false));
}

// The JPEG library is opened at the first JPEG; one that cannot be opened fails the decode like a
// damaged file, with the file it looked for and what installs it in the log, and a later decode
// opens it again once it is there.
TEST_F(DecoderTest, JpegWithoutItsLibraryFailsWithTheReason) {
    Bytes jpg;
    REQUIRE_TOOL(Pil("grey.jpg", "Image.new('L', (4, 4), 60).save(out)", &jpg));
    JpegLibrary_SetFileName("libzv-no-such-jpeg.so.62");
    int32_t w = -1, h = -1;
    EXPECT_EQ(Image_DecodeJPEG(jpg.data(), jpg.size(), &w, &h), nullptr);
    EXPECT_FALSE(Image_GetJPEGSize(jpg.data(), jpg.size(), &w, &h));
    JpegLibrary_ResetFileName();
    EXPECT_TRUE(
        console_.Has("JPEG decode failed: the JPEG library could not be opened: libzv-no-such-jpeg.so.62"));
    EXPECT_TRUE(console_.Has("(scripts/setup.sh installs it)"));
    EXPECT_EQ(w, -1);
    void* px = Image_DecodeJPEG(jpg.data(), jpg.size(), &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    Image_FreeJPEG(px);
}

// A DDS file: header of 124 bytes after the signature, an optional DX10 header, then the payload.
Bytes Dds(const char code[4], uint32_t dxgi, int32_t w, int32_t h, size_t payload) {
    Bytes f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(4, 124);
    put(12, static_cast<uint32_t>(h));
    put(16, static_cast<uint32_t>(w));
    put(76, 32);
    put(80, 4);
    std::memcpy(f.data() + 84, code, 4);
    if (std::memcmp(code, "DX10", 4) == 0) {
        f.resize(148, 0);
        put(128, dxgi);
    }
    for (size_t i = 0; i < payload; ++i) f.push_back(static_cast<uint8_t>(i));
    return f;
}

TEST_F(DecoderTest, DdsHeadersAndPayloadsAreCheckedAgainstTheBytes) {
    int32_t w = 0, h = 0, format = -1;
    Bytes dxt5 = Dds("DXT5", 0, 8, 4, 32);
    ASSERT_TRUE(Dds_ReadHeader(dxt5.data(), dxt5.size(), &w, &h, &format));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(format, kDdsFormatBC3);
    auto* block = static_cast<uint8_t*>(Dds_CopyPayload(dxt5.data(), dxt5.size(), w, h));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[31], 31);
    Image_FreeDDSData(block);
    EXPECT_EQ(Dds_CopyPayload(dxt5.data(), dxt5.size() - 1, w, h), nullptr) << "one byte short";
    EXPECT_EQ(Dds_CopyPayload(dxt5.data(), dxt5.size(), 0x7FFFFFFF, 0x7FFFFFFF), nullptr);

    Bytes bc7 = Dds("DX10", 98, 4, 4, 16);
    format = -1;
    EXPECT_TRUE(Dds_ReadHeader(bc7.data(), bc7.size(), &w, &h, &format));
    EXPECT_EQ(format, kDdsFormatBC7);
    block = static_cast<uint8_t*>(Dds_CopyPayload(bc7.data(), bc7.size(), w, h));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0) << "payload after the DX10 header";
    Image_FreeDDSData(block);
    Bytes other = Dds("DX10", 71, 4, 4, 16);
    format = 77;
    EXPECT_TRUE(Dds_ReadHeader(other.data(), other.size(), &w, &h, &format));
    EXPECT_EQ(format, 77);

    Bytes dxt1 = Dds("DXT1", 0, 4, 4, 8);
    EXPECT_FALSE(Dds_ReadHeader(dxt1.data(), dxt1.size(), &w, &h, &format));
    EXPECT_EQ(Dds_CopyPayload(dxt1.data(), dxt1.size(), 4, 4), nullptr) << "unknown formats are refused";
    EXPECT_FALSE(Dds_ReadHeader(dxt5.data(), 100, &w, &h, &format)) << "shorter than its header";
    Bytes badSize = dxt5;
    badSize[4] = 100;
    EXPECT_FALSE(Dds_ReadHeader(badSize.data(), badSize.size(), &w, &h, &format));

    Bytes made;
    // With alpha, so the tool keeps the asked-for block format.
    REQUIRE_TOOL(Magick("made.dds",
                        "-size 8x8 xc:'rgba(255,0,0,0.5)' -define dds:compression=dxt5 -define dds:mipmaps=0",
                        &made));
    format = -1;
    EXPECT_TRUE(Dds_ReadHeader(made.data(), made.size(), &w, &h, &format));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(format, kDdsFormatBC3);
    block = static_cast<uint8_t*>(Dds_CopyPayload(made.data(), made.size(), w, h));
    EXPECT_NE(block, nullptr);
    Image_FreeDDSData(block);
    // A tool's DXT1 file is a code this reader does not take.
    Bytes dxt1Made;
    REQUIRE_TOOL(Magick("made1.dds", "-size 8x8 xc:red -define dds:compression=dxt1", &dxt1Made));
    EXPECT_FALSE(Dds_ReadHeader(dxt1Made.data(), dxt1Made.size(), &w, &h, &format));
}

}  // namespace

namespace {

class DdsTextureTest : public RendererTest {
  protected:
    void SetUp() override { Bring(RecordingFactory); }
};

TEST_F(DdsTextureTest, OnlyWholeBlocksOfTheTwoBlockFormatsBecomeBlockTextures) {
    struct Case {
        const char* code;
        uint32_t dxgi;
        int32_t w, h;
        size_t payload;
        uint32_t kind;
    } cases[] = {
        {"DXT5", 0, 8, 4, 32, kFormatBC3},   {"DX10", 98, 4, 4, 16, kFormatBC7},
        {"DXT5", 0, 6, 6, 36, kFormatRGBA8}, {"DX10", 71, 4, 4, 16, kFormatRGBA8},
        {"DXT5", 0, 8, 8, 10, kFormatRGBA8},  // payload shorter than the top level
    };
    for (const Case& c : cases) {
        Bytes f = Dds(c.code, c.dxgi, c.w, c.h, c.payload);
        TextureInfo info;
        GPUTexture* t = GR_D3D_CreateTextureFromImage(f.data(), f.size(), &info, false, true);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(info.kind, c.kind) << c.code << " " << c.w << "x" << c.h;
        GR_D3D_FreeTexture(t);
    }
}

}  // namespace

}  // namespace test_graphics_decoder
