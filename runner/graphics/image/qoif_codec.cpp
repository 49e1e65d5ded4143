// QoifImage: the engine's compact image format ("fioq"), and its bzip2-packed form ("2zoq").
// The decoder trusts nothing in the file: sizes are checked before anything is allocated, and no
// operation reads past the stream or writes past the last pixel.
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/bzip2_library.h"
#include "runner/graphics/image/decode_job.h"
#include "runner/graphics/image/image.h"

namespace {

constexpr size_t kHeaderSize = 12;
// The longest operation is five bytes for one pixel, so no honest stream is longer than this.
constexpr uint64_t kMaxBytesPerPixel = 5;
// The longest run is 8224 pixels for two bytes.
constexpr uint64_t kMaxPixelsPerByte = 8224 / 2;

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Sign-extends the low bits of v.
int SignExtend(uint32_t v, int bits) {
    int shift = 32 - bits;
    return static_cast<int32_t>(v << shift) >> shift;
}

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

int Hash(const Pixel& p) {
    return (p.r ^ p.g ^ p.b ^ p.a) & 63;
}

// What a stream's pixels become: four bytes each, or (for an image of white pixels that differ only
// in alpha, as glyph sheets are) the alpha byte alone.
enum class Sink { Rgba, WhiteAlpha };
enum class Ops { Done, Short, NotWhite };

// Runs the operations of a "fioq" stream into out (count pixels). Short when the stream ends early;
// NotWhite when a white-alpha sink meets a pixel that is not white.
template <Sink kSink>
Ops DecodeOps(const uint8_t* s, size_t size, uint8_t* out, uint64_t count) {
    Pixel p;
    Pixel index[64];
    for (Pixel& e : index) e = Pixel{0, 0, 0, 0};
    size_t pos = 0;
    uint64_t written = 0;
    auto put = [&](uint64_t times) {
        if constexpr (kSink == Sink::WhiteAlpha) {
            if ((p.r & p.g & p.b) != 255) return false;
            const uint64_t n = times < count - written ? times : count - written;
            if (n == 1)
                out[written] = p.a;
            else
                std::memset(out + written, p.a, n);
            written += n;
        } else {
            for (; times > 0 && written < count; --times, ++written) {
                uint8_t* o = out + written * 4;
                o[0] = p.r;
                o[1] = p.g;
                o[2] = p.b;
                o[3] = p.a;
            }
        }
        return true;
    };
    while (written < count) {
        if (pos >= size) return Ops::Short;
        uint8_t b = s[pos++];
        if ((b & 0xC0) == 0x00) {
            p = index[b & 63];
            if (!put(1)) return Ops::NotWhite;
            continue;
        }
        if ((b & 0xE0) == 0x40) {
            if (!put(1 + (b & 31))) return Ops::NotWhite;
            continue;
        }
        if ((b & 0xE0) == 0x60) {
            if (pos >= size) return Ops::Short;
            if (!put(1 + 32 + ((b & 31) * 256u + s[pos++]))) return Ops::NotWhite;
            continue;
        }
        if ((b & 0xC0) == 0x80) {
            p.r = static_cast<uint8_t>(p.r + SignExtend((b >> 4) & 3, 2));
            p.g = static_cast<uint8_t>(p.g + SignExtend((b >> 2) & 3, 2));
            p.b = static_cast<uint8_t>(p.b + SignExtend(b & 3, 2));
        } else if ((b & 0xE0) == 0xC0) {
            if (pos >= size) return Ops::Short;
            uint8_t c = s[pos++];
            p.r = static_cast<uint8_t>(p.r + SignExtend(b & 31, 5));
            p.g = static_cast<uint8_t>(p.g + SignExtend(c >> 4, 4));
            p.b = static_cast<uint8_t>(p.b + SignExtend(c & 15, 4));
        } else if ((b & 0xF0) == 0xE0) {
            if (size - pos < 2) return Ops::Short;
            uint32_t v = uint32_t{b} << 16 | uint32_t{s[pos]} << 8 | s[pos + 1];
            pos += 2;
            p.r = static_cast<uint8_t>(p.r + SignExtend((v >> 15) & 31, 5));
            p.g = static_cast<uint8_t>(p.g + SignExtend((v >> 10) & 31, 5));
            p.b = static_cast<uint8_t>(p.b + SignExtend((v >> 5) & 31, 5));
            p.a = static_cast<uint8_t>(p.a + SignExtend(v & 31, 5));
        } else {
            uint8_t* channel[4] = {&p.r, &p.g, &p.b, &p.a};
            for (int bit = 3; bit >= 0; --bit) {
                if (!(b & (1 << bit))) continue;
                if (pos >= size) return Ops::Short;
                *channel[3 - bit] = s[pos++];
            }
        }
        index[Hash(p)] = p;
        if (!put(1)) return Ops::NotWhite;
    }
    return Ops::Done;
}

bool IsMagic(const uint8_t* p, const char* magic) {
    return std::memcmp(p, magic, 4) == 0;
}

// Unpacks a bzip2 stream of at most limit bytes. The block grows with what really comes out, so a
// small file that only claims a large size never gets a large block. Null when the stream is damaged,
// longer than limit or shorter than a header, and when the bzip2 library cannot be opened (its reason
// in the log).
uint8_t* Unpack(const uint8_t* in, size_t inSize, uint64_t limit, size_t* outSize) {
    std::string why;
    const Bzip2Library* lib = Bzip2Library_Open(&why);
    if (lib == nullptr) {
        if (MainConsole) MainConsole->Output("QoifImage :: %s\n", why.c_str());
        return nullptr;
    }
    bz_stream bz;
    std::memset(&bz, 0, sizeof bz);
    if (lib->BZ2_bzDecompressInit(&bz, 0, 1) != BZ_OK) return nullptr;
    uint64_t capacity = limit < 65536 ? limit : 65536;
    auto* out = static_cast<uint8_t*>(MemoryManager_Alloc(capacity, __FILE__, __LINE__, false));
    bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    bz.avail_in = static_cast<unsigned int>(inSize);
    uint64_t used = 0;
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        if (used == capacity) {
            if (capacity == limit) break;  // more data than the header allowed
            capacity = capacity * 2 < limit ? capacity * 2 : limit;
            out = static_cast<uint8_t*>(MemoryManager_Realloc(out, capacity, __FILE__, __LINE__));
        }
        bz.next_out = reinterpret_cast<char*>(out + used);
        bz.avail_out = static_cast<unsigned int>(capacity - used);
        unsigned int before = bz.avail_out;
        unsigned int inBefore = bz.avail_in;
        rc = lib->BZ2_bzDecompress(&bz);
        used += before - bz.avail_out;
        if (rc == BZ_OK && bz.avail_out == before && bz.avail_in == inBefore)
            break;  // no progress: truncated
    }
    lib->BZ2_bzDecompressEnd(&bz);
    if (rc != BZ_STREAM_END || used < kHeaderSize) {
        MemoryManager_FreeDefault(out);
        return nullptr;
    }
    *outSize = used;
    return out;
}

}  // namespace

bool QoifImage_Header(const void* blob, size_t size, int32_t* width, int32_t* height) {
    const auto* p = static_cast<const uint8_t*>(blob);
    if (!p || size < 8) {
        *width = *height = -1;
        return false;
    }
    *width = ReadU16(p + 4);
    *height = ReadU16(p + 6);
    return true;
}

namespace {

// Decodes into four bytes a pixel, or, when whiteAlpha is given, into one alpha byte a pixel if every
// pixel is white (*whiteAlpha then says which it did): a glyph sheet never needs its four-byte form.
void* Decode(const void* blob, size_t size, int32_t* width, int32_t* height, bool* whiteAlpha) {
    *width = *height = -1;
    if (whiteAlpha) *whiteAlpha = false;
    const auto* p = static_cast<const uint8_t*>(blob);
    if (!p || size < kHeaderSize) return nullptr;
    bool packed = IsMagic(p, "2zoq");
    if (!packed && !IsMagic(p, "fioq")) return nullptr;
    uint32_t outerW = ReadU16(p + 4), outerH = ReadU16(p + 6);
    uint64_t outerPixels = uint64_t{outerW} * outerH;
    if (outerPixels == 0 || outerPixels > kImageMaxPixels) return nullptr;

    const uint8_t* stream = p;
    size_t streamSize = size;
    uint8_t* unpacked = nullptr;
    if (packed) {
        uint64_t unpackedSize = ReadU32(p + 8);
        if (unpackedSize < kHeaderSize || unpackedSize > kHeaderSize + outerPixels * kMaxBytesPerPixel ||
            size > 0xFFFFFFFFu)
            return nullptr;
        size_t got = 0;
        unpacked = Unpack(p + kHeaderSize, size - kHeaderSize, unpackedSize, &got);
        if (!unpacked) return nullptr;
        stream = unpacked;
        streamSize = got;
    }
    uint32_t innerW = ReadU16(stream + 4), innerH = ReadU16(stream + 6);
    if (!IsMagic(stream, "fioq") || innerW == 0 || innerH == 0 || innerW > outerW || innerH > outerH) {
        if (unpacked) MemoryManager_FreeDefault(unpacked);
        return nullptr;
    }
    // No byte of a stream yields more than kMaxPixelsPerByte pixels, so a short stream cannot ask for a
    // large block; the block holds exactly the pixels the caller is told of.
    uint64_t innerPixels = uint64_t{innerW} * innerH;
    if (innerPixels > uint64_t{streamSize - kHeaderSize} * kMaxPixelsPerByte) {
        if (unpacked) MemoryManager_FreeDefault(unpacked);
        return nullptr;
    }
    const uint8_t* ops = stream + kHeaderSize;
    const size_t opsSize = streamSize - kHeaderSize;
    // Not cleared: the operations write every pixel, or the block is freed.
    uint8_t* pixels = nullptr;
    Ops result = Ops::NotWhite;
    if (whiteAlpha) {
        pixels = static_cast<uint8_t*>(MemoryManager_Alloc(innerPixels, __FILE__, __LINE__, false));
        result = DecodeOps<Sink::WhiteAlpha>(ops, opsSize, pixels, innerPixels);
        if (result == Ops::Done) *whiteAlpha = true;
        if (result != Ops::Done) MemoryManager_FreeDefault(pixels);
    }
    if (result == Ops::NotWhite) {
        pixels = static_cast<uint8_t*>(MemoryManager_Alloc(innerPixels * 4, __FILE__, __LINE__, false));
        result = DecodeOps<Sink::Rgba>(ops, opsSize, pixels, innerPixels);
        if (result != Ops::Done) MemoryManager_FreeDefault(pixels);
    }
    if (unpacked) MemoryManager_FreeDefault(unpacked);
    if (result != Ops::Done) {
        if (whiteAlpha) *whiteAlpha = false;
        return nullptr;
    }
    *width = static_cast<int32_t>(innerW);
    *height = static_cast<int32_t>(innerH);
    return pixels;
}

}  // namespace

namespace {
std::atomic<const QoifDecodeMemo*> g_memo{nullptr};

void* DecodeOrRecall(const void* blob, size_t size, int32_t* width, int32_t* height, bool* whiteAlpha) {
    const QoifDecodeMemo* memo = g_memo.load();
    bool white = false;
    if (memo && blob)
        if (void* kept = memo->find(blob, size, whiteAlpha != nullptr, width, height, &white)) {
            if (whiteAlpha) *whiteAlpha = white;
            return kept;
        }
    void* pixels = Decode(blob, size, width, height, whiteAlpha);
    if (memo && pixels) memo->keep(blob, size, whiteAlpha != nullptr, pixels, *width, *height, whiteAlpha && *whiteAlpha);
    return pixels;
}
}  // namespace

void QoifImage_SetMemo(const QoifDecodeMemo* memo) {
    g_memo.store(memo);
}

const QoifDecodeMemo* QoifImage_Memo() {
    return g_memo.load();
}

void* QoifImage_Decode(const void* blob, size_t size, int32_t* width, int32_t* height) {
    return DecodeOrRecall(blob, size, width, height, nullptr);
}

void* QoifImage_DecodePage(const void* blob, size_t size, int32_t* width, int32_t* height, bool* whiteAlpha) {
    return DecodeOrRecall(blob, size, width, height, whiteAlpha);
}

namespace {
void RunQoifJob(void* data) {
    auto* job = static_cast<ImageDecodeJob*>(data);
    int32_t w = -1, h = -1;
    bool whiteAlpha = false;
    void* pixels = DecodeOrRecall(job->blob, job->size, &w, &h, job->allowScale ? &whiteAlpha : nullptr);
    job->qoifCallback(pixels, w, h, job->user, whiteAlpha);
    delete job;
}
}  // namespace

bool QoifImage_SubmitJob(const void* blob, size_t size, QoifDecodeCallback callback, void* user,
                         int32_t taskToken, bool whiteAlpha, void (*dropUser)(void* user)) {
    if (!callback) return false;
    // The job's flag carries whether the submitter takes a white image as its alpha bytes.
    return Image_SubmitDecodeJob(
        RunQoifJob, {blob, size, whiteAlpha, nullptr, callback, user, nullptr, dropUser}, taskToken);
}
