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
extern std::atomic<int32_t> g_ImageTextureGlobalScale;

using ImageDecodeCallback = void (*)(void* pixels, int32_t width, int32_t height, void* user);
using JpegDecodeCallback = void (*)(void* pixels, int32_t width, int32_t height, void* user, bool flag);
// whiteAlpha: the block holds one alpha byte a pixel, the image being white throughout.
using QoifDecodeCallback = void (*)(void* pixels, int32_t width, int32_t height, void* user, bool whiteAlpha);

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
// As QoifImage_Decode, but an image whose pixels are all white (a glyph sheet) comes as one alpha byte
// a pixel, with *whiteAlpha set: it is never held at four bytes a pixel.
void* QoifImage_DecodePage(const void* blob, size_t size, int32_t* width, int32_t* height, bool* whiteAlpha);
// The header's width and height; false (and -1, -1) when the `size` bytes cannot hold them.
bool QoifImage_Header(const void* blob, size_t size, int32_t* width, int32_t* height);
// whiteAlpha: the callback takes a white image as its alpha bytes (as QoifImage_DecodePage gives it).
// dropUser, when given, frees user instead of the callback if the decode is never run (the job
// manager destroyed first).
bool QoifImage_SubmitJob(const void* blob, size_t size, QoifDecodeCallback callback, void* user,
                         int32_t taskToken, bool whiteAlpha, void (*dropUser)(void* user) = nullptr);
// A memo of decoded images, which a program that starts the same game many times (a test program)
// may install: every decode asks find first (a new block, as a decode gives it, or null) and hands
// what it decoded to keep, which copies it. Called from any thread. Null: none.
struct QoifDecodeMemo {
    void* (*find)(const void* blob, size_t size, bool allowWhite, int32_t* width, int32_t* height,
                  bool* whiteAlpha) = nullptr;
    void (*keep)(const void* blob, size_t size, bool allowWhite, const void* pixels, int32_t width,
                 int32_t height, bool whiteAlpha) = nullptr;
};
void QoifImage_SetMemo(const QoifDecodeMemo* memo);
const QoifDecodeMemo* QoifImage_Memo();

// ---- GIF ----
// The first image of the file as pixels of the logical screen size, or null ("ReadGIF :: a GIF error
// occured" on the console). With bleed, transparent pixels take the average colour of their opaque
// neighbours so that filtering does not darken edges.
void* ReadGIF(const void* blob, size_t size, int32_t* width, int32_t* height, bool unused, bool bleed);
bool Image_GetGIFSize(const void* blob, size_t size, int32_t* width, int32_t* height);
bool Image_DecodeGIFAsync(const void* blob, size_t size, ImageDecodeCallback completion, void* user,
                          int32_t taskToken, bool flag);
void Image_FreeGIF(void* pixels);

// ---- JPEG ----
// Null for a blob libjpeg refuses (its message goes to the console; nothing is raised, so this is
// safe on a job worker).
void* Image_DecodeJPEG(const void* blob, size_t size, int32_t* width, int32_t* height);
bool Image_GetJPEGSize(const void* blob, size_t size, int32_t* width, int32_t* height);
bool Image_DecodeJPEGAsync(const void* blob, size_t size, JpegDecodeCallback completion, void* user,
                           int32_t taskToken, bool flag);
void Image_FreeJPEG(void* pixels);

// ---- DDS ----
// Texture format codes of the block formats a DDS file may carry.
constexpr int32_t kDdsFormatBC3 = 5;
constexpr int32_t kDdsFormatBC7 = 16;
// Reads the header of a DDS file of `size` bytes; false when it is not one this reader takes. Width and
// height are written as soon as they are read.
bool Dds_ReadHeader(const void* file, size_t size, int32_t* width, int32_t* height, int32_t* format);
// The top level's block data (width x height bytes), or null when the file does not hold that much
// after its header or its code is not one this reader takes.
void* Dds_CopyPayload(const void* file, size_t size, int32_t width, int32_t height);
// Where that payload starts, 0 when the file does not hold it.
size_t Dds_PayloadOffset(const void* file, size_t size, int32_t width, int32_t height);
void Image_FreeDDSData(void* block);

// ---- writing ----
// Writes 8-bit RGBA pixels as a PNG file under the save area, making missing folders.
bool write_png_file(const char* fileName, const void* pixels, int32_t width, int32_t height);
// The same at a plain path, outside the save area's rules (the runner's own files, such as a
// screenshot the command line asked for). The folder must exist.
bool Image_WritePNGFile(const char* path, const void* pixels, int32_t width, int32_t height);
// The same PNG into memory; false (and out empty) when it cannot be made.
bool Image_EncodePNG(const void* pixels, int32_t width, int32_t height, std::vector<uint8_t>* out);
