#include "runner/graphics/image/bitmap.h"

#include <algorithm>
#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"

namespace {

int32_t I32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int16_t I16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void PutI32(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
}
void PutI16(uint8_t* p, int16_t v) {
    std::memcpy(p, &v, 2);
}

uint8_t* NewBlock(size_t size) {
    return static_cast<uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, true));
}
void FreeBlock(uint8_t* block) {
    if (block) MemoryManager_FreeDefault(block);
}

// A 32-bit block with a full header and a copy of the pixels.
uint8_t* NewImageBlock(int32_t width, int32_t height, const void* pixels, size_t* size) {
    *size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + kBitmapHeaderSize;
    uint8_t* b = NewBlock(*size);
    if (b == nullptr) return nullptr;
    PutI32(b + 8, kBitmapHeaderSize);
    PutI32(b + 12, 40);
    PutI32(b + 16, width);
    PutI32(b + 20, height);
    PutI16(b + 24, 1);
    PutI16(b + 26, 32);
    PutI32(b + 28, 0);
    if (pixels) std::memcpy(b + kBitmapHeaderSize, pixels, *size - kBitmapHeaderSize);
    return b;
}

bool SizeOk(int32_t width, int32_t height) {
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kImageMaxPixels;
}

bool Transparent(uint32_t pixel) {
    return pixel < 0x1000000u;
}

}  // namespace

// ---- TBitmap ------------------------------------------------------------------------------------------

int32_t Bitmap_Pitch(int32_t format, int32_t width) {
    switch (format) {
        case 1:
            return (width + 7) / 8;
        case 2:
            return (width + 1) / 2;
        case 3:
            return width;
        case 4:
        case 5:
            return width * 2;
        case 6:
            return width * 3;
        default:
            return width * 4;
    }
}

TBitmap* TBitmap::Create() {
    return new TBitmap;
}

TBitmap::~TBitmap() {
    FreeBlock(block_);
    block_ = nullptr;
    Changed();
}

void TBitmap::UpdatePitch() {
    pitch_ = Bitmap_Pitch(format_, width_ > 0 ? width_ : 0);
}

int32_t TBitmap::SetWidth(int32_t width) {
    width_ = width;
    Changed();
    UpdatePitch();
    return pitch_;
}

int32_t TBitmap::SetHeight(int32_t height) {
    height_ = height;
    Changed();
    UpdatePitch();
    return pitch_;
}

int32_t TBitmap::SetFormat(int32_t format) {
    format_ = format;
    Changed();
    UpdatePitch();
    return pitch_;
}

uint8_t* TBitmap::GetPixels(int32_t row, uint8_t** rowPointer, int32_t* pitch) {
    if (block_ == nullptr) {
        const int64_t rows = height_ > 0 ? height_ : 0;
        blockSize_ = static_cast<size_t>(static_cast<int64_t>(pitch_) * rows) + kBitmapHeaderSize;
        block_ = NewBlock(blockSize_);
        if (block_ == nullptr) return nullptr;
        PutI32(block_ + 8, kBitmapHeaderSize);
        pixels_ = block_ + kBitmapHeaderSize;
    }
    if (pitch) *pitch = pitch_;
    if (rowPointer) *rowPointer = pixels_ + static_cast<int64_t>(row) * pitch_;
    return pixels_;
}

bool TBitmap::ReadHeader(bool formatFromBits) {
    if (blockSize_ < kBitmapHeaderSize) return false;
    const int32_t offset = I32(block_ + 8), w = I32(block_ + 16), h = I32(block_ + 20);
    int32_t format = kBitmapFormat32;
    if (formatFromBits) {
        switch (I16(block_ + 26)) {
            case 1:
                format = 1;
                break;
            case 4:
                format = 2;
                break;
            case 8:
                format = 3;
                break;
            case 15:
                format = 4;
                break;
            case 16:
                format = 5;
                break;
            case 24:
                format = 6;
                break;
            default:
                format = 7;
                break;
        }
    }
    // The header's numbers come from outside: the rows it describes must lie inside the block.
    if (offset < kBitmapHeaderSize || w < 0 || h < 0 || static_cast<size_t>(offset) > blockSize_)
        return false;
    const uint64_t need = static_cast<uint64_t>(Bitmap_Pitch(format, w)) * static_cast<uint64_t>(h);
    if (need > blockSize_ - static_cast<size_t>(offset)) return false;
    width_ = w;
    height_ = h;
    format_ = format;
    pixels_ = block_ + offset;
    UpdatePitch();
    return true;
}

void TBitmap::Assign(IBitmap* other) {
    FreeBlock(block_);
    block_ = pixels_ = nullptr;
    blockSize_ = 0;
    width_ = other ? other->GetWidth() : 0;
    height_ = other ? other->GetHeight() : 0;
    auto* source = dynamic_cast<TBitmap*>(other);
    if (source == nullptr || source->block_ == nullptr) {
        Changed();
        return;
    }
    block_ = NewBlock(source->blockSize_);
    if (block_ != nullptr) {
        std::memcpy(block_, source->block_, source->blockSize_);
        blockSize_ = source->blockSize_;
        if (!ReadHeader(true)) {
            FreeBlock(block_);
            block_ = pixels_ = nullptr;
            blockSize_ = 0;
            width_ = height_ = 0;
        }
    }
    Changed();
}

void TBitmap::FreePixels() {
    FreeBlock(block_);
    block_ = pixels_ = nullptr;
    blockSize_ = 0;
    Changed();
}

int32_t TBitmap::AttachImage(uint8_t* block, int32_t size) {
    FreeBlock(block_);
    block_ = block;
    blockSize_ = size > 0 ? static_cast<size_t>(size) : 0;
    format_ = kBitmapFormat32;
    if (block_ == nullptr || !ReadHeader(false)) {
        FreeBlock(block_);
        block_ = pixels_ = nullptr;
        blockSize_ = 0;
        width_ = height_ = 0;
    }
    UpdatePitch();
    Changed();
    return pitch_;
}

// ---- BitmapLoader -------------------------------------------------------------------------------------

BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height) {
    if (!SizeOk(width, height)) return nullptr;
    auto* loader = new BitmapLoader;
    loader->block_ = NewImageBlock(width, height, pixels, &loader->size_);
    return loader;
}

BitmapLoader::~BitmapLoader() {
    FreeBlock(block_);
}

TBitmap* BitmapLoader::CreateFrameBitmap(int32_t index) {
    if (index < 0 || index >= frames_ || block_ == nullptr) return nullptr;
    uint8_t* copy = NewBlock(size_);
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, block_, size_);
    TBitmap* b = TBitmap::Create();
    b->AttachImage(copy, static_cast<int32_t>(size_));
    return b;
}

// ---- CBitmap32 ----------------------------------------------------------------------------------------

bool CBitmap32::Allocate(int32_t width, int32_t height) {
    Free();
    if (!SizeOk(width, height)) return false;
    pixels_ = static_cast<uint32_t*>(
        MemoryManager_Alloc(static_cast<uint64_t>(width) * height * 4, __FILE__, __LINE__, true));
    if (pixels_ == nullptr) return false;
    width_ = width;
    height_ = height;
    byteSize_ = width * height * 4;
    valid_ = true;
    return true;
}

void CBitmap32::Free() {
    if (pixels_) MemoryManager_FreeDefault(pixels_);
    pixels_ = nullptr;
    byteSize_ = 0;
    width_ = height_ = 0;
    valid_ = false;
}

CBitmap32::~CBitmap32() {
    Free();
}

CBitmap32::CBitmap32(IBitmap* source, bool removeBackground, bool smooth) {
    if (source == nullptr) return;
    const int32_t format = source->GetFormat();
    if (format != kBitmapFormat24 && format != kBitmapFormat32) {
        TBitmap* copy = TBitmap::Create();
        copy->Assign(source);
        const int32_t f = copy->GetFormat();
        if (f == kBitmapFormat24 || f == kBitmapFormat32) {
            CBitmap32 converted(copy, removeBackground, smooth);
            std::swap(valid_, converted.valid_);
            std::swap(width_, converted.width_);
            std::swap(height_, converted.height_);
            std::swap(byteSize_, converted.byteSize_);
            std::swap(pixels_, converted.pixels_);
        }
        delete copy;
        return;
    }
    if (!Allocate(source->GetWidth(), source->GetHeight())) return;
    int32_t pitch = 0;
    uint8_t* base = source->GetPixels(0, nullptr, &pitch);
    if (base == nullptr) {
        Free();
        return;
    }
    const int32_t step = format == kBitmapFormat24 ? 3 : 4;
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = base + static_cast<int64_t>(y) * pitch;
        uint32_t* out = pixels_ + static_cast<int64_t>(y) * width_;
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* p = row + x * step;
            out[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    }
    source->ReleasePixels(base);
    if (removeBackground) RemoveBackground(smooth);
}

CBitmap32* CBitmap32::CBitmap32FromBitmap(IBitmap* source, bool removeBackground, bool smooth) {
    auto* b = new CBitmap32;
    if (source == nullptr || source->GetFormat() != kBitmapFormat32) return b;
    if (!b->Allocate(source->GetWidth(), source->GetHeight())) return b;
    int32_t pitch = 0;
    uint8_t* base = source->GetPixels(0, nullptr, &pitch);
    if (base == nullptr) {
        b->Free();
        return b;
    }
    for (int32_t y = 0; y < b->height_; ++y)
        std::memcpy(b->pixels_ + static_cast<int64_t>(y) * b->width_, base + static_cast<int64_t>(y) * pitch,
                    static_cast<size_t>(b->width_) * 4);
    source->ReleasePixels(base);
    if (removeBackground) b->RemoveBackground(smooth);
    return b;
}

CBitmap32* CBitmap32::CBitmap32FromTBitmap(TBitmap* source, bool removeBackground, bool smooth,
                                           bool keepAlpha) {
    if (keepAlpha) return CBitmap32FromBitmap(source, removeBackground, smooth);
    return new CBitmap32(source, removeBackground, smooth);
}

CBitmap32* CBitmap32::CBitmap32Filled(int32_t width, int32_t height, uint32_t colour) {
    auto* b = new CBitmap32;
    if (!b->Allocate(std::max(width, 1), std::max(height, 1))) return b;
    // 0xBBGGRR in, 0xAARRGGBB stored.
    const uint32_t pixel =
        0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    std::fill(b->pixels_, b->pixels_ + static_cast<int64_t>(b->width_) * b->height_, pixel);
    return b;
}

CBitmap32* CBitmap32::CBitmap32Copy(const CBitmap32& other) {
    auto* b = new CBitmap32;
    if (!other.valid_ || !b->Allocate(other.width_, other.height_)) return b;
    std::memcpy(b->pixels_, other.pixels_, static_cast<size_t>(other.byteSize_));
    return b;
}

CBitmap32* CBitmap32::CBitmap32Part(const CBitmap32& other, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
    auto* b = new CBitmap32;
    // Negative corners are refused as a rectangle past the far edge is.
    if (!other.valid_ || x < 0 || y < 0 || width <= 0 || height <= 0) return b;
    if (static_cast<int64_t>(x) + width > other.width_ || static_cast<int64_t>(y) + height > other.height_)
        return b;
    if (!b->Allocate(width, height)) return b;
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(b->pixels_ + static_cast<int64_t>(r) * width,
                    other.pixels_ + static_cast<int64_t>(y + r) * other.width_ + x,
                    static_cast<size_t>(width) * 4);
    return b;
}

void CBitmap32::RemoveBackground(bool smooth) {
    if (valid_) Bitmap_RemoveBackground(pixels_, width_, height_, smooth);
}

void Bitmap_RemoveBackground(uint32_t* px, int32_t w, int32_t h, bool smooth) {
    if (!px || w <= 0 || h <= 0) return;
    const uint32_t key = px[static_cast<int64_t>(w) * (h - 1)] & 0xFFFFFFu;
    const int64_t n = static_cast<int64_t>(w) * h;
    for (int64_t i = 0; i < n; ++i)
        if ((px[i] & 0xFFFFFFu) == key) px[i] &= 0xFFFFFFu;
    // Transparent pixels take a neighbour's colour so that filtering at the edges does not bring
    // in the background colour.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = px[static_cast<int64_t>(y) * w + x];
            if (!Transparent(p)) continue;
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                const uint32_t q = px[static_cast<int64_t>(ny[k]) * w + nx[k]];
                if (Transparent(q)) continue;
                p = (p & 0xFF000000u) | (q & 0xFFFFFFu);
                break;
            }
        }
    if (!smooth) return;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (!Transparent(px[static_cast<int64_t>(y) * w + x])) continue;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t ax = x + dx, ay = y + dy;
                    if (ax < 0 || ay < 0 || ax >= w || ay >= h) continue;
                    uint32_t& q = px[static_cast<int64_t>(ay) * w + ax];
                    const uint32_t alpha = q >> 24;
                    if (alpha >= 32) q = (q & 0xFFFFFFu) | ((alpha - 32) << 24);
                }
        }
}

BitmapBounds CBitmap32::GetOpaqueBounds() const {
    BitmapBounds r{0, 0, 0, 0};
    if (!valid_ || width_ <= 0 || height_ <= 0) return r;
    int32_t left = width_ - 1, top = height_ - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            if (Transparent(pixels_[static_cast<int64_t>(y) * width_ + x])) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < left) return r;
    return BitmapBounds{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                        static_cast<float>(bottom)};
}

TBitmap* CBitmap32::ToTBitmap() const {
    if (!valid_) return nullptr;
    TBitmap* b = TBitmap::Create();
    b->SetFormat(kBitmapFormat32);
    b->SetWidth(width_);
    b->SetHeight(height_);
    int32_t pitch = 0;
    uint8_t* base = b->GetPixels(0, nullptr, &pitch);
    if (base == nullptr) return b;
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(base + static_cast<int64_t>(y) * pitch, pixels_ + static_cast<int64_t>(y) * width_,
                    static_cast<size_t>(width_) * 4);
    b->ReleasePixels(base);
    return b;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
    if (!valid_ || other == nullptr || !other->valid_) return;
    const int32_t w = std::min(width_, other->width_), h = std::min(height_, other->height_);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = pixels_[static_cast<int64_t>(y) * width_ + x];
            const uint32_t q = other->pixels_[static_cast<int64_t>(y) * other->width_ + x];
            const uint32_t grey = (((q >> 16) & 0xFF) + ((q >> 8) & 0xFF) + (q & 0xFF)) / 3;
            const uint32_t alpha = std::min(p >> 24, grey);
            p = (p & 0xFFFFFFu) | (alpha << 24);
        }
}

void CBitmap32::Resize(int32_t width, int32_t height) {
    if (!valid_ || (width == width_ && height == height_) || !SizeOk(width, height)) return;
    auto* out = static_cast<uint32_t*>(
        MemoryManager_Alloc(static_cast<uint64_t>(width) * height * 4, __FILE__, __LINE__, true));
    if (out == nullptr) return;
    for (int32_t y = 0; y < height; ++y) {
        const int64_t sy = static_cast<int64_t>(y) * height_ / height;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t sx = static_cast<int64_t>(x) * width_ / width;
            out[static_cast<int64_t>(y) * width + x] = pixels_[sy * width_ + sx];
        }
    }
    MemoryManager_FreeDefault(pixels_);
    pixels_ = out;
    width_ = width;
    height_ = height;
    byteSize_ = width * height * 4;
}
