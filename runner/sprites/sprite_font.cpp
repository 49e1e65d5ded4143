// What fonts made from sprites read and draw of their sprite.
#include <algorithm>

#include "runner/graphics/font/font.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_vector.h"

void CSprite::GetFrameBounds(int32_t frame, float out[4]) const {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (frame < 0 || frame >= frameCount) return;
    if (kind == kSpriteVector) {
        if (vector && frame < static_cast<int32_t>(vector->frames.size()))
            std::copy(vector->frames[static_cast<size_t>(frame)].bounds,
                      vector->frames[static_cast<size_t>(frame)].bounds + 4, out);
        return;
    }
    if (frames && frames[frame]) {
        const TPageEntry* e = frames[frame];
        out[0] = e->xOffset;
        out[1] = e->yOffset;
        out[2] = static_cast<float>(e->xOffset + e->width);
        out[3] = static_cast<float>(e->yOffset + e->height);
        return;
    }
    if (frame >= static_cast<int32_t>(bitmaps.size()) || !bitmaps[static_cast<size_t>(frame)]) return;
    const CSpriteBitmap& b = *bitmaps[static_cast<size_t>(frame)];
    int32_t left = b.width - 1, top = b.height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) {
            if ((b.pixels[static_cast<size_t>(y) * b.width + x] >> 24) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < left) return;
    out[0] = static_cast<float>(left);
    out[1] = static_cast<float>(top);
    out[2] = static_cast<float>(right);
    out[3] = static_cast<float>(bottom);
}

void Sprite_InstallFontHooks() {
    FontSpriteHooks hooks;
    hooks.describe = [](int32_t index, FontSpriteInfo* out) {
        const CSprite* s = Sprite_Data(index);
        if (!s) return false;
        out->frameCount = s->frameCount;
        out->width = s->width;
        out->height = s->height;
        out->originX = s->originX;
        out->originY = s->originY;
        out->name = s->name;
        out->hasFrames = s->frameCount > 0 && (s->frames || !s->textures.empty() || s->kind == kSpriteVector);
        return true;
    };
    hooks.frameExtent = [](int32_t index, int32_t frame, float* left, float* right) {
        const CSprite* s = Sprite_Data(index);
        if (!s) return;
        if (s->kind != kSpriteVector && s->frames && frame < s->frameCount && s->frames[frame]) {
            const TPageEntry* e = s->frames[frame];
            *left = e->xOffset;
            *right = static_cast<float>(e->xOffset + e->cropWidth);
            return;
        }
        float bounds[4];
        s->GetFrameBounds(frame, bounds);
        *left = bounds[0];
        *right = bounds[2];
    };
    hooks.draw = [](int32_t index, int32_t frame, float x, float y, float xs, float ys, float angle,
                    uint32_t colour, float alpha) {
        if (CSprite* s = Sprite_Data(index)) s->Draw(static_cast<float>(frame), x, y, xs, ys, angle, colour, alpha);
    };
    hooks.drawGeneral = [](int32_t index, int32_t frame, float x, float y, float xs, float ys, float angle,
                           const uint32_t colours[4], float alpha) {
        CSprite* s = Sprite_Data(index);
        if (!s) return;
        s->DrawGeneral(static_cast<float>(frame), 0, 0, static_cast<float>(s->width), static_cast<float>(s->height),
                       x, y, xs, ys, angle, colours[0], colours[1], colours[2], colours[3], alpha);
    };
    Font_SetSpriteHooks(hooks);
}
