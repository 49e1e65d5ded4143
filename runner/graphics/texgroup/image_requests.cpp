// The texture load manager's image requests: asynchronous sprite loads stepped once a frame until
// their images are applied to the sprite, each ending in one Image Loaded event.
#include <atomic>

#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/shell/async/async_queue.h"

namespace {

ImageRequestHooks g_requestHooks;

enum RequestState : int32_t {
    kRequestNew = 0,
    kRequestWaiting = 1,
    kRequestSkeletonParsed = 2,
    kRequestPagesReading = 3,
    kRequestPagesDecode = 4,
    kRequestPagesDecoding = 5,
    kRequestReady = 6,
    kRequestApplied = 7,
    kRequestSpriteDeleted = 8,
    kRequestCancelled = 9,
    kRequestFinished = 10,
    kRequestRemove = 11,
    kRequestFirstFailure = 12,  // 12 to 15: nothing read or sprite gone, fetch, decode, apply
    kRequestLastFailure = 15,
};

void FreeBlock(std::atomic<void*>& block) {
    if (void* p = block.exchange(nullptr)) MemoryManager_FreeDefault(p);
}

void FreeText(std::atomic<char*>& text) {
    if (char* p = text.exchange(nullptr)) MemoryManager_FreeDefault(p);
}

void PostImageLoaded(const ImageLoadRequest* r, int32_t status) {
    ImageLoadRequest_PostEvent(r->fileName.c_str(), r->sprite, r->httpStatus, status);
}

}  // namespace

void ImageLoadRequest_PostEvent(const char* fileName, int32_t sprite, int32_t httpStatus, int32_t status) {
    const AsyncMapEntry entries[] = {{"filename", fileName, 0},
                                     {"id", nullptr, double(sprite)},
                                     {"http_status", nullptr, double(httpStatus)},
                                     {"status", nullptr, double(status)}};
    const AsyncHooks& hooks = Async_Hooks();
    const int32_t map = hooks.createMapFromEntries ? hooks.createMapFromEntries(entries, 4) : -1;
    Async_QueueEvent(map, ASYNC_IMAGE_LOADED);
}

ImageLoadRequest* ImageLoadRequest_Init(ImageLoadRequest* r, const char* fileName, int32_t sprite,
                                        int32_t frames, int32_t originX, int32_t originY, bool prefetch) {
    r->fileName = fileName ? fileName : "";
    r->sprite = sprite;
    r->frames = frames < 0 ? 0 : frames;
    r->originX = originX;
    r->originY = originY;
    r->prefetch = prefetch;
    r->httpStatus = 200;
    r->state = kRequestNew;
    TextureLoadManager* m = TextureLoadManager::Instance();
    r->id = m ? m->NextRequestId() : 0;
    return r;
}

void ImageLoadRequest_Free(ImageLoadRequest* r) {
    if (!r) return;
    FreeBlock(r->pixels);
    FreeBlock(r->data);
    if (!r->delivered && r->skeleton && g_requestHooks.freeSkeleton) g_requestHooks.freeSkeleton(r->skeleton);
    r->skeleton = nullptr;
    FreeText(r->atlasText);
    FreeText(r->jsonText);
    for (auto& p : r->pages) {
        FreeBlock(p->data);
        FreeBlock(p->pixels);
    }
    r->pages.clear();
}

void TextureLoadManager::SetImageRequestHooks(const ImageRequestHooks& hooks) {
    g_requestHooks = hooks;
}

const ImageRequestHooks& TextureLoadManager::ImageRequests() {
    return g_requestHooks;
}

int32_t TextureLoadManager::NextRequestId() {
    LeaveLock lock(this);
    const int32_t id = nextRequestId_;
    nextRequestId_ = id + 1 < 0 ? 0 : id + 1;
    return id;
}

ImageLoadRequest* TextureLoadManager::FindRequest(int32_t id) {
    LeaveLock lock(this);
    for (ImageLoadRequest* r : requests_)
        if (r->id == id) return r;
    return nullptr;
}

void TextureLoadManager::CancelSpriteRequests(int32_t sprite) {
    LeaveLock lock(this);
    for (ImageLoadRequest* r : requests_)
        if (r->sprite == sprite) r->spriteDeleted = true;
}

size_t TextureLoadManager::RequestCount() {
    LeaveLock lock(this);
    return requests_.size();
}

bool TextureLoadManager::StepRequest(ImageLoadRequest* r, bool asynchronous) {
    const int32_t state = r->state.load();
    switch (state) {
        case kRequestNew:
            r->state = kRequestWaiting;
            if (asynchronous) {
                LeaveLock lock(this);
                requests_.push_back(r);
            }
            return true;
        case kRequestSkeletonParsed:
        case kRequestPagesDecode:
            if (r->cancelled) {
                r->state = kRequestCancelled;
            } else if (r->spriteDeleted) {
                r->state = kRequestSpriteDeleted;
            } else if (!r->skeleton || r->pages.empty() || !g_requestHooks.stepSkeleton) {
                r->state = kRequestFirstFailure;
            } else {
                g_requestHooks.stepSkeleton(r);
            }
            return true;
        case kRequestReady:
            if (r->cancelled) {
                r->state = kRequestCancelled;
            } else if (r->spriteDeleted) {
                r->state = kRequestSpriteDeleted;
            } else if (g_requestHooks.spriteExists && g_requestHooks.spriteExists(r->sprite)) {
                const bool applied = g_requestHooks.apply && g_requestHooks.apply(r);
                r->state = applied ? kRequestApplied : kRequestLastFailure;
            } else {
                r->state = kRequestFirstFailure;
            }
            return true;
        case kRequestApplied:
            PostImageLoaded(r, 0);
            r->delivered = true;
            r->state = kRequestRemove;
            return true;
        case kRequestSpriteDeleted:
            PostImageLoaded(r, -2);
            r->state = kRequestRemove;
            return true;
        case kRequestCancelled:
        case kRequestFinished:
            r->state = kRequestRemove;
            return true;
        default:
            if (state >= kRequestFirstFailure && state <= kRequestLastFailure) {
                PostImageLoaded(r, -3 - (state - kRequestFirstFailure));
                r->state = kRequestFinished;
                return false;
            }
            return true;  // waiting for a producer
    }
}

void TextureLoadManager::StepRequests() {
    LeaveLock lock(this);
    for (auto it = requests_.begin(); it != requests_.end();) {
        ImageLoadRequest* r = *it;
        StepRequest(r, true);
        if (r->state != kRequestRemove) {
            ++it;
            continue;
        }
        it = requests_.erase(it);
        ImageLoadRequest_Free(r);
        delete r;
    }
}

void TextureLoadManager::ClearRequests() {
    LeaveLock lock(this);
    // Producers still at work find their request gone by id and free what they made.
    for (ImageLoadRequest* r : requests_) {
        ImageLoadRequest_Free(r);
        delete r;
    }
    requests_.clear();
}
