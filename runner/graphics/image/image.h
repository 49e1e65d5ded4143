// Decoding PNG and QoifImage files into 32-bit pixels, and writing PNG files. Decoded images are
// memory-manager blocks of width x height pixels, rows top to bottom, each pixel the bytes red, green,
// blue, alpha; the caller owns every block it is given and frees it with ReadPNG_FreeImage.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Images larger than this many pixels are refused before anything is allocated (1 GiB of pixels).
constexpr uint64_t kImageMaxPixels = 1ull << 28;

// texture_global_scale: decoded PNG images that may be scaled are halved while it is 2 or more.
extern std::atomic<int32_t> Image_TextureGlobalScale;

using ImageDecodeCallback = void (*)(void* pixels, int32_t width, int32_t height, void* user);
using QoifDecodeCallback = void (*)(void* pixels, int32_t width, int32_t height, void* user, bool allowScale);

// ---- PNG ----
// A new block for every call, or null with width and height -1.
void* Image_DecodePNG(const void* blob, size_t size, int32_t* width, int32_t* height, bool allowScale);
// Kept for callers that free the reader after each image; the reader keeps no image between calls.
void ReadPNG_Free();
// Reads the header only; -1, -1 and false when it cannot.
bool ReadPNG_Header(const void* blob, size_t size, int32_t* width, int32_t* height);
// Decodes on a job worker and calls back there; false for a null blob, size 0, no callback or no job
// manager. The blob stays the submitter's and must live until the callback.
bool ReadPNG_SubmitJob(const void* blob, size_t size, ImageDecodeCallback callback, void* user,
                       int32_t taskToken, bool allowScale);
void ReadPNG_FreeImage(void* pixels);

// Halves an image in place (floor of each 2 x 2 block's average); width and height are updated.
void Image_HalveInPlace(uint8_t* pixels, int32_t* width, int32_t* height);

// ---- QoifImage ----
void* QoifImage_Decode(const void* blob, size_t size, int32_t* width, int32_t* height);
// The header's width and height; false (and -1, -1) when the `size` bytes cannot hold them.
bool QoifImage_Header(const void* blob, size_t size, int32_t* width, int32_t* height);
bool QoifImage_SubmitJob(const void* blob, size_t size, QoifDecodeCallback callback, void* user,
                         int32_t taskToken, bool allowScale);

// ---- writing ----
// Writes 8-bit RGBA pixels as a PNG file under the save area, making missing folders.
bool write_png_file(const char* fileName, const void* pixels, int32_t width, int32_t height);
// The same at a plain path, outside the save area's rules (the runner's own files, such as a
// screenshot the command line asked for). The folder must exist.
bool Image_WritePNGFile(const char* path, const void* pixels, int32_t width, int32_t height);
