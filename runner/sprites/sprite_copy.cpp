// Sprites made from other sprites: copies that share or duplicate the frames, and merges that append
// one sprite's frames to another.
#include <algorithm>
#include <cstdio>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_load.h"
#include "runner/sprites/sprite_nineslice.h"

namespace {

// A bitmap scaled to another size, nearest pixel.
CSpriteBitmap* Scaled(const CSpriteBitmap& b, int32_t width, int32_t height) {
    auto* out = new CSpriteBitmap;
    out->width = width;
    out->height = height;
    out->pixels.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int64_t sx = int64_t(x) * b.width / width, sy = int64_t(y) * b.height / height;
            const size_t at = size_t(sy) * size_t(b.width) + size_t(sx);
            if (at < b.pixels.size()) out->pixels[size_t(y) * size_t(width) + size_t(x)] = b.pixels[at];
        }
    return out;
}

// A copy of the frame's pixels: the bitmap when the sprite holds one, else read back from its texture.
CSpriteBitmap* FrameCopy(const CSprite& s, int32_t frame) {
    if (frame < static_cast<int32_t>(s.bitmaps.size()) && s.bitmaps[size_t(frame)])
        return new CSpriteBitmap(*s.bitmaps[size_t(frame)]);
    return Sprite_ReadFrameBitmap(&s, frame);
}

}  // namespace

bool CSprite::GenerateBitmaps() {
    if (kind != kSpriteBitmap) return false;
    for (CSpriteBitmap* b : bitmaps) delete b;
    bitmaps.clear();
    for (int32_t f = 0; f < frameCount; ++f) {
        CSpriteBitmap* b = Sprite_ReadFrameBitmap(this, f);
        if (!b) return false;
        bitmaps.push_back(b);
    }
    return true;
}

void CSprite::Assign(const CSprite* src) {
    if (!src || src == this || src->kind != kSpriteBitmap) return;
    const int32_t keptIndex = index;
    const char* keptName = name;
    Clear();
    index = keptIndex;
    name = keptName;
    width = src->width;
    height = src->height;
    bboxLeft = src->bboxLeft;
    bboxTop = src->bboxTop;
    bboxRight = src->bboxRight;
    bboxBottom = src->bboxBottom;
    transparent = src->transparent;
    smooth = src->smooth;
    preload = src->preload;
    bboxMode = src->bboxMode;
    collisionKind = src->collisionKind;
    originX = src->originX;
    originY = src->originY;
    frameCount = src->frameCount;
    maxRadius = src->maxRadius;
    // Masks in the game data stay where they are; the copy may read them as the source does.
    fileMasks = src->fileMasks;
    fileMaskCount = src->fileMaskCount;
    separateMasks = src->separateMasks;
    if (src->frames && !src->ownsEntries) {
        // Entries in the game data are shared; the list of them is the copy's own.
        fileFrames.assign(src->frames, src->frames + src->frameCount);
        frames = fileFrames.data();
    } else {
        // Owned frames are copied as pixels (read back when the source holds none) with new entries.
        for (int32_t f = 0; f < src->frameCount; ++f) {
            CSpriteBitmap* b = FrameCopy(*src, f);
            if (!b) {
                if (MainConsole)
                    MainConsole->Output("CSprite::Assign() Error duplicating TPE data for sprite %d\n",
                                        src->index);
                b = new CSpriteBitmap{width, height,
                                      std::vector<uint32_t>(size_t(width) * size_t(height), 0)};
            }
            bitmaps.push_back(b);
        }
        CreateTextures(false);
        CreateFrameEntries();
    }
    BuildMasks();
    if (src->nineSlice) {
        SetNineSlice(NineSlice_New());
        *nineSlice = *src->nineSlice;
    }
    // The frames keep following the source's sequence.
    SetSequence(src->sequence);
}

void CSprite::AddFromSprite(const CSprite* src) {
    if (!src || src->kind != kSpriteBitmap) return;
    if (fromFile) {
        Error_Raise(
            "sprite_merge() requires the destination sprite to have been either duplicated or loaded "
            "dynamically");
        return;
    }
    if (frameCount <= 0) {
        width = src->width;
        height = src->height;
    } else if (bitmaps.empty() && !GenerateBitmaps()) {
        return;
    }
    fileFrames.clear();
    if (!ownsEntries) frames = nullptr;
    for (int32_t f = 0; f < src->frameCount; ++f) {
        CSpriteBitmap* b = FrameCopy(*src, f);
        if (!b) continue;
        if (b->width != width || b->height != height) {
            CSpriteBitmap* s = Scaled(*b, width, height);
            delete b;
            b = s;
        }
        bitmaps.push_back(b);
    }
    frameCount = static_cast<int32_t>(bitmaps.size());
    CreateTextures(false);
    CreateFrameEntries();
    ComputeBoundingBox();
    BuildMasks();
}

void CSprite::LoadFromBitmap(const uint32_t* pixels, int32_t w, int32_t h, int32_t collision,
                             bool transparent, bool smooth, bool preload, int32_t originX, int32_t originY,
                             bool copyUnchanged) {
    SpriteLoadFlags flags;
    flags.precise = collision != kCollisionRectangle;
    flags.removeBackground = transparent;
    flags.smooth = smooth;
    flags.preload = preload;
    flags.originX = originX;
    flags.originY = originY;
    flags.copyUnchanged = copyUnchanged;
    LoadFromPixels(pixels, w, h, 1, flags);
    this->preload = preload;
}

const CSpriteBitmap* CSprite::GetFrameBitmap(int32_t frame) const {
    if (kind != kSpriteBitmap || frame < 0 || frame >= frameCount ||
        frame >= static_cast<int32_t>(bitmaps.size()))
        return nullptr;
    const CSpriteBitmap* b = bitmaps[size_t(frame)];
    return b && b->width == width && b->height == height ? b : nullptr;
}

void CSprite::AddFromSurface(const uint32_t* pixels, int32_t w, int32_t h, bool removeBackground,
                             bool smooth) {
    if (!pixels || w <= 0 || h <= 0 || kind != kSpriteBitmap) return;
    if (frameCount <= 0) {
        width = w;
        height = h;
    }
    CSpriteBitmap given;
    given.width = w;
    given.height = h;
    given.pixels.assign(pixels, pixels + size_t(w) * size_t(h));
    SpriteLoadFlags flags;
    flags.removeBackground = removeBackground;
    flags.smooth = smooth;
    flags.copyUnchanged = !removeBackground;
    Sprite_ConvertPixels(given.pixels.data(), w, h, flags);
    fileFrames.clear();
    if (!ownsEntries) frames = nullptr;
    bitmaps.push_back(Scaled(given, width, height));
    frameCount = static_cast<int32_t>(bitmaps.size());
    CreateTextures(false);
    CreateFrameEntries();
    ComputeBoundingBox();
    BuildMasks();
}

void CSprite::SetAlphaFromSprite(const CSprite* src) {
    if (!src || src->frameCount <= 0) return;
    if (frames && !ownsEntries) {
        Error_Raise("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (src->frames && !src->ownsEntries) {
        Error_Raise("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        CSpriteBitmap* d = bitmaps[i];
        const CSpriteBitmap* from = src->bitmaps.empty() ? nullptr : src->bitmaps[i % src->bitmaps.size()];
        if (!d || !from) continue;
        // Over the overlap, the source's brightness caps the destination's alpha.
        const int32_t w = std::min(d->width, from->width), h = std::min(d->height, from->height);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t s = from->pixels[size_t(y) * size_t(from->width) + size_t(x)];
                uint32_t& p = d->pixels[size_t(y) * size_t(d->width) + size_t(x)];
                const uint32_t grey = ((s & 0xFF) + ((s >> 8) & 0xFF) + ((s >> 16) & 0xFF)) / 3;
                p = (p & 0xFFFFFFu) | (std::min(p >> 24, grey) << 24);
            }
    }
    CreateTextures(false);
    CreateFrameEntries();
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    if (destination < 0 || destination >= Sprite_Count() || !Sprite_Exists(source)) return false;
    Sprite_EnsureSlot(destination)->Assign(Sprite_Data(source));
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    const CSprite* src = Sprite_Data(index);
    if (!src) return -1;
    const int32_t n = Sprite_CreateNew();
    CSprite* copy = Sprite_Data(n);
    copy->Assign(src);
    if (copy->bitmaps.empty() && copy->GenerateBitmaps()) {
        // Entries of frames stored smaller on their page keep their full crop size in the copy.
        std::vector<TPageEntry> kept;
        for (int32_t f = 0; copy->frames && f < copy->frameCount; ++f)
            kept.push_back(copy->frames[f] ? *copy->frames[f] : TPageEntry{});
        copy->fileFrames.clear();
        copy->frames = nullptr;
        copy->CreateTextures(false);
        copy->CreateFrameEntries();
        for (size_t f = 0; f < kept.size() && f < size_t(copy->ownedEntryCount); ++f) {
            const TPageEntry& old = kept[f];
            TPageEntry* e = copy->frames[f];
            if (old.width <= 0 || old.height <= 0) continue;
            e->cropWidth = static_cast<int16_t>(e->cropWidth * (old.cropWidth / old.width));
            e->cropHeight = static_cast<int16_t>(e->cropHeight * (old.cropHeight / old.height));
            e->frameWidth = e->cropWidth;
            e->frameHeight = e->cropHeight;
        }
        copy->BuildMasks();
    }
    return n;
}

int32_t Sprite_CreatePlaceholder(int32_t index) {
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return index;
    // The circle is drawn here rather than on a surface, so that a placeholder needs no render target.
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFF;
    std::vector<uint32_t> pixels(64 * 64, 0);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 32.0f, dy = static_cast<float>(y) + 0.5f - 32.0f;
            if (dx * dx + dy * dy <= 32.0f * 32.0f)
                pixels[static_cast<size_t>(y * 64 + x)] = 0xFF000000u | colour;
        }
    sprite->LoadFromBitmap(pixels.data(), 64, 64, kCollisionPrecise, true, true, false, 0, 0, false);
    return index;
}
