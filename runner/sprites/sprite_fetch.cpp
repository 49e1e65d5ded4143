// Sprites loaded from addresses and through image requests: sprite_add's download, decoded on the
// main thread when it arrives, and sprite_add_ext's road through the texture load manager, whose
// reads and decodes run on job workers and whose requests are found again by id under its lock.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/http/http_builtins.h"
#include "runner/shell/http/http_request.h"
#include "runner/shell/job/job_manager.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_load.h"

namespace {

constexpr int32_t kStateReady = 6, kStateFetchFailed = 13, kStateDecodeFailed = 14;
constexpr int32_t kFlagPrecise = 1, kFlagRemoveBackground = 2, kFlagSmooth = 4, kFlagPreload = 8;

// What a download of sprite_add needs when it completes: {sprite, frames, origin x, origin y, flags}.
struct AddRequest {
    int32_t sprite, frames, originX, originY, flags;
};

void FreeAddRequest(HTTP_REQ_CONTEXT* record) {
    delete static_cast<AddRequest*>(record->user);
    record->user = nullptr;
}

void FreeRequestRecord(HTTP_REQ_CONTEXT* record) {
    delete static_cast<int32_t*>(record->user);
    record->user = nullptr;
}

void* IdAsUser(int32_t id) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}
int32_t UserAsId(void* user) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
}

// The decoded download becomes the sprite's images; false when it does not decode.
bool FillFromDownload(HTTP_REQ_CONTEXT* record, const AddRequest& a) {
    CSprite* s = Sprite_Data(a.sprite);
    if (!s) return false;
    int32_t w = 0, h = 0;
    void* pixels = Sprite_DecodeImage(record->data, size_t(record->received), &w, &h);
    if (!pixels) {
        if (DebugConsole)
            DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", record->url ? record->url : "");
        return false;
    }
    SpriteLoadFlags f;
    f.precise = (a.flags & kFlagPrecise) != 0;
    f.removeBackground = (a.flags & kFlagRemoveBackground) != 0;
    f.smooth = (a.flags & kFlagSmooth) != 0;
    f.preload = (a.flags & kFlagPreload) != 0;
    f.originX = a.originX;
    f.originY = a.originY;
    f.copyUnchanged = !f.removeBackground;
    s->LoadFromPixels(static_cast<const uint32_t*>(pixels), w, h, a.frames, f);
    ReadPNG_FreeImage(pixels);
    return true;
}

// Page entries of the frames of a strip (n frames of width / n pixels), each trimmed to its pixels
// with non-zero alpha; bounds are the trimmed box of all frames (left, right, top, bottom).
void TrimStrip(const uint32_t* px, int32_t width, int32_t height, int32_t n, std::vector<TPageEntry>* entries,
               int32_t bounds[4]) {
    const int32_t fw = width / n;
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        int32_t l = INT32_MAX, r = -1, t = INT32_MAX, b = -1;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = i * fw; x < (i + 1) * fw; ++x) {
                if ((px[size_t(y) * size_t(width) + size_t(x)] >> 24) == 0) continue;
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        const auto s16 = [](int32_t v) { return static_cast<int16_t>(v); };
        if (r < 0) {
            // No solid pixel: one clear pixel of the frame, which draws nothing.
            entries->push_back({s16(i * fw), 0, 1, 1, 0, 0, 1, 1, s16(fw), s16(height), -1});
            continue;
        }
        entries->push_back({s16(l), s16(t), s16(r - l + 1), s16(b - t + 1), s16(l - i * fw), s16(t),
                            s16(r - l + 1), s16(b - t + 1), s16(fw), s16(height), -1});
        minX = std::min(minX, l - i * fw);
        maxX = std::max(maxX, r - i * fw);
        minY = std::min(minY, t);
        maxY = std::max(maxY, b);
    }
    if (maxX == INT32_MIN) minX = maxX = minY = maxY = 0;
    bounds[0] = minX;
    bounds[1] = maxX;
    bounds[2] = minY;
    bounds[3] = maxY;
}

void Sprite_AddExtDecoded(void* pixels, int32_t width, int32_t height, int32_t id) {
    int32_t n = 1;
    {
        LockedImageRequest l(id);
        ImageLoadRequest* r = l.request;
        if (!r) {
            ReadPNG_FreeImage(pixels);
            return;
        }
        if (!pixels) {
            r->state.exchange(kStateDecodeFailed);
            return;
        }
        n = std::max(r->frames, 1);
    }
    // The scan runs outside the lock, on pixels only this call holds.
    std::vector<TPageEntry> entries;
    int32_t bounds[4];
    TrimStrip(static_cast<const uint32_t*>(pixels), width, height, n, &entries, bounds);
    LockedImageRequest l(id);
    ImageLoadRequest* r = l.request;
    if (!r) {
        ReadPNG_FreeImage(pixels);
        return;
    }
    r->entries = std::move(entries);
    std::copy(bounds, bounds + 4, r->bounds);
    if (void* old = r->pixels.exchange(pixels)) ReadPNG_FreeImage(old);
    r->width.exchange(width);
    r->height.exchange(height);
    r->state.exchange(kStateReady);
}

// The decoder the data's first four bytes choose, null for none.
const char* DecoderName(const void* block, int32_t size) {
    uint32_t tag = 0;
    if (block && size >= 4) std::memcpy(&tag, block, 4);
    return tag == 0x38464947u                         ? "GIF"
           : tag == 0x474E5089u                       ? "PNG"
           : tag == 0x716F6966u || tag == 0x716F7A32u ? "QIOF"
           : (tag & 0xFFFFFFu) == 0xFFD8FFu           ? "JPEG"
                                                      : nullptr;
}

// Worker: the bytes leave the request while they are decoded, so that a request dropped meanwhile
// cannot free them under the decoder.
void DecodeJob(void* user) {
    const int32_t id = UserAsId(user);
    void* data = nullptr;
    int32_t size = 0;
    {
        LockedImageRequest l(id);
        if (!l.request) return;
        data = l.request->data.exchange(nullptr);
        size = l.request->dataSize.exchange(0);
    }
    int32_t w = 0, h = 0;
    void* pixels =
        data ? Sprite_DecodeImage(static_cast<const uint8_t*>(data), size_t(size), &w, &h) : nullptr;
    if (!pixels && MainConsole)
        MainConsole->Output("sprite_add_ext() - couldn't decompress %s\n", DecoderName(data, size));
    if (data) MemoryManager_FreeDefault(data);
    Sprite_AddExtDecoded(pixels, w, h, id);
}

// Under the lock: starts the decode chosen by the data's first bytes.
void Sprite_AddExtDecode(ImageLoadRequest* r) {
    const char* kind = DecoderName(r->data.load(), r->dataSize.load());
    if (!kind) {
        r->state.exchange(kStateDecodeFailed);
        return;
    }
    if (!g_JobManager || g_JobManager->SubmitJob(DecodeJob, IdAsUser(r->id), -1, nullptr, 0, false) < 0) {
        if (MainConsole) MainConsole->Output("sprite_add_ext() - couldn't decompress %s\n", kind);
        r->state.exchange(kStateDecodeFailed);
    }
}

void Sprite_AddExtFileRead(void* data, int32_t size, void* user) {
    LockedImageRequest l(UserAsId(user));
    ImageLoadRequest* r = l.request;
    if (!r) {
        if (data) MemoryManager_FreeDefault(data);
        return;
    }
    if (data && size > 0) {
        if (void* old = r->data.exchange(data)) MemoryManager_FreeDefault(old);
        r->dataSize.exchange(size);
        Sprite_AddExtDecode(r);
    } else {
        if (data) MemoryManager_FreeDefault(data);
        r->state.exchange(kStateFetchFailed);
    }
}

int32_t Sprite_AddExtHttpResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad) {
    *asyncLoad = -1;
    const int32_t id = user ? *static_cast<int32_t*>(user) : -1;
    LockedImageRequest l(id);
    ImageLoadRequest* r = l.request;
    if (!r) return -1;
    r->httpStatus = record->httpStatus;
    if (record->httpStatus != 200 || !record->data || record->received <= 0 || !Sprite_Data(r->sprite)) {
        r->state.exchange(kStateFetchFailed);
        return -1;
    }
    void* copy = MemoryManager_Alloc(size_t(record->received), __FILE__, __LINE__, false);
    std::memcpy(copy, record->data, size_t(record->received));
    if (void* old = r->data.exchange(copy)) MemoryManager_FreeDefault(old);
    r->dataSize.exchange(record->received);
    Sprite_AddExtDecode(r);
    return -1;
}

int32_t FetchedImage(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad, bool placeholder) {
    const AddRequest a = user ? *static_cast<AddRequest*>(user) : AddRequest{-1, 1, 0, 0, 0};
    const bool arrived = record->data && record->received > 0;
    // Only a sprite filled from the download is a load for the game: an error page that arrived, or
    // data that is no image the runner can decode, would otherwise tell it the sprite was filled.
    bool filled = false;
    if (record->httpStatus == 200 && arrived && Sprite_Data(a.sprite)) {
        filled = FillFromDownload(record, a);
        Sprite_DirtyInstanceBBoxes(a.sprite);
    } else if (placeholder && record->httpStatus != 200) {
        Sprite_CreatePlaceholder(a.sprite);
    }
    const AsyncMapEntry entries[] = {{"filename", record->url ? record->url : "", 0},
                                     {"id", nullptr, double(a.sprite)},
                                     {"http_status", nullptr, double(record->httpStatus)},
                                     {"status", nullptr, filled ? 0.0 : -1.0}};
    const AsyncHooks& hooks = Async_Hooks();
    *asyncLoad = hooks.createMapFromEntries ? hooks.createMapFromEntries(entries, 4) : -1;
    return ASYNC_IMAGE_LOADED;
}

bool ApplyRequest(ImageLoadRequest* r) {
    CSprite* s = Sprite_Data(r->sprite);
    if (!s) return false;
    if (r->skeleton) {
        auto* skeleton = static_cast<CSkeletonSprite*>(r->skeleton);
        if (!SkeletonLoad_CreatePageTextures(r) || !skeleton->IsValid()) return false;
        r->skeleton = nullptr;  // the sprite's from here on
        Sprite_BecomeSkeleton(s, skeleton, r->originX, r->originY);
        return true;
    }
    void* pixels = r->pixels.exchange(nullptr);
    if (!pixels) return false;
    s->ApplyLoadedStrip(static_cast<const uint32_t*>(pixels), r->width.load(), r->height.load(), r->entries,
                        r->bounds, r->originX, r->originY);
    ReadPNG_FreeImage(pixels);
    Sprite_DirtyInstanceBBoxes(r->sprite);
    return true;
}

// A new request for the sprite, listed with the manager (state 1); null without a manager.
ImageLoadRequest* NewRequest(const char* name, int32_t sprite, int32_t frames, int32_t originX,
                             int32_t originY, bool prefetch) {
    TextureLoadManager* m = TextureLoadManager::Instance();
    if (!m) return nullptr;
    auto* r = new ImageLoadRequest;
    ImageLoadRequest_Init(r, name, sprite, frames == 0 ? 1 : frames, originX, originY, prefetch);
    m->StepRequest(r, true);
    return r;
}

}  // namespace

int32_t Sprite_AddFetchedImage(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad) {
    return FetchedImage(record, user, asyncLoad, false);
}

int32_t Sprite_AddHttpFallback(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad) {
    return FetchedImage(record, user, asyncLoad, true);
}

bool Sprite_IsAddress(const char* name) {
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

void Sprite_StartAddDownload(int32_t index, const char* url, int32_t frames, const SpriteLoadFlags& flags,
                             bool placeholder) {
    auto* a = new AddRequest{index, frames, flags.originX, flags.originY,
                             (flags.precise ? kFlagPrecise : 0) |
                                 (flags.removeBackground ? kFlagRemoveBackground : 0) |
                                 (flags.smooth ? kFlagSmooth : 0) | (flags.preload ? kFlagPreload : 0)};
    HTTP_SetUsed(true);
    HTTP_Get(url, placeholder ? Sprite_AddHttpFallback : Sprite_AddFetchedImage, FreeAddRequest, a,
             Http_GetConnectTimeout());
}

void Sprite_StartAddExtDownload(int32_t index, const char* url, int32_t frames, int32_t originX,
                                int32_t originY, bool prefetch) {
    ImageLoadRequest* r = NewRequest(url, index, frames, originX, originY, prefetch);
    if (!r) return;
    HTTP_SetUsed(true);
    HTTP_Get(url, Sprite_AddExtHttpResult, FreeRequestRecord, new int32_t(r->id), Http_GetConnectTimeout());
}

bool CSprite::LoadFromFileAsync(const char* fileName, int32_t frames, int32_t x, int32_t y, bool prefetch,
                                bool fromBundle) {
    ImageLoadRequest* r = NewRequest(fileName, index, frames, x, y, prefetch);
    if (!r) return true;
    const int32_t id = r->id;
    if (Sprite_IsSkeletonFile(fileName)) {
        CSkeletonSprite::LoadFromFile(fileName, id);
        return true;
    }
    if (fromBundle && LoadSave_ReadBundleFileAsync(fileName, Sprite_AddExtFileRead, IdAsUser(id)))
        return true;
    int32_t size = 0;
    void* data =
        fromBundle ? LoadSave_ReadBundleFile(fileName, &size) : LoadSave_ReadSaveFile(fileName, &size);
    Sprite_AddExtFileRead(data, size, IdAsUser(id));
    return true;
}

// A native library's download: its record is the one sprite_add keeps, and the three low flag bits
// are the decoding options (precise mask, background removed, smooth).
void* Sprite_AsyncLoadBegin(int32_t* spriteIndex, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                            int32_t flags) {
    const int32_t index = Sprite_CreateNew();
    if (spriteIndex) *spriteIndex = index;
    return new AddRequest{index, frames, xOrigin, yOrigin,
                          flags & (kFlagPrecise | kFlagRemoveBackground | kFlagSmooth)};
}

int32_t Sprite_AsyncLoadComplete(HTTP_REQ_CONTEXT* request, void* spriteRequest, int32_t* map) {
    int32_t ignored = -1;
    return FetchedImage(request, spriteRequest, map ? map : &ignored, false);
}

void Sprite_AsyncLoadRelease(HTTP_REQ_CONTEXT* request) {
    FreeAddRequest(request);
}

void Sprite_InstallImageRequests() {
    ImageRequestHooks hooks;
    hooks.spriteExists = Sprite_Exists;
    hooks.apply = ApplyRequest;
    hooks.stepSkeleton = SkeletonLoad_StepRequest;
    hooks.freeSkeleton = [](void* skeleton) { delete static_cast<CSkeletonSprite*>(skeleton); };
    TextureLoadManager::SetImageRequestHooks(hooks);
}
