// Images in main memory. IBitmap is a bitmap of one of seven pixel formats over an image block (a
// 52-byte header and packed rows); TBitmap implements it, and BitmapLoader hands out such bitmaps
// from decoded pixels. CBitmap32 is the sprites' working form: packed 0xAARRGGBB pixels (bytes blue,
// green, red, alpha) with the operations sprite building needs.
#pragma once

#include <cstddef>
#include <cstdint>

// Format codes: 1 (1 bit), 2 (4 bits), 3 (8), 4 (15), 5 (16), 6 (24), 7 (32 bits per pixel).
constexpr int32_t kBitmapFormat24 = 6;
constexpr int32_t kBitmapFormat32 = 7;
constexpr int32_t kBitmapHeaderSize = 52;

class IBitmap {
  public:
    virtual ~IBitmap() = default;
    virtual int32_t SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    // The pixel base; allocates a zero-filled block first when there is none.
    virtual uint8_t* GetPixels(int32_t row, uint8_t** rowPointer, int32_t* pitch) = 0;
    virtual void ReleasePixels(uint8_t* base) = 0;
    virtual void Assign(IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual void* GetAttachment() = 0;
    // Takes ownership of a memory-manager block; a header that does not fit the block leaves the
    // bitmap empty (the block is still taken and freed).
    virtual int32_t AttachImage(uint8_t* block, int32_t size) = 0;
};

class TBitmap : public IBitmap {
  public:
    static TBitmap* Create();
    ~TBitmap() override;
    int32_t SetWidth(int32_t width) override;
    int32_t GetWidth() override { return width_; }
    int32_t SetHeight(int32_t height) override;
    int32_t GetHeight() override { return height_; }
    int32_t SetFormat(int32_t format) override;
    int32_t GetFormat() override { return format_; }
    uint8_t* GetPixels(int32_t row, uint8_t** rowPointer, int32_t* pitch) override;
    void ReleasePixels(uint8_t*) override {}
    void Assign(IBitmap* other) override;
    void FreePixels() override;
    void* GetAttachment() override { return attachment_; }
    int32_t AttachImage(uint8_t* block, int32_t size) override;
    int32_t ChangeCount() const { return changes_; }
    int32_t Pitch() const { return pitch_; }

  private:
    TBitmap() = default;
    void Changed() { ++changes_; }
    void UpdatePitch();
    // Takes width, height, format and pixels from the block's header; false when they do not fit.
    bool ReadHeader(bool formatFromBits);

    uint8_t* block_ = nullptr;
    void* attachment_ = nullptr;
    uint8_t* pixels_ = nullptr;
    size_t blockSize_ = 0;
    int32_t format_ = kBitmapFormat32;
    int32_t width_ = 0, height_ = 0, pitch_ = 0;
    int32_t changes_ = -1;
};

int32_t Bitmap_Pitch(int32_t format, int32_t width);

class IBitmapLoader {
  public:
    virtual ~IBitmapLoader() = default;
    virtual bool HasMultipleFrames() = 0;
    virtual int32_t GetFrameCount() = 0;
    virtual TBitmap* CreateFrameBitmap(int32_t index) = 0;
};

class BitmapLoader : public IBitmapLoader {
  public:
    ~BitmapLoader() override;
    bool HasMultipleFrames() override { return false; }
    int32_t GetFrameCount() override { return frames_; }
    TBitmap* CreateFrameBitmap(int32_t index) override;

  private:
    friend BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);
    uint8_t* block_ = nullptr;
    size_t size_ = 0;
    int32_t frames_ = 1;
};
// Null for a size that is not positive or too large.
BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height);

struct BitmapBounds {
    float left, top, right, bottom;
};

// In place over 32-bit pixels (alpha in the top byte): every pixel of the colour of the last row's
// first pixel becomes transparent and takes the colour of its first opaque neighbour (left, right,
// above, below); with smooth, each transparent pixel takes 32 of alpha from its opaque neighbours.
void Bitmap_RemoveBackground(uint32_t* pixels, int32_t width, int32_t height, bool smooth);

class CBitmap32 {
  public:
    struct Data {
        int32_t byteSize;
        uint32_t* pixels;
    };
    // From any IBitmap: opaque pixels; optionally the background colour (the last row's first pixel)
    // made transparent, and its edges softened.
    CBitmap32(IBitmap* source, bool removeBackground, bool smooth);
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    static CBitmap32* CBitmap32Filled(int32_t width, int32_t height, uint32_t colour);
    // From a 32-bit IBitmap, keeping its alpha.
    static CBitmap32* CBitmap32FromBitmap(IBitmap* source, bool removeBackground, bool smooth);
    static CBitmap32* CBitmap32FromTBitmap(TBitmap* source, bool removeBackground, bool smooth,
                                           bool keepAlpha);
    static CBitmap32* CBitmap32Copy(const CBitmap32& other);
    static CBitmap32* CBitmap32Part(const CBitmap32& other, int32_t x, int32_t y, int32_t width,
                                    int32_t height);

    bool IsValid() const { return valid_; }
    Data GetData() const { return Data{byteSize_, pixels_}; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    BitmapBounds GetOpaqueBounds() const;
    TBitmap* ToTBitmap() const;
    void SetAlphaFromBitmap(const CBitmap32* other);
    void Resize(int32_t width, int32_t height);

  private:
    CBitmap32() = default;
    bool Allocate(int32_t width, int32_t height);
    void Free();
    void RemoveBackground(bool smooth);

    bool valid_ = false;
    int32_t width_ = 0, height_ = 0, byteSize_ = 0;
    uint32_t* pixels_ = nullptr;
};
