// Texture pages: every image the runner draws lives on a page of the texture table, addressed by a
// small integer id. Sprites, fonts and tilesets hold page entries (rectangles on a page), never
// textures. Also the table of embedded images (particle shapes and the fallback texture).
#pragma once

#include <cstddef>
#include <cstdint>

struct GPUTexture;

// A rectangle on a page: eleven signed 16-bit little-endian values, read in place from the game data.
#pragma pack(push, 1)
struct TPageEntry {
    int16_t x, y;
    int16_t width, height;
    int16_t xOffset, yOffset;
    int16_t cropWidth, cropHeight;
    int16_t frameWidth, frameHeight;
    int16_t page;
};
#pragma pack(pop)
static_assert(sizeof(TPageEntry) == 22, "page entries are 22 bytes");

// Entries scripts may hand back as pointer values are looked up here before use: only entries the
// game data or the runner made are known, so a forged pointer is refused, never read.
void GR_TPE_Register(TPageEntry* entry);
void GR_TPE_Unregister(TPageEntry* entry);
bool GR_TPE_IsKnown(const TPageEntry* entry);
void GR_TPE_ForgetAll();

struct TexturePage {
    GPUTexture* texture;
    int16_t width, height;
    float invTextureWidth, invTextureHeight;
    int16_t textureWidth, textureHeight;
    int32_t mipLevels;
    int32_t fileIndex;
    int32_t groupSlot;
    int32_t group;
    int32_t failed;
    uint8_t exists;
    uint8_t borrowed;
    uint8_t internal;
    uint8_t listed;  // the game listed it among a group's pages (GR_Texture_MarkListed)
};

// The texture groups and their load manager are asked directly; the sprites above give the
// placeholder a page that cannot be had borrows. Without it there is no placeholder.
struct TexturePageLoaderHooks {
    // The page of the placeholder sprite's first frame, -1 when there is none.
    int32_t (*placeholderPage)() = nullptr;
};
void GR_Texture_SetLoaderHooks(const TexturePageLoaderHooks& hooks);
const TexturePageLoaderHooks& GR_Texture_LoaderHooks();

// Marks every page of a group for loading: starts the asynchronous load of a group whose pages are
// loaded on demand (nothing for another, or for -1).
void TextureGroup_Prefetch(int32_t group);

// Told when a texture gains or loses its device objects: the table keeps its group's residency.
void GR_Texture_OnResidency(GPUTexture* texture, bool resident);

int32_t GR_Texture_AllocSlot();
int32_t GR_Texture_AddFromPixels(int32_t width, int32_t height, const void* pixels, uint64_t byteSize,
                                 uint32_t format);
struct TBitmapPixels {  // the least of a 32-bit bitmap the table reads
    int32_t width, height;
    const uint32_t* pixels;
};
int32_t GR_Texture_AddFromBitmap32(const TBitmapPixels* bitmap);
int32_t GR_Texture_AddFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
int32_t GR_Texture_AddFromImage(const uint8_t* blob, size_t size);
int32_t GR_Texture_AddFromChunkData(const uint8_t* blob, size_t size, bool allowScale);
int32_t GR_Texture_AddEmpty(int32_t width, int32_t height, bool renderTarget, bool depth, uint32_t format);

// The game's word on what it will wait for: a page of a group whose pages it listed
// (texturegroup_get_textures, as a loading screen does). Once it has listed any, the pages made ahead
// of their use are those; the others are made when first drawn.
void GR_Texture_MarkListed(int32_t id);
// Grows each time a page is newly listed; 0 while the game has listed none.
int32_t GR_Texture_ListedGeneration();

TexturePage* GR_Texture_Find(int32_t id);
TexturePage* GR_Texture_GetForDraw(int32_t id, bool any, bool ignoreExplicit, bool synchronous,
                                   bool viaGroup);
bool GR_Texture_EnsureLoaded(int32_t id, bool any, bool ignoreExplicit, bool synchronous, bool viaGroup);
GPUTexture* GR_Texture_GetD3DTexture(int32_t id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id, int32_t priority);
void GR_Texture_FlushAll(bool all);
void GR_Texture_RefreshGroupStatus(int32_t id);
int32_t GR_Texture_Count();

void GR_Texture_Free(int32_t id);
void GR_Texture_FreeAll();
void GR_Texture_ForgetAll();

struct EmbeddedImage {
    const char* name;
    TPageEntry* entry;
};
// Reads the EMBI chunk; offsets in it are from the start of the game data (base, length bytes). An
// entry with no page entry (offset 0) is left out; a damaged one refuses the chunk, naming it, and
// leaves the table empty.
bool EmbeddedImage_LoadChunk(const uint8_t* chunk, size_t chunkLength, uint8_t* base, size_t length);
TPageEntry* EmbeddedImage_Find(const char* name, bool substring);
void EmbeddedImage_FindFallback();
TPageEntry* EmbeddedImage_Fallback();
int32_t EmbeddedImage_Count();
void EmbeddedImage_Clear();
