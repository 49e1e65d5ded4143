#include "runner/shell/stream/stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/memory/memory.h"

namespace test_shell_stream {

namespace {

std::vector<uint8_t> Bytes(const CStream& s, int64_t n) {
    return std::vector<uint8_t>(s.buffer, s.buffer + n);
}

TEST(Stream, WritesGrowByDoublingAndReadBackLittleEndian) {
    CStream s(4);
    s.WriteInteger(1);
    s.WriteInteger(2);
    EXPECT_EQ(s.GetSize(), 8);
    s.WriteInteger(-3);
    EXPECT_EQ(s.GetSize(), 16);
    s.WriteInt64(0x0102030405060708LL);
    s.WriteDouble(2.5);
    s.WriteString("hey");
    s.WriteString(nullptr);
    EXPECT_EQ(Bytes(s, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(s.buffer[12], 0x08);  // low byte first

    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInteger(), 1);
    EXPECT_EQ(s.ReadInteger(), 2);
    EXPECT_EQ(s.ReadInteger(), -3);
    EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
    EXPECT_EQ(s.ReadDouble(), 2.5);
    char* text = s.ReadString();
    EXPECT_STREQ(text, "hey");
    MemoryManager_FreeDefault(text);
    EXPECT_EQ(s.ReadString(), nullptr);  // a null text was written as length 0
}

TEST(Stream, ReadsPastTheEndGiveNothingAndNeverGrow) {
    CStream s(0);
    s.WriteBytes("\x01\x02\x03\x04\x05\x06", 6);
    const int64_t size = s.GetSize();
    s.Seek(4, 0);
    EXPECT_EQ(s.ReadInteger(), 0);  // would cross the end
    EXPECT_EQ(s.position, size);
    EXPECT_EQ(s.ReadInt64(), 0);
    EXPECT_EQ(s.ReadDouble(), 0.0);
    uint8_t out[4];
    EXPECT_EQ(s.ReadBytes(out, 4), 0);
    EXPECT_EQ(s.ReadBytes(nullptr, 4), 0);
    EXPECT_EQ(s.GetSize(), size);
    s.Seek(-2, 2);
    EXPECT_EQ(s.ReadBytes(out, 4), 2);
    EXPECT_EQ(s.WriteBytes(nullptr, 3), 0);
    EXPECT_EQ(s.WriteBytes(out, 0), 0);
}

TEST(Stream, StringWithShortDataKeepsWhatIsThere) {
    CStream s(0);
    s.ConvertFromHex("0A000000616263");  // length 10, then only "abc"
    const int64_t end = s.GetSize();
    char* text = s.ReadString();
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(s.position, end);
    MemoryManager_FreeDefault(text);

    CStream partial(0);
    partial.WriteBytes("\x05\x00", 2);  // not even a whole length word
    partial.Seek(0, 0);
    EXPECT_EQ(partial.ReadString(), nullptr);
}

TEST(Stream, HexadecimalTextBothWays) {
    CStream s(0);
    s.WriteBytes("\x00\xAB", 2);
    char* hex = s.ConvertToHex();
    EXPECT_STREQ(hex, "00AB");
    MemoryManager_FreeDefault(hex);
    CStream empty(8);
    EXPECT_EQ(empty.ConvertToHex(), nullptr);

    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : {Case{"0a0Bzz", {0x0A, 0x0B}}, Case{"abc", {0xAB}},
                          Case{"ff00Ff", {0xFF, 0x00, 0xFF}}, Case{"z1", {}}}) {
        CStream t(0);
        t.WriteInteger(77);
        t.ConvertFromHex(c.text);
        EXPECT_EQ(t.GetSize(), static_cast<int64_t>(c.bytes.size())) << c.text;
        EXPECT_EQ(t.position, 0);
        EXPECT_EQ(Bytes(t, t.GetSize()), c.bytes) << c.text;
    }
    CStream kept(0);
    kept.WriteInteger(77);
    kept.ConvertFromHex("");
    EXPECT_EQ(kept.position, 4);  // an empty text changes nothing
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    uLongf n = compressBound(data.size());
    std::vector<uint8_t> out(n);
    compress(out.data(), &n, data.data(), data.size());
    out.resize(n);
    return out;
}

std::vector<uint8_t> Sample(size_t n) {
    std::vector<uint8_t> data(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>((x >> 16) % 7 + 'a');
    }
    return data;
}

TEST(Stream, DecompressesLengthPrefixedAndWholeBufferBlocks) {
    // Large enough for several input pieces and output windows.
    const std::vector<uint8_t> data = Sample(200000);
    const std::vector<uint8_t> packed = Deflate(data);
    ASSERT_GT(packed.size(), 16384u);

    CStream src(0);
    src.WriteInteger(static_cast<int32_t>(packed.size()));
    src.WriteBytes(packed.data(), static_cast<int64_t>(packed.size()));
    src.WriteInteger(99);  // what follows the block stays readable
    src.Seek(0, 0);
    CStream* out = ZDecompressStream(&src);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->position, 0);
    ASSERT_EQ(out->GetSize() >= static_cast<int64_t>(data.size()), true);
    EXPECT_EQ(Bytes(*out, static_cast<int64_t>(data.size())), data);
    EXPECT_EQ(src.ReadInteger(), 99);
    delete out;

    // At its end, the whole source is the zlib stream.
    CStream whole(0);
    whole.WriteBytes(packed.data(), static_cast<int64_t>(packed.size()));
    out = ZDecompressStream(&whole);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(*out, static_cast<int64_t>(data.size())), data);
    EXPECT_EQ(whole.position, whole.GetSize());
    delete out;
}

TEST(Stream, DamagedOrTruncatedBlocksGiveNull) {
    const std::vector<uint8_t> packed = Deflate(Sample(5000));
    std::vector<uint8_t> damaged = packed;
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[2] ^= 0xFF;
    const std::vector<uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const std::vector<uint8_t>* body : {&std::as_const(damaged), &truncated, &garbage}) {
        CStream src(0);
        src.WriteInteger(static_cast<int32_t>(body->size() + 1000));  // claims more than there is
        src.WriteBytes(body->data(), static_cast<int64_t>(body->size()));
        src.Seek(0, 0);
        EXPECT_EQ(ZDecompressStream(&src), nullptr);
    }
}

}  // namespace

}  // namespace test_shell_stream
