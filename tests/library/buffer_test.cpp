// Binary buffers: the table, typed values at every type and alignment, wrap and grow rules, bounds,
// raw copies, fills, Base64, digests, CRC-32, compression and files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"
#include "runner/shell/files/save_area.h"
#include "tests/core/error/raise_capture.h"
#include "tests/shell/files_fixture.h"

namespace test_library_buffer {

namespace {

class BufferTable : public ::testing::Test {
  protected:
    void TearDown() override { BufferManager_FreeAll(); }
};

RValue Real(double d) {
    RValue v{};
    ConstructValueReal(&v, d);
    return v;
}

// A value that releases itself.
struct Val {
    RValue v{};
    Val() { ConstructValueUnset(&v); }
    explicit Val(double d) { ConstructValueReal(&v, d); }
    explicit Val(const char* text) { RValue_InitString(&v, text); }
    ~Val() { FreeValueIfCounted(&v); }
    Val(const Val&) = delete;
    Val& operator=(const Val&) = delete;
    double Real() const { return RValue_ToReal(&v); }
    std::string Text() const {
        const char* t = RValue_StringText(&v);
        return t ? t : "<none>";
    }
};

int WriteReal(CBuffer& b, int32_t type, double d) {
    const RValue v = Real(d);
    return b.Write(static_cast<BufferDataType>(type), &v);
}

std::string Hex(const uint8_t* p, int64_t n) {
    std::string s;
    char b[3];
    for (int64_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

TEST_F(BufferTable, SlotsGrowByDoublingAndAreReused) {
    for (int i = 0; i < 33; ++i) ASSERT_EQ(BufferManager_CreateBuffer(1, kBufferFixed, 1), i);
    EXPECT_EQ(BufferManager_Count(), 64);
    BufferManager_FreeBuffer(5);
    EXPECT_EQ(BufferManager_GetBuffer(5), nullptr);
    EXPECT_EQ(BufferManager_CreateBuffer(4, kBufferVBuffer, 1), 5);
    int32_t last = 0, length = 0;
    EXPECT_EQ(BufferManager_CountLive(&last, &length), 33);
    EXPECT_EQ(last, 32);
    for (int32_t index : {-1, 64, 1 << 30}) EXPECT_EQ(BufferManager_GetBuffer(index), nullptr) << index;
    BufferManager_FreeBuffer(-5);  // nothing to free: quiet
    const uint8_t* data = nullptr;
    uint64_t size = 0, used = 9;
    int32_t type = -1;
    ASSERT_TRUE(BufferManager_GetBytes(5, &data, &size, &used, &type));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(type, kBufferVBuffer);
    BufferManager_FreeAll();
    EXPECT_EQ(BufferManager_Count(), 0);
}

TEST_F(BufferTable, HostileSizesAndUnknownTypesUseNoSlot) {
    for (int64_t size : {int64_t{-1}, kBufferMaxBytes + 1, INT64_MAX})
        EXPECT_EQ(BufferManager_CreateBuffer(size, kBufferFixed, 1), -1) << size;
    // An unknown type is the script's error, raised as a running game raises it, whatever ran before.
    RaiseCapture errors;
    for (int32_t type : {-1, 5, 7})
        EXPECT_EQ(errors.MessageOf([&] { BufferManager_CreateBuffer(4, type, 1); }),
                  "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                  "buffer_vbuffer")
            << type;
    EXPECT_EQ(BufferManager_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(BufferManager_CreateBuffer(4, kBufferFast, 1), 0);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(BufferManager_GetBuffer(0)), nullptr);
}

TEST(BufferAlignment, RequestsRoundToPowersOfTwoBelow512) {
    const int32_t cases[][2] = {{0, 1}, {1, 1}, {512, 1}, {1024, 1}, {3, 4}, {600, 128}, {1000, 512}, {8, 8}};
    for (const auto& c : cases) EXPECT_EQ(Buffer_AlignmentFor(c[0]), c[1]) << c[0];
    Buffer_Standard b(16, kBufferFixed, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 64, 0u);
}

// Every data type written and read back at every alignment through each standard buffer type.
TEST(BufferValues, EveryTypeRoundTripsAtEveryAlignment) {
    struct Case {
        int32_t type;
        double in;
        double out;
        uint32_t kind;
    };
    const Case cases[] = {
        {BUFFER_U8, 300, 44, VALUE_INT32},
        {BUFFER_S8, -2, -2, VALUE_INT32},
        {BUFFER_U16, -1, 65535, VALUE_INT32},
        {BUFFER_S16, 40000, 40000 - 65536, VALUE_INT32},
        {BUFFER_U32, 4294967295.0, 4294967295.0, VALUE_INT64},
        {BUFFER_S32, -7, -7, VALUE_INT32},
        {BUFFER_F16, 1.5, 1.5, VALUE_REAL},
        {BUFFER_F32, 0.25, 0.25, VALUE_REAL},
        {BUFFER_F64, 1.0 / 3, 1.0 / 3, VALUE_REAL},
        {BUFFER_BOOL, 5, 1, VALUE_INT32},
        {BUFFER_U64, -1, -1, VALUE_INT64},
    };
    for (int32_t bufferType : {kBufferFixed, kBufferGrow, kBufferWrap, kBufferVBuffer}) {
        for (int32_t alignment : {1, 2, 4, 8}) {
            Buffer_Standard b(256, bufferType, alignment);
            WriteReal(b, BUFFER_U8, 1);  // puts every later value off its natural place
            for (const Case& c : cases) {
                const RValue in = Real(c.in);
                ASSERT_EQ(b.Write(static_cast<BufferDataType>(c.type), &in), 0) << c.type;
            }
            Val text("héllo");
            ASSERT_EQ(b.Write(BUFFER_STRING, &text.v), 0);
            ASSERT_EQ(b.Write(BUFFER_TEXT, &text.v), 0);
            b.Seek(0, 0);
            Val v;
            ASSERT_EQ(b.Read(BUFFER_U8, &v.v), 0);
            for (const Case& c : cases) {
                ASSERT_EQ(b.Read(static_cast<BufferDataType>(c.type), &v.v), 0);
                EXPECT_EQ(RValue_Kind(&v.v), c.kind) << c.type << " in " << bufferType << "/" << alignment;
                EXPECT_EQ(v.Real(), c.out) << c.type << " in " << bufferType << "/" << alignment;
            }
            ASSERT_EQ(b.Read(BUFFER_STRING, &v.v), 0);
            EXPECT_EQ(v.Text(), "héllo");
            ASSERT_EQ(b.Read(BUFFER_TEXT, &v.v), 0);  // no terminator: the rest of the zeroed buffer
            EXPECT_EQ(v.Text(), "héllo");
        }
    }
}

TEST(BufferValues, GrowBuffersDoubleFromFour) {
    Buffer_Standard b(0, kBufferGrow, 1);
    EXPECT_EQ(b.data[0], 0);  // a block of alignment bytes, no data yet
    const RValue one = Real(1);
    EXPECT_EQ(b.Write(BUFFER_U32, &one), 0);
    EXPECT_EQ(b.size, 4);
    EXPECT_EQ(b.Write(BUFFER_U32, &one), 0);
    EXPECT_EQ(b.size, 8);
    Buffer_Standard s(0, kBufferGrow, 1);
    Val nine("12345678");
    EXPECT_EQ(s.Write(BUFFER_STRING, &nine.v), 0);
    EXPECT_EQ(s.size, 16);
    EXPECT_EQ(s.usedSize, 9);
    // A far seek: growth past the cap is a refusal, not an allocation.
    s.Seek(0, kBufferMaxBytes);
    EXPECT_EQ(s.Write(BUFFER_U8, &one), -2);
    EXPECT_EQ(s.size, 16);
}

TEST(BufferValues, AlignmentSkipsBytesWithoutZeroingThem) {
    Buffer_Standard b(16, kBufferFixed, 4);
    std::memset(b.data, 0xAA, 16);
    const RValue v = Real(7);
    b.Write(BUFFER_U8, &v);
    b.Write(BUFFER_U32, &v);
    EXPECT_EQ(Hex(b.data, 8), "07aaaaaa07000000");
    EXPECT_EQ(b.position, 8);
}

TEST(BufferValues, WrapBuffersCarryThePhaseAcrossTheEnd) {
    Buffer_Standard b(10, kBufferWrap, 4);
    for (double x : {0x11111111, 0x22222222, 0x33333333}) {
        const RValue v = Real(x);
        ASSERT_EQ(b.Write(BUFFER_U32, &v), 0);
    }
    EXPECT_EQ(Hex(b.data, 10), "33331111222222223333");
    EXPECT_EQ(b.position, 2);
    EXPECT_EQ(b.alignPhase, 2);
    const RValue v = Real(0x44);
    b.Write(BUFFER_U32, &v);  // logical offset 12 is aligned: position 2 stays
    EXPECT_EQ(b.data[2], 0x44);

    Buffer_Standard exact(4, kBufferWrap, 1);
    exact.Write(BUFFER_U32, &v);
    EXPECT_EQ(exact.position, 0);
    EXPECT_EQ(exact.usedSize, 0);  // the write ended at the start again

    Buffer_Standard empty(0, kBufferWrap, 1);
    Val r;
    EXPECT_EQ(empty.Write(BUFFER_U8, &v), -2);
    EXPECT_EQ(empty.Read(BUFFER_U8, &r.v), -1);
    EXPECT_EQ(empty.Seek(1, 5), 0);
    empty.Peek(0, BUFFER_U8, &r.v);
    empty.Poke(0, BUFFER_U8, &v);
    empty.Fill(0, -1, BUFFER_U8, &v, 1, true);
}

TEST(BufferValues, ReadsOutsideAndOddValues) {
    Buffer_Standard b(10, kBufferFixed, 1);
    std::memcpy(b.data, "abcdefghij", 10);
    Val v;
    b.Seek(0, 7);
    EXPECT_EQ(b.Read(BUFFER_STRING, &v.v), 0);
    EXPECT_EQ(v.Text(), "hij");
    EXPECT_EQ(b.position, 11);
    EXPECT_EQ(b.Read(BUFFER_U8, &v.v), -1);
    EXPECT_EQ(v.Real(), -3);
    b.Seek(0, 8);
    EXPECT_EQ(b.Read(BUFFER_U32, &v.v), -1);
    EXPECT_EQ(b.Read(static_cast<BufferDataType>(99), &v.v), -1);
    EXPECT_EQ(v.Real(), 0);
    EXPECT_EQ(b.Seek(2, 3), 7);
    EXPECT_EQ(b.Seek(1, -100), 0);
    EXPECT_EQ(b.Seek(2, 50), 0);

    const RValue big = Real(0xFFFFFFFF);
    b.Poke(8, BUFFER_U32, &big);  // would not fit whole: nothing written
    EXPECT_EQ(Hex(b.data + 8, 2), "696a");
    b.Poke(6, BUFFER_U32, &big);
    EXPECT_EQ(Hex(b.data + 6, 4), "ffffffff");
    b.Peek(6, BUFFER_U32, &v.v);
    EXPECT_EQ(RValue_Kind(&v.v), VALUE_INT64);
    EXPECT_EQ(v.v.i64, 4294967295);
    AssignReal(&v.v, 5);
    b.Peek(-1, BUFFER_U8, &v.v);
    b.Peek(9, BUFFER_U16, &v.v);
    EXPECT_EQ(v.Real(), 5);  // outside: unchanged
    const RValue minusOne = Real(-1);
    b.Poke(0, BUFFER_U64, &minusOne);
    b.Peek(0, BUFFER_U64, &v.v);
    EXPECT_EQ(v.v.i64, -1);
}

TEST(BufferValues, FastBuffersMoveBytesOnly) {
    Buffer_Fast f(4, kBufferFast, 8);
    const RValue v = Real(258);
    EXPECT_EQ(f.Write(BUFFER_F64, &v), -4);
    EXPECT_EQ(f.position, 0);
    EXPECT_EQ(f.usedSize, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Write(BUFFER_U8, &v), 0);
    EXPECT_EQ(f.Write(BUFFER_U8, &v), -2);
    f.Seek(0, 1);
    Val r;
    EXPECT_EQ(f.Read(BUFFER_U8, &r.v), 0);
    EXPECT_EQ(RValue_Kind(&r.v), VALUE_REAL);
    EXPECT_EQ(r.Real(), 2);
    f.Peek(2, BUFFER_U16, &r.v);
    EXPECT_EQ(r.Real(), 0);
    // Reading at the end fails and leaves the position; random access outside does nothing.
    f.Seek(0, 4);
    EXPECT_EQ(f.Read(BUFFER_U8, &r.v), -2);
    EXPECT_EQ(r.Real(), 0);
    EXPECT_EQ(f.position, 4);
    const RValue seven = Real(7);
    f.Poke(-1, BUFFER_U8, &seven);
    f.Poke(4, BUFFER_U8, &seven);
    f.Poke(1, BUFFER_U16, &seven);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data), 4), std::string(4, '\2'));
    // A value past 32 bits wraps as an argument does: 4294967596 is 300, whose low byte is 44; a
    // negative one keeps its two's-complement byte.
    const RValue wide = Real(4294967596.0), negative = Real(-2);
    f.Seek(0, 0);
    EXPECT_EQ(f.Write(BUFFER_U8, &wide), 0);
    f.Poke(1, BUFFER_U8, &wide);
    f.Poke(2, BUFFER_U8, &negative);
    EXPECT_EQ(Hex(f.data, 3), "2c2cfe");
}

// A standard buffer reads a value as a built-in reads its argument: a real past 32 bits wraps rather
// than saturating, the unsigned types read negatives unsigned, and a fill reads them signed.
TEST(BufferValues, ValuesConvertAsArgumentsDo) {
    const struct {
        int32_t type;
        double value;
        const char* written;  // the bytes a write stores
        const char* filled;   // the first element a fill stores
    } cases[] = {
        {BUFFER_U8, 4294967596.0, "2c", "2c"},
        {BUFFER_S8, -2, "fe", "fe"},
        {BUFFER_S16, 3000000000.0, "005e", "005e"},
        {BUFFER_U16, -3000000000.0, "0000", "00a2"},
        {BUFFER_S32, 3000000000.0, "005ed0b2", "005ed0b2"},
        {BUFFER_U32, 4294967295.0, "ffffffff", "ffffffff"},
        {BUFFER_U32, -3000000000.0, "00000080", "00a22f4d"},
        {BUFFER_U64, -1, "ffffffffffffffff", "ffffffffffffffff"},
        {BUFFER_BOOL, 0.5, "00", "00"},
    };
    for (const auto& c : cases) {
        Buffer_Standard b(8, kBufferFixed, 1), f(8, kBufferFixed, 1);
        const RValue v = Real(c.value);
        ASSERT_EQ(b.Write(static_cast<BufferDataType>(c.type), &v), 0);
        const int64_t n = b.position;
        EXPECT_EQ(Hex(b.data, n), c.written) << c.type << " " << c.value;
        f.Fill(0, n, c.type, &v, -1, true);
        EXPECT_EQ(Hex(f.data, n), c.filled) << c.type << " " << c.value;
    }
    // A value of a kind no number is read from raises the argument error.
    RaiseCapture errors;
    Buffer_Standard b(8, kBufferFixed, 1);
    Val undefined;
    undefined.v.kind = VALUE_UNDEFINED;
    const std::string message = errors.MessageOf([&] { b.Write(BUFFER_S32, &undefined.v); });
    EXPECT_NE(message.find("incorrect type (undefined)"), std::string::npos) << message;
}

TEST(BufferValues, HalfFloatConversions) {
    const struct {
        double x;
        uint16_t h;
    } cases[] = {{1.0, 0x3C00},   {1.00048828125, 0x3C01}, {65504, 0x7BFF}, {65520, 0x7C00},
                 {70000, 0x7C00}, {0.00006, 0x03EE},       {1e-14, 0},      {-2.0, 0xC000},
                 {NAN, 0x7E00},   {-INFINITY, 0xFC00}};
    for (const auto& c : cases) EXPECT_EQ(Half_FromFloat(c.x), c.h) << c.x;
    EXPECT_EQ(Half_ToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(Half_ToFloat(0x7BFF), 65504.0f);
    EXPECT_TRUE(std::isinf(Half_ToFloat(0xFC00)));
    EXPECT_TRUE(std::signbit(Half_ToFloat(0x8000)));
}

TEST(BufferValues, FillRepeatsAlignedElementsAndZeroesGaps) {
    Buffer_Standard b(12, kBufferFixed, 4);
    std::memset(b.data, 0xAA, 12);
    const RValue v = Real(0x11);
    b.Fill(1, -1, BUFFER_U16, &v, -1, true);
    EXPECT_EQ(Hex(b.data, 12), "aa0000001100000011000000");
    EXPECT_EQ(b.usedSize, 12);
    EXPECT_EQ(b.position, 0);
    Buffer_Standard tail(11, kBufferFixed, 1);
    std::memset(tail.data, 0xAA, 11);
    tail.Fill(0, -1, BUFFER_U32, &v, -1, true);
    EXPECT_EQ(Hex(tail.data, 11), "1100000011000000aaaaaa");  // no room for a third whole element

    Buffer_Standard w(6, kBufferWrap, 1);
    w.Fill(4, 4, BUFFER_U8, &v, 1, false);
    EXPECT_EQ(Hex(w.data, 6), "111100001111");
    Buffer_Standard s(8, kBufferFixed, 1);
    s.Fill(0, -1, BUFFER_U32, &v, 3, true);  // stride 3 cuts each element to three bytes
    EXPECT_EQ(Hex(s.data, 8), "1100001100000000");
}

TEST(BufferValues, ResizeKeepsBytesAndResetsAFarPosition) {
    Buffer_Standard b(60, kBufferFixed, 16);
    b.data[39] = 9;
    b.Seek(0, 50);
    b.usedSize = 55;
    EXPECT_EQ(b.Resize(40), 40);
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(b.data[39], 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 16, 0u);
    EXPECT_EQ(b.Resize(-1), 40);
    EXPECT_EQ(b.size, 40);
    // Memory the buffer does not own survives both a resize and the destructor.
    uint8_t outside[4] = {1, 2, 3, 4};
    {
        Buffer_Standard over(outside, 4, kBufferFixed, 1, false);
        over.Resize(8);
        over.data[0] = 77;
    }
    EXPECT_EQ(outside[0], 1);
}

TEST(BufferCopies, RegionsWrapClampAndGrow) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t dst[4] = {};
    // A wrapping source read from offset 4 continues at its start; the destination wraps too.
    EXPECT_EQ(Buffer_CopyMemoryRegion(dst, 4, src, 6, 4, 5, 3, true, true), 0);
    EXPECT_EQ(Hex(dst, 4), "06010203");
    // Non-wrapping: the count is cut to what fits, a start past the end copies nothing.
    uint8_t out[4] = {};
    EXPECT_EQ(Buffer_CopyMemoryRegion(out, 4, src, 6, -3, -1, 2, false, false), 4);
    EXPECT_EQ(Hex(out, 4), "00000102");
    EXPECT_EQ(Buffer_CopyMemoryRegion(out, 4, src, 6, 0, 2, 4, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryRegion(out, 4, src, 0, 0, 2, 0, false, false), -1);

    Buffer_Standard grow(0, kBufferGrow, 1);
    EXPECT_EQ(CBuffer::CopyFromMemory(&grow, src, 6, 2, -1, 3, true, false, false), 7);
    EXPECT_EQ(grow.size, 7);
    EXPECT_EQ(grow.usedSize, 7);
    Buffer_Standard fixed(4, kBufferFixed, 1);
    grow.CopyTo(3, -1, &fixed, 1);
    EXPECT_EQ(Hex(fixed.data, 4), "00030405");
    EXPECT_EQ(fixed.usedSize, 4);

    // Raw elements: a fixed buffer takes what fits; a wrap buffer goes round.
    Buffer_Standard w(4, kBufferWrap, 1);
    w.Seek(0, 3);
    EXPECT_EQ(w.WriteElementBytes(src, 3, 2), 6);
    EXPECT_EQ(Hex(w.data, 4), "06030405");
    EXPECT_EQ(w.position, 1);
    uint8_t back[6] = {};
    EXPECT_EQ(w.ReadBytes(back, 6, 1), 6);
    EXPECT_EQ(Hex(back, 6), "030405060304");
    fixed.Seek(0, 2);
    EXPECT_EQ(fixed.WriteElementBytes(src, 6, 1), 2);
}

TEST(BufferBulk, Base64EncodesTheUsedRegionAndDecodesBySize) {
    Buffer_Standard b(16, kBufferFixed, 1);
    const RValue x = Real('x');
    for (int i = 0; i < 4; ++i) b.Write(BUFFER_U8, &x);
    Val text;
    b.Base64Encode(&text.v, 0, -1);
    EXPECT_EQ(text.Text(), "eHh4eA==");
    b.Base64Encode(&text.v, 20, 5);  // offset clamped to the last used byte
    EXPECT_EQ(text.Text(), "eA==");
    const struct {
        const char* text;
        int64_t size;
    } cases[] = {{"QUJD", 3}, {"QUI=", 2}, {"QQ==", 1}, {"QUJDRA", 4}};
    for (const auto& c : cases) {
        Buffer_Standard d;
        ASSERT_TRUE(d.Base64Decode(c.text, 0, -1)) << c.text;
        EXPECT_EQ(d.size, c.size) << c.text;
    }
    Buffer_Standard d;
    EXPECT_FALSE(d.Base64Decode("", 0, -1));
    EXPECT_TRUE(d.Base64Decode("QUJD", 0, -1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.data), 3), "ABC");
}

TEST(BufferBulk, DigestsMatchKnownVectorsAndFollowWraps) {
    const struct {
        const char* bytes;
        const char* md5;
        const char* sha1;
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& c : cases) {
        const auto n = static_cast<int64_t>(std::strlen(c.bytes));
        Buffer_Standard b(n, kBufferFixed, 1);
        std::memcpy(b.data, c.bytes, static_cast<size_t>(n));
        Val md5, sha1, crc;
        b.MD5(&md5.v, 0, -1);
        b.SHA1(&sha1.v, 0, -1);
        EXPECT_EQ(md5.Text(), c.md5);
        EXPECT_EQ(sha1.Text(), c.sha1);
        b.CRC32(&crc.v, 0, -1);
        EXPECT_EQ(
            static_cast<uint32_t>(crc.Real()),
            ~static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(c.bytes), static_cast<uInt>(n))));
    }
    Buffer_Standard abc(3, kBufferFixed, 1);
    std::memcpy(abc.data, "abc", 3);
    Val crc;
    abc.CRC32(&crc.v, 0, -1);
    EXPECT_EQ(crc.Real(), 3403398717.0);
    abc.CRC32(&crc.v, 1, 0);
    EXPECT_EQ(crc.Real(), 4294967295.0);

    Buffer_Standard wrap(4, kBufferWrap, 1);
    std::memcpy(wrap.data, "abcd", 4);
    Buffer_Standard flat(4, kBufferFixed, 1);
    std::memcpy(flat.data, "cdab", 4);
    Val a, b;
    wrap.MD5(&a.v, 2, 4);
    flat.MD5(&b.v, 0, -1);
    EXPECT_EQ(a.Text(), b.Text());
    wrap.SHA1(&a.v, -2, 4);
    flat.SHA1(&b.v, 0, 4);
    EXPECT_EQ(a.Text(), b.Text());

    Buffer_Standard empty(0, kBufferFixed, 1);
    Val untouched(5.0), sha;
    empty.MD5(&untouched.v, 0, -1);
    EXPECT_EQ(untouched.Real(), 5);
    empty.SHA1(&sha.v, 0, -1);
    EXPECT_EQ(sha.Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// The digests against the system's own tools on the same bytes.
TEST(BufferBulk, DigestsAgreeWithTheSystemTools) {
    TempFolder folder;
    std::vector<uint8_t> bytes(100003);
    uint32_t seed = 12345;
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    const std::string path = folder.Sub("bytes.bin");
    WriteFileText(path, std::string(bytes.begin(), bytes.end()));
    auto tool = [&](const char* name) {
        const std::string command = std::string(name) + " " + path;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return std::string();
        char line[128] = {};
        const bool ok = std::fgets(line, sizeof line, p) != nullptr;
        pclose(p);
        return ok ? std::string(line, std::strcspn(line, " ")) : std::string();
    };
    Buffer_Standard b(static_cast<int64_t>(bytes.size()), kBufferFixed, 1);
    std::memcpy(b.data, bytes.data(), bytes.size());
    Val md5, sha1;
    b.MD5(&md5.v, 0, -1);
    b.SHA1(&sha1.v, 0, -1);
    EXPECT_EQ(md5.Text(), tool("md5sum"));
    EXPECT_EQ(sha1.Text(), tool("sha1sum"));
}

TEST(BufferBulk, CompressionRoundTripsThroughZlib) {
    ConsoleCapture console{kCatchMain | kCatchDebug};
    std::string text;
    for (int i = 0; i < 500; ++i) text += "tile " + std::to_string(i % 17) + ";";
    Buffer_Standard b(0, kBufferGrow, 1);
    b.WriteBytes(BUFFER_U8, text.data(), static_cast<int64_t>(text.size()));
    int64_t packedSize = 0;
    uint8_t* packed = b.Compress(0, -1, &packedSize);
    ASSERT_NE(packed, nullptr);
    // zlib's own inflate reads it back.
    std::vector<uint8_t> plain(text.size());
    uLongf plainSize = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &plainSize, packed, static_cast<uLong>(packedSize)), Z_OK);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + static_cast<long>(plainSize)), text);

    Buffer_Standard z(packed, packedSize, kBufferGrow, 1, true);
    z.usedSize = packedSize;
    int64_t outSize = 0;
    uint8_t* out = z.Decompress(&outSize);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outSize)), text);
    MemoryManager_Free(out, false);

    // zlib's own deflate output is read too.
    std::vector<uint8_t> theirs(compressBound(4));
    uLongf theirSize = theirs.size();
    compress(theirs.data(), &theirSize, reinterpret_cast<const Bytef*>("abcd"), 4);
    Buffer_Standard t(theirs.data(), static_cast<int64_t>(theirSize), kBufferFixed, 1, false);
    t.usedSize = t.size;
    out = t.Decompress(&outSize);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outSize)), "abcd");
    MemoryManager_Free(out, false);

    // Damaged streams give nothing and say why.
    Buffer_Standard junk(16, kBufferFixed, 1);
    std::memcpy(junk.data, "not a zlib strm", 16);
    junk.usedSize = 16;
    EXPECT_EQ(junk.Decompress(&outSize), nullptr);
    EXPECT_EQ(outSize, 0);
    EXPECT_NE(console.Text().find("inflate failed with error:"), std::string::npos);
    Buffer_Standard cut(theirs.data(), static_cast<int64_t>(theirSize) - 3, kBufferFixed, 1, false);
    cut.usedSize = cut.size;
    EXPECT_EQ(cut.Decompress(&outSize), nullptr);
    Buffer_Standard none(4, kBufferFixed, 1);
    EXPECT_EQ(none.Decompress(&outSize), nullptr);
    EXPECT_EQ(none.Compress(0, -1, &outSize), nullptr);
}

class BufferFiles : public GameFilesTest {};

TEST_F(BufferFiles, SavesTheUsedRegionAndLoadsIntoEachType) {
    Buffer_Standard b(100, kBufferFixed, 1);
    for (int i = 0; i < 10; ++i) WriteReal(b, BUFFER_U8, '0' + i);
    ASSERT_TRUE(b.SaveToFile("whole.bin", 0, -1));
    EXPECT_EQ(ReadFileText(Area() + "whole.bin"), "0123456789");
    ASSERT_TRUE(b.SaveToFile("last.bin", 20, -1));
    EXPECT_EQ(ReadFileText(Area() + "last.bin"), "9");

    WriteFileText(Area() + "five.bin", "ABCDE");
    Buffer_Standard fixed(3, kBufferFixed, 1);
    EXPECT_TRUE(fixed.LoadFromFile("five.bin", 0, -1, 1));
    EXPECT_EQ(Hex(fixed.data, 3), "004142");
    EXPECT_EQ(fixed.usedSize, 3);
    Buffer_Standard grow;
    EXPECT_TRUE(grow.LoadFromFile("five.bin", 1, 3, 2));
    EXPECT_EQ(grow.size, 5);
    EXPECT_EQ(Hex(grow.data, 5), "0000424344");
    Buffer_Standard wrap(4, kBufferWrap, 1);
    EXPECT_TRUE(wrap.LoadFromFile("five.bin", 0, -1, 2));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.data), 4), "CDEB");

    // The bundle answers when the save area has no such file.
    WriteFileText(root.Sub("bundle/shipped.bin"), "S");
    Buffer_Standard fromBundle;
    EXPECT_TRUE(fromBundle.LoadFromFile("shipped.bin", 0, -1, 0));
    EXPECT_EQ(fromBundle.data[0], 'S');

    for (const char* refused : {"https://example.com/x", "http://x", "missing.bin", "../outside.bin"})
        EXPECT_FALSE(fixed.LoadFromFile(refused, 0, -1, 0)) << refused;
    EXPECT_FALSE(b.SaveToFile("../escape.bin", 0, -1));
    EXPECT_FALSE(File_ExistsUtf8(root.Sub("data/escape.bin").c_str()));
}

}  // namespace

}  // namespace test_library_buffer
