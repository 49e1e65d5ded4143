// Skeleton sprites from a pair of files (name.json beside name.atlas and the atlas's page images),
// read at once or through an image request of the texture load manager: the texts read and parsed
// on job workers, the page files read and decoded there, the page textures made on the main thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/job/job_manager.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_load.h"

namespace {

constexpr int32_t kStateParsed = 2, kStatePagesReading = 3, kStatePagesDecode = 4, kStatePagesDecoding = 5,
                  kStateReady = 6, kStateNoSkeleton = 12, kStateFailed = 13;

// The atlas pages met while an asynchronous load parses: their textures are made later, on the
// main thread, from the page files.
struct PageCollector {
    std::vector<std::pair<std::string, skl::AtlasPage*>> pages;
};

void* Pack(int32_t id, int32_t page) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(uint64_t(uint32_t(id)) << 32 | uint32_t(page)));
}
int32_t PackedId(void* user) {
    return static_cast<int32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user)) >> 32);
}
int32_t PackedPage(void* user) {
    return static_cast<int32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user)) & 0xFFFFFFFFu);
}

bool Submit(JobFunction job, int32_t id) {
    return g_JobManager && g_JobManager->SubmitJob(job, Pack(id, 0), -1, nullptr, 0, false) >= 0;
}

// While reads are pending the job runs again later (a request that cannot wait fails).
bool WaitAgain(ImageLoadRequest* r, JobFunction job) {
    if (r->pending.load() <= 0) return false;
    if (!Submit(job, r->id)) r->state = kStateFailed;
    return true;
}

// A text file's block with a terminator after its bytes; null when neither place has it.
char* ReadText(const std::string& name, int32_t* size) {
    *size = 0;
    return reinterpret_cast<char*>(Sprite_ReadNamedFile(name.c_str(), size));
}

void StoreText(std::atomic<char*>& slot, std::atomic<int32_t>& length, void* data, int32_t size) {
    if (!data) return;
    if (size <= 0) {
        MemoryManager_FreeDefault(data);
        return;
    }
    if (char* old = slot.exchange(static_cast<char*>(data))) MemoryManager_FreeDefault(old);
    length.exchange(size);
}

void OnTextRead(void* data, int32_t size, void* user, bool atlas) {
    LockedImageRequest l(PackedId(user));
    if (!l.request) {
        if (data) MemoryManager_FreeDefault(data);
        return;
    }
    if (atlas)
        StoreText(l.request->atlasText, l.request->atlasLength, data, size);
    else
        StoreText(l.request->jsonText, l.request->jsonLength, data, size);
    l.request->pending.fetch_sub(1);
}

// Decoded pixels of a page file: the engine's "RAW " blocks or an image the sprites decode.
void* DecodePage(const uint8_t* data, int32_t size, int32_t* w, int32_t* h) {
    if (size >= 16 && std::memcmp(data, "RAW ", 4) == 0) {
        int32_t dims[2];
        std::memcpy(dims, data + 4, 8);
        const uint64_t bytes = uint64_t(std::max(dims[0], 0)) * uint64_t(std::max(dims[1], 0)) * 4;
        // A block shorter than the size it announces is refused rather than read past its end.
        if (dims[0] <= 0 || dims[1] <= 0 || bytes > uint64_t(size - 16)) return nullptr;
        void* px = MemoryManager_Alloc(size_t(bytes), __FILE__, __LINE__, false);
        std::memcpy(px, data + 16, size_t(bytes));
        *w = dims[0];
        *h = dims[1];
        return px;
    }
    return Sprite_DecodeImage(data, size_t(std::max(size, 0)), w, h);
}

int32_t TextureFromPixels(void* pixels, int32_t w, int32_t h) {
    return GR_Texture_AddFromPixels(w, h, pixels, uint64_t(w) * uint64_t(h) * 4, 6);
}

}  // namespace

void SkeletonLoad_OnAtlasRead(void* data, int32_t size, void* user) {
    OnTextRead(data, size, user, true);
}

void SkeletonLoad_OnJsonRead(void* data, int32_t size, void* user) {
    OnTextRead(data, size, user, false);
}

// ---- the page hook's file modes ----

void SkeletonAtlas_RecordPage(skl::AtlasPage* page, const char* path) {
    auto* collector = static_cast<PageCollector*>(page->atlas->rendererObject);
    collector->pages.emplace_back(path ? path : "", page);
}

void SkeletonAtlas_LoadPageFile(skl::AtlasPage* page, const char* path) {
    int32_t size = 0;
    uint8_t* data = path ? Sprite_ReadNamedFile(path, &size) : nullptr;
    if (!data) return;
    int32_t w = 0, h = 0;
    void* pixels = DecodePage(data, size, &w, &h);
    MemoryManager_FreeDefault(data);
    if (!pixels) return;
    // The texture takes the decoded size: a page smaller than the atlas says is never read past.
    const int32_t texture = TextureFromPixels(pixels, w, h);
    ReadPNG_FreeImage(pixels);
    if (texture < 0) return;
    page->rendererObject = new SkeletonPageTexture{nullptr, texture, false};
    page->width = w;
    page->height = h;
}

// ---- synchronous and asynchronous loads ----

bool SkeletonSprite_ReadFiles(CSkeletonSprite* s, const std::string& base, const std::string& dir) {
    int32_t atlasSize = 0, jsonSize = 0;
    char* atlasText = ReadText(dir + base + ".atlas", &atlasSize);
    char* jsonText = ReadText(dir + base + ".json", &jsonSize);
    bool ok = false;
    if (atlasText && jsonText) {
        s->atlas = skl::Atlas::Read(atlasText, size_t(atlasSize), dir, nullptr, &s->error);
        if (s->atlas && MainConsole) {
            const auto& regions = s->atlas->Regions();
            const auto& pages = s->atlas->Pages();
            if (!regions.empty())
                MainConsole->Output("First region name: %s, x: %d, y: %d\n", regions[0]->name.c_str(),
                                    regions[0]->x, regions[0]->y);
            if (!pages.empty())
                MainConsole->Output("First page name: %s, size: %d, %d\n", pages[0]->name.c_str(),
                                    pages[0]->width, pages[0]->height);
        }
        if (s->atlas) s->data = skl::ReadSkeletonJson(jsonText, size_t(jsonSize), *s->atlas, &s->error);
        ok = s->atlas && s->data;
        if (MainConsole) {
            if (ok)
                MainConsole->Output("Default skin name: %s\n",
                                    s->data->defaultSkin ? s->data->defaultSkin->name.c_str() : "");
            else
                MainConsole->Output("Error: %s\n", s->error.c_str());
        }
    }
    if (atlasText) MemoryManager_FreeDefault(atlasText);
    if (jsonText) MemoryManager_FreeDefault(jsonText);
    return ok;
}

void SkeletonLoad_ParseJob(void* user);

bool SkeletonSprite_StartAsyncLoad(const std::string& base, const std::string& dir, int32_t requestId) {
    LockedImageRequest l(requestId);
    ImageLoadRequest* r = l.request;
    if (!r) return false;
    r->directory = dir;
    r->pending = 2;
    const std::string names[2] = {dir + base + ".atlas", dir + base + ".json"};
    for (int i = 0; i < 2; ++i) {
        const char* name = names[i].c_str();
        const LoadSaveReadCallback done = i == 0 ? SkeletonLoad_OnAtlasRead : SkeletonLoad_OnJsonRead;
        if (!Sprite_ReadFileInto(name, done, Pack(requestId, 0))) r->pending.fetch_sub(1);
    }
    if (!Submit(SkeletonLoad_ParseJob, requestId)) r->state = kStateFailed;
    return true;
}

void SkeletonLoad_ParseJob(void* user) {
    const int32_t id = PackedId(user);
    char* atlasText = nullptr;
    char* jsonText = nullptr;
    int32_t atlasLength = 0, jsonLength = 0;
    std::string dir;
    {
        LockedImageRequest l(id);
        ImageLoadRequest* r = l.request;
        if (!r) return;
        if (WaitAgain(r, SkeletonLoad_ParseJob)) return;
        if (!r->atlasText.load() || !r->jsonText.load()) {
            r->state = kStateFailed;
            return;
        }
        if (!r->skeleton) {
            r->state = kStateNoSkeleton;
            return;
        }
        // The texts leave the request: a request dropped meanwhile cannot free them under the parse.
        atlasText = r->atlasText.exchange(nullptr);
        jsonText = r->jsonText.exchange(nullptr);
        atlasLength = r->atlasLength.load();
        jsonLength = r->jsonLength.load();
        dir = r->directory;
    }
    PageCollector collector;
    std::string error;
    std::unique_ptr<skl::Atlas> atlas =
        skl::Atlas::Read(atlasText, size_t(atlasLength), dir, &collector, &error);
    std::unique_ptr<skl::SkeletonData> data;
    if (atlas) data = skl::ReadSkeletonJson(jsonText, size_t(jsonLength), *atlas, &error);
    MemoryManager_FreeDefault(atlasText);
    MemoryManager_FreeDefault(jsonText);
    LockedImageRequest l(id);
    ImageLoadRequest* r = l.request;
    if (!r) return;
    auto* s = static_cast<CSkeletonSprite*>(r->skeleton);
    if (!s) {
        r->state = kStateNoSkeleton;
        return;
    }
    s->error = error;
    if (atlas) atlas->rendererObject = nullptr;
    s->data = std::move(data);
    s->atlas = std::move(atlas);
    for (const auto& [path, page] : collector.pages) {
        auto p = std::make_unique<ImageLoadRequest::Page>();
        p->path = path;
        p->kitPage = page;
        r->pages.push_back(std::move(p));
    }
    r->state = s->data ? kStateParsed : kStateFailed;
}

namespace {

void OnPageRead(void* data, int32_t size, void* user) {
    LockedImageRequest l(PackedId(user));
    ImageLoadRequest* r = l.request;
    const size_t page = size_t(PackedPage(user));
    if (!r || page >= r->pages.size()) {
        if (data) MemoryManager_FreeDefault(data);
        return;
    }
    if (data && size > 0) {
        r->pages[page]->data.exchange(data);
        r->pages[page]->size.exchange(size);
    } else if (data) {
        MemoryManager_FreeDefault(data);
    }
    r->pending.fetch_sub(1);
}

void WaitPagesJob(void* user) {
    const int32_t id = PackedId(user);
    LockedImageRequest l(id);
    ImageLoadRequest* r = l.request;
    if (!r) return;
    if (WaitAgain(r, WaitPagesJob)) return;
    r->state = r->prefetch ? kStatePagesDecode : kStateReady;
}

// Decodes every page read; the bytes leave the request while they are decoded.
void DecodePagesJob(void* user) {
    const int32_t id = PackedId(user);
    for (size_t i = 0;; ++i) {
        void* data = nullptr;
        int32_t size = 0;
        {
            LockedImageRequest l(id);
            if (!l.request) return;
            if (i >= l.request->pages.size()) {
                l.request->state = kStateReady;
                return;
            }
            data = l.request->pages[i]->data.exchange(nullptr);
            size = l.request->pages[i]->size.load();
        }
        if (!data) continue;
        int32_t w = 0, h = 0;
        void* pixels = DecodePage(static_cast<const uint8_t*>(data), size, &w, &h);
        LockedImageRequest l(id);
        if (!l.request) {
            MemoryManager_FreeDefault(data);
            ReadPNG_FreeImage(pixels);
            return;
        }
        ImageLoadRequest::Page& p = *l.request->pages[i];
        p.data.exchange(data);
        p.width = w;
        p.height = h;
        if (void* old = p.pixels.exchange(pixels)) ReadPNG_FreeImage(old);
    }
}

}  // namespace

// States 2 and 4 of a skeleton request (main thread, under the manager's lock).
void SkeletonLoad_StepRequest(ImageLoadRequest* r) {
    if (r->state.load() == kStateParsed) {
        r->pending = static_cast<int32_t>(r->pages.size());
        for (size_t i = 0; i < r->pages.size(); ++i) {
            const char* name = r->pages[i]->path.c_str();
            void* user = Pack(r->id, static_cast<int32_t>(i));
            if (!Sprite_ReadFileInto(name, OnPageRead, user)) r->pending.fetch_sub(1);
        }
        r->state = kStatePagesReading;
        if (!Submit(WaitPagesJob, r->id)) r->state = kStateFailed;
    } else if (r->state.load() == kStatePagesDecode) {
        r->state = kStatePagesDecoding;
        if (!Submit(DecodePagesJob, r->id)) r->state = 14;
    }
}

bool SkeletonLoad_CreatePageTextures(ImageLoadRequest* r) {
    auto* s = r ? static_cast<CSkeletonSprite*>(r->skeleton) : nullptr;
    if (!s || !s->atlas) return false;
    for (auto& p : r->pages) {
        auto* page = static_cast<skl::AtlasPage*>(p->kitPage);
        void* pixels = p->pixels.exchange(nullptr);
        int32_t w = p->width, h = p->height;
        if (!pixels) {
            void* data = p->data.load();
            if (data) pixels = DecodePage(static_cast<const uint8_t*>(data), p->size.load(), &w, &h);
        }
        // A page that is missing or does not decode has no texture: its attachments are not drawn.
        if (!pixels) continue;
        const int32_t texture = TextureFromPixels(pixels, w, h);
        ReadPNG_FreeImage(pixels);
        if (texture >= 0 && page && !page->rendererObject)
            page->rendererObject = new SkeletonPageTexture{nullptr, texture, false};
    }
    return true;
}

CSkeletonSprite* CSkeletonSprite::LoadFromFile(const char* path, int32_t requestId) {
    auto* s = new CSkeletonSprite();
    const std::string full = path ? path : "";
    const size_t cut = full.find_last_of("\\/");
    const std::string dir = cut == std::string::npos ? "" : full.substr(0, cut + 1);
    std::string base = cut == std::string::npos ? full : full.substr(cut + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.erase(dot);
    if (requestId < 0) {
        SkeletonSprite_ReadFiles(s, base, dir);
        return s;
    }
    {
        LockedImageRequest l(requestId);
        if (l.request) l.request->skeleton = s;
    }
    SkeletonSprite_StartAsyncLoad(base, dir, requestId);
    return s;
}

namespace {

// The bounds of the attachments the skeleton's slots show: false when none shows one.
bool AttachmentBounds(const skl::Skeleton& skeleton, float box[4]) {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    std::vector<float> w;
    for (const auto& slot : skeleton.slots) {
        const skl::Attachment* a = slot->attachment;
        if (!a) continue;
        if (a->type == skl::AttachmentType::Region) {
            w.resize(8);
            static_cast<const skl::RegionAttachment*>(a)->ComputeWorldVertices(slot->bone, w.data(), 0, 2);
        } else if (a->type == skl::AttachmentType::Mesh) {
            const auto* m = static_cast<const skl::MeshAttachment*>(a);
            w.resize(size_t(m->worldVerticesLength));
            m->ComputeWorldVertices(skeleton, *slot, 0, m->worldVerticesLength, w.data(), 0, 2);
        } else {
            continue;
        }
        for (size_t i = 0; i + 1 < w.size(); i += 2) {
            minX = std::min(minX, w[i]);
            maxX = std::max(maxX, w[i]);
            minY = std::min(minY, w[i + 1]);
            maxY = std::max(maxY, w[i + 1]);
        }
    }
    if (minX > maxX) return false;
    box[0] = minX;
    box[1] = minY;
    box[2] = maxX;
    box[3] = maxY;
    return true;
}

}  // namespace

bool Skeleton_SetupBox(const CSkeletonSprite* s, float box[4]) {
    if (!s || !s->data) return false;
    skl::Skeleton skeleton(*s->data);
    skeleton.UpdateWorldTransform();
    if (AttachmentBounds(skeleton, box)) return true;
    // A setup pose whose own skin shows nothing takes the first skin that shows something.
    for (const auto& skin : s->data->skins) {
        skeleton.SetSkin(skin.get());
        skeleton.SetSlotsToSetupPose();
        skeleton.UpdateWorldTransform();
        if (AttachmentBounds(skeleton, box)) return true;
    }
    return false;
}

bool Skeleton_SetupSize(const CSkeletonSprite* s, int32_t* width, int32_t* height) {
    float box[4];
    if (!Skeleton_SetupBox(s, box)) return false;
    *width = static_cast<int32_t>(box[2] - box[0] + 0.5f);
    *height = static_cast<int32_t>(box[3] - box[1] + 0.5f);
    return true;
}

void Sprite_BecomeSkeleton(CSprite* sprite, CSkeletonSprite* s, int32_t originX, int32_t originY) {
    const int32_t index = sprite->index;
    const char* name = sprite->name;
    sprite->Clear();
    sprite->index = index;
    sprite->name = name;
    sprite->kind = kSpriteSkeleton;
    sprite->skeleton = s;
    sprite->frameCount = 0x7FFFFFFF;
    if (!Skeleton_SetupSize(s, &sprite->width, &sprite->height)) sprite->width = sprite->height = 1;
    sprite->bboxMode = kBBoxFullImage;
    sprite->collisionKind = kCollisionRectangle;
    sprite->originX = originX;
    sprite->originY = originY;
    sprite->ComputeBoundingBox();
}
