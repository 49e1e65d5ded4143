// Sprites made and replaced at run time from image files in the save area or beside the game: the
// strip loader, raw texture blocks, and the event 60 report of the asynchronous form.
#include "runner/sprites/sprite_load.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/bitmap.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/files/save_area.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"

namespace {

bool IsVectorFile(const char* name) {
    const size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".kks") == 0;
}

bool FileFound(const char* name) {
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

uint32_t Le32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint32_t Le24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

void ClearKeepingIdentity(CSprite* s) {
    const int32_t index = s->index;
    const char* name = s->name;
    s->Clear();
    s->index = index;
    s->name = name;
}

// Rebuilds what the frames feed: textures, entries, the box and the masks.
void Rebuild(CSprite* s, bool raw) {
    s->CreateTextures(raw);
    s->CreateFrameEntries();
    s->ComputeBoundingBox();
    s->BuildMasks();
}

void Place(CSprite* s, const SpriteLoadFlags& f) {
    s->bboxMode = kBBoxAutomatic;
    s->preload = true;
    s->collisionKind = f.precise ? kCollisionPrecise : kCollisionRectangle;
    s->originX = f.originX;
    s->originY = f.originY;
}

// A raw texture block: the tag, then the width and height as 24-bit words at bytes 7 and 10.
bool LoadRawTexture(CSprite* s, const uint8_t* data, int32_t size, const SpriteLoadFlags& f) {
    if (size < 13) return false;
    const auto w = static_cast<int32_t>(Le24(data + 7)), h = static_cast<int32_t>(Le24(data + 10));
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
    // A block shorter than its pixels is refused rather than read past its end.
    if (w <= 0 || h <= 0 || bytes > uint64_t(size)) return false;
    ClearKeepingIdentity(s);
    auto* b = new CSpriteBitmap;
    b->width = w;
    b->height = h;
    b->pixels.resize(size_t(w) * size_t(h));
    std::memcpy(b->pixels.data(), data, size_t(bytes));
    s->bitmaps.push_back(b);
    s->frameCount = 1;
    s->width = w;
    s->height = h;
    Place(s, f);
    Rebuild(s, true);
    return true;
}

}  // namespace

void Sprite_ConvertPixels(uint32_t* pixels, int32_t w, int32_t h, const SpriteLoadFlags& f) {
    // Converted images are opaque until the background is taken out; copies keep their own alpha.
    if (!f.copyUnchanged)
        for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) pixels[i] |= 0xFF000000u;
    if (f.removeBackground) Bitmap_RemoveBackground(pixels, w, h, f.smooth);
}

uint8_t* Sprite_ReadNamedFile(const char* name, int32_t* size) {
    void* block = nullptr;
    if (LoadSave_SaveFileExists(name)) block = LoadSave_ReadSaveFile(name, size);
    if (!block && LoadSave_BundleFileExists(name)) block = LoadSave_ReadBundleFile(name, size);
    return static_cast<uint8_t*>(block);
}

bool Sprite_ReadFileInto(const char* name, void (*done)(void* block, int32_t size, void* user), void* user) {
    int32_t size = 0;
    if (LoadSave_SaveFileExists(name)) {
        void* data = LoadSave_ReadSaveFile(name, &size);
        done(data, size, user);
        return true;
    }
    if (!LoadSave_BundleFileExists(name)) return false;
    if (LoadSave_ReadBundleFileAsync(name, done, user)) return true;
    void* data = LoadSave_ReadBundleFile(name, &size);
    done(data, size, user);
    return true;
}

bool Sprite_IsSkeletonFile(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    return n >= 5 && strcasecmp(name + n - 5, ".json") == 0;
}

void* Sprite_DecodeImage(const uint8_t* data, size_t size, int32_t* w, int32_t* h) {
    if (!data || size < 4) return nullptr;
    const uint32_t tag = Le32(data);
    if (tag == 0x474E5089u) return Image_DecodePNG(data, size, w, h, false);
    if (tag == 0x716F6966u || tag == 0x716F7A32u) return QoifImage_Decode(data, size, w, h);
    if (tag == 0x38464947u) return ReadGIF(data, size, w, h, false, false);
    if ((tag & 0xFFFFFFu) == 0xFFD8FFu) return Image_DecodeJPEG(data, size, w, h);
    return nullptr;
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames,
                             const SpriteLoadFlags& f) {
    CSprite* s = this;

    ClearKeepingIdentity(s);
    s->transparent = f.removeBackground;
    s->smooth = f.smooth;
    const int32_t n = frames <= 0 ? 1 : frames;
    if (!pixels || w <= 0 || h <= 0) {
        if (MainConsole) MainConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return true;
    }
    const int32_t fw = w / n;
    std::vector<uint32_t> strip(pixels, pixels + size_t(w) * size_t(h));
    Sprite_ConvertPixels(strip.data(), w, h, f);
    for (int32_t i = 0; i < n; ++i) {
        auto* b = new CSpriteBitmap;
        b->width = fw;
        b->height = h;
        b->pixels.resize(size_t(fw) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&b->pixels[size_t(y) * size_t(fw)], &strip[size_t(y) * size_t(w) + size_t(i * fw)],
                        size_t(fw) * 4);
        s->bitmaps.push_back(b);
    }
    s->frameCount = n;
    s->width = fw;
    s->height = h;
    Place(s, f);
    Rebuild(s, false);
    return true;
}

void CSprite::ApplyLoadedStrip(const uint32_t* pixels, int32_t w, int32_t h,
                               const std::vector<TPageEntry>& entries, const int32_t bounds[4], int32_t x,
                               int32_t y) {
    ClearKeepingIdentity(this);
    const auto n = static_cast<int32_t>(entries.size());
    if (!pixels || w <= 0 || h <= 0 || n <= 0) return;
    transparent = false;
    smooth = false;
    frameCount = n;
    width = w / n;
    height = h;
    bboxMode = kBBoxAutomatic;
    preload = true;
    collisionKind = kCollisionRectangle;
    originX = x;
    originY = y;
    TBitmapPixels image{w, h, const_cast<uint32_t*>(pixels)};
    const int32_t texture = GR_Texture_AddFromBitmap32(&image);
    if (texture >= 0) GR_Texture_Preload(texture);
    textures = {texture};
    ownsEntries = true;
    ownedEntryCount = n;
    frames = new TPageEntry*[static_cast<size_t>(n)];
    for (int32_t i = 0; i < n; ++i) {
        frames[i] = new TPageEntry(entries[static_cast<size_t>(i)]);
        frames[i]->page = static_cast<int16_t>(texture);
        GR_TPE_Register(frames[i]);
    }
    bboxLeft = static_cast<float>(bounds[0]);
    bboxRight = static_cast<float>(bounds[1]);
    bboxTop = static_cast<float>(bounds[2]);
    bboxBottom = static_cast<float>(bounds[3]);
    ComputeMaxRadius();
}

bool CSprite::LoadFromFile(const char* name, int32_t frames, const SpriteLoadFlags& f) {
    CSprite* s = this;
    if (Sprite_IsSkeletonFile(name)) {
        CSkeletonSprite* skeleton = CSkeletonSprite::LoadFromFile(name, -1);
        if (skeleton->IsValid()) {
            Sprite_BecomeSkeleton(s, skeleton, f.originX, f.originY);
            return true;
        }
        // Not a skeleton after all: the file is tried as an image of that name.
        delete skeleton;
    }

    int32_t size = 0;
    uint8_t* data = Sprite_ReadNamedFile(name, &size);
    if (!data) return false;
    bool ok = false;
    if (size >= 4 && Le32(data) == 0x5CA1AB13u) {
        ok = LoadRawTexture(s, data, size, f);
    } else {
        int32_t w = 0, h = 0;
        void* pixels = Sprite_DecodeImage(data, size_t(size), &w, &h);
        if (pixels) {
            ok = s->LoadFromPixels(static_cast<const uint32_t*>(pixels), w, h, frames, f);
            ReadPNG_FreeImage(pixels);
        }
    }
    MemoryManager_Free(data, false);
    return ok;
}

bool CSprite::LoadVectorFile(const char* name, int32_t x, int32_t y) {
    int32_t size = 0;
    uint8_t* data = Sprite_ReadNamedFile(name, &size);
    if (!data) return false;
    // The vector records copy what they read: the file block is not kept.
    const bool ok = LoadVectorData(data, size_t(std::max(size, 0)), x, y, nullptr);
    MemoryManager_Free(data, false);
    return ok;
}

int32_t Sprite_Add(const char* name, int32_t frames, const SpriteLoadFlags& flags, bool placeholder) {
    if (!name) return -1;
    if (Sprite_IsAddress(name)) {
        const int32_t index = Sprite_CreateNew();
        Sprite_StartAddDownload(index, name, frames, flags, placeholder);
        return index;
    }
    if (!FileFound(name)) return -1;
    const int32_t index = Sprite_CreateNew();
    SpriteLoadFlags f = flags;
    f.copyUnchanged = !f.removeBackground;
    CSprite* s = Sprite_Data(index);
    if (IsVectorFile(name) ? !s->LoadVectorFile(name, f.originX, f.originY)
                           : !s->LoadFromFile(name, frames, f)) {
        Sprite_RemoveLast();
        return -1;
    }
    return index;
}

int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t originX, int32_t originY, bool prefetch) {
    if (!name) name = "";
    if (Sprite_IsAddress(name)) {
        const int32_t index = Sprite_CreateNew();
        Sprite_StartAddExtDownload(index, name, frames, originX, originY, prefetch);
        return index;
    }
    if (!FileFound(name)) {
        ImageLoadRequest_PostEvent(name, -1, 0, -3);
        return -1;
    }
    const int32_t index = Sprite_CreateNew();
    if (IsVectorFile(name)) {
        // Read at once: the vector road posts an event only when it fails.
        if (Sprite_Data(index)->LoadVectorFile(name, originX, originY)) return index;
        Sprite_RemoveLast();
        ImageLoadRequest_PostEvent(name, -1, 0, -4);
        return -1;
    }
    Sprite_Data(index)->LoadFromFileAsync(name, frames, originX, originY, prefetch,
                                          !LoadSave_SaveFileExists(name));
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, const SpriteLoadFlags& flags) {
    if (index < 0 || index >= Sprite_Count() || !name) return false;
    if (Sprite_IsAddress(name)) {
        Sprite_EnsureSlot(index);
        Sprite_StartAddDownload(index, name, frames, flags, false);
        return false;
    }
    if (!FileFound(name)) return false;
    CSprite* s = Sprite_EnsureSlot(index);
    SpriteLoadFlags f = flags;
    f.copyUnchanged = !f.removeBackground;
    const bool ok = s->LoadFromFile(name, frames, f);
    Sprite_DirtyInstanceBBoxes(index);
    return ok;
}
