// Whole-region operations of buffers: files, Base64, digests, compression.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/hash/digest.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/support/base64.h"

// Decompressed output stops here: a small stream must not be able to claim the whole memory.
constexpr int64_t kDecompressMaxBytes = kBufferMaxBytes;

bool CBuffer::UsedRegion(int64_t* offset, int64_t* count) const {
    const int64_t u = usedSize;
    if (u <= 0) {
        *offset = 0;
        *count = 0;
        return false;
    }
    *offset = std::clamp<int64_t>(*offset, 0, u - 1);
    if (*count < 0) *count = u;
    *count = std::min(*count, u - *offset);
    return *count > 0;
}

template <typename Fn>
bool CBuffer::ForEachSizeRegionPiece(int64_t offset, int64_t count, Fn fn) const {
    const int64_t s = size;
    if (s <= 0) return false;
    if (count < 0) count = s;
    if (type == kBufferWrap) {
        if (!Buffer_WrapCountAllowed(count, s)) return false;
        offset %= s;
        if (offset < 0) offset += s;
    } else {
        offset = std::clamp<int64_t>(offset, 0, s - 1);
        count = std::min(count, s - offset);
    }
    while (count > 0) {
        const int64_t piece = std::min(count, s - offset);
        fn(data + offset, piece);
        count -= piece;
        offset = 0;
    }
    return true;
}

bool CBuffer::SaveToFile(const char* name, int64_t offset, int64_t count) {
    if (!UsedRegion(&offset, &count)) return LoadSave_WriteSaveFile(name, "", 0);
    return LoadSave_WriteSaveFile(name, data + offset, static_cast<size_t>(count));
}

bool CBuffer::LoadFromFile(const char* name, int64_t sourceOffset, int64_t sourceCount,
                           int64_t destinationOffset) {
    if (name == nullptr || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return false;
    int32_t length = 0;
    void* block = nullptr;
    if (LoadSave_SaveFileExists(name))
        block = LoadSave_ReadSaveFile(name, &length);
    else if (LoadSave_BundleFileExists(name))
        block = LoadSave_ReadBundleFile(name, &length);
    if (block == nullptr) return false;
    if (length > 0) {
        CopyFromMemory(this, block, length, std::max<int64_t>(sourceOffset, 0), sourceCount,
                       destinationOffset, true, type == kBufferWrap, false);
    }
    MemoryManager_Free(block, false);
    return true;
}

void CBuffer::Base64Encode(RValue* result, int64_t offset, int64_t count) {
    if (!UsedRegion(&offset, &count)) {
        RValue_AssignString(result, "");
        return;
    }
    std::string text(static_cast<size_t>((count + 2) / 3 * 4 + 1), '\0');
    base64_encode(data + offset, static_cast<size_t>(count), text.data(), text.size());
    RValue_AssignString(result, text.c_str());
}

bool CBuffer::Base64Decode(const char* text, int64_t destinationOffset, int64_t count) {
    if (text == nullptr) return false;
    const auto length = static_cast<int64_t>(Base64_DecodedLength(text));
    if (length <= 0) return false;
    auto* block =
        static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<uint64_t>(length), __FILE__, __LINE__, true));
    base64_decode(text, static_cast<size_t>(length), block, false);
    CopyFromMemory(this, block, length, 0, count, destinationOffset, true, type == kBufferWrap, false);
    MemoryManager_Free(block, false);
    return true;
}

void CBuffer::MD5(RValue* result, int64_t offset, int64_t count) {
    MD5Context context;
    MD5_Init(&context);
    const bool fed = ForEachSizeRegionPiece(
        offset, count, [&](const uint8_t* p, int64_t n) { MD5_Update(&context, p, static_cast<size_t>(n)); });
    if (!fed) return;
    MD5_Final(&context);
    char text[33];
    MD5_DigestText(&context, text);
    RValue_AssignString(result, text);
}

void CBuffer::SHA1(RValue* result, int64_t offset, int64_t count) {
    SHA1Context context;
    SHA1_Reset(&context);
    const bool fed = ForEachSizeRegionPiece(
        offset, count, [&](const uint8_t* p, int64_t n) { SHA1_Input(&context, p, static_cast<size_t>(n)); });
    // A buffer of size 0 still has the digest of no bytes; a region past the wrap rule has none.
    if (!fed && size > 0) return;
    SHA1_Result(&context);
    char text[41];
    SHA1_DigestText(&context, text);
    RValue_AssignString(result, text);
}

void CBuffer::CRC32(RValue* result, int64_t offset, int64_t count) {
    // zlib's value is the complement of the register scripts see.
    uLong crc = crc32(0, nullptr, 0);
    const bool fed = ForEachSizeRegionPiece(offset, count, [&](const uint8_t* p, int64_t n) {
        while (n > 0) {
            const auto piece = static_cast<uInt>(std::min<int64_t>(n, 1 << 30));
            crc = crc32(crc, p, piece);
            p += piece;
            n -= piece;
        }
    });
    if (!fed && size > 0) return;
    AssignReal(result, static_cast<double>(~static_cast<uint32_t>(crc)));
}

uint8_t* CBuffer::Compress(int64_t offset, int64_t count, int64_t* outSize) {
    *outSize = 0;
    if (!UsedRegion(&offset, &count)) return nullptr;
    // The bound comes from zlib itself, so the one-shot call always has room.
    const uLong bound = compressBound(static_cast<uLong>(count));
    auto* out = static_cast<uint8_t*>(MemoryManager_Alloc(bound, __FILE__, __LINE__, false));
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        MemoryManager_Free(out, false);
        return nullptr;
    }
    z.next_in = data + offset;
    z.avail_in = static_cast<uInt>(count);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(bound);
    const int r = deflate(&z, Z_FINISH);
    const auto produced = static_cast<int64_t>(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) {
        MemoryManager_Free(out, false);
        return nullptr;
    }
    *outSize = produced;
    return static_cast<uint8_t*>(MemoryManager_Realloc(
        out, static_cast<uint64_t>(std::max<int64_t>(produced, 1)), __FILE__, __LINE__));
}

uint8_t* CBuffer::Decompress(int64_t* outSize) {
    *outSize = 0;
    if (data == nullptr || usedSize <= 0) return nullptr;
    z_stream z{};
    const int init = inflateInit(&z);
    if (init != Z_OK) {
        MainConsole->Output("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    const int64_t step = std::min<int64_t>(std::max<int64_t>(8192, 2 * usedSize), kDecompressMaxBytes);
    int64_t capacity = step;
    auto* out = static_cast<uint8_t*>(
        MemoryManager_Alloc(static_cast<uint64_t>(capacity), __FILE__, __LINE__, false));
    z.next_in = data;
    z.avail_in = static_cast<uInt>(usedSize);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(capacity);
    int r = Z_OK;
    for (;;) {
        r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_STREAM_END) break;
        if (r != Z_OK && !(r == Z_BUF_ERROR && z.avail_out == 0)) break;
        if (z.avail_out == 0) {
            if (capacity + step > kDecompressMaxBytes) {
                r = Z_MEM_ERROR;
                break;
            }
            const auto produced = static_cast<int64_t>(z.total_out);
            capacity += step;
            out = static_cast<uint8_t*>(
                MemoryManager_Realloc(out, static_cast<uint64_t>(capacity), __FILE__, __LINE__));
            z.next_out = out + produced;
            z.avail_out = static_cast<uInt>(capacity - produced);
        }
    }
    if (r != Z_STREAM_END) {
        MainConsole->Output("inflate failed with error:%d %s\n", r, z.msg ? z.msg : "");
        inflateEnd(&z);
        MemoryManager_Free(out, false);
        return nullptr;
    }
    *outSize = static_cast<int64_t>(z.total_out);
    inflateEnd(&z);
    return out;
}

namespace {
BufferSurfaceHooks g_surfaceHooks;
}  // namespace

void Buffer_SetSurfaceHooks(const BufferSurfaceHooks& hooks) {
    g_surfaceHooks = hooks;
}

const BufferSurfaceHooks& Buffer_SurfaceHooks() {
    return g_surfaceHooks;
}

bool CBuffer::AppendSurfaceRows(int32_t surface, bool depth) {
    const BufferSurfaceHooks& h = g_surfaceHooks;
    if (!h.exists || !h.read || !h.exists(surface)) return false;
    int32_t w = 0, rows = 0, bpp = 0;
    uint8_t* pixels = h.read(surface, depth, &w, &rows, &bpp);
    if (pixels == nullptr) return false;
    const int64_t rowBytes = int64_t{w} * bpp;
    // A fixed buffer takes the rows that fit wholly and refuses the rest.
    for (int32_t r = 0; r < rows; ++r)
        if (WriteBytes(BUFFER_U8, pixels + r * rowBytes, rowBytes) != 0) break;
    MemoryManager_Free(pixels, false);
    return true;
}

void CBuffer::GetSurface(int32_t surface) {
    AppendSurfaceRows(surface, false);
}

bool CBuffer::GetSurfaceDepth(int32_t surface) {
    return AppendSurfaceRows(surface, true);
}

void CBuffer::SetSurface(int32_t surface, int64_t offset) {
    const BufferSurfaceHooks& h = g_surfaceHooks;
    int32_t w = 0, rows = 0, bpp = 0;
    if (!h.exists || !h.describe || !h.write || !h.exists(surface) || offset < 0) return;
    if (!h.describe(surface, false, &w, &rows, &bpp) || size < offset + int64_t{w} * rows * bpp) return;
    h.write(surface, false, data + offset);
}

bool CBuffer::SetSurfaceDepth(int32_t surface, int64_t offset) {
    const BufferSurfaceHooks& h = g_surfaceHooks;
    int32_t w = 0, rows = 0, bpp = 0;
    if (!h.exists || !h.describe || !h.write || !h.exists(surface) || offset < 0) return false;
    if (!h.describe(surface, true, &w, &rows, &bpp) || bpp != 4) return false;
    const int64_t count = int64_t{w} * rows;
    if (size < offset + count * 4) return false;
    std::vector<float> values(static_cast<size_t>(count));
    std::memcpy(values.data(), data + offset, static_cast<size_t>(count) * 4);
    for (float& v : values) v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return h.write(surface, true, reinterpret_cast<const uint8_t*>(values.data()));
}
