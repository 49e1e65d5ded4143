// DDS files: the header of a block-compressed texture and its top level's payload. Every read is
// checked against the bytes present, so a short or damaged file is refused, never read past.
#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"

namespace {

constexpr size_t kHeaderEnd = 128;
constexpr size_t kDx10HeaderEnd = 148;
constexpr uint32_t kDxgiBC7 = 98;

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Where the payload starts for the file's code, 0 for a code this reader does not take.
size_t PayloadStart(const uint8_t* f) {
    if (std::memcmp(f + 84, "DXT5", 4) == 0) return kHeaderEnd;
    if (std::memcmp(f + 84, "DX10", 4) == 0) return kDx10HeaderEnd;
    return 0;
}

}  // namespace

bool Dds_ReadHeader(const void* file, size_t size, int32_t* width, int32_t* height, int32_t* format) {
    const auto* f = static_cast<const uint8_t*>(file);
    if (f == nullptr || size < kHeaderEnd || U32(f + 4) != 124) return false;
    *height = static_cast<int32_t>(U32(f + 12));
    *width = static_cast<int32_t>(U32(f + 16));
    if (U32(f + 76) != 32 || U32(f + 80) != 4) return false;
    if (std::memcmp(f + 84, "DXT5", 4) == 0) {
        *format = kDdsFormatBC3;
        return true;
    }
    if (std::memcmp(f + 84, "DX10", 4) == 0) {
        if (size < kDx10HeaderEnd) return false;
        if (U32(f + 128) == kDxgiBC7) *format = kDdsFormatBC7;
        return true;
    }
    return false;
}

size_t Dds_PayloadOffset(const void* file, size_t size, int32_t width, int32_t height) {
    const auto* f = static_cast<const uint8_t*>(file);
    if (f == nullptr || size < kHeaderEnd || width <= 0 || height <= 0) return 0;
    const size_t start = PayloadStart(f);
    if (start == 0 || size < start) return 0;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    return bytes <= size - start ? start : 0;
}

void* Dds_CopyPayload(const void* file, size_t size, int32_t width, int32_t height) {
    const size_t start = Dds_PayloadOffset(file, size, width, height);
    if (start == 0) return nullptr;
    const auto* f = static_cast<const uint8_t*>(file);
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    void* block = MemoryManager_Alloc(bytes, __FILE__, __LINE__, false);
    if (block) std::memcpy(block, f + start, bytes);
    return block;
}

void Image_FreeDDSData(void* block) {
    if (block) MemoryManager_FreeDefault(block);
}
