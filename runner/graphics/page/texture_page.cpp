#include "runner/graphics/page/texture_page.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texgroup/load_manager.h"
#include "runner/graphics/texgroup/texture_group.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/shell/datafile/game_data.h"

namespace {

TexturePage** g_pages = nullptr;
int32_t g_count = 0;
int32_t g_capacity = 0;
TexturePageLoaderHooks g_loader;
int32_t g_listedGeneration = 0;

std::unordered_set<const TPageEntry*> g_knownEntries;

EmbeddedImage* g_embedded = nullptr;
int32_t g_embeddedCount = 0;
TPageEntry* g_fallback = nullptr;

void ResetRecord(TexturePage* p) {
    std::memset(p, 0, sizeof(*p));
    p->group = -1;
    p->fileIndex = -1;
}

// The texture keeps its source blob for later set-up; it gets a copy so the caller keeps its own.
GPUTexture* FromImageCopy(const uint8_t* blob, size_t size) {
    if (blob == nullptr || size == 0) return nullptr;
    auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(copy, blob, size);
    TextureInfo info;
    GPUTexture* texture = GR_D3D_CreateTextureFromImage(copy, size, &info, false, false);
    if (texture == nullptr) MemoryManager_Free(copy, false);
    return texture;
}

bool GroupValid(int32_t group) {
    return group >= 0;
}

bool Resident(const TexturePage* p) {
    return p->texture != nullptr && !p->borrowed;
}

// The run's load manager; without one (a renderer on its own) nothing is loaded later and every
// page is looked for where it is.
TextureLoadManager* Loader() {
    return TextureLoadManager::Instance();
}

bool Asynchronous(bool synchronous) {
    return !synchronous && Loader() && Loader()->asynchronousLoading;
}

bool GroupIsDynamic(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    return g && g->loadType != kTextureGroupLoadDefault;
}

bool GroupLoaded(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    return g && g->loaded != 0;
}

// Formats the surfaces know, and 1 byte for any other (a raw block of unknown format).
uint32_t BytesPerPixel(uint32_t format) {
    return std::max<uint32_t>(1, Surface_FormatBytesPerPixel(format));
}

void SetSizes(TexturePage* p, int32_t width, int32_t height, int32_t texWidth, int32_t texHeight) {
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    p->textureWidth = static_cast<int16_t>(texWidth);
    p->textureHeight = static_cast<int16_t>(texHeight);
    p->invTextureWidth = texWidth != 0 ? 1.0f / static_cast<float>(texWidth) : 0.0f;
    p->invTextureHeight = texHeight != 0 ? 1.0f / static_cast<float>(texHeight) : 0.0f;
}

// Registers a created texture in a fresh slot; -1 when the device made nothing.
int32_t Register(GPUTexture* texture, int32_t width, int32_t height) {
    if (texture == nullptr) return -1;
    int32_t id = GR_Texture_AllocSlot();
    TexturePage* p = g_pages[id];
    p->texture = texture;
    p->exists = 1;
    p->borrowed = 0;
    SetSizes(p, width, height, texture->width, texture->height);
    texture->textureId = id;
    return id;
}

void FreeOwnTexture(TexturePage* p) {
    if (p->texture != nullptr && !p->borrowed) GR_D3D_FreeTexture(p->texture);
    p->texture = nullptr;
    p->borrowed = 0;
    if (TextureGroup* g = GroupValid(p->group) ? TextureGroup_Get(p->group) : nullptr) g->loaded = g->fetched = 0;
}

// Borrows the texture of another page when that page can be had at once.
bool BorrowFrom(TexturePage* p, int32_t source, bool any) {
    if (!GR_Texture_EnsureLoaded(source, any, true, false, false)) return false;
    TexturePage* s = GR_Texture_Find(source);
    if (s == nullptr || !Resident(s)) return false;
    p->texture = s->texture;
    p->borrowed = 1;
    return true;
}

}  // namespace

void GR_TPE_Register(TPageEntry* entry) {
    if (entry != nullptr) g_knownEntries.insert(entry);
}
void GR_TPE_Unregister(TPageEntry* entry) {
    g_knownEntries.erase(entry);
}
bool GR_TPE_IsKnown(const TPageEntry* entry) {
    return entry != nullptr && g_knownEntries.count(entry) != 0;
}
void GR_TPE_ForgetAll() {
    g_knownEntries.clear();
}

void GR_Texture_SetLoaderHooks(const TexturePageLoaderHooks& hooks) {
    g_loader = hooks;
}

const TexturePageLoaderHooks& GR_Texture_LoaderHooks() {
    return g_loader;
}

void TextureGroup_Prefetch(int32_t group) {
    if (Loader() && GroupIsDynamic(group)) Loader()->LoadGroup(group, true, true);
}

namespace {

// The console line texture_debug_messages asks for when a page's texture comes onto the device or
// leaves it; pages in no group are told only at level 2 and above.
void LogResidency(const GPUTexture* texture, bool resident) {
    if (g_TextureDebugLevel == 0 || !MainConsole || texture->textureId < 0) return;
    const TexturePage* p = GR_Texture_Find(texture->textureId);
    const TextureGroup* g = p && GroupValid(p->group) ? TextureGroup_Get(p->group) : nullptr;
    const char* what = resident ? "unpacked" : "flushed";
    if (g)
        MainConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                            g->name.c_str(), texture->textureId, texture->width, texture->height);
    else if (g_TextureDebugLevel > 1)
        MainConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                            texture->textureId, texture->width, texture->height);
}

}  // namespace

void GR_Texture_OnResidency(GPUTexture* texture, bool resident) {
    if (texture == nullptr) return;
    LogResidency(texture, resident);
    // A page made from the data file's bytes holds its image on the device now: the memory of those
    // bytes goes back to the system (they are read from the file again if the page is ever remade).
    if (resident && texture->blob && texture->blobBorrowed)
        GameData_Forget(texture->blob, texture->blobLength);
    GR_Texture_RefreshGroupStatus(texture->textureId);
}

int32_t GR_Texture_AllocSlot() {
    for (int32_t i = 0; i < g_count; ++i) {
        if (!g_pages[i]->exists) {
            ResetRecord(g_pages[i]);
            return i;
        }
    }
    // Grows by exactly one: ids stay dense and the count matches the records made.
    auto* grown = static_cast<TexturePage**>(MemoryManager_Realloc(
        g_pages, static_cast<uint64_t>(g_count + 1) * sizeof(TexturePage*), __FILE__, __LINE__));
    g_pages = grown;
    auto* record =
        static_cast<TexturePage*>(MemoryManager_Alloc(sizeof(TexturePage), __FILE__, __LINE__, true));
    ResetRecord(record);
    g_pages[g_count] = record;
    g_count += 1;
    g_capacity = g_count;
    return g_count - 1;
}

int32_t GR_Texture_AddFromPixels(int32_t width, int32_t height, const void* pixels, uint64_t byteSize,
                                 uint32_t format) {
    if (width < 0 || height < 0 || pixels == nullptr) return -1;
    uint64_t raw = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * BytesPerPixel(format);
    TextureInfo info;
    GPUTexture* texture = byteSize == raw
                              ? GR_D3D_CreateTextureFromPixels(pixels, byteSize, width, height, &info, format)
                              : FromImageCopy(static_cast<const uint8_t*>(pixels), byteSize);
    return Register(texture, width, height);
}

int32_t GR_Texture_AddFromBitmap32(const TBitmapPixels* bitmap) {
    if (bitmap == nullptr) return -1;
    uint64_t size = static_cast<uint64_t>(bitmap->width) * static_cast<uint64_t>(bitmap->height) * 4u;
    return GR_Texture_AddFromPixels(bitmap->width, bitmap->height, bitmap->pixels, size, 6);
}

int32_t GR_Texture_AddFromAlpha(int32_t width, int32_t height, const uint8_t* alpha) {
    if (width <= 0 || height <= 0 || alpha == nullptr) return -1;
    uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    auto* pixels = static_cast<uint32_t*>(MemoryManager_Alloc(count * 4u, __FILE__, __LINE__, false));
    for (uint64_t i = 0; i < count; ++i) pixels[i] = 0x00FFFFFFu | (static_cast<uint32_t>(alpha[i]) << 24);
    int32_t id = Register(GR_D3D_CreateTexture(width, height, 0, 0, 6), width, height);
    if (id >= 0) {
        TexturePage* p = GR_Texture_GetForDraw(id, false, true, true, true);
        if (p == nullptr || p->texture == nullptr ||
            !Graphics::CopySurface(p->texture, width, height, pixels, count * 4u, 6)) {
            GR_Texture_Free(id);
            id = -1;
        }
    }
    MemoryManager_Free(pixels, false);
    return id;
}

int32_t GR_Texture_AddFromImage(const uint8_t* blob, size_t size) {
    GPUTexture* texture = FromImageCopy(blob, size);
    if (texture == nullptr) return -1;
    return Register(texture, texture->width, texture->height);
}

int32_t GR_Texture_AddFromChunkData(const uint8_t* blob, size_t size, bool allowScale) {
    if (blob != nullptr) {
        TextureInfo info;
        GPUTexture* texture = GR_D3D_CreateTextureFromImage(blob, size, &info, allowScale, true);
        if (texture == nullptr) return -1;
        return Register(texture, texture->width, texture->height);
    }
    int32_t id = GR_Texture_AllocSlot();
    TexturePage* p = g_pages[id];
    p->exists = 1;
    SetSizes(p, 1, 1, 1, 1);
    return id;
}

int32_t GR_Texture_AddEmpty(int32_t width, int32_t height, bool renderTarget, bool depth, uint32_t format) {
    uint32_t flags = !renderTarget ? 0u : (depth ? 10u : 2u);
    if (format == 7 || format == 8) flags |= 4u;
    return Register(GR_D3D_CreateTexture(width, height, 0, flags, format), width, height);
}

void GR_Texture_MarkListed(int32_t id) {
    TexturePage* p = GR_Texture_Find(id);
    if (p == nullptr || p->listed) return;
    p->listed = 1;
    ++g_listedGeneration;
}

int32_t GR_Texture_ListedGeneration() {
    return g_listedGeneration;
}

TexturePage* GR_Texture_Find(int32_t id) {
    if (id < 0 || id >= g_count || g_pages[id] == nullptr || !g_pages[id]->exists) return nullptr;
    return g_pages[id];
}

int32_t GR_Texture_Count() {
    return g_count;
}

bool GR_Texture_EnsureLoaded(int32_t id, bool any, bool ignoreExplicit, bool synchronous, bool viaGroup) {
    TexturePage* p = GR_Texture_Find(id);
    if (p == nullptr) return false;
    TextureLoadManager* loader = Loader();
    const bool implicitOn = loader ? loader->implicitLoading : true;
    if (!ignoreExplicit && !p->internal && !implicitOn) return any || Resident(p);

    const bool dynamicGroup = viaGroup && GroupValid(p->group) && GroupIsDynamic(p->group);
    if (dynamicGroup) {
        if (GroupLoaded(p->group)) return true;
        // Drawing waits only on a prefetching job; a plain texturegroup_load job does not set the
        // textures up on the device, so a prefetching one is started beside it.
        if (loader && loader->FindGroupJob(p->group, true) != -1) return any || Resident(p);
        if (loader) loader->LoadGroup(p->group, true, Asynchronous(synchronous));
    } else {
        if (Resident(p)) return true;
        if (loader && loader->PrefetchingPageLoadListed(id)) return any || Resident(p);
        if (loader) loader->FetchPage(id, true, Asynchronous(synchronous));
    }
    // The loader may have grown the table: look the record up again.
    p = GR_Texture_Find(id);
    return any || (p != nullptr && Resident(p));
}

TexturePage* GR_Texture_GetForDraw(int32_t id, bool any, bool ignoreExplicit, bool synchronous,
                                   bool viaGroup) {
    if (GR_Texture_Find(id) == nullptr) return nullptr;
    if (GR_Texture_EnsureLoaded(id, any, ignoreExplicit, synchronous, viaGroup)) return GR_Texture_Find(id);
    TexturePage* p = GR_Texture_Find(id);
    if (p == nullptr) return nullptr;
    if (Resident(p)) {
        if (MainConsole) MainConsole->Output("State error for texture %d\n", id);
        return p;
    }
    int32_t placeholder = g_loader.placeholderPage ? g_loader.placeholderPage() : -1;
    if (placeholder >= 0 && placeholder != id && BorrowFrom(p, placeholder, true)) return p;
    if (g_fallback != nullptr && g_fallback->page != id && BorrowFrom(p, g_fallback->page, false)) return p;
    return nullptr;
}

GPUTexture* GR_Texture_GetD3DTexture(int32_t id) {
    TexturePage* p = GR_Texture_GetForDraw(id, false, false, false, true);
    if (p == nullptr || p->borrowed) return nullptr;
    return p->texture;
}

void GR_Texture_Preload(int32_t id) {
    if (!GR_Texture_EnsureLoaded(id, false, false, false, true)) return;
    TexturePage* p = GR_Texture_GetForDraw(id, false, true, false, true);
    if (p != nullptr && !p->borrowed && p->texture != nullptr) GR_D3D_PrefetchTexture(p->texture);
}

void GR_Texture_SetPriority(int32_t id, int32_t) {
    // The device has no residency priorities; the lookup still loads the page as drawing would.
    (void)GR_Texture_GetForDraw(id, false, false, false, true);
}

void GR_Texture_FlushAll(bool all) {
    for (GPUTexture* t = GR_D3D_TextureList(); t != nullptr; t = t->next) {
        if (!all && (t->flags & kTexKeep)) continue;
        GR_D3D_UnbindTexture(t);
    }
}

void GR_Texture_RefreshGroupStatus(int32_t id) {
    TexturePage* p = GR_Texture_Find(id);
    if (p != nullptr && GroupValid(p->group)) TextureGroup_UpdateStatus(p->group);
}

void GR_Texture_Free(int32_t id) {
    if (id < 0 || id >= g_count || g_pages[id] == nullptr) return;
    TexturePage* p = g_pages[id];
    FreeOwnTexture(p);
    if (p->fileIndex == -1) p->exists = 0;
}

void GR_Texture_FreeAll() {
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_pages[i] == nullptr) continue;
        FreeOwnTexture(g_pages[i]);
        if (g_pages[i]->fileIndex == -1) g_pages[i]->exists = 0;
    }
    GR_Texture_ForgetAll();
    GR_Surface_FreeAll();
}

void GR_Texture_ForgetAll() {
    for (int32_t i = 0; i < g_count; ++i) MemoryManager_Free(g_pages[i], false);
    MemoryManager_Free(g_pages, false);
    g_pages = nullptr;
    g_count = 0;
    g_capacity = 0;
    g_listedGeneration = 0;
}

// ---- embedded images ----

void EmbeddedImage_Clear() {
    for (int32_t i = 0; i < g_embeddedCount; ++i) GR_TPE_Unregister(g_embedded[i].entry);
    MemoryManager_Free(g_embedded, false);
    g_embedded = nullptr;
    g_embeddedCount = 0;
    g_fallback = nullptr;
}

bool EmbeddedImage_LoadChunk(const uint8_t* chunk, size_t chunkLength, uint8_t* base, size_t length) {
    EmbeddedImage_Clear();
    if (chunk == nullptr) return true;
    const ByteView file{base, length};
    ByteCursor table(ByteView{chunk, chunkLength}, 0);
    const uint32_t version = table.U32();
    const uint32_t count = table.U32();
    // Another version is not this runner's: the table stays empty.
    if (!table.ok || version != 1) return true;
    if (count > (chunkLength - 8) / 8) return GameData_Fail("Damaged EMBI chunk: %u images do not fit", count);
    // Every entry is checked before the table takes one, so a damaged chunk leaves it empty.
    std::vector<EmbeddedImage> read;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameAt = table.U32();
        const uint32_t entryAt = table.U32();
        const char* name = file.Text(nameAt);
        if (!name) return GameData_Fail("Damaged EMBI chunk: image %u has no name inside the file", i);
        if (entryAt == 0) continue;  // an image without a place on a page
        if (!file.Has(entryAt, sizeof(TPageEntry)))
            return GameData_Fail("Damaged EMBI chunk: image %u (%s) has its page entry outside the file", i, name);
        read.push_back({name, reinterpret_cast<TPageEntry*>(base + entryAt)});
    }
    if (read.empty()) return true;
    g_embedded = static_cast<EmbeddedImage*>(
        MemoryManager_Alloc(read.size() * sizeof(EmbeddedImage), __FILE__, __LINE__, true));
    for (const EmbeddedImage& image : read) {
        g_embedded[g_embeddedCount++] = image;
        GR_TPE_Register(image.entry);
    }
    return true;
}

TPageEntry* EmbeddedImage_Find(const char* name, bool substring) {
    if (name == nullptr) return nullptr;
    for (int32_t i = 0; i < g_embeddedCount; ++i) {
        const char* n = g_embedded[i].name;
        if (substring ? std::strstr(n, name) != nullptr : std::strcmp(n, name) == 0)
            return g_embedded[i].entry;
    }
    return nullptr;
}

void EmbeddedImage_FindFallback() {
    g_fallback = EmbeddedImage_Find("fallbacktexture", true);
}
TPageEntry* EmbeddedImage_Fallback() {
    return g_fallback;
}
int32_t EmbeddedImage_Count() {
    return g_embeddedCount;
}
