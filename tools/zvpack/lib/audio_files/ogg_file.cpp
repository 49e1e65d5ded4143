// Ogg Vorbis files of the content are stored as they are; they are checked here so that a damaged or
// foreign file fails the build instead of failing to play.
#include <algorithm>
#include <array>
#include <cstring>

#include "tools/zvpack/lib/audio_files/audio_files.h"

namespace {

constexpr size_t kPageHeader = 27;
constexpr uint8_t kBeginsStream = 2, kEndsStream = 4;

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t U64(const uint8_t* p) {
    return static_cast<uint64_t>(U32(p)) | static_cast<uint64_t>(U32(p + 4)) << 32;
}

// The page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting at 0.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

uint32_t PageCrc(const uint8_t* page, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = i >= 22 && i < 26 ? 0 : page[i];  // the checksum field counts as zero
        crc = (crc << 8) ^ CrcTable()[((crc >> 24) ^ b) & 0xFF];
    }
    return crc;
}

bool Refuse(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool Zvpack_CheckOgg(const std::vector<uint8_t>& bytes, OggFacts* out, std::string* error) {
    const uint8_t* b = bytes.data();
    const size_t size = bytes.size();
    if (size < 4 || std::memcmp(b, "OggS", 4) != 0) return Refuse(error, "not an Ogg file (no OggS page)");
    uint32_t serial = 0, sequence = 0;
    uint64_t granule = 0;
    bool ended = false;
    // The first three packets are the Vorbis headers; their first bytes are kept to check them.
    std::vector<std::vector<uint8_t>> headers(1);
    size_t page = 0;
    for (size_t at = 0; at < size; ++page) {
        const std::string where = "Ogg page " + std::to_string(page);
        if (ended) return Refuse(error, where + " follows the end of the stream");
        if (size - at < kPageHeader || std::memcmp(b + at, "OggS", 4) != 0 || b[at + 4] != 0)
            return Refuse(error, where + " is damaged or cut short");
        const uint8_t flags = b[at + 5];
        const size_t segments = b[at + 26];
        if (size - at - kPageHeader < segments) return Refuse(error, where + " is cut short");
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += b[at + kPageHeader + s];
        const size_t pageSize = kPageHeader + segments + body;
        if (size - at < pageSize) return Refuse(error, where + " is cut short");
        if (PageCrc(b + at, pageSize) != U32(b + at + 22))
            return Refuse(error, where + " fails its checksum");
        if (page == 0) {
            if (!(flags & kBeginsStream)) return Refuse(error, "the Ogg file does not begin a stream");
            serial = U32(b + at + 14);
        } else if (U32(b + at + 14) != serial || (flags & kBeginsStream)) {
            return Refuse(error, "the Ogg file holds more than one stream");
        }
        if (U32(b + at + 18) != sequence++) return Refuse(error, where + " is out of sequence");
        if (U64(b + at + 6) != ~uint64_t{0}) granule = U64(b + at + 6);
        ended = (flags & kEndsStream) != 0;
        const uint8_t* data = b + at + kPageHeader + segments;
        for (size_t s = 0; s < segments && headers.size() <= 3; ++s) {
            const size_t lace = b[at + kPageHeader + s];
            std::vector<uint8_t>& packet = headers.back();
            packet.insert(packet.end(), data,
                          data + std::min<size_t>(lace, 64 - std::min<size_t>(packet.size(), 64)));
            data += lace;
            if (lace < 255) headers.emplace_back();
        }
        at += pageSize;
    }
    if (!ended) return Refuse(error, "the Ogg file is cut short (no end page)");
    static const uint8_t kKinds[3] = {1, 3, 5};
    for (size_t i = 0; i < 3; ++i)
        if (headers.size() <= i || headers[i].size() < 7 || headers[i][0] != kKinds[i] ||
            std::memcmp(headers[i].data() + 1, "vorbis", 6) != 0)
            return Refuse(error, "the Ogg file is not Vorbis audio (its headers are missing)");
    const std::vector<uint8_t>& id = headers[0];
    if (id.size() < 30 || U32(id.data() + 7) != 0)
        return Refuse(error, "the Vorbis identification header is damaged");
    const uint8_t channels = id[11];
    const uint32_t rate = U32(id.data() + 12);
    if (channels < 1 || channels > 2) return Refuse(error, "a sound has one or two channels");
    if (rate < 1000 || rate > 384000)
        return Refuse(error, "the Vorbis sample rate is outside 1000 to 384000");
    out->channels = channels;
    out->rate = static_cast<int32_t>(rate);
    out->seconds = static_cast<double>(granule) / rate;
    return true;
}
