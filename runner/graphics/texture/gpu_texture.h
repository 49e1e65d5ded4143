// GPU texture records: every image the renderer samples or draws into. A record holds its size,
// format kind and source (an image blob, a CPU pixel copy, or nothing for targets); the device
// objects are made lazily on first bind or target use. Also the eight texture stages and the
// render-target stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu.h"

// Format kinds shared by textures, pages and surfaces.
enum GPUFormatKind : uint32_t {
    kFormatBC1 = 1,
    kFormatBC2 = 3,
    kFormatBC3 = 5,
    kFormatRGBA8 = 6,
    kFormatUnknown7 = 7,
    kFormatDepth = 8,
    kFormatR16F = 9,
    kFormatR32F = 10,
    kFormatRGBA4 = 11,
    kFormatR8 = 12,
    kFormatRG8 = 13,
    kFormatRGBA16F = 14,
    kFormatRGBA32F = 15,
    kFormatBC7 = 16,
};

// Record flags.
constexpr uint32_t kTexFullSize = 0x02;
constexpr uint32_t kTexMipMarked = 0x10;
constexpr uint32_t kTexResident = 0x80;
constexpr uint32_t kTexKeep = 0x100;
constexpr uint32_t kTexDepthBuffer = 0x200;
// Creation flags of GR_D3D_CreateTexture.
constexpr uint32_t kTexCreateRenderTarget = 0x02;
constexpr uint32_t kTexCreateDepth = 0x04;
constexpr uint32_t kTexCreateMipMarked = 0x20;
constexpr uint32_t kTexCreateKeep = 0x40;
// Objects flags.
constexpr uint32_t kTexObjResolvePending = 1;
constexpr uint32_t kTexObjMultisampled = 2;
constexpr uint32_t kTexObjMayMip = 4;
constexpr uint32_t kTexObjMipsBuilt = 8;

struct GPUTextureObjects {
    GpuTextureDesc desc;
    GpuTexture2D* texture = nullptr;
    GpuShaderResourceView* srv = nullptr;
    GpuTexture2D* msTexture = nullptr;
    GpuRenderTargetView* rtv = nullptr;
    GpuDepthStencilView* dsv = nullptr;
    uint32_t flags = 0;
};

struct GPUTexture {
    uint32_t kind = kFormatRGBA8;
    int32_t width = 0, height = 0;
    int32_t mipLimit = 0;
    int32_t textureId = -1;
    int32_t sampleCount = 1;
    uint32_t flags = 0;
    GPUTextureObjects* objects = nullptr;
    uint8_t* cpuCopy = nullptr;
    const uint8_t* blob = nullptr;
    size_t blobLength = 0;
    bool blobBorrowed = false;
    // Whether the player was told it is too large to make: it is tried again at each use, and a
    // message box at every draw would leave the game no frame to go on with.
    bool tooLargeShown = false;
    GPUTexture* next = nullptr;
};

struct TextureInfo {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 0;
    uint32_t kind = 0;
};

GpuFormat GR_D3D_FormatToDXGI(uint32_t kind);
// Bytes per pixel of a kind (0 for the block-compressed kinds).
uint32_t Surface_FormatBytesPerPixel(uint32_t kind);

GPUTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags,
                                 uint32_t kind);
GPUTexture* GR_D3D_CreateTextureFromPixels(const void* pixels, size_t byteLength, int32_t width,
                                           int32_t height, TextureInfo* info, uint32_t kind);
// Recognises the image by its first bytes and keeps the blob (owned unless borrowed) as the source.
GPUTexture* GR_D3D_CreateTextureFromImage(const uint8_t* blob, size_t length, TextureInfo* info,
                                          bool allowScale, bool borrowBlob);
namespace Graphics {
bool CopySurface(GPUTexture* texture, int32_t width, int32_t height, const void* pixels, size_t byteLength,
                 uint32_t kind);
}
void GR_D3D_FreeTexture(GPUTexture* texture);
void GR_D3D_UnbindTexture(GPUTexture* texture);
void GR_D3D_ReleaseTexture(GPUTexture* texture);
bool GR_D3D_UpdateTextureRect(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// Every record, newest first.
GPUTexture* GR_D3D_TextureList();
bool GR_D3D_TextureIsLive(const GPUTexture* texture);
// Whether another record made from the same bytes has its device objects: setting this one up then
// shares them, with nothing decoded.
bool GR_D3D_HasResidentTwin(const GPUTexture* texture);

// What the choice of a texture's format and mip levels depends on besides its pixels: read from the
// record and the sampler's mip setting on the drawing thread.
struct TexturePlan {
    uint32_t kind = 0;
    bool fromBlob = false;
    bool mips = false;
    int32_t mipLimit = 0;
    bool operator==(const TexturePlan&) const = default;
};
TexturePlan GR_D3D_TexturePlan(const GPUTexture* texture, int32_t mipMode);
// The plan of a prefetch (GR_D3D_PrefetchTexture) of the record now.
TexturePlan GR_D3D_PrefetchPlan(const GPUTexture* texture);

// The decoded image of a record's blob, four bytes a pixel, or with whiteAlpha its alpha bytes alone
// (a white image), and the device objects made of it ahead, all but the view, with the plan they were
// made to. Drawing thread: what is still held when it goes is freed and released with it.
struct DecodedPage {
    DecodedPage() = default;
    DecodedPage(const DecodedPage&) = delete;
    DecodedPage& operator=(const DecodedPage&) = delete;
    ~DecodedPage();
    void* pixels = nullptr;  // a block ReadPNG_FreeImage frees
    int32_t width = 0, height = 0;
    bool whiteAlpha = false;
    GPUTextureObjects* made = nullptr;
    TexturePlan madeFor;
};

// Makes, on the calling thread (a job worker), the device objects but the view that SetupD3DTexture
// makes of a blob's decoded pixels under that plan, through the device's CreateTextureAway; null when
// the device made none. Reads nothing but its arguments.
GPUTextureObjects* GR_D3D_MakeTextureAway(GpuDevice* dev, const TexturePlan& plan, const void* pixels,
                                          int32_t width, int32_t height, bool whiteAlpha);
// Releases the device objects of a record and frees it (drawing thread).
void GR_D3D_FreeObjects(GPUTextureObjects* objects);

// page: the record's blob decoded ahead (its objects made ahead are taken when made to the plan of
// the call, else released and made from the pixels); null to decode the blob here.
bool SetupD3DTexture(GPUTexture* texture, int32_t mipMode, DecodedPage* page);
void GR_D3D_PrepareTexture(GPUTexture* texture, bool resolve, int32_t mipMode, DecodedPage* page = nullptr);
void GR_D3D_PrefetchTexture(GPUTexture* texture);
void GR_D3D_PrefetchTextureWithPixels(GPUTexture* texture, DecodedPage* page);

void GR_D3D_SetTexture(int32_t stage, GPUTexture* texture);
void GR_D3D_BindTextureStage(int32_t stage, GPUTexture* texture, bool force);
void GR_D3D_ResetTextureStages();
GPUTexture* GR_D3D_GetStageTexture(int32_t stage);
int64_t GR_D3D_TextureSwapCount();

constexpr int kRenderTargetLevels = 9;
struct RenderTargetLevel {
    GPUTexture* colour[4] = {};
    GPUTexture* depth = nullptr;
};
bool GR_D3D_PushRenderTarget();
bool GR_D3D_PopRenderTarget();
bool GR_D3D_SetRenderTarget(int32_t slot, GPUTexture* colour, GPUTexture* depthSource);
// The current level's targets that are `from` become `to`. Refused (false) while a level below still
// holds either, or the current level already draws into `to`.
bool GR_D3D_ReplaceRenderTarget(GPUTexture* from, GPUTexture* to);
// Whether a level of the target stack below the current one draws into the texture.
bool GR_D3D_TargetHeldBelow(const GPUTexture* texture);
void GR_D3D_ApplyRenderTargets();
int32_t GR_D3D_RenderTargetLevel();
const RenderTargetLevel& GR_D3D_CurrentRenderTargets();

void GR_D3D_SetMaxTextureSize();
int32_t GR_D3D_MaxTextureSize();
void GR_D3D_RecreateSpecialTextures();
void GR_D3D_FreeSpecialTextures();
void GR_D3D_RecreateScreenTexture();
// True while the screen is the window's own buffer.
bool GR_D3D_ScreenIsWindow();
// Lets go of the window's buffers held as the screen, so that the swap chain can resize them.
void GR_D3D_ReleaseScreenWindowBuffers();
GPUTexture* GR_D3D_ScreenTexture();
GPUTexture* GR_D3D_ScreenDepthTexture();
GPUTexture* GR_D3D_PlaceholderTexture();
// Releases the device objects of every record (kept ones too when all is set).
void GR_D3D_ReleaseAllTextureObjects(bool all);

// ---- read-back, upload and copy ----
uint8_t* GR_D3D_ReadTexturePixels(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* GR_D3D_ReadTextureRect(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* GR_D3D_ReadScreenPixels(int32_t x, int32_t y, int32_t* width, int32_t* height, uint32_t* kind);
float* GR_D3D_ReadDepthPixels(GPUTexture* texture);
void GR_D3D_WriteTexturePixels(const uint8_t* pixels, GPUTexture* texture, int32_t x, int32_t y,
                               int32_t width, int32_t height);
bool GR_D3D_WriteDepthPixels(const float* values, GPUTexture* texture);
void GR_D3D_CopyTextureRect(GPUTexture* destination, int32_t x, int32_t y, GPUTexture* source, int32_t left,
                            int32_t top, int32_t width, int32_t height);
// Level 0 of source into level 0 of destination of the same size, as a device copy.
void GR_D3D_CopyTexture(GPUTexture* destination, GPUTexture* source);
bool GR_Surface_FormatSupported(uint32_t kind);
void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetViewportAndScissor(int32_t x, int32_t y, int32_t width, int32_t height);
// The recorded viewport and scissor: x, y, width, height.
void GR_D3D_GetRecordedViewport(int32_t out[4]);
void GR_D3D_GetRecordedScissor(int32_t out[4]);
