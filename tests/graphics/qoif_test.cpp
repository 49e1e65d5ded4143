// QoifImage: the operations one by one, round trips through the encoder, damaged or hostile files, and
// the decode job let go unrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "runner/shell/job/job_manager.h"
#include "tests/shell/job_fixture.h"
#include "tools/zvpack/lib/images.h"

namespace test_graphics_qoif {

namespace {

std::vector<uint8_t> Plain(uint16_t w, uint16_t h, const std::vector<uint8_t>& ops) {
    const uint8_t head[12] = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                              0,   0,   0,   0};
    std::vector<uint8_t> f(sizeof head + ops.size());
    std::copy(head, head + sizeof head, f.begin());
    std::copy(ops.begin(), ops.end(), f.begin() + sizeof head);
    return f;
}

std::vector<uint32_t> Decode(const std::vector<uint8_t>& f, int32_t* w, int32_t* h) {
    void* px = QoifImage_Decode(f.data(), f.size(), w, h);
    if (!px) return {};
    std::vector<uint32_t> v(size_t(*w) * size_t(*h));
    std::memcpy(v.data(), px, v.size() * 4);
    ReadPNG_FreeImage(px);
    return v;
}

TEST(QoifImage, OperationsDecodeAsSpelledOut) {
    struct Case {
        const char* name;
        uint16_t w, h;
        std::vector<uint8_t> ops;
        std::vector<uint32_t> want;  // 0xAABBGGRR
    } cases[] = {
        {"full-channel tag without channels", 1, 1, {0xF0}, {0xFF000000}},
        {"short run stops at the last pixel", 10, 1, {0x5F}, std::vector<uint32_t>(10, 0xFF000000)},
        {"long run", 40, 1, {0x60, 0x07}, std::vector<uint32_t>(40, 0xFF000000)},
        // 0x80 leaves P alone but stores it at (0 ^ 0 ^ 0 ^ 255) & 63 = 63, where index op 0x3F finds it.
        {"zero difference stores in the index", 2, 1, {0x80, 0x3F}, {0xFF000000, 0xFF000000}},
        {"two-bit differences wrap", 1, 1, {0x9B}, {0xFFFFFE01}},             // +1, -2, -1
        {"five and four bit differences", 1, 1, {0xCF, 0x7F}, {0xFFFF070F}},  // +15, +7, -1
        {"three-byte difference", 1, 1, {0xE0, 0x84, 0x21}, {0x00010101}},    // +1 each, alpha wraps
        {"index op", 2, 1, {0xF8, 5, 0x00}, {0xFF000005, 0x00000000}},
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> got = Decode(Plain(c.w, c.h, c.ops), &w, &h);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(QoifImage, EncoderRoundTripsPlainAndPacked) {
    std::vector<uint32_t> pixels(37 * 23);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t v = uint32_t(i / 50) * 0x01030507u;  // runs, small steps and big jumps
        if (i % 97 == 0) v ^= 0x80FF00FFu;
        pixels[i] = v;
    }
    for (bool packed : {false, true}) {
        std::vector<uint8_t> f = Zvpack_EncodeQoif(pixels.data(), 37, 23, packed);
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(std::memcmp(f.data(), packed ? "2zoq" : "fioq", 4), 0);
        int32_t w, h;
        EXPECT_EQ(Decode(f, &w, &h), pixels) << packed;
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 23);
        ASSERT_TRUE(QoifImage_Header(f.data(), f.size(), &w, &h));
        EXPECT_EQ(w, 37);
    }
}

TEST(QoifImage, DamagedAndHostileFilesFail) {
    std::vector<uint32_t> pixels(64, 0x11223344);
    pixels[5] = 0xFFFFFFFF;
    std::vector<uint8_t> plain = Zvpack_EncodeQoif(pixels.data(), 8, 8, false);
    std::vector<uint8_t> packed = Zvpack_EncodeQoif(pixels.data(), 8, 8, true);
    int32_t w, h;
    // Every truncation fails.
    for (const auto* f : {&plain, &packed})
        for (size_t n = 0; n < f->size(); ++n) {
            std::vector<uint8_t> cut(f->begin(), f->begin() + long(n));
            EXPECT_EQ(QoifImage_Decode(cut.data(), cut.size(), &w, &h), nullptr) << n;
            EXPECT_EQ(w, -1);
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"bad magic", {'q', 'o', 'i', 'f', 1, 0, 1, 0, 0, 0, 0, 0, 0xF0}},
        {"zero width", Plain(0, 4, {0x5F})},
        {"huge and empty", Plain(65535, 65535, {})},
        {"large for its stream", Plain(16384, 16384, {0x7F, 0xFF})},
        {"packed size absurd",
         [&] {
             auto f = packed;
             f[8] = f[9] = f[10] = f[11] = 0xFF;
             return f;
         }()},
        {"packed stream damaged",
         [&] {
             auto f = packed;
             f[f.size() / 2] ^= 0x55;
             return f;
         }()},
        {"inner image larger than outer",
         [&] {
             auto inner = Plain(9, 9, std::vector<uint8_t>(81, 0xF0));
             auto f = Zvpack_EncodeQoif(pixels.data(), 8, 8, true);  // outer header of 8 x 8
             // Re-pack the bigger inner image under the small outer header.
             auto big = Zvpack_EncodeQoif(std::vector<uint32_t>(81, 1).data(), 9, 9, true);
             big[4] = 8;
             big[6] = 8;
             (void)inner;
             (void)f;
             return big;
         }()},
    };
    for (const Case& c : cases) {
        void* px = QoifImage_Decode(c.file.data(), c.file.size(), &w, &h);
        EXPECT_EQ(px, nullptr) << c.name;
        ReadPNG_FreeImage(px);
        bool white = true;
        px = QoifImage_DecodePage(c.file.data(), c.file.size(), &w, &h, &white);
        EXPECT_EQ(px, nullptr) << c.name;
        EXPECT_FALSE(white) << c.name;
        ReadPNG_FreeImage(px);
    }
}

// A page decode gives a white image (a glyph sheet) as its alpha bytes alone, never four bytes a
// pixel, and any other image as the plain decode does: a colour at the first pixel, the last, or
// after a long white run; cut short, it fails like the plain decode.
TEST(QoifImage, PageDecodeKeepsAWhiteImageAsItsAlpha) {
    std::vector<uint32_t> white(300 * 7);
    for (size_t i = 0; i < white.size(); ++i) white[i] = 0x00FFFFFFu | uint32_t((i / 40) * 9 % 256) << 24;
    struct Case {
        const char* name;
        size_t colourAt;  // where one pixel is not white; none past the end
    } cases[] = {{"white", white.size()},
                 {"colour first", 0},
                 {"colour last", white.size() - 1},
                 {"colour after a run", 1000}};
    for (const Case& c : cases)
        for (bool packed : {false, true}) {
            std::vector<uint32_t> pixels = white;
            if (c.colourAt < pixels.size()) pixels[c.colourAt] = 0x80FFFEFFu;
            const std::vector<uint8_t> f = Zvpack_EncodeQoif(pixels.data(), 300, 7, packed);
            int32_t w = 0, h = 0;
            bool alphaOnly = false;
            auto* px = static_cast<uint8_t*>(QoifImage_DecodePage(f.data(), f.size(), &w, &h, &alphaOnly));
            ASSERT_NE(px, nullptr) << c.name;
            EXPECT_EQ(w, 300);
            EXPECT_EQ(h, 7);
            EXPECT_EQ(alphaOnly, c.colourAt >= pixels.size()) << c.name;
            if (alphaOnly) {
                for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(px[i], pixels[i] >> 24) << c.name << i;
            } else {
                EXPECT_EQ(std::memcmp(px, pixels.data(), pixels.size() * 4), 0) << c.name;
            }
            ReadPNG_FreeImage(px);
            for (size_t n : {f.size() / 2, f.size() - 1}) {
                alphaOnly = true;
                EXPECT_EQ(QoifImage_DecodePage(f.data(), n, &w, &h, &alphaOnly), nullptr) << c.name << n;
                EXPECT_FALSE(alphaOnly);
            }
        }
}

// An installed memo is asked before each decode and handed what was decoded; its answer stands for
// the decode.
struct MemoCalls {
    int finds = 0, keeps = 0;
    bool keptWhite = false;
    std::vector<uint8_t> kept;
} g_memoCalls;
void* MemoFind(const void*, size_t, bool, int32_t* w, int32_t* h, bool* whiteAlpha) {
    ++g_memoCalls.finds;
    if (g_memoCalls.kept.empty()) return nullptr;
    *w = 2;
    *h = 1;
    *whiteAlpha = false;
    void* copy = MemoryManager_Alloc(8, __FILE__, __LINE__, false);
    const uint32_t answer[2] = {0x11223344u, 0x55667788u};
    std::memcpy(copy, answer, 8);
    return copy;
}
void MemoKeep(const void*, size_t, bool, const void* pixels, int32_t w, int32_t h, bool whiteAlpha) {
    ++g_memoCalls.keeps;
    g_memoCalls.keptWhite = whiteAlpha;
    const auto* p = static_cast<const uint8_t*>(pixels);
    g_memoCalls.kept.assign(p, p + size_t(w) * size_t(h) * (whiteAlpha ? 1 : 4));
}

TEST(QoifImage, AMemoIsAskedFirstAndKeepsWhatWasDecoded) {
    const std::vector<uint32_t> pixels = {0xFF0000FFu, 0x8000FF00u};
    const std::vector<uint8_t> f = Zvpack_EncodeQoif(pixels.data(), 2, 1, true);
    const QoifDecodeMemo memo{MemoFind, MemoKeep};
    QoifImage_SetMemo(&memo);
    int32_t w = 0, h = 0;
    bool alphaOnly = true;
    void* first = QoifImage_DecodePage(f.data(), f.size(), &w, &h, &alphaOnly);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_memoCalls.finds, 1);
    EXPECT_EQ(g_memoCalls.keeps, 1);
    EXPECT_FALSE(alphaOnly);
    ASSERT_EQ(g_memoCalls.kept.size(), 8u);
    EXPECT_EQ(std::memcmp(g_memoCalls.kept.data(), pixels.data(), 8), 0);
    ReadPNG_FreeImage(first);
    // Now the memo answers: its pixels come back, and nothing more is kept.
    auto* second = static_cast<uint32_t*>(QoifImage_DecodePage(f.data(), f.size(), &w, &h, &alphaOnly));
    QoifImage_SetMemo(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 0x11223344u);
    EXPECT_EQ(g_memoCalls.keeps, 1);
    ReadPNG_FreeImage(second);
}

struct DecodeCounts {
    std::atomic<int> completed{0}, dropped{0};
};
void OnQoifDone(void* pixels, int32_t, int32_t, void* user, bool) {
    ReadPNG_FreeImage(pixels);
    static_cast<DecodeCounts*>(user)->completed.fetch_add(1);
}
void OnQoifDropped(void* user) {
    static_cast<DecodeCounts*>(user)->dropped.fetch_add(1);
}

// The game ending with a decode queued frees the decode's own record and hands the submitter's data
// to its drop; the completion, which would reach objects already gone, is not called.
TEST(QoifImage, DecodeNeverRunIsDroppedWithoutItsCompletion) {
    std::vector<uint32_t> pixels(16, 0xFF102030u);
    std::vector<uint8_t> file = Zvpack_EncodeQoif(pixels.data(), 4, 4, false);
    DecodeCounts counts;
    JobManager* const saved = g_JobManager;
    {
        JobManager manager;
        manager.CreateWorkers(3);
        ASSERT_TRUE(HoldOnlyWorkerUntilStopped(manager));
        g_JobManager = &manager;
        const bool submitted =
            QoifImage_SubmitJob(file.data(), file.size(), OnQoifDone, &counts, -1, false, OnQoifDropped);
        g_JobManager = saved;
        ASSERT_TRUE(submitted);
    }
    EXPECT_EQ(counts.completed.load(), 0);
    EXPECT_EQ(counts.dropped.load(), 1);
}

}  // namespace

}  // namespace test_graphics_qoif
