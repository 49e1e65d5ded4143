// One input through every image reader and the bitmap conversions: the body the fuzz target and
// the corpus replay share. Answers how many readers produced pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runner/graphics/image/bitmap.h"
#include "runner/graphics/image/image.h"

inline int ImageFuzz_OneInput(const uint8_t* data, size_t size) {
    int decoded = 0;
    int32_t w = -1, h = -1, format = -1;
    if (void* px = ReadGIF(data, size, &w, &h, false, true)) {
        ++decoded;
        // Decoded pixels go on into the working bitmap, as sprite loading takes them.
        std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(px, w, h));
        if (loader) {
            std::unique_ptr<TBitmap> frame(loader->CreateFrameBitmap(0));
            CBitmap32 b(frame.get(), true, true);
            b.GetOpaqueBounds();
        }
        Image_FreeGIF(px);
    }
    Image_GetGIFSize(data, size, &w, &h);
    if (void* px = Image_DecodeJPEG(data, size, &w, &h)) {
        ++decoded;
        Image_FreeJPEG(px);
    }
    Image_GetJPEGSize(data, size, &w, &h);
    if (Dds_ReadHeader(data, size, &w, &h, &format)) {
        if (void* block = Dds_CopyPayload(data, size, w, h)) {
            ++decoded;
            Image_FreeDDSData(block);
        }
    }
    return decoded;
}
