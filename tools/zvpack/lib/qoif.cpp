// The compact image encoder. Its operations mirror the runner's decoder one for one: an index of 64
// recent colours, runs of the previous pixel, small colour differences, and whole channels.
#include <bzlib.h>

#include <cstring>

#include "tools/zvpack/lib/images.h"

namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint64_t kLongestRun = 8224;

void WriteU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

int Hash(const Pixel& p) {
    return (p.r ^ p.g ^ p.b ^ p.a) & 63;
}

bool Fits(int v, int bits) {
    return v >= -(1 << (bits - 1)) && v < (1 << (bits - 1));
}

void PutRun(std::vector<uint8_t>& out, uint64_t run) {
    while (run > 0) {
        uint64_t n = run > kLongestRun ? kLongestRun : run;
        if (n <= 32) {
            out.push_back(static_cast<uint8_t>(0x40 | (n - 1)));
        } else {
            uint32_t extra = static_cast<uint32_t>(n - 33);
            out.push_back(static_cast<uint8_t>(0x60 | (extra >> 8)));
            out.push_back(static_cast<uint8_t>(extra & 0xFF));
        }
        run -= n;
    }
}

// The smallest operation that turns p into q.
void PutChange(std::vector<uint8_t>& out, const Pixel& p, const Pixel& q) {
    int dr = static_cast<int8_t>(q.r - p.r), dg = static_cast<int8_t>(q.g - p.g);
    int db = static_cast<int8_t>(q.b - p.b), da = static_cast<int8_t>(q.a - p.a);
    if (da == 0 && Fits(dr, 2) && Fits(dg, 2) && Fits(db, 2)) {
        out.push_back(static_cast<uint8_t>(0x80 | (dr & 3) << 4 | (dg & 3) << 2 | (db & 3)));
    } else if (da == 0 && Fits(dr, 5) && Fits(dg, 4) && Fits(db, 4)) {
        out.push_back(static_cast<uint8_t>(0xC0 | (dr & 31)));
        out.push_back(static_cast<uint8_t>((dg & 15) << 4 | (db & 15)));
    } else if (Fits(dr, 5) && Fits(dg, 5) && Fits(db, 5) && Fits(da, 5)) {
        uint32_t v = 0xE00000u | uint32_t(dr & 31) << 15 | uint32_t(dg & 31) << 10 | uint32_t(db & 31) << 5 |
                     uint32_t(da & 31);
        out.push_back(static_cast<uint8_t>(v >> 16));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    } else {
        uint8_t tag = 0xF0;
        const uint8_t from[4] = {p.r, p.g, p.b, p.a}, to[4] = {q.r, q.g, q.b, q.a};
        for (int c = 0; c < 4; ++c)
            if (from[c] != to[c]) tag |= static_cast<uint8_t>(8 >> c);
        out.push_back(tag);
        for (int c = 0; c < 4; ++c)
            if (from[c] != to[c]) out.push_back(to[c]);
    }
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& plain, int32_t width, int32_t height) {
    unsigned int capacity = static_cast<unsigned int>(plain.size() + plain.size() / 100 + 600);
    std::vector<uint8_t> packed(kHeaderSize + capacity);
    int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(&packed[kHeaderSize]), &capacity,
                                      const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                                      static_cast<unsigned int>(plain.size()), 9, 0, 0);
    if (rc != BZ_OK) return {};
    packed.resize(kHeaderSize + capacity);
    std::memcpy(packed.data(), "2zoq", 4);
    WriteU16(&packed[4], static_cast<uint32_t>(width));
    WriteU16(&packed[6], static_cast<uint32_t>(height));
    WriteU32(&packed[8], static_cast<uint32_t>(plain.size()));
    return packed;
}

}  // namespace

std::vector<uint8_t> Zvpack_EncodeQoif(const void* pixels, int32_t width, int32_t height, bool packed) {
    std::vector<uint8_t> out;
    if (!pixels || width < 1 || height < 1 || width > 65535 || height > 65535) return out;
    const auto* src = static_cast<const uint8_t*>(pixels);
    out.resize(kHeaderSize);
    std::memcpy(out.data(), "fioq", 4);
    WriteU16(&out[4], static_cast<uint32_t>(width));
    WriteU16(&out[6], static_cast<uint32_t>(height));
    Pixel p;
    Pixel index[64];
    for (Pixel& e : index) e = Pixel{0, 0, 0, 0};
    const uint64_t count = uint64_t(width) * uint64_t(height);
    uint64_t run = 0;
    for (uint64_t i = 0; i < count; ++i) {
        Pixel q{src[i * 4], src[i * 4 + 1], src[i * 4 + 2], src[i * 4 + 3]};
        if (q == p) {
            ++run;
            continue;
        }
        PutRun(out, run);
        run = 0;
        int h = Hash(q);
        if (index[h] == q) {
            out.push_back(static_cast<uint8_t>(h));
        } else {
            PutChange(out, p, q);
            index[h] = q;
        }
        p = q;
    }
    PutRun(out, run);
    WriteU32(&out[8], static_cast<uint32_t>(out.size() - kHeaderSize));
    return packed ? Pack(out, width, height) : out;
}
