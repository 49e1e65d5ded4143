// PNG decoding of every colour type into RGBA, damaged and hostile files, scaling, the decode job and
// writing into the save area. Test images are encoded here with libpng's writer.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "tests/core/console_lines.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/image/png_quick.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/job/job_manager.h"

namespace test_graphics_png {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

struct PngDesc {
    uint32_t width, height;
    int colourType, depth;
    std::vector<uint8_t> rows;  // packed rows as libpng expects them
    std::vector<png_color> palette;
    std::vector<uint8_t> trnsAlpha;  // palette alpha
    int trnsGrey = -1;               // grey key colour
    bool interlaced = false;
};

PngDesc S(uint32_t w, uint32_t h, int type, int depth, std::vector<uint8_t> rows) {
    PngDesc s;
    s.width = w;
    s.height = h;
    s.colourType = type;
    s.depth = depth;
    s.rows = std::move(rows);
    return s;
}
PngDesc Palette(PngDesc s, std::vector<png_color> palette, std::vector<uint8_t> alpha = {}) {
    s.palette = std::move(palette);
    s.trnsAlpha = std::move(alpha);
    return s;
}
PngDesc GreyKey(PngDesc s, int key) {
    s.trnsGrey = key;
    return s;
}
PngDesc Interlaced(PngDesc s) {
    s.interlaced = true;
    return s;
}

std::vector<uint8_t> Encode(const PngDesc& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trnsAlpha.empty())
        png_set_tRNS(png, info, s.trnsAlpha.data(), static_cast<int>(s.trnsAlpha.size()), nullptr);
    if (s.trnsGrey >= 0) {
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(s.trnsGrey);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    size_t stride = s.rows.size() / s.height;
    std::vector<png_bytep> rows(s.height);
    for (uint32_t y = 0; y < s.height; ++y) rows[y] = const_cast<png_bytep>(&s.rows[y * stride]);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint32_t> Pixels(void* block, int32_t w, int32_t h) {
    std::vector<uint32_t> v(size_t(w) * size_t(h));
    std::memcpy(v.data(), block, v.size() * 4);
    return v;
}

class PngTest : public ::testing::Test {
  protected:
    void SetUp() override { g_ImageTextureGlobalScale = 1; }
    void TearDown() override { g_ImageTextureGlobalScale = 1; }
    std::string Console() { return console_.Text(); }
    ConsoleCapture console_;
};

TEST_F(PngTest, EveryColourTypeComesOutAsRgba) {
    struct Case {
        const char* name;
        PngDesc desc;
        std::vector<uint32_t> want;  // 0xAABBGGRR
    } cases[] = {
        {"rgba", S(2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}), {0x04030201, 0x08070605}},
        {"rgb", S(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), {0xFF030201, 0xFF060504}},
        {"grey", S(2, 1, PNG_COLOR_TYPE_GRAY, 8, {9, 200}), {0xFF090909, 0xFFC8C8C8}},
        {"grey alpha", S(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {7, 99}), {0x63070707}},
        {"grey 1-bit", S(3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}), {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"grey key", GreyKey(S(2, 1, PNG_COLOR_TYPE_GRAY, 8, {5, 6}), 5), {0x00050505, 0xFF060606}},
        {"palette",
         Palette(S(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}), {{10, 20, 30}, {40, 50, 60}}),
         {0xFF3C3228, 0xFF1E140A}},
        {"palette alpha",
         Palette(S(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}), {{10, 20, 30}, {40, 50, 60}}, {128, 7}),
         {0x073C3228, 0x801E140A}},
        {"16-bit",
         S(1, 1, PNG_COLOR_TYPE_RGBA, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}),
         {0xDE9A5612}},
        {"interlaced",
         Interlaced(S(3, 3, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9})),
         {0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404, 0xFF050505, 0xFF060606, 0xFF070707, 0xFF080808,
          0xFF090909}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = Encode(c.desc);
        ASSERT_FALSE(file.empty()) << c.name;
        int32_t w = 0, h = 0;
        void* px = Image_DecodePNG(file.data(), file.size(), &w, &h, true);
        ASSERT_NE(px, nullptr) << c.name << "\n" << Console();
        EXPECT_EQ(w, int32_t(c.desc.width)) << c.name;
        EXPECT_EQ(h, int32_t(c.desc.height)) << c.name;
        EXPECT_EQ(Pixels(px, w, h), c.want) << c.name;
        ReadPNG_FreeImage(px);
    }
}

TEST_F(PngTest, EachCallGivesTheCallerItsOwnImage) {
    std::vector<uint8_t> a = Encode(S(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 1, 1, 1}));
    std::vector<uint8_t> b = Encode(S(2, 1, PNG_COLOR_TYPE_RGBA, 8, {2, 2, 2, 2, 3, 3, 3, 3}));
    int32_t w1, h1, w2, h2;
    void* first = Image_DecodePNG(a.data(), a.size(), &w1, &h1, false);
    void* second = Image_DecodePNG(b.data(), b.size(), &w2, &h2, false);  // the first is still held
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(w2, 2);
    EXPECT_EQ(Pixels(second, 2, 1), (std::vector<uint32_t>{0x02020202, 0x03030303}));
    ReadPNG_FreeImage(first);
    ReadPNG_FreeImage(second);
    int32_t w, h;
    EXPECT_TRUE(ReadPNG_Header(b.data(), b.size(), &w, &h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
}

TEST_F(PngTest, DamagedAndHostileFilesFailCleanly) {
    int32_t w = 0, h = 0;
    const char text[] = "certainly not an image";
    EXPECT_EQ(Image_DecodePNG(text, sizeof text, &w, &h, true), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_NE(Console().find("Not a PNG\n"), std::string::npos);
    EXPECT_NE(Console().find("ReadPNG :: a PNG error occured\n"), std::string::npos);
    EXPECT_FALSE(ReadPNG_Header(text, 4, &w, &h));
    EXPECT_EQ(w, -1);

    std::vector<uint8_t> good = Encode(S(8, 8, PNG_COLOR_TYPE_RGBA, 8, std::vector<uint8_t>(256, 0x5A)));
    // Every truncation before the 12-byte trailer fails without a crash (a lost trailer loses no pixels).
    for (size_t n = 8; n < good.size() - 12; n += 3) {
        void* px = Image_DecodePNG(good.data(), n, &w, &h, false);
        EXPECT_EQ(px, nullptr) << n;
        ReadPNG_FreeImage(px);
    }
    // A header that claims 100000 x 100000 pixels is refused before any allocation.
    std::vector<uint8_t> huge = good;
    const uint8_t size[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    std::memcpy(&huge[16], size, 8);
    uint32_t crc = static_cast<uint32_t>(crc32(0, &huge[12], 17));
    const uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    std::memcpy(&huge[29], crcBytes, 4);
    EXPECT_EQ(Image_DecodePNG(huge.data(), huge.size(), &w, &h, false), nullptr);
    // A flipped byte in the image data.
    std::vector<uint8_t> corrupt = good;
    corrupt[good.size() - 20] ^= 0xFF;
    void* px = Image_DecodePNG(corrupt.data(), corrupt.size(), &w, &h, false);
    EXPECT_EQ(px, nullptr);
    ReadPNG_FreeImage(px);
}

TEST_F(PngTest, GlobalScaleHalvesWhenAllowed) {
    std::vector<uint8_t> rows(5 * 3 * 4);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> file = Encode(S(5, 3, PNG_COLOR_TYPE_RGBA, 8, rows));
    std::vector<uint8_t> tall = Encode(S(1, 100, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(100, 1)));
    g_ImageTextureGlobalScale = 2;
    int32_t w, h;
    void* px = Image_DecodePNG(file.data(), file.size(), &w, &h, true);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    // Pixel (1, 0) averages source pixels (2, 0), (3, 0), (2, 1), (3, 1), rounding down.
    const uint8_t* out = static_cast<uint8_t*>(px);
    for (int c = 0; c < 4; ++c) {
        int sum = rows[(0 * 5 + 2) * 4 + c] + rows[(0 * 5 + 3) * 4 + c] + rows[(1 * 5 + 2) * 4 + c] +
                  rows[(1 * 5 + 3) * 4 + c];
        EXPECT_EQ(out[4 + c], sum / 4) << c;
    }
    ReadPNG_FreeImage(px);
    px = Image_DecodePNG(tall.data(), tall.size(), &w, &h, true);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 100);
    ReadPNG_FreeImage(px);
    px = Image_DecodePNG(file.data(), file.size(), &w, &h, false);
    EXPECT_EQ(w, 5);
    ReadPNG_FreeImage(px);
    // 8 halves three times.
    std::vector<uint8_t> big = Encode(S(16, 16, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(256, 3)));
    g_ImageTextureGlobalScale = 8;
    px = Image_DecodePNG(big.data(), big.size(), &w, &h, true);
    EXPECT_EQ(w, 2);
    ReadPNG_FreeImage(px);
}

struct JobResult {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    void* pixels = nullptr;
    int32_t w = 0, h = 0;
};

void OnDecoded(void* pixels, int32_t w, int32_t h, void* user) {
    auto* r = static_cast<JobResult*>(user);
    std::lock_guard<std::mutex> lock(r->m);
    r->pixels = pixels;
    r->w = w;
    r->h = h;
    r->done = true;
    r->cv.notify_all();
}

TEST_F(PngTest, DecodeJobCallsBackWithTheImage) {
    std::vector<uint8_t> file = Encode(S(3, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(18, 40)));
    EXPECT_FALSE(ReadPNG_SubmitJob(nullptr, 10, OnDecoded, nullptr, -1, false));
    EXPECT_FALSE(ReadPNG_SubmitJob(file.data(), 0, OnDecoded, nullptr, -1, false));
    EXPECT_FALSE(ReadPNG_SubmitJob(file.data(), file.size(), nullptr, nullptr, -1, false));
    JobManager manager;
    manager.CreateWorkers(2);
    JobManager* saved = g_JobManager;
    g_JobManager = &manager;
    JobResult ok, bad;
    ASSERT_TRUE(ReadPNG_SubmitJob(file.data(), file.size(), OnDecoded, &ok, -1, false));
    const char junk[] = "junk junk junk";
    ASSERT_TRUE(ReadPNG_SubmitJob(junk, sizeof junk, OnDecoded, &bad, -1, false));
    for (JobResult* r : {&ok, &bad}) {
        std::unique_lock<std::mutex> lock(r->m);
        ASSERT_TRUE(r->cv.wait_for(lock, std::chrono::seconds(30), [r] { return r->done; }));
    }
    g_JobManager = saved;
    ASSERT_NE(ok.pixels, nullptr);
    EXPECT_EQ(ok.w, 3);
    EXPECT_EQ(Pixels(ok.pixels, 3, 2)[5], 0xFF282828u);
    ReadPNG_FreeImage(ok.pixels);
    EXPECT_EQ(bad.pixels, nullptr);
    EXPECT_EQ(bad.w, -1);
}

TEST_F(PngTest, WrittenFileLandsInTheSaveAreaAndReadsBack) {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zv_png_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    const char* oldData = std::getenv("XDG_DATA_HOME");
    std::string oldValue = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    SaveArea_Reset();
    SaveArea_SetGameName("pngwriter");
    const uint32_t pixels[6] = {0xFF0000FF, 0x8000FF00, 0x00FF0000, 0x12345678, 0xFFFFFFFF, 0};
    ASSERT_TRUE(write_png_file("shots/deeper/out.png", pixels, 3, 2));
    std::string path = std::string(SaveArea_GetPrefix()) + "shots/deeper/out.png";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w, h;
    void* px = Image_DecodePNG(bytes.data(), bytes.size(), &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Pixels(px, w, h), std::vector<uint32_t>(pixels, pixels + 6));
    ReadPNG_FreeImage(px);
    EXPECT_FALSE(write_png_file("x.png", nullptr, 3, 2));
    // The quick writer, at a plain path: the same pixels back, rows wider than one filter step.
    std::vector<uint32_t> wide(64 * 3);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<uint32_t>(i * 0x01030507u) | (i % 5 ? 0xFF000000u : 0u);
    const std::string quick = (root / "quick.png").string();
    ASSERT_TRUE(Image_WritePNGFileQuick(quick.c_str(), wide.data(), 64, 3));
    std::ifstream quickIn(quick, std::ios::binary);
    std::vector<uint8_t> quickBytes((std::istreambuf_iterator<char>(quickIn)),
                                    std::istreambuf_iterator<char>());
    px = Image_DecodePNG(quickBytes.data(), quickBytes.size(), &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(Pixels(px, w, h), wide);
    ReadPNG_FreeImage(px);
    EXPECT_FALSE(Image_WritePNGFileQuick(quick.c_str(), nullptr, 3, 2));
    SaveArea_Reset();
    if (oldData)
        setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(root);
}

}  // namespace

}  // namespace test_graphics_png
