// The sprite display and the sprite button of the debug views: a frame of a sprite, picked by two
// references read every frame, drawn beside its label or as an image button calling a function.
#include <imgui.h>

#include <algorithm>

#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/debug/overlay/refs.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/objects/event/stages.h"
#include "runner/sprites/sprite.h"

namespace {

struct FrameLookup {
    const CSprite* sprite = nullptr;
    const TPageEntry* entry = nullptr;
    TexturePage* page = nullptr;
    int32_t frame = 0;
};

// The frame of a sprite, wrapped into its frame count (a negative number counts back from the end).
bool LookUpFrame(int32_t spriteIndex, int32_t frame, FrameLookup* out) {
    const CSprite* sprite = Sprite_Data(spriteIndex);
    if (!sprite || !sprite->frames || sprite->frameCount <= 0) return false;
    int32_t f = frame % sprite->frameCount;
    if (f < 0) f += sprite->frameCount;
    const TPageEntry* entry = sprite->frames[f];
    if (!entry) return false;
    TexturePage* page = GR_Texture_GetForDraw(entry->page, false, false, false, true);
    if (!page || !page->texture) return false;
    *out = FrameLookup{sprite, entry, page, f};
    return true;
}

// The drawn size: the settings when above 0, else the crop, keeping its aspect for a given width.
void DrawnSize(const TPageEntry& e, int32_t width, int32_t height, float* w, float* h) {
    const int32_t dw = width > 0 ? width : e.cropWidth;
    const int32_t dh = height > 0 ? height : (e.cropWidth > 0 ? e.cropHeight * dw / e.cropWidth : 0);
    *w = static_cast<float>(dw);
    *h = static_cast<float>(dh);
}

bool ReadInt(const DBGRef* ref, int32_t* out) {
    ScopedValue v;
    if (!ref || !ref->GetValue(&v.v)) return false;
    *out = RValue_ToInt32(&v.v);
    return true;
}

}  // namespace

DBGSprite::DBGSprite(const char* text, DBGRef* sprite, DBGRef* frame, int32_t width, int32_t height)
    : DBGBoundControl(text, sprite), frameRef(frame), width(width), height(height) {}

void DBGSprite::SaveValue(json_object* object) {
    DebugView_SaveRefValue(object, ref);
    DebugView_SaveRefValue(object, frameRef);
}

void DBGSprite::LoadValue(const char* key, json_object* value) {
    DebugView_LoadRefValue(key, value, ref);
    DebugView_LoadRefValue(key, value, frameRef);
}

void DBGSprite::Draw() {
    ImGui::TextUnformatted(label.c_str());
    ImGui::NextColumn();
    if (ref && frameRef) {
        int32_t spriteIndex = 0, frame = 0;
        const bool good = ReadInt(ref, &spriteIndex) && ReadInt(frameRef, &frame);
        ImGui::BeginDisabled(!good);
        FrameLookup f;
        if (good && LookUpFrame(spriteIndex, frame, &f)) {
            const TPageEntry& e = *f.entry;
            ImGui::Text("%s - frame %d/%d", f.sprite->name ? f.sprite->name : "", f.frame,
                        f.sprite->frameCount);
            const float cx = ImGui::GetCursorPosX(), cy = ImGui::GetCursorPosY();
            float w = 0, h = 0;
            DrawnSize(e, width, height, &w, &h);
            ImGui::SetCursorPosX(cx + e.xOffset);
            ImGui::SetCursorPosY(cy + e.yOffset);
            const float tw = f.page->invTextureWidth, th = f.page->invTextureHeight;
            ImGui::Image(static_cast<ImTextureID>(f.page->texture), ImVec2(w, h), ImVec2(e.x * tw, e.y * th),
                         ImVec2((e.x + e.cropWidth) * tw, (e.y + e.cropHeight) * th));
            ImGui::SetCursorPosX(cx + w);
            ImGui::SetCursorPosY(cy + h);
        }
        ImGui::EndDisabled();
    }
    ImGui::NextColumn();
}

void DBGSpriteButton::Draw() {
    if (!ref || !frameRef || !callable) return;
    ScopedValue function;
    int32_t spriteIndex = 0, frame = 0;
    const bool enabled = callable->GetValue(&function.v) && Value_IsCallable(&function.v) &&
                         ReadInt(ref, &spriteIndex) && ReadInt(frameRef, &frame);
    ImGui::BeginDisabled(!enabled);
    FrameLookup f;
    if (enabled && LookUpFrame(spriteIndex, frame, &f)) {
        const TPageEntry& e = *f.entry;
        // The region, clipped to the cropped image; an empty or inverted one shows nothing.
        const int32_t sx = regionX, sy = regionY;
        const int32_t ox = sx <= e.cropWidth ? sx : 0, oy = sy <= e.cropHeight ? sy : 0;
        int32_t sw = regionW > 0 ? regionW : e.cropWidth;
        if (sx + sw > e.cropWidth) sw = e.cropWidth - sx;
        int32_t sh = regionH > 0 ? regionH : e.cropHeight;
        if (sy + sh > e.cropHeight) sh = e.cropHeight - sy;
        if (sw > 0 && sh > 0) {
            float w = 0, h = 0;
            DrawnSize(e, width, height, &w, &h);
            const float cx = ImGui::GetCursorPosX(), cy = ImGui::GetCursorPosY();
            ImGui::SetCursorPosX(e.xOffset + cx + ox);
            ImGui::SetCursorPosY(e.yOffset + cy + oy);
            const float tw = f.page->invTextureWidth, th = f.page->invTextureHeight;
            ImGui::PushID(label.c_str());
            const bool pressed = ImGui::ImageButton(
                static_cast<ImTextureID>(f.page->texture), ImVec2(w, h),
                ImVec2((e.x + sx) * tw, (e.y + sy) * th), ImVec2((e.x + sx + sw) * tw, (e.y + sy + sh) * th),
                -1, ImGui::ColorConvertU32ToFloat4(background), ImGui::ColorConvertU32ToFloat4(tint));
            ImGui::PopID();
            if (pressed) Async_QueueDeferredCall(&function.v, nullptr);
            ImGui::SetCursorPosX(cx + w);
            ImGui::SetCursorPosY(cy + h);
        }
    }
    ImGui::EndDisabled();
}

void DebugView_AddSprite(const char* label, int32_t sprite, int32_t frame, int32_t width, int32_t height) {
    DBGRef* s = DebugView_GetRef(sprite);
    DBGRef* f = DebugView_GetRef(frame);
    if (!s || !f) return;
    ZVDebugViewControl_AddControl(new DBGSprite(label, s, f, width, height));
}

void DebugView_AddSpriteButton(const char* label, int32_t callable, int32_t sprite, int32_t frame,
                               const SpriteButtonSettings& settings) {
    DBGRef* c = DebugView_GetRef(callable);
    DBGRef* s = DebugView_GetRef(sprite);
    DBGRef* f = DebugView_GetRef(frame);
    if (!c || !s || !f) return;
    auto* button = new DBGSpriteButton(label, s, f, settings.width, settings.height);
    button->callable = c;
    button->regionX = settings.regionX;
    button->regionY = settings.regionY;
    button->regionW = settings.regionW;
    button->regionH = settings.regionH;
    button->background = settings.background;
    button->tint = settings.tint;
    ZVDebugViewControl_AddControl(button);
}
