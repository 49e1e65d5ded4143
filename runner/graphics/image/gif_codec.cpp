// GIF decoding: the first image of a file as 32-bit pixels.
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/decode_job.h"
#include "runner/graphics/image/image.h"
#include "runner/shell/image/gif_library.h"

namespace {

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// Hands out exactly the bytes asked for, or nothing when fewer remain.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* src = static_cast<MemorySource*>(gif->UserData);
    if (count < 0 || src->size - src->at < static_cast<size_t>(count)) return 0;
    std::memcpy(out, src->data + src->at, static_cast<size_t>(count));
    src->at += static_cast<size_t>(count);
    return count;
}

// The library, or null with its reason in the log: the file then fails to decode like a damaged one.
const GifLibrary* Library() {
    std::string why;
    const GifLibrary* gif = GifLibrary_Open(&why);
    if (!gif && MainConsole) MainConsole->Output("ReadGIF :: %s\n", why.c_str());
    return gif;
}

GifFileType* Open(const GifLibrary* lib, MemorySource* src) {
    int error = 0;
    return lib->DGifOpen(src, ReadFromMemory, &error);
}

void Close(const GifLibrary* lib, GifFileType* gif) {
    int error = 0;
    lib->DGifCloseFile(gif, &error);
}

// The transparent index of the first image's graphic control extension, or -1.
int TransparentIndex(const SavedImage& image) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& e = image.ExtensionBlocks[i];
        if (e.Function == GRAPHICS_EXT_FUNC_CODE && e.ByteCount == 4 && (e.Bytes[0] & 1)) return e.Bytes[3];
    }
    return -1;
}

// Transparent pixels take the integer average colour of the opaque pixels around them.
void Bleed(uint8_t* px, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = px + (static_cast<size_t>(y) * w + x) * 4;
            if (p[3] != 0) continue;
            int sum[3] = {0, 0, 0}, n = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const uint8_t* q = px + (static_cast<size_t>(ny) * w + nx) * 4;
                    if (q[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += q[c];
                    ++n;
                }
            if (n == 0) continue;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(sum[c] / n);
        }
}

void Image_DecodeGIFJob(void* raw) {
    auto* job = static_cast<ImageDecodeJob*>(raw);
    int32_t w = -1, h = -1;
    void* pixels = ReadGIF(job->blob, job->size, &w, &h, job->allowScale, true);
    job->callback(pixels, w, h, job->user);
    delete job;
}

}  // namespace

void* ReadGIF(const void* blob, size_t size, int32_t* width, int32_t* height, bool, bool bleed) {
    if (blob == nullptr) return nullptr;
    const GifLibrary* lib = Library();
    if (lib == nullptr) return nullptr;
    MemorySource src{static_cast<const uint8_t*>(blob), size, 0};
    GifFileType* gif = Open(lib, &src);
    if (gif == nullptr) return nullptr;
    if (lib->DGifSlurp(gif) != GIF_OK) {
        Close(lib, gif);
        MainConsole->Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    const int32_t w = gif->SWidth, h = gif->SHeight;
    if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kImageMaxPixels) {
        Close(lib, gif);
        MainConsole->Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    *width = w;
    *height = h;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto* px = static_cast<uint8_t*>(MemoryManager_Alloc(count * 4, __FILE__, __LINE__, true));
    if (px == nullptr || gif->ImageCount < 1) {
        Close(lib, gif);
        return px;
    }
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : image.ImageDesc.ColorMap;
    if (map == nullptr || image.RasterBits == nullptr) {
        Close(lib, gif);
        return px;
    }
    const int transparent = TransparentIndex(image);
    // The first image's indices fill the screen in order; a smaller image leaves the rest clear, and
    // an index past the colour map reads nothing.
    const size_t available = static_cast<size_t>(image.ImageDesc.Width > 0 ? image.ImageDesc.Width : 0) *
                             static_cast<size_t>(image.ImageDesc.Height > 0 ? image.ImageDesc.Height : 0);
    const size_t n = count < available ? count : available;
    for (size_t i = 0; i < n; ++i) {
        const int index = image.RasterBits[i];
        if (index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* p = px + i * 4;
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
        p[3] = index == transparent ? 0 : 255;
    }
    if (bleed && h > 0) Bleed(px, w, h);
    Close(lib, gif);
    return px;
}

bool Image_GetGIFSize(const void* blob, size_t size, int32_t* width, int32_t* height) {
    if (blob == nullptr) return false;
    const GifLibrary* lib = Library();
    if (lib == nullptr) return false;
    MemorySource src{static_cast<const uint8_t*>(blob), size, 0};
    GifFileType* gif = Open(lib, &src);
    if (gif == nullptr) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    Close(lib, gif);
    return true;
}

bool Image_DecodeGIFAsync(const void* blob, size_t size, ImageDecodeCallback completion, void* user,
                          int32_t taskToken, bool flag) {
    return Image_SubmitFlaggedDecode(Image_DecodeGIFJob, blob, size, flag, user, completion, nullptr,
                                     taskToken);
}

void Image_FreeGIF(void* pixels) {
    if (pixels) MemoryManager_FreeDefault(pixels);
}
