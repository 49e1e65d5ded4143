// The runner's built-in images: one block the runner draws itself at start (no file, no art from
// elsewhere), laid out as a 32-bit count, then per image its 32-bit byte size and byte offset from the
// block's start, then the images, each at an offset that is a multiple of 128. Images 0 to 14 are raw
// 64 x 64 images (0 the missing-image mark, 1 to 14 the particle shapes), 15 the debug text's font
// (raw, 256 x 128) and 16 the runner's icon (a 64 x 64 PNG). A raw image is "RAW ", the 32-bit width
// and height, a zero word, then width x height pixels of 4 bytes (red first).
#pragma once

#include <cstdint>

struct GPUTexture;

constexpr int32_t kBuiltinImageCount = 17;
constexpr int32_t kBuiltinImageFirstShape = 1;  // shapes 0 to 13 are images 1 to 14
constexpr int32_t kBuiltinImageDebugFont = 15;
constexpr int32_t kBuiltinImageIcon = 16;

// The runner's block, made at the first call and kept for the process.
const uint8_t* BuiltinImage_Block();
// Records a block and where its images end; null forgets it.
void BuiltinImage_Init(const uint8_t* block);
// A texture of image index, borrowing the block's bytes; none when the index names no image of the
// recorded block.
GPUTexture* BuiltinImage_Load(int32_t index);
// Whether a pointer lies inside the recorded block's images: memory never to be freed.
bool BuiltinImage_Owns(const void* pointer);
// Image index's bytes and their count; null when the index names no image.
const uint8_t* BuiltinImage_Bytes(int32_t index, uint32_t* size);

// The debug font's cells: 105 for the characters 32 to 136, each as wide as its character and as high
// as its row; characters outside get a box of their own.
struct DebugGlyph {
    uint8_t x, y, w, h;
};
constexpr int32_t kDebugFontWidth = 256;
constexpr int32_t kDebugFontHeight = 128;
constexpr int32_t kDebugGlyphFirst = 32;
constexpr int32_t kDebugGlyphLast = 136;
const DebugGlyph& BuiltinImage_DebugFontCell(int32_t character);

// The pixels of particle shape 0 to 13: 64 x 64, white, the shape in the alpha.
void BuiltinImage_ShapePixels(int32_t shape, uint32_t* out);
