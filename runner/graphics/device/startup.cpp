// The renderer's part of start-up: chunk readers, hooks, the data file's textures and screenshots.
#include "runner/graphics/device/startup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/image/png_quick.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/shader/shader.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/tileset/background.h"
#include "runner/graphics/vertex/vertex_buffer.h"
#include "runner/graphics/window/game_window.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/job/job_manager.h"

namespace {

bool ReadShaders(const GameDataChunk& chunk) {
    return Shader_LoadChunk(chunk.payload, chunk.length, chunk.file.Image(), chunk.file.Size());
}

bool ReadEmbeddedImages(const GameDataChunk& chunk) {
    // The entries point into the loaded image, which the loader keeps for the whole run.
    if (!EmbeddedImage_LoadChunk(chunk.payload, chunk.length, const_cast<uint8_t*>(chunk.file.Image()),
                                 chunk.file.Size()))
        return false;
    // Nothing else fills the table, so the fallback found now is the one the end of the walk would find.
    EmbeddedImage_FindFallback();
    return true;
}

// One TXTR record becomes a page of the texture table; the page keeps its place in the file.
int32_t CreatePage(const TexturePageRecord& r) {
    int32_t id = GR_Texture_AddFromChunkData(r.data, r.dataLength, (r.flags & 1) != 0);
    TexturePage* p = GR_Texture_Find(id);
    if (p == nullptr) {
        if (MainConsole) MainConsole->Output("Texture page %d of the game data is not an image\n", r.index);
        return -1;
    }
    p->fileIndex = r.index;
    p->groupSlot = static_cast<int32_t>(r.group);
    p->mipLevels = static_cast<int32_t>(r.scale);
    if (r.data == nullptr) {
        p->width = p->textureWidth = r.width;
        p->height = p->textureHeight = r.height;
        p->invTextureWidth = r.width > 0 ? 1.0f / static_cast<float>(r.width) : 0.0f;
        p->invTextureHeight = r.height > 0 ? 1.0f / static_cast<float>(r.height) : 0.0f;
    } else if (r.scale != 0 && p->texture != nullptr) {
        p->texture->flags |= kTexMipMarked;
        p->texture->mipLimit = static_cast<int32_t>(r.scale);
    }
    return id;
}

// After the TXTR pages exist, groups list page ids and the pages know their group.
void RebuildGroups() {
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < GR_Texture_Count(); ++id) {
        const TexturePage* p = GR_Texture_Find(id);
        if (!p || p->fileIndex < 0) continue;
        if (static_cast<size_t>(p->fileIndex) >= ids.size())
            ids.resize(static_cast<size_t>(p->fileIndex) + 1, -1);
        ids[static_cast<size_t>(p->fileIndex)] = id;
    }
    TextureGroup_RemapTextureIds(ids);
    TextureGroup_AssignPages();
    for (int32_t g = 0; g < TextureGroup_Count(); ++g) TextureGroup_UpdateStatus(g);
}

void CloseTextureGate();

void DeviceObjects(bool create) {
    if (create) {
        Shader_RecreateAll();
    } else {
        CloseTextureGate();
        Shader_ReleaseAll();
        VertexBuffer_ReleaseAllGPU();
    }
}

void MakePages();

void StartFrame() {
    Start_Frame();
    MakePages();
}

void Present(bool show) {
    End_Frame(show);
}

void ApplyWindowResize() {
    GR_ApplyWindowResize();
}

// TPAG: kept for the TXTR reader, and every entry made known as a texture handle, as the runner's
// own entries are, so that scripts can pass the textures the data file's sprites and fonts answer.
std::vector<TPageEntry*> g_fileEntries;
bool ReadPageEntries(const GameDataChunk& chunk) {
    GR_ForgetFileEntries();
    if (!TexturePages_KeepChunk(chunk)) return false;
    const ByteView& file = chunk.file;
    ByteView payload(file.Image(), chunk.payloadOffset + chunk.length);
    uint32_t n = 0;
    if (!payload.List(chunk.payloadOffset, &n)) return true;  // the TXTR reader reports the damage
    uint8_t* image = const_cast<uint8_t*>(file.Image());
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = 0;
        if (!payload.U32(chunk.payloadOffset + 4 + size_t{i} * 4, &at) ||
            !file.Has(at, kTexturePageEntrySize))
            continue;
        g_fileEntries.push_back(reinterpret_cast<TPageEntry*>(image + at));
        GR_TPE_Register(g_fileEntries.back());
    }
    return true;
}

// Pages of the file that hold font glyphs and nothing else, by texture id.
std::vector<bool> FontOnlyPages() {
    std::vector<const TPageEntry*> fontEntries;
    for (int32_t i = 0; i < Font_Count(); ++i)
        if (const CFontZV* font = Font_Data(i); font && font->pageEntry)
            fontEntries.push_back(font->pageEntry);
    std::sort(fontEntries.begin(), fontEntries.end());
    std::vector<uint8_t> users;  // bit 1: a font's entry, bit 2: any other entry
    for (const TPageEntry* e : g_fileEntries) {
        if (e->page < 0) continue;
        if (static_cast<size_t>(e->page) >= users.size()) users.resize(static_cast<size_t>(e->page) + 1, 0);
        users[e->page] |= std::binary_search(fontEntries.begin(), fontEntries.end(), e) ? 1 : 2;
    }
    std::vector<bool> fontOnly(users.size());
    for (size_t i = 0; i < users.size(); ++i) fontOnly[i] = users[i] == 1;
    return fontOnly;
}

// The file's pages not yet made, made from the second frame on: a game that asks for its pages (a
// loading screen waiting for each) finds them made, as it did when start-up made them all, while
// start-up itself reaches its first frame without them. The job workers decode the pages ahead (a
// few at a time, each from its own copy of the compressed image, so nothing they read can go away
// under them); a frame start uploads those that are done. Without workers, one page is made a frame.
// Where the device makes textures away from the drawing thread, the job makes the page's texture too,
// and the drawing thread only its view.

// The device the jobs make page textures on, while it lasts: its release closes the gate first,
// waiting for a texture under way, so that no job reaches a device that went.
struct TextureGate {
    std::mutex lock;
    GpuDevice* device = nullptr;  // null once closed
};

struct PendingDecode {
    int32_t id = -1;
    GPUTexture* texture = nullptr;
    int64_t submitted = 0;  // the maker's frame count then
    std::vector<uint8_t> blob;
    // With a gate, the job makes the texture as well, to the plan read when the decode was submitted.
    std::shared_ptr<TextureGate> gate;
    TexturePlan plan;
    // Set by the job when it ends, read by the frame start; under `lock`, with `abandoned` (the
    // maker let the decode go, and the job frees the pixels it made).
    std::mutex lock;
    void* pixels = nullptr;
    int32_t width = 0, height = 0;
    bool whiteAlpha = false;
    // The texture made of the pixels: released on the drawing thread only, by whoever takes it or, for
    // a decode let go, by the maker once the job has ended (ReleaseLetGo).
    GPUTextureObjects* made = nullptr;
    // begun: a worker is decoding it. A decode let go before it began is never run. decoded: its
    // pixels are made, and only its texture may still be under way.
    bool begun = false, decoded = false, done = false, abandoned = false;
    std::condition_variable ended;  // told when decoded or done is set
    // A decode finished but never taken (the game ended first) frees its pixels with it.
    ~PendingDecode() {
        if (pixels) ReadPNG_FreeImage(pixels);
    }
};

constexpr size_t kDecodesAhead = 2;
// A decode not done after this many frames (its worker busy or gone) is let go, and its page made
// at once, so that the pages always keep coming.
constexpr int64_t kDecodeFrames = 8;

struct PageMaker {
    std::vector<bool> fontOnly;
    int32_t next = 0;
    int32_t listedGeneration = 0;  // of the listing the walk over the pages has seen
    int64_t frames = 0;
    std::vector<std::shared_ptr<PendingDecode>> pending;
    // Decodes let go while their jobs ran: what those make is released once they end.
    std::vector<std::shared_ptr<PendingDecode>> lettingGo;
    std::shared_ptr<TextureGate> gate;  // of the device now, once asked
} g_pageMaker;

// The job's hold on its decode: the decode outlives the maker's interest in it until the job ends.
struct DecodeTicket {
    std::shared_ptr<PendingDecode> decode;
};

// The job on a worker: the decode, unless the maker let it go while it was queued.
void DecodePage(void* user) {
    auto* ticket = static_cast<DecodeTicket*>(user);
    PendingDecode& d = *ticket->decode;
    {
        std::lock_guard<std::mutex> held(d.lock);
        d.begun = !d.abandoned;
    }
    void* pixels = nullptr;
    int32_t width = 0, height = 0;
    bool whiteAlpha = false;
    if (d.begun) pixels = QoifImage_DecodePage(d.blob.data(), d.blob.size(), &width, &height, &whiteAlpha);
    if (pixels && d.gate) {
        std::lock_guard<std::mutex> held(d.lock);
        d.decoded = true;
        d.ended.notify_all();
    }
    // The gate stays held until what was made is in the decode, where the device's release finds it.
    std::unique_lock<std::mutex> gateHeld;
    GPUTextureObjects* made = nullptr;
    if (pixels && d.gate) {
        gateHeld = std::unique_lock<std::mutex>(d.gate->lock);
        if (d.gate->device)
            made = GR_D3D_MakeTextureAway(d.gate->device, d.plan, pixels, width, height, whiteAlpha);
    }
    {
        std::lock_guard<std::mutex> held(d.lock);
        if (d.abandoned) {
            if (pixels) ReadPNG_FreeImage(pixels);
        } else {
            d.pixels = pixels;
            d.width = width;
            d.height = height;
            d.whiteAlpha = whiteAlpha;
        }
        d.made = made;
        d.done = true;
        d.ended.notify_all();
    }
    gateHeld = {};
    delete ticket;
}

// A decode never run (the job manager went first) lets its ticket go without a completion; the
// decode itself stays while the maker holds it.
void DropPageTicket(void* user) {
    delete static_cast<DecodeTicket*>(user);
}

bool SameImage(const GPUTexture* a, const GPUTexture* b) {
    return a == b || (a->blob != nullptr && a->blob == b->blob && a->blobLength == b->blobLength);
}

// What an ended decode made, under its lock, for the drawing thread.
void TakeDecoded(PendingDecode& d, DecodedPage* out) {
    out->pixels = d.pixels;
    d.pixels = nullptr;
    out->width = d.width;
    out->height = d.height;
    out->whiteAlpha = d.whiteAlpha;
    out->made = d.made;
    d.made = nullptr;
    out->madeFor = d.plan;
}

// Lets a decode go (drawing thread, under its lock): what it made is freed now, or, while its job runs,
// once the job has ended (ReleaseLetGo).
void LetGo(const std::shared_ptr<PendingDecode>& d) {
    d->abandoned = true;
    DecodedPage taken;
    TakeDecoded(*d, &taken);
    if (d->begun && !d->done) g_pageMaker.lettingGo.push_back(d);
}

// Releases the textures of the decodes let go whose jobs have ended (drawing thread).
void ReleaseLetGo() {
    auto& list = g_pageMaker.lettingGo;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::shared_ptr<PendingDecode>& d) {
                                  std::lock_guard<std::mutex> held(d->lock);
                                  if (!d->done) return false;
                                  GR_D3D_FreeObjects(d->made);
                                  d->made = nullptr;
                                  return true;
                              }),
               list.end());
}

// The device is going: no job makes another texture on it, and what the decodes made is released.
void CloseTextureGate() {
    PageMaker& m = g_pageMaker;
    if (m.gate) {
        std::lock_guard<std::mutex> held(m.gate->lock);
        m.gate->device = nullptr;
    }
    m.gate.reset();
    for (const std::shared_ptr<PendingDecode>& d : m.pending) {
        std::lock_guard<std::mutex> held(d->lock);
        GR_D3D_FreeObjects(d->made);
        d->made = nullptr;
    }
    ReleaseLetGo();
}

}  // namespace

// A page wanted now (a script's prefetch, a draw) whose decode a worker has begun takes that
// decode's pixels, waiting for them a little: a second decode would take longer and hold the image
// twice; once they are made, it waits for the texture the job makes of them, if any. A decode still
// queued (its workers busy, or not given a processor on a loaded machine) is let go, and the page
// decoded by its caller at once rather than after the queue. False when no decode of it is under
// way, it had not begun, or its pixels were not made in time (it is let go).
constexpr auto kDecodeWait = std::chrono::milliseconds(250);
bool GR_TakePendingPixels(GPUTexture* texture, DecodedPage* page) {
    PageMaker& m = g_pageMaker;
    for (auto it = m.pending.begin(); it != m.pending.end(); ++it) {
        const std::shared_ptr<PendingDecode> d = *it;
        if (!SameImage(d->texture, texture)) continue;
        m.pending.erase(it);
        std::unique_lock<std::mutex> held(d->lock);
        if ((!d->done && !d->begun) ||
            !d->ended.wait_for(held, kDecodeWait, [&] { return d->done || d->decoded; })) {
            LetGo(d);
            return false;
        }
        // A texture under way is ready sooner than one begun now.
        d->ended.wait(held, [&] { return d->done; });
        TakeDecoded(*d, page);
        return page->pixels != nullptr;
    }
    return false;
}

namespace {

// The page still wants the pixels decoded for it.
bool StillWanted(const PendingDecode& d) {
    const TexturePage* p = GR_Texture_Find(d.id);
    return p && p->texture == d.texture && !p->borrowed && GR_D3D_TextureIsLive(d.texture) &&
           !(d.texture->flags & kTexResident);
}

// A page to make in this round: the pages of the file that hold more than glyphs come first, the
// glyph-only pages (a game has fonts for every language and shows one) once those are all made. A
// game that has listed the pages it waits for (a loading screen) gets those made ahead, and the rest
// when first drawn: pictures it may never show take no memory.
bool Candidate(int32_t id, bool glyphPages) {
    const PageMaker& m = g_pageMaker;
    const TexturePage* p = GR_Texture_Find(id);
    if (p == nullptr || p->fileIndex < 0 || p->texture == nullptr || p->borrowed) return false;
    if (m.listedGeneration > 0 && !p->listed) return false;
    const bool glyphsOnly =
        static_cast<size_t>(id) < m.fontOnly.size() && m.fontOnly[static_cast<size_t>(id)];
    return glyphsOnly == glyphPages && !(p->texture->flags & kTexResident);
}

// The next page to make, -1 when every page is made or under way.
int32_t NextPage() {
    PageMaker& m = g_pageMaker;
    const int32_t count = GR_Texture_Count();
    if (m.listedGeneration != GR_Texture_ListedGeneration()) {
        // Newly listed pages may lie behind the walk: it starts again.
        m.listedGeneration = GR_Texture_ListedGeneration();
        m.next = 0;
    }
    for (; m.next < 2 * count; ++m.next) {
        const int32_t id = m.next % count;
        if (Candidate(id, m.next >= count)) return m.next++, id;
    }
    return -1;
}

void MakeOnePage() {
    const int32_t id = NextPage();
    if (id >= 0) GR_D3D_PrefetchTexture(GR_Texture_Find(id)->texture);
}

// Hands the next pages to the job workers, a few at a time.
void SubmitDecodes() {
    PageMaker& m = g_pageMaker;
    // The device's second context, which makes textures away from the drawing thread, is asked for
    // once the first frame is shown: the first frame's few pages are made by the drawing thread, and
    // start-up spends neither the time nor the memory of another context on them.
    if (!m.gate && m.frames > 0 && DisplayDevice.device && DisplayDevice.device->MakesTexturesAway()) {
        m.gate = std::make_shared<TextureGate>();
        m.gate->device = DisplayDevice.device;
    }
    for (int32_t id; m.pending.size() < kDecodesAhead && (id = NextPage()) >= 0;) {
        GPUTexture* t = GR_Texture_Find(id)->texture;
        int32_t w = 0, h = 0;
        if (!t->blob || !QoifImage_Header(t->blob, t->blobLength, &w, &h) || GR_D3D_HasResidentTwin(t)) {
            GR_D3D_PrefetchTexture(t);  // not an image the workers decode, or one already made
            continue;
        }
        // The same bytes under way for another page: this one shares that page's texture once made.
        if (std::any_of(m.pending.begin(), m.pending.end(),
                        [&](const std::shared_ptr<PendingDecode>& d) { return SameImage(d->texture, t); }))
            continue;
        auto d = std::make_shared<PendingDecode>();
        d->id = id;
        d->texture = t;
        d->submitted = m.frames;
        d->blob.assign(t->blob, t->blob + t->blobLength);
        d->gate = m.gate;
        d->plan = GR_D3D_PrefetchPlan(t);
        auto* ticket = new DecodeTicket{d};
        if (g_JobManager->SubmitJob(DecodePage, ticket, -1, nullptr, 0, false, DropPageTicket) < 0) {
            delete ticket;
            GR_D3D_PrefetchTexture(t);
            continue;
        }
        m.pending.push_back(std::move(d));
    }
}

// A recorded run is played back frame for frame: its pages come one a frame, never at the workers'
// pace, so its loading takes the same frames on every machine.
bool DecodesOnWorkers() {
    return g_JobManager != nullptr && !RunReplay_Active();
}

void MakePages() {
    PageMaker& m = g_pageMaker;
    ReleaseLetGo();
    if (m.frames++ == 0) return;
    if (!DecodesOnWorkers()) return MakeOnePage();
    for (auto it = m.pending.begin(); it != m.pending.end();) {
        const std::shared_ptr<PendingDecode> d = *it;
        DecodedPage page;  // what is left of it goes with it
        bool lateJob = false;
        {
            std::lock_guard<std::mutex> held(d->lock);
            if (!d->done && m.frames - d->submitted <= kDecodeFrames) {
                ++it;
                continue;
            }
            lateJob = !d->done;
            if (lateJob)
                LetGo(d);
            else
                TakeDecoded(*d, &page);
        }
        it = m.pending.erase(it);
        if (lateJob) {
            if (StillWanted(*d)) GR_D3D_PrefetchTexture(d->texture);
            continue;
        }
        if (page.pixels && StillWanted(*d)) GR_D3D_PrefetchTextureWithPixels(d->texture, &page);
    }
    SubmitDecodes();
}

// Lets the decodes under way go (their pages belong to the data file being left): a job that has
// not ended frees the pixels it makes itself.
void ForgetPendingDecodes() {
    for (std::shared_ptr<PendingDecode>& d : g_pageMaker.pending) {
        std::lock_guard<std::mutex> held(d->lock);
        LetGo(d);
    }
    g_pageMaker.pending.clear();
}

}  // namespace

// The entries point into the data file's image: a new walk (a restart, or a file without pages)
// must not see the last file's.
void GR_ForgetFileEntries() {
    ForgetPendingDecodes();
    for (TPageEntry* e : g_fileEntries) GR_TPE_Unregister(e);
    g_fileEntries.clear();
}

void GR_InstallStartupHooks() {
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("SHDR"), ReadShaders);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("EMBI"), ReadEmbeddedImages);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("BGND"), Background_LoadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TGIN"), TextureGroupInfo_LoadChunk);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TPAG"), ReadPageEntries);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("TXTR"), Texture_LoadChunk);
    TexturePageHooks pages;
    pages.createPage = CreatePage;
    pages.rebuildGroups = RebuildGroups;
    Texture_SetPageHooks(pages);
    GR_D3D_AddDeviceObjectsHook(DeviceObjects);
}

void GR_FillFrameDriverHooks(FrameDriverHooks* hooks) {
    if (hooks == nullptr) return;
    hooks->startFrame = StartFrame;
    hooks->present = Present;
    hooks->prepareDisplayChange = GR_D3D_RestoreWindowSize;
    hooks->applyWindowResize = ApplyWindowResize;
    // Without a device nothing is presented, so nothing waits for the vertical blank either.
    hooks->presentPacesFrames = [] {
        return DisplayDevice.device != nullptr && g_GRPacer.timingMethod == 1 && !g_GRPacer.vsyncFailed;
    };
}

// The file's pages are not made into textures here: each is decoded and made at its first draw, when
// a script prefetches it, or one a frame after the first frame (MakeOnePage). A game has hundreds of
// pages and its first room draws a few, so making them all would cost start-up most of its time and
// memory for pages not yet shown. A page whose image turns out damaged says so when it is decoded.
// The first pages of the walk are decoded on the workers from here on, while the game prepares and
// its first room starts, and the text shaders are compiled meanwhile: the first frame draws with the
// pixels decoded for it instead of decoding them and compiling in its draw.
bool Graphics_InitTextures() {
    EmbeddedImage_FindFallback();
    ForgetPendingDecodes();
    g_pageMaker.fontOnly = FontOnlyPages();
    g_pageMaker.next = 0;
    g_pageMaker.listedGeneration = 0;
    g_pageMaker.frames = 0;
    if (DisplayDevice.device == nullptr) {
        if (MainConsole) MainConsole->Output("Graphics_InitTextures: no graphics device\n");
        return false;
    }
    if (DecodesOnWorkers()) SubmitDecodes();
    Font_PrepareSdfShaders();
    return true;
}

bool GR_SaveScreenshot(const char* pngPath) {
    GPUTexture* screen = GR_D3D_ScreenTexture();
    if (pngPath == nullptr || DisplayDevice.device == nullptr || screen == nullptr) return false;
    int32_t width = screen->width, height = screen->height;
    uint32_t kind = kFormatRGBA8;
    uint8_t* pixels = GR_D3D_ReadScreenPixels(0, 0, &width, &height, &kind);
    if (pixels == nullptr) return false;
    bool ok = kind == kFormatRGBA8 && width > 0 && height > 0;
    if (ok) {
        // The window shows no transparency: what was drawn is saved opaque. The picture is written
        // with the quickest compression: it is taken as a run ends, which waits for it.
        const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        for (uint64_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 0xFF;
        ok = Image_WritePNGFileQuick(pngPath, pixels, width, height);
    }
    MemoryManager_Free(pixels, false);
    if (!ok && MainConsole) MainConsole->Output("Could not save the screenshot to %s\n", pngPath);
    return ok;
}
