// Drawing a sprite frame: each operation picks the frame, culls against the view and hands the frame's
// page entry (or whole texture) to the textured-quad drawing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/code/profile_sections.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/core/memory/memory.h"
#include "runner/objects/instance/instance.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_nineslice.h"
#include "runner/sprites/sprite_vector.h"

namespace {

constexpr const char* kNineSliceRefusal =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

float Radians(float degrees) {
    return (degrees * 3.1415927f) / 180.0f;
}

void Failed(int32_t number, const CSprite* s) {
    if (!MainConsole) return;
    if (number == 0)
        MainConsole->Output("Error attempting to draw sprite %s\n", s->name ? s->name : "");
    else
        MainConsole->Output("Error attempting to draw sprite (%d) %s\n", number, s->name ? s->name : "");
}

bool CullingOn() {
    return !GR_GetSpriteCullingOff();
}

}  // namespace

bool Sprite_IsInViewFrustum(float x, float y, float z, float radius) {
    float w[16];
    GR_GetMatrix(kMatrixWorld, w);
    const float px = x * w[0] + y * w[4] + z * w[8] + w[12];
    const float py = x * w[1] + y * w[5] + z * w[9] + w[13];
    const float pz = x * w[2] + y * w[6] + z * w[10] + w[14];
    float scale = 0;
    for (int c = 0; c < 3; ++c)
        scale = std::max(scale, std::sqrt(w[c] * w[c] + w[c + 4] * w[c + 4] + w[c + 8] * w[c + 8]));
    const float rad = radius * scale;
    const float* planes = GR_GetFrustumPlanes();
    if (!planes) return true;
    for (int p = 0; p < 6; ++p) {
        const float* pl = planes + p * 4;
        const float len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
        if (len <= 0) continue;
        if ((pl[0] * px + pl[1] * py + pl[2] * pz + pl[3]) / len < -rad) return false;
    }
    return true;
}

void CSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_SPRITE_DRAW);
    if (DrawsNoFrame(frame)) return;
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(frame)));
    if (kind != kSpriteSkeleton && CullingOn()) {
        const float r = std::max(std::fabs(static_cast<float>(maxRadius) * xscale),
                                 std::fabs(static_cast<float>(maxRadius) * yscale));
        if (!Sprite_IsInViewFrustum(x, y, GR_GetDepth(), r)) return;
    }
    if (kind == kSpriteVector) {
        DrawVectorFrame(f, static_cast<float>(originX), static_cast<float>(originY), x, y, xscale, yscale,
                        angle, colour, alpha);
        return;
    }
    if (kind == kSpriteSkeleton) {
        if (skeleton) skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha, this);
        return;
    }
    if (kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Sprite_NineSliceDraw(*this, x, y, static_cast<float>(width) * xscale,
                             static_cast<float>(height) * yscale, angle, colour, alpha, f, false);
        return;
    }
    bool ok;
    if (frames)
        ok = GR_TPE_DrawExt(frames[f], static_cast<float>(originX), static_cast<float>(originY), x, y, xscale,
                            yscale, Radians(angle), colour, alpha);
    else
        ok = GR_Texture_DrawExt(GetTexture(f), static_cast<float>(originX), static_cast<float>(originY), x, y,
                                xscale, yscale, Radians(angle), colour, alpha);
    if (!ok) Failed(0, this);
}

void CSprite::DrawForInstance(CInstance* inst) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_SPRITE_DRAW);
    if (frameCount < 1 || !inst) return;
    const float index = inst->GetImageIndex();
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(index)));
    const float x = inst->x, y = inst->y;
    if (kind != kSpriteSkeleton && CullingOn()) {
        const float r = std::max(std::fabs(static_cast<float>(maxRadius) * inst->imageXScale),
                                 std::fabs(static_cast<float>(maxRadius) * inst->imageYScale));
        if (!Sprite_IsInViewFrustum(x, y, GR_GetDepth(), r)) return;
    }
    if (kind == kSpriteVector) {
        DrawVectorFrame(f, static_cast<float>(originX), static_cast<float>(originY), x, y, inst->imageXScale,
                        inst->imageYScale, inst->imageAngle, inst->imageBlend, inst->imageAlpha);
        return;
    }
    if (kind == kSpriteSkeleton) {
        DrawSkeletonForInstance(inst, inst->imageXScale, inst->imageYScale, inst->imageAngle,
                                inst->imageBlend, inst->imageAlpha);
        return;
    }
    if (kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Sprite_NineSliceDraw(*this, x, y, static_cast<float>(width) * inst->imageXScale,
                             static_cast<float>(height) * inst->imageYScale, inst->imageAngle,
                             inst->imageBlend, inst->imageAlpha, f, false);
        return;
    }
    const float a = Radians(inst->imageAngle);
    if (frames) {
        if (!GR_TPE_DrawExt(frames[f], static_cast<float>(originX), static_cast<float>(originY), x, y,
                            inst->imageXScale, inst->imageYScale, a, inst->imageBlend, inst->imageAlpha))
            Failed(3, this);
    } else if (!GR_Texture_DrawExt(GetTexture(f), static_cast<float>(originX), static_cast<float>(originY), x,
                                   y, inst->imageXScale, inst->imageYScale, a, inst->imageBlend,
                                   inst->imageAlpha)) {
        Failed(4, this);
    }
}

void CSprite::DrawSkeletonForInstance(CInstance* inst, float xscale, float yscale, float angle,
                                      uint32_t colour, float alpha) {
    // The frames the image index wrapped past since the last draw count as steps forward.
    const float frame = inst->GetImageIndex() + inst->wrapCarry;
    inst->wrapCarry = 0;
    CInstance* saved = g_CurrentDrawInstance;
    g_CurrentDrawInstance = inst;
    if (skeleton) skeleton->Draw(frame, inst->x, inst->y, xscale, yscale, angle, colour, alpha, this);
    g_CurrentDrawInstance = saved;
}

void CSprite::DrawUnscaled(int32_t f, int32_t nineSliceFrame, float x, float y, int32_t entryFailure,
                           int32_t textureFailure) {
    if (kind == kSpriteVector) {
        DrawVectorFrame(f, static_cast<float>(originX), static_cast<float>(originY), x, y, 1, 1, 0, 0xFFFFFF,
                        1);
        return;
    }
    if (kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Sprite_NineSliceDraw(*this, x, y, static_cast<float>(width), static_cast<float>(height), 0, 0xFFFFFF,
                             1, nineSliceFrame, false);
        return;
    }
    const float dx = x - static_cast<float>(originX), dy = y - static_cast<float>(originY);
    if (frames) {
        if (!GR_TPE_Draw(frames[f], dx, dy)) Failed(entryFailure, this);
    } else if (!GR_Texture_Draw(GetTexture(f), dx, dy)) {
        Failed(textureFailure, this);
    }
}

bool CSprite::CulledUnscaled(float x, float y) const {
    return kind != kSpriteSkeleton && CullingOn() &&
           !Sprite_IsInViewFrustum(x, y, GR_GetDepth(), static_cast<float>(maxRadius));
}

void CSprite::DrawSimple(float frame, float x, float y) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_SPRITE_DRAW_SIMPLE);
    if (DrawsNoFrame(frame)) return;
    if (kind == kSpriteSkeleton) {
        if (skeleton) skeleton->Draw(frame, x, y, 1, 1, 0, 0xFFFFFF, 1, this);
        return;
    }
    if (CulledUnscaled(x, y)) return;
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(frame)));
    DrawUnscaled(f, f, x, y, 7, 6);
}

void CSprite::DrawForInstanceSimple(CInstance* inst) {
    ProfileScope section(PROFILE_RUNNER, PROFILE_SPRITE_DRAW_SIMPLE);
    if (frameCount < 1 || !inst) return;
    if (CulledUnscaled(inst->x, inst->y)) return;
    if (kind == kSpriteSkeleton) {
        DrawSkeletonForInstance(inst, 1, 1, 0, 0xFFFFFF, 1);
        return;
    }
    const float index = inst->GetImageIndex();
    // Truncated, then wrapped: -0.5 shows frame 0 here, where the other draws floor it to the last.
    const int32_t f = WrapFrame(static_cast<int32_t>(index));
    // The nine-slice draw takes the index wrapped first and truncated after.
    const auto count = static_cast<float>(frameCount);
    float wrapped = std::fmod(index, count);
    if (wrapped < 0) wrapped += count;
    DrawUnscaled(f, static_cast<int32_t>(wrapped), inst->x, inst->y, 9, 8);
}

void CSprite::DrawStretched(float frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
    if (DrawsNoFrame(frame) || w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    if (kind == kSpriteVector) {
        DrawVectorFrame(static_cast<int32_t>(frame), 0, 0, x, y, w / static_cast<float>(width),
                        h / static_cast<float>(height), 0, colour, alpha);
        return;
    }
    if (kind != kSpriteBitmap) return;
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(frame)));
    if (NineSliceEnabled()) {
        Sprite_NineSliceDraw(*this, x, y, w, h, 0, colour, alpha, f, true);
        return;
    }
    const float sx = w / static_cast<float>(width), sy = h / static_cast<float>(height);
    if (frames) {
        if (!GR_TPE_DrawExt(frames[f], 0, 0, x, y, sx, sy, 0, colour, alpha)) Failed(10, this);
    } else if (!GR_Texture_DrawExt(GetTexture(f), 0, 0, x, y, sx, sy, 0, colour, alpha)) {
        Failed(11, this);
    }
}

void CSprite::DrawPart(float frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) {
    if (DrawsNoFrame(frame) || kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Error_Raise(kNineSliceRefusal);
        return;
    }
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(frame)));
    if (frames) {
        if (!GR_TPE_DrawPart(frames[f], left, top, w, h, x, y, xscale, yscale, 0, colour, alpha))
            Failed(12, this);
    } else if (!GR_Texture_DrawPart(GetTexture(f), left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)) {
        Failed(13, this);
    }
}

void CSprite::DrawGeneral(float frame, float left, float top, float w, float h, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, float alpha) {
    if (DrawsNoFrame(frame) || kind != kSpriteBitmap) return;
    const float a = Radians(angle);
    if (CullingOn()) {
        const float W = w * xscale, H = h * yscale;
        const float cx = x + (W * std::cos(a) + H * std::sin(a)) / 2;
        const float cy = y + (H * std::cos(a) - W * std::sin(a)) / 2;
        if (!Sprite_IsInViewFrustum(cx, cy, GR_GetDepth(), std::sqrt(W * W + H * H) / 2)) return;
    }
    if (NineSliceEnabled()) {
        Error_Raise(kNineSliceRefusal);
        return;
    }
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(frame)));
    if (frames) {
        if (!GR_TPE_DrawGeneral(frames[f], left, top, w, h, x, y, xscale, yscale, a, c1, c2, c3, c4, alpha))
            Failed(14, this);
    } else if (!GR_Texture_DrawGeneral(GetTexture(f), left, top, w, h, x, y, xscale, yscale, a, c1, c2, c3,
                                       c4, alpha)) {
        Failed(15, this);
    }
}

void CSprite::DrawPos(float frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha) {
    if (DrawsNoFrame(frame)) return;
    if (NineSliceEnabled()) {
        Error_Raise(kNineSliceRefusal);
        return;
    }
    if (!frames) return;
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(frame)));
    if (!GR_TPE_DrawPos(frames[f], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) Failed(5, this);
}

void CSprite::DrawTiled(float frame, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                        float areaX, float areaY, float areaWidth, float areaHeight, uint32_t colour,
                        float alpha) {
    if (DrawsNoFrame(frame)) return;
    if (kind == kSpriteVector) {
        DrawVectorTiled(WrapFrame(static_cast<int32_t>(std::floor(frame))), x, y, xscale, yscale, tileH,
                        tileV, areaX, areaY, areaWidth, areaHeight, colour, alpha);
        return;
    }
    if (kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Error_Raise(kNineSliceRefusal);
        return;
    }
    const int32_t f = WrapFrame(static_cast<int32_t>(std::floor(frame)));
    if (frames) {
        if (!GR_TPE_DrawTiled(frames[f], static_cast<float>(originX), static_cast<float>(originY), x, y,
                              xscale, yscale, tileH, tileV, colour, alpha))
            Failed(16, this);
    } else if (!GR_Texture_DrawTiled(GetTexture(f), static_cast<float>(originX), static_cast<float>(originY),
                                     x, y, xscale, yscale, tileH, tileV, areaX, areaY, areaWidth, areaHeight,
                                     colour, alpha)) {
        Failed(17, this);
    }
}

CSpriteBitmap* Sprite_ReadFrameBitmap(const CSprite* sprite, int32_t frame) {
    if (!sprite || sprite->kind != kSpriteBitmap || sprite->frameCount <= 0 || frame < 0 ||
        frame >= sprite->frameCount)
        return nullptr;
    const TPageEntry* e = sprite->GetTPE(frame);
    TPageEntry whole{};
    int32_t page = -1;
    if (e) {
        page = e->page;
    } else {
        page = sprite->GetTexture(frame);
        const TexturePage* p = GR_Texture_Find(page);
        if (!p) return nullptr;
        whole = TPageEntry{0,
                           0,
                           p->width,
                           p->height,
                           0,
                           0,
                           p->width,
                           p->height,
                           p->width,
                           p->height,
                           static_cast<int16_t>(page)};
        e = &whole;
    }
    if (e->width <= 0 || e->height <= 0) return nullptr;
    if (!GR_Texture_EnsureLoaded(page, false, true, true, true)) return nullptr;
    GPUTexture* texture = GR_Texture_GetD3DTexture(page);
    if (!texture) return nullptr;
    if (texture->kind != kFormatRGBA8) {
        Error_Raise("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                    GR_Surface_FormatName(texture->kind), GR_Surface_FormatName(kFormatRGBA8));
        return nullptr;
    }
    uint8_t* px = GR_D3D_ReadTexturePixels(texture, e->x, e->y, e->width, e->height);
    if (!px) return nullptr;
    const float sx = static_cast<float>(e->cropWidth) / static_cast<float>(e->width);
    const float sy = static_cast<float>(e->cropHeight) / static_cast<float>(e->height);
    auto* b = new CSpriteBitmap;
    b->width = std::max<int32_t>(e->cropWidth, static_cast<int32_t>(static_cast<float>(e->frameWidth) * sx));
    b->height =
        std::max<int32_t>(e->cropHeight, static_cast<int32_t>(static_cast<float>(e->frameHeight) * sy));
    b->pixels.assign(static_cast<size_t>(b->width) * static_cast<size_t>(b->height), 0);
    const int32_t ox =
        std::min(static_cast<int32_t>(static_cast<float>(e->xOffset) * sx), b->width - e->cropWidth);
    const int32_t oy =
        std::min(static_cast<int32_t>(static_cast<float>(e->yOffset) * sy), b->height - e->cropHeight);
    for (int32_t y = 0; y < e->cropHeight; ++y)
        for (int32_t x = 0; x < e->cropWidth; ++x) {
            const int32_t srcX =
                std::min<int32_t>(static_cast<int32_t>(static_cast<float>(x) / sx), e->width - 1);
            const int32_t srcY =
                std::min<int32_t>(static_cast<int32_t>(static_cast<float>(y) / sy), e->height - 1);
            uint32_t v;
            std::memcpy(
                &v,
                px + (static_cast<size_t>(srcY) * static_cast<size_t>(e->width) + static_cast<size_t>(srcX)) *
                         4,
                4);
            b->pixels[static_cast<size_t>(y + oy) * static_cast<size_t>(b->width) +
                      static_cast<size_t>(x + ox)] = v;
        }
    MemoryManager_Free(px, false);
    return b;
}
