#include "runner/graphics/texgroup/load_manager.h"

#include <cstring>
#include <memory>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/files/save_area.h"

int32_t g_TextureDebugLevel = 0;

namespace {

std::unique_ptr<TextureLoadManager> g_manager;

constexpr uint32_t kPngWord = 0x474E5089u;
constexpr uint32_t kMarkerWord = 0x5CA1AB13u;
constexpr uint32_t kJpegWord = 0xFFD8FFu;  // the bytes FF D8 FF read as a little-endian word

// Page loads end in 10; the failing states 11 to 14 pass through their result first.
enum : int32_t {
    kStart = 0,
    kRead = 1,
    kReading = 2,
    kDecode = 3,
    kDecoding = 4,
    kCreateFromFile = 5,
    kCreateFromPixels = 6,
    kPrefetch = 7,
    kDone = 8,
    kCancelled = 9,
    kRemove = 10,
    kNoRecord = 11,
    kReadFailed = 12,
    kDecodeFailed = 13,
};

int32_t NextId(int32_t* counter) {
    const int32_t id = *counter;
    *counter = id + 1 < 0 ? 0 : id + 1;
    return id;
}

bool Resident(const TexturePage* p) {
    return p->texture != nullptr && !p->borrowed;
}

void Say(const char* format, const char* name) {
    if (MainConsole) MainConsole->Output(format, name);
}

uint32_t FirstWord(const void* data, int32_t size) {
    uint32_t w = 0;
    if (size >= 4) std::memcpy(&w, data, 4);
    return w;
}

void FreeData(TexturePageLoad* load) {
    if (void* d = load->data.exchange(nullptr)) MemoryManager_Free(d, false);
    load->dataSize = 0;
}

void FreePixels(TexturePageLoad* load) {
    if (void* px = load->pixels.exchange(nullptr)) ReadPNG_FreeImage(px);
}

void FreeBuffers(TexturePageLoad* load) {
    FreeData(load);
    FreePixels(load);
}

void DeleteLoad(TexturePageLoad* load) {
    FreeBuffers(load);
    delete load;
}

// The checks every step after the read makes: a cancelled load, a vanished page record, a page that
// became resident meanwhile. True when one of them settled the load's next state.
bool Settled(TexturePageLoad* load, const TexturePage* p, bool toPrefetch) {
    if (load->cancelled) {
        FreeBuffers(load);
        load->state = kCancelled;
        return true;
    }
    if (!p) {
        load->state = kNoRecord;
        return true;
    }
    if (Resident(p)) {
        FreeBuffers(load);
        load->state = toPrefetch ? kPrefetch : kDone;
        return true;
    }
    return false;
}

void MarkFailed(TexturePageLoad* load, const char* why) {
    if (load->record) load->record->failed = -1;
    load->state = kReadFailed;
    // The page keeps the placeholder; the line says which file let it down.
    if (MainConsole) MainConsole->Output("Texture page file \"%s\" %s\n", load->fileName.c_str(), why);
}

void OnRead(void* block, int32_t size, void* user) {
    if (g_manager)
        g_manager->OnPageRead(block, size, static_cast<int32_t>(reinterpret_cast<intptr_t>(user)));
    else if (block)
        MemoryManager_Free(block, false);
}

void OnDecodedAs(void* pixels, int32_t width, int32_t height, bool whiteAlpha, void* user) {
    const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    if (g_manager)
        g_manager->OnPageDecoded(pixels, width, height, whiteAlpha, id);
    else if (pixels)
        ReadPNG_FreeImage(pixels);
}

void OnDecoded(void* pixels, int32_t width, int32_t height, void* user) {
    OnDecodedAs(pixels, width, height, false, user);
}

void OnJpegDecoded(void* pixels, int32_t width, int32_t height, void* user, bool) {
    OnDecodedAs(pixels, width, height, false, user);
}

void OnQoifDecoded(void* pixels, int32_t width, int32_t height, void* user, bool whiteAlpha) {
    OnDecodedAs(pixels, width, height, whiteAlpha, user);
}

// Gives the page the texture made from the load's file bytes; false when none could be made.
bool CreateTexture(TexturePageLoad* load) {
    void* data = load->data.exchange(nullptr);
    const int32_t size = load->dataSize.exchange(0);
    if (g_TextureDebugLevel > 0 && MainConsole)
        MainConsole->Output("Loaded texture - %s - %d(%08x)\n", load->fileName.c_str(), size, size);
    TextureInfo info;
    GPUTexture* t = GR_D3D_CreateTextureFromImage(static_cast<const uint8_t*>(data),
                                                  static_cast<size_t>(size), &info, false, false);
    if (!t) {
        MemoryManager_Free(data, false);
        return false;
    }
    TexturePage* p = load->record;
    t->textureId = load->page;
    p->texture = t;
    p->borrowed = 0;
    p->failed = 0;
    p->width = p->textureWidth = static_cast<int16_t>(t->width);
    p->height = p->textureHeight = static_cast<int16_t>(t->height);
    p->invTextureWidth = t->width > 0 ? 1.0f / static_cast<float>(t->width) : 0.0f;
    p->invTextureHeight = t->height > 0 ? 1.0f / static_cast<float>(t->height) : 0.0f;
    return true;
}

}  // namespace

TextureLoadManager::~TextureLoadManager() {
    for (TexturePageLoad* l : loads_) DeleteLoad(l);
    for (TextureGroupJob* j : jobs_) delete j;
    ClearRequests();
}

TextureLoadManager* TextureLoadManager::Instance() {
    return g_manager.get();
}

void TextureLoadManager::CreateInstance() {
    if (!g_manager) g_manager = std::make_unique<TextureLoadManager>();
}

void TextureLoadManager::Init() {
    initialised_ = true;
}

void TextureLoadManager::Update() {
    {
        LeaveLock lock(this);
        for (auto it = loads_.begin(); it != loads_.end();) {
            TexturePageLoad* l = *it;
            FetchTexture(l, true);
            if (l->state != kRemove) {
                ++it;
                continue;
            }
            it = loads_.erase(it);
            DeleteLoad(l);
        }
    }
    StepRequests();
    LeaveLock lock(this);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        TextureGroupJob* j = *it;
        StepGroupJob(j, true);
        if (j->state != 4) {
            ++it;
            continue;
        }
        it = jobs_.erase(it);
        delete j;
    }
}

bool TextureLoadManager::FetchTexture(TexturePageLoad* load, bool asynchronous) {
    for (;;) {
        TexturePage* p = load->record;
        switch (load->state.load()) {
            case kStart:
                load->record = GR_Texture_Find(load->page);
                load->state = load->record ? kRead : kNoRecord;
                if (asynchronous) {
                    LeaveLock lock(this);
                    loads_.push_back(load);
                    return true;
                }
                break;
            case kRead: {
                if (load->cancelled) {
                    load->state = kCancelled;
                    break;
                }
                if (!p) {
                    load->state = kNoRecord;
                    break;
                }
                if (Resident(p)) {
                    load->state = load->prefetch ? kPrefetch : kDone;
                    break;
                }
                char name[kTextureGroupFileMax];
                if (!TextureGroupFile_Name(load->page, name, sizeof name)) {
                    load->fileName = "(refused name)";
                    MarkFailed(load, "has a name that is too long or leaves the game's folders");
                    break;
                }
                load->fileName = name;
                void* data = nullptr;
                int32_t size = 0;
                if (LoadSave_SaveFileExists(name)) {
                    data = LoadSave_ReadSaveFile(name, &size);
                } else if (asynchronous) {
                    load->state = kReading;
                    if (!LoadSave_ReadBundleFileAsync(name, OnRead,
                                                      reinterpret_cast<void*>(intptr_t{load->id})))
                        MarkFailed(load, "could not be read");
                    return false;
                } else {
                    data = LoadSave_ReadBundleFile(name, &size);
                }
                if (!data) {
                    MarkFailed(load, "could not be read");
                    break;
                }
                load->data = data;
                load->dataSize = size;
                load->state = asynchronous && load->prefetch ? kDecode : kCreateFromFile;
                break;
            }
            case kReading:
            case kDecoding:
                return false;
            case kDecode: {
                if (Settled(load, p, load->prefetch)) break;
                void* data = load->data.load();
                const int32_t size = load->dataSize.load();
                if (!data || size <= 0) {
                    MarkFailed(load, "is empty");
                    break;
                }
                const uint32_t word = FirstWord(data, size);
                void* user = reinterpret_cast<void*>(intptr_t{load->id});
                bool submitted = false;
                // A decode that cannot be submitted leaves the page to be made from the file
                // (SetupD3DTexture decodes it then).
                if (word == kPngWord) {
                    load->decoder = PageDecoder::Png;
                    load->state = kDecoding;
                    submitted = ReadPNG_SubmitJob(data, static_cast<size_t>(size), OnDecoded, user, -1, true);
                } else if (std::memcmp(&word, "fioq", 4) == 0 || std::memcmp(&word, "2zoq", 4) == 0) {
                    load->decoder = PageDecoder::QoifImage;
                    load->state = kDecoding;
                    submitted =
                        QoifImage_SubmitJob(data, static_cast<size_t>(size), OnQoifDecoded, user, -1, true);
                } else if (std::memcmp(&word, "GIF8", 4) == 0) {
                    load->decoder = PageDecoder::Gif;
                    load->state = kDecoding;
                    submitted = Image_DecodeGIFAsync(data, static_cast<size_t>(size), OnDecoded, user, -1, true);
                } else if ((word & 0xFFFFFFu) == kJpegWord) {
                    load->decoder = PageDecoder::Jpeg;
                    load->state = kDecoding;
                    submitted =
                        Image_DecodeJPEGAsync(data, static_cast<size_t>(size), OnJpegDecoded, user, -1, true);
                } else if (word == kMarkerWord) {
                    load->decoder = PageDecoder::MarkerWord;
                }
                if (!submitted) load->state = kCreateFromFile;
                if (submitted && asynchronous) return false;
                break;
            }
            case kCreateFromFile:
            case kCreateFromPixels: {
                const bool withPixels = load->state == kCreateFromPixels;
                if (Settled(load, p, !withPixels && load->prefetch)) break;
                if (!load->data.load()) {
                    MarkFailed(load, "is empty");
                    break;
                }
                if (!CreateTexture(load)) {
                    MarkFailed(load, "is not an image");
                    FreePixels(load);
                    break;
                }
                if (withPixels) {
                    DecodedPage page;  // frees the pixels when done with
                    page.pixels = load->pixels.exchange(nullptr);
                    if (page.pixels) {
                        page.width = load->width;
                        page.height = load->height;
                        page.whiteAlpha = load->whiteAlpha;
                        GR_D3D_PrefetchTextureWithPixels(p->texture, &page);
                    }
                    load->state = kDone;
                } else {
                    load->state = load->prefetch ? kPrefetch : kDone;
                }
                break;
            }
            case kPrefetch:
                if (!load->cancelled && p && Resident(p)) GR_D3D_PrefetchTexture(p->texture);
                load->state = load->cancelled ? kCancelled : kDone;
                break;
            case kDone:
            case kCancelled:
                if (p) TextureGroup_UpdateStatus(p->group);
                load->state = kRemove;
                return p != nullptr;
            case kRemove:
                return false;
            default:  // the failing states
                if (p) TextureGroup_UpdateStatus(p->group);
                load->state = kRemove;
                return false;
        }
        if (asynchronous && load->state != kDone && load->state != kCancelled && load->state < kNoRecord)
            return false;
    }
}

void TextureLoadManager::OnPageRead(void* data, int32_t size, int32_t loadId) {
    LeaveLock lock(this);
    TexturePageLoad* l = FindPageLoad(loadId);
    if (!l) {
        if (data) MemoryManager_Free(data, false);
        return;
    }
    if (data && size > 0) {
        l->data = data;
        l->dataSize = size;
        l->state = l->prefetch ? kDecode : kCreateFromFile;
        return;
    }
    if (data) MemoryManager_Free(data, false);
    MarkFailed(l, "could not be read");
}

void TextureLoadManager::OnPageDecoded(void* pixels, int32_t width, int32_t height, bool whiteAlpha,
                                       int32_t loadId) {
    LeaveLock lock(this);
    TexturePageLoad* l = FindPageLoad(loadId);
    if (!l) {
        if (pixels) ReadPNG_FreeImage(pixels);
        return;
    }
    if (pixels) {
        l->pixels = pixels;
        l->width = width;
        l->height = height;
        l->whiteAlpha = whiteAlpha;
        l->state = kCreateFromPixels;
        return;
    }
    l->state = kDecodeFailed;
    if (l->record) l->record->failed = -1;
    if (MainConsole)
        MainConsole->Output("Texture page file \"%s\" could not be decoded\n", l->fileName.c_str());
}

void TextureLoadManager::FetchPage(int32_t page, bool prefetch, bool asynchronous) {
    auto* load = new TexturePageLoad();
    load->id = NextId(&nextLoadId_);
    load->page = page;
    load->prefetch = prefetch;
    FetchTexture(load, asynchronous);
    if (!asynchronous) {
        FreeBuffers(load);
        delete load;
    }
}

bool TextureLoadManager::StepGroupJob(TextureGroupJob* job, bool asynchronous) {
    for (;;) {
        TextureGroup* g = TextureGroup_Get(job->group);
        switch (job->state) {
            case 0:
                if (!g) {
                    job->state = 5;
                } else {
                    for (int32_t t : std::vector<int32_t>(g->textures))
                        if (GR_Texture_Find(t)) FetchPage(t, job->prefetch, asynchronous);
                    job->state = 1;
                }
                if (asynchronous) {
                    LeaveLock lock(this);
                    jobs_.push_back(job);
                    return true;
                }
                break;
            case 1:
                if (job->cancelled)
                    job->state = 3;
                else if (!g)
                    job->state = 5;
                else if (g->failed)
                    job->state = 6;
                else if (g->loaded && (!job->prefetch || g->fetched))
                    job->state = 2;
                else if (!asynchronous)
                    job->state = 6;  // nothing more will arrive: a page is missing
                else
                    return false;
                break;
            case 2:
            case 3:
                job->state = 4;
                return true;
            case 5:
            case 6:
                job->state = 4;
                return false;
            default:
                return false;
        }
    }
}

bool TextureLoadManager::LoadGroup(int32_t group, bool prefetch, bool asynchronous) {
    TextureGroup* g = TextureGroup_Get(group);
    if (!g) {
        if (MainConsole)
            MainConsole->Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n",
                                group);
        return false;
    }
    if (g->loadType == kTextureGroupLoadDefault) {
        Say("TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - "
            "\"%s\" "
            "is of type Default\n",
            g->name.c_str());
        return true;
    }
    if (g->loaded && (!prefetch || g->fetched)) return true;
    if (FindGroupJob(group, prefetch) != -1) return false;
    auto* job = new TextureGroupJob();
    job->id = NextId(&nextJobId_);
    job->group = group;
    job->prefetch = prefetch;
    bool result = StepGroupJob(job, asynchronous);
    if (asynchronous) return result;
    result = g->loaded && (!prefetch || g->fetched);
    delete job;
    return result;
}

bool TextureLoadManager::UnloadGroup(int32_t group) {
    TextureGroup* g = TextureGroup_Get(group);
    if (!g) {
        if (MainConsole)
            MainConsole->Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n",
                                group);
        return false;
    }
    if (g->loadType == kTextureGroupLoadDefault) {
        Say("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
            g->name.c_str());
        return false;
    }
    CancelGroup(group, true);
    VertexBuilder_Flush();
    for (int32_t t : g->textures)
        if (GR_Texture_Find(t)) GR_Texture_Free(t);
    TextureGroup_UpdateStatus(group);
    return true;
}

TexturePageLoad* TextureLoadManager::FindPageLoad(int32_t id) {
    LeaveLock lock(this);
    for (TexturePageLoad* l : loads_)
        if (l->id == id) return l;
    return nullptr;
}

int32_t TextureLoadManager::FindGroupJob(int32_t group, bool prefetch) {
    LeaveLock lock(this);
    for (TextureGroupJob* j : jobs_)
        if (j->group == group && (!prefetch || j->prefetch == prefetch)) return j->id;
    return -1;
}

bool TextureLoadManager::GroupJobListed(int32_t jobId) {
    LeaveLock lock(this);
    for (TextureGroupJob* j : jobs_)
        if (j->id == jobId) return true;
    return false;
}

bool TextureLoadManager::PrefetchingPageLoadListed(int32_t page) {
    LeaveLock lock(this);
    for (TexturePageLoad* l : loads_)
        if (l->page == page && l->prefetch && l->state != kRemove) return true;
    return false;
}

void TextureLoadManager::CancelGroup(int32_t group, bool withPages) {
    LeaveLock lock(this);
    for (TextureGroupJob* j : jobs_)
        if (j->group == group) j->cancelled = true;
    if (!withPages) return;
    const TextureGroup* g = TextureGroup_Get(group);
    if (!g) return;
    for (TexturePageLoad* l : loads_)
        for (int32_t t : g->textures)
            if (l->page == t) l->cancelled = true;
}

void TextureLoadManager::CancelPage(int32_t textureId, bool withGroup) {
    LeaveLock lock(this);
    for (TexturePageLoad* l : loads_)
        if (l->page == textureId) l->cancelled = true;
    const TexturePage* p = GR_Texture_Find(textureId);
    if (withGroup && p && p->group >= 0) CancelGroup(p->group, false);
}

void TextureLoadManager::Clear() {
    LeaveLock lock(this);
    for (auto it = loads_.begin(); it != loads_.end();) {
        TexturePageLoad* l = *it;
        if (l->state == kDecoding) {
            // A decode job still reads the file's bytes: the load stays, cancelled and without its
            // page, until the job's answer lets the next update free it.
            l->cancelled = true;
            l->record = nullptr;
            ++it;
            continue;
        }
        it = loads_.erase(it);
        DeleteLoad(l);
    }
    for (TextureGroupJob* j : jobs_) delete j;
    jobs_.clear();
    ClearRequests();
}

size_t TextureLoadManager::PageLoadCount() {
    LeaveLock lock(this);
    return loads_.size();
}

size_t TextureLoadManager::GroupJobCount() {
    LeaveLock lock(this);
    return jobs_.size();
}
