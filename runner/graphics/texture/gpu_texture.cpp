#include "runner/graphics/texture/gpu_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/d3d/state_objects.h"
#include "runner/graphics/device/startup.h"
#include "runner/graphics/image/builtin_image.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/state/render_state.h"
#include "runner/shell/support/support.h"

namespace {

constexpr int32_t kSourceLimit = 16384;

GPUTexture* g_list = nullptr;
GPUTexture* g_stages[kSamplerStages] = {};
RenderTargetLevel g_levels[kRenderTargetLevels];
int32_t g_level = 0;
GPUTexture* g_placeholder = nullptr;
GPUTexture* g_screen = nullptr;
GPUTexture* g_screenDepth = nullptr;  // the frame's depth-stencil buffer, the screen's size
int32_t g_maxTextureSize = 16384;
int64_t g_swaps = 0;

enum class ImageType { None, Raw, Png, Qoif, Gif, Jpeg, Dds };

ImageType TypeOf(const uint8_t* b, size_t n) {
    if (!b || n < 4) return ImageType::None;
    if (std::memcmp(b, "RAW ", 4) == 0) return ImageType::Raw;
    if (b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0) return ImageType::Png;
    if (std::memcmp(b, "fioq", 4) == 0 || std::memcmp(b, "2zoq", 4) == 0) return ImageType::Qoif;
    if (std::memcmp(b, "GIF8", 4) == 0) return ImageType::Gif;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageType::Jpeg;
    if (std::memcmp(b, "DDS ", 4) == 0) return ImageType::Dds;
    return ImageType::None;
}

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Unlink(GPUTexture* t) {
    for (GPUTexture** p = &g_list; *p; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            return;
        }
}

GPUTexture* NewRecord() {
    auto* t = new GPUTexture;
    t->next = g_list;
    g_list = t;
    return t;
}

uint64_t PixelBytes(uint32_t kind, int64_t w, int64_t h) {
    return static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * Surface_FormatBytesPerPixel(kind);
}

// Next mip level of 8-bit pixels of n channels: 2 x 2 averages, or pairs when the source is one
// pixel thin.
void HalveLevel(const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw, int32_t dh, int n = 4) {
    for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
            for (int c = 0; c < n; ++c) {
                uint32_t sum;
                if (sw == 1 || sh == 1) {
                    int32_t x0 = sw == 1 ? 0 : 2 * x, y0 = sh == 1 ? 0 : 2 * y;
                    int32_t x1 = sw == 1 ? 0 : std::min(2 * x + 1, sw - 1);
                    int32_t y1 = sh == 1 ? 0 : std::min(2 * y + 1, sh - 1);
                    sum = (src[(size_t(y0) * sw + x0) * n + c] + src[(size_t(y1) * sw + x1) * n + c]) / 2;
                } else {
                    int32_t x1 = std::min(2 * x + 1, sw - 1), y1 = std::min(2 * y + 1, sh - 1);
                    sum =
                        (src[(size_t(2 * y) * sw + 2 * x) * n + c] + src[(size_t(2 * y) * sw + x1) * n + c] +
                         src[(size_t(y1) * sw + 2 * x) * n + c] + src[(size_t(y1) * sw + x1) * n + c]) /
                        4;
                }
                dst[(size_t(y) * dw + x) * n + c] = static_cast<uint8_t>(sum);
            }
}

// The alpha bytes of RGBA pixels that are all white (a glyph sheet), into alpha; false (alpha
// untouched) when any pixel has another colour.
bool AlphaOfWhite(const uint8_t* rgba, int32_t w, int32_t h, std::vector<uint8_t>* alpha) {
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < n; ++i)
        if ((rgba[i * 4] & rgba[i * 4 + 1] & rgba[i * 4 + 2]) != 255) return false;
    alpha->resize(n);
    for (size_t i = 0; i < n; ++i) (*alpha)[i] = rgba[i * 4 + 3];
    return true;
}

// A record made from the very same bytes (two pages whose image the data file stores once) whose
// device objects exist; null when there is none.
GPUTexture* ResidentTwin(const GPUTexture* t) {
    if (!t->blob) return nullptr;
    for (GPUTexture* o = g_list; o != nullptr; o = o->next)
        if (o != t && o->blob == t->blob && o->blobLength == t->blobLength && o->objects &&
            o->objects->texture && (o->flags & kTexResident) && !o->cpuCopy)
            return o;
    return nullptr;
}

// Gives the texture the device objects of its twin, one image held once; false when the twin's were
// made with another mip chain than the one asked for.
bool ShareTwin(GPUTexture* texture, const GPUTexture* twin, int32_t mipMode) {
    const bool mips = mipMode == 1 || (mipMode == 2 && (texture->flags & kTexMipMarked));
    const GPUTextureObjects& from = *twin->objects;
    if (mips != ((from.flags & kTexObjMipsBuilt) != 0) || from.msTexture || from.rtv || from.dsv)
        return false;
    auto* o = new GPUTextureObjects(from);
    o->texture->AddRef();
    if (o->srv) o->srv->AddRef();
    texture->objects = o;
    return true;
}

bool IsTargetOfCurrentLevel(const GPUTexture* t, bool* asDepth) {
    const RenderTargetLevel& l = g_levels[g_level];
    *asDepth = l.depth == t;
    if (*asDepth) return true;
    for (GPUTexture* c : l.colour)
        if (c == t) return true;
    return false;
}

}  // namespace

GpuFormat GR_D3D_FormatToDXGI(uint32_t kind) {
    switch (kind) {
        case 1:
        case 2:
            return GpuFormat::BC1_UNorm;
        case 3:
        case 4:
            return GpuFormat::BC2_UNorm;
        case 5:
            return GpuFormat::BC3_UNorm;
        case 6:
            return GpuFormat::R8G8B8A8_UNorm;
        case 8:
            return GpuFormat::R24G8_Typeless;
        case 9:
            return GpuFormat::R16_Float;
        case 10:
            return GpuFormat::R32_Float;
        case 11:
            return GpuFormat::B4G4R4A4_UNorm;
        case 12:
            return GpuFormat::R8_UNorm;
        case 13:
            return GpuFormat::R8G8_UNorm;
        case 14:
            return GpuFormat::R16G16B16A16_Float;
        case 15:
            return GpuFormat::R32G32B32A32_Float;
        case 16:
            return GpuFormat::BC7_UNorm;
        default:
            return GpuFormat::Unknown;
    }
}

uint32_t Surface_FormatBytesPerPixel(uint32_t kind) {
    switch (kind) {
        case 6:
        case 8:
        case 10:
            return 4;
        case 7:
        case 12:
            return 1;
        case 9:
        case 11:
        case 13:
            return 2;
        case 14:
            return 8;
        case 15:
            return 16;
        default:
            return 0;
    }
}

bool GR_D3D_HasResidentTwin(const GPUTexture* texture) {
    return texture && ResidentTwin(texture) != nullptr;
}

GPUTexture* GR_D3D_TextureList() {
    return g_list;
}

bool GR_D3D_TextureIsLive(const GPUTexture* texture) {
    for (GPUTexture* t = g_list; t; t = t->next)
        if (t == texture) return true;
    return false;
}

GPUTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags,
                                 uint32_t kind) {
    GPUTexture* t = NewRecord();
    t->kind = kind;
    if (width <= 0 || height <= 0) return t;
    t->mipLimit = mipLimit;
    if (flags & kTexCreateMipMarked) t->flags |= kTexMipMarked;
    if (flags & kTexCreateKeep) t->flags |= kTexKeep;
    if (flags & (kTexCreateRenderTarget | kTexCreateDepth)) {
        if (!(flags & kTexCreateRenderTarget)) t->flags |= kTexDepthBuffer;
        t->width = width;
        t->height = height;
        t->mipLimit = 0;
        return t;
    }
    t->width = std::min(width, g_maxTextureSize);
    t->height = std::min(height, g_maxTextureSize);
    uint64_t bytes = PixelBytes(kind, t->width, t->height);
    if (bytes) t->cpuCopy = static_cast<uint8_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    return t;
}

GPUTexture* GR_D3D_CreateTextureFromPixels(const void* pixels, size_t byteLength, int32_t width,
                                           int32_t height, TextureInfo* info, uint32_t kind) {
    GPUTexture* t = GR_D3D_CreateTexture(width, height, 0, 0, kind);
    if (info) {
        info->width = t->width;
        info->height = t->height;
        info->bitsPerPixel = static_cast<int32_t>(8 * Surface_FormatBytesPerPixel(kind));
        info->kind = kind;
    }
    Graphics::CopySurface(t, width, height, pixels, byteLength, kind);
    return t;
}

GPUTexture* GR_D3D_CreateTextureFromImage(const uint8_t* blob, size_t length, TextureInfo* info,
                                          bool allowScale, bool borrowBlob) {
    ImageType type = TypeOf(blob, length);
    if (type == ImageType::None) return nullptr;
    GPUTexture* t = NewRecord();
    t->blob = blob;
    t->blobLength = length;
    t->blobBorrowed = borrowBlob;
    t->width = t->height = 1;
    t->kind = kFormatRGBA8;
    if (!allowScale) t->flags |= kTexFullSize;
    int32_t w = -1, h = -1;
    bool ok = true;
    switch (type) {
        case ImageType::Raw:
            if (length >= 16) {
                t->width = static_cast<int32_t>(std::min<uint32_t>(ReadU32(blob + 4), 0x7FFFFFFF));
                t->height = static_cast<int32_t>(std::min<uint32_t>(ReadU32(blob + 8), 0x7FFFFFFF));
                t->kind = ReadU32(blob + 12) == 1 ? kFormatRGBA4 : kFormatRGBA8;
            }
            break;
        case ImageType::Png:
            ok = ReadPNG_Header(blob, length, &w, &h);
            break;
        case ImageType::Qoif:
            ok = QoifImage_Header(blob, length, &w, &h);
            break;
        case ImageType::Gif:
            ok = Image_GetGIFSize(blob, length, &w, &h);
            break;
        case ImageType::Jpeg:
            ok = Image_GetJPEGSize(blob, length, &w, &h);
            break;
        case ImageType::Dds: {
            int32_t format = -1;
            // The top level is taken as width x height bytes, which is the block data's size only
            // for the two block formats and whole 4 x 4 blocks; anything else is refused.
            ok = Dds_ReadHeader(blob, length, &w, &h, &format) &&
                 (format == kFormatBC3 || format == kFormatBC7) && w > 0 && h > 0 && w % 4 == 0 &&
                 h % 4 == 0 && Dds_PayloadOffset(blob, length, w, h) != 0;
            if (ok) t->kind = static_cast<uint32_t>(format);
            break;
        }
        default:
            ok = false;
            break;
    }
    if (type != ImageType::Raw && ok && w > 0 && h > 0) {
        t->width = w;
        t->height = h;
    } else if (type != ImageType::Raw && type != ImageType::Dds && !ok) {
        MainConsole->Output("an error occured");
    }
    if (info) {
        info->width = t->width;
        info->height = t->height;
        info->bitsPerPixel = t->kind == kFormatRGBA8 ? 32 : 16;
        info->kind = t->kind;
    }
    return t;
}

bool Graphics::CopySurface(GPUTexture* texture, int32_t width, int32_t height, const void* pixels,
                           size_t byteLength, uint32_t kind) {
    if (!texture || texture->width == 0 || texture->height == 0 || width <= 0 || height <= 0) return true;
    if (kind != texture->kind) {
        MainConsole->Output(
            "Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    uint32_t bpp = Surface_FormatBytesPerPixel(kind);
    int32_t rows = std::min(texture->height, height);
    int32_t cols = std::min(texture->width, width);
    if (!pixels || byteLength < static_cast<uint64_t>(rows) * static_cast<uint64_t>(width) * bpp) {
        MainConsole->Output(
            "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (!texture->cpuCopy || bpp == 0) return false;
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    size_t pitch = static_cast<size_t>(texture->width) * bpp;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* dst = texture->cpuCopy + r * pitch;
        std::memcpy(dst, src + static_cast<size_t>(r) * width * bpp, static_cast<size_t>(cols) * bpp);
        if (cols < texture->width) std::memcpy(dst + cols * bpp, dst + (cols - 1) * bpp, bpp);
    }
    if (rows < texture->height) {
        uint8_t* dst = texture->cpuCopy + rows * pitch;
        std::memcpy(dst, dst - pitch, static_cast<size_t>(cols) * bpp);
        if (cols < texture->width) std::memcpy(dst + cols * bpp, dst + (cols - 1) * bpp, bpp);
    }
    if ((texture->flags & kTexResident) && texture->objects && texture->objects->texture &&
        DisplayDevice.device)
        DisplayDevice.device->UpdateSubresource(texture->objects->texture, 0, nullptr, texture->cpuCopy,
                                                static_cast<uint32_t>(pitch), 0);
    GR_D3D_NoteTextureWrite();
    return true;
}

void GR_D3D_ReleaseTexture(GPUTexture* texture) {
    if (!texture) return;
    if (texture->flags & kTexResident) {
        texture->flags &= ~kTexResident;
        GR_Texture_OnResidency(texture, false);
    }
    GR_D3D_FreeObjects(texture->objects);
    texture->objects = nullptr;
}

void GR_D3D_FreeObjects(GPUTextureObjects* o) {
    if (!o) return;
    Gpu_SafeRelease(o->rtv);
    Gpu_SafeRelease(o->srv);
    Gpu_SafeRelease(o->texture);
    Gpu_SafeRelease(o->dsv);
    Gpu_SafeRelease(o->msTexture);
    delete o;
}

DecodedPage::~DecodedPage() {
    if (pixels) ReadPNG_FreeImage(pixels);
    GR_D3D_FreeObjects(made);
}

void GR_D3D_UnbindTexture(GPUTexture* texture) {
    if (!texture) return;
    GR_D3D_NoteTextureWrite();
    VertexBuilder_ForgetTexture(texture);
    for (int32_t l = 0; l <= g_level; ++l) {
        for (auto& c : g_levels[l].colour)
            if (c == texture) c = nullptr;
        if (g_levels[l].depth == texture) g_levels[l].depth = nullptr;
    }
    GR_D3D_ReleaseTexture(texture);
}

void GR_D3D_FreeTexture(GPUTexture* texture) {
    if (!texture) return;
    GR_D3D_NoteTextureWrite();
    RenderStateManager::ForgetTexture(texture);
    VertexBuilder_ForgetTexture(texture);
    if (texture != g_screen && texture != g_screenDepth) {
        for (int32_t l = 0; l <= g_level; ++l)
            for (GPUTexture* c : g_levels[l].colour)
                if (c == texture) {
                    Error_Raise(
                        "Cannot free this surface - call surface_reset_target before calling surface_free\n");
                    return;
                }
    }
    for (int32_t l = 0; l <= g_level; ++l) {
        for (auto& c : g_levels[l].colour)
            if (c == texture) c = nullptr;
        if (g_levels[l].depth == texture) g_levels[l].depth = nullptr;
    }
    for (int32_t s = 0; s < kSamplerStages; ++s)
        if (g_stages[s] == texture) {
            RenderStateManager::SetTextureSlot(s, nullptr);
            g_stages[s] = nullptr;
            GR_D3D_BindTextureStage(s, nullptr, true);
        }
    GR_D3D_ReleaseTexture(texture);
    if (texture->blob && !texture->blobBorrowed && !BuiltinImage_Owns(texture->blob))
        MemoryManager_Free(const_cast<uint8_t*>(texture->blob), false);
    if (texture->cpuCopy) MemoryManager_Free(texture->cpuCopy, false);
    Unlink(texture);
    if (texture == g_placeholder) g_placeholder = nullptr;
    if (texture == g_screen) g_screen = nullptr;
    if (texture == g_screenDepth) g_screenDepth = nullptr;
    delete texture;
}

bool GR_D3D_UpdateTextureRect(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!texture || !texture->cpuCopy) return false;
    if (!(texture->flags & kTexResident) || !texture->objects || !DisplayDevice.device) return true;
    int32_t left = std::max(x, 0), top = std::max(y, 0);
    int64_t right = std::min<int64_t>(int64_t{x} + width, texture->width);
    int64_t bottom = std::min<int64_t>(int64_t{y} + height, texture->height);
    if (right <= left || bottom <= top) return true;
    uint32_t bpp = Surface_FormatBytesPerPixel(texture->kind);
    size_t rowBytes = static_cast<size_t>(right - left) * bpp;
    std::vector<uint8_t> block(rowBytes * static_cast<size_t>(bottom - top));
    for (int64_t r = top; r < bottom; ++r)
        std::memcpy(block.data() + (r - top) * rowBytes,
                    texture->cpuCopy + (static_cast<size_t>(r) * texture->width + left) * bpp, rowBytes);
    GpuBox box;
    box.left = static_cast<uint32_t>(left);
    box.top = static_cast<uint32_t>(top);
    box.right = static_cast<uint32_t>(right);
    box.bottom = static_cast<uint32_t>(bottom);
    DisplayDevice.device->UpdateSubresource(texture->objects->texture, 0, &box, block.data(),
                                            static_cast<uint32_t>(rowBytes), 0);
    GR_D3D_NoteTextureWrite();
    return true;
}

namespace {

// Decoded page pixels, released on every exit.
struct DecodedPixelsFree {
    void operator()(void* pixels) const { ReadPNG_FreeImage(pixels); }
};
using DecodedPixels = std::unique_ptr<void, DecodedPixelsFree>;

void MarkResident(GPUTexture* texture) {
    if (texture->flags & kTexResident) return;
    texture->flags |= kTexResident;
    GR_Texture_OnResidency(texture, true);
}

// The pixels of a page kept as its file: the pending ones a loader already decoded (with what was
// made of them ahead, into *pending), else the file's own image decoded now (into *decoded), or the
// raw texels after its header; null when damaged.
const uint8_t* DecodeBlob(GPUTexture* texture, int32_t* w, int32_t* h, bool* whiteAlpha,
                          DecodedPixels* decoded, DecodedPage* pending) {
    *whiteAlpha = false;
    bool scale = !(texture->flags & kTexFullSize);
    const ImageType type =
        GR_TakePendingPixels(texture, pending) ? ImageType::None : TypeOf(texture->blob, texture->blobLength);
    if (pending->pixels) {
        *w = pending->width;
        *h = pending->height;
        *whiteAlpha = pending->whiteAlpha;
    }
    decoded->reset(pending->pixels);
    pending->pixels = nullptr;
    const uint8_t* data = nullptr;
    switch (type) {
        case ImageType::Raw:
            if (texture->blobLength >= 16 &&
                texture->blobLength - 16 >= PixelBytes(texture->kind, texture->width, texture->height))
                data = texture->blob + 16;
            break;
        case ImageType::Png:
            decoded->reset(Image_DecodePNG(texture->blob, texture->blobLength, w, h, scale));
            break;
        case ImageType::Qoif:
            decoded->reset(QoifImage_DecodePage(texture->blob, texture->blobLength, w, h, whiteAlpha));
            break;
        case ImageType::Gif:
            decoded->reset(ReadGIF(texture->blob, texture->blobLength, w, h, false, true));
            break;
        case ImageType::Jpeg:
            decoded->reset(Image_DecodeJPEG(texture->blob, texture->blobLength, w, h));
            break;
        case ImageType::Dds:
            if (texture->kind == kFormatBC3 || texture->kind == kFormatBC7)
                decoded->reset(Dds_CopyPayload(texture->blob, texture->blobLength, *w, *h));
            break;
        default:
            break;
    }
    if (*decoded) data = static_cast<const uint8_t*>(decoded->get());
    if (!data) {
        // The header was read when the page was made; only now is the rest of it decoded.
        *w = texture->width, *h = texture->height;
        MainConsole->Output("Texture %d could not be decoded: its image data is damaged; it is drawn empty\n",
                            texture->textureId);
    }
    return data;
}

// The depth buffer and its two views, multisampled when the display is.
void CreateDepthTexture(GpuDevice* dev, GPUTexture* texture, GPUTextureObjects* o, uint32_t levels) {
    GpuTextureDesc& d = o->desc;
    d.format = GpuFormat::R24G8_Typeless;
    d.bindFlags = kGpuBindDepthStencil | kGpuBindShaderResource;
    GpuResult r;
    if (DisplayDevice.multisampleLevel > 0) {
        uint32_t q = 0;
        r = dev->CheckMultisampleQualityLevels(d.format, DisplayDevice.multisampleLevel, &q);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
        if (q > 0) {
            d.sampleCount = static_cast<uint32_t>(DisplayDevice.multisampleLevel);
            texture->sampleCount = DisplayDevice.multisampleLevel;
            o->flags |= kTexObjMultisampled;
        }
    }
    r = dev->CreateTexture2D(d, nullptr, &o->texture);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (!o->texture) return;
    GpuDsvDesc dd;
    r = dev->CreateDepthStencilView(o->texture, &dd, &o->dsv);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateDepthStencilView", __FILE__, __LINE__);
    GpuSrvDesc sd;
    sd.format = GpuFormat::R24_UNorm_X8_Typeless;
    sd.mipLevels = levels;
    r = dev->CreateShaderResourceView(o->texture, &sd, &o->srv);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateShaderResourceView", __FILE__, __LINE__);
}

// A render target draws into a multisampled twin when the display samples; else into itself.
void PrepareRenderTarget(GpuDevice* dev, GPUTexture* texture, GPUTextureObjects* o) {
    GpuTextureDesc& d = o->desc;
    bool ms = false;
    if (DisplayDevice.multisampleLevel > 0) {
        uint32_t q = 0;
        GpuResult r = dev->CheckMultisampleQualityLevels(d.format, DisplayDevice.multisampleLevel, &q);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CheckMultisampleQualityLevels", __FILE__, __LINE__);
        if (q > 0) {
            ms = true;
            texture->sampleCount = DisplayDevice.multisampleLevel;
            GpuTextureDesc md = d;
            md.sampleCount = static_cast<uint32_t>(DisplayDevice.multisampleLevel);
            md.bindFlags = kGpuBindRenderTarget;
            r = dev->CreateTexture2D(md, nullptr, &o->msTexture);
            GR_D3D_CheckResult(r, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
            o->flags |= kTexObjMultisampled;
        }
    }
    if (!ms) d.bindFlags |= kGpuBindRenderTarget;
}

// The first level from the pixels and each further one halved from the level before; *levels
// becomes the number made.
void BuildLevels(const uint8_t* data, int32_t w, int32_t h, int channels, GPUTextureObjects* o,
                 uint32_t* levels, std::vector<GpuSubresourceData>* init,
                 std::vector<std::vector<uint8_t>>* mips) {
    GpuTextureDesc& d = o->desc;
    GpuSubresourceData s0;
    s0.data = data;
    s0.rowPitch = GpuFormat_RowPitch(d.format, d.width);
    s0.slicePitch = s0.rowPitch * GpuFormat_Rows(d.format, d.height);
    init->push_back(s0);
    int32_t sw = w, sh = h;
    const uint8_t* src = data;
    for (uint32_t l = 1; l < *levels && (sw > 1 || sh > 1); ++l) {
        int32_t dw = std::max(sw / 2, 1), dh = std::max(sh / 2, 1);
        mips->emplace_back(static_cast<size_t>(dw) * dh * channels);
        HalveLevel(src, sw, sh, mips->back().data(), dw, dh, channels);
        src = mips->back().data();
        sw = dw;
        sh = dh;
    }
    d.mipLevels = *levels = static_cast<uint32_t>(1 + mips->size());
    for (auto& m : *mips) init->push_back({m.data(), 0, 0});
    for (size_t i = 1; i < init->size(); ++i) {
        uint32_t lw = std::max<uint32_t>(d.width >> i, 1);
        (*init)[i].rowPitch = lw * static_cast<uint32_t>(channels);
    }
    if (!mips->empty()) o->flags |= kTexObjMipsBuilt;
}

// The views of a colour texture: the sampled one of its levels, and a target's.
void CreateColourViews(GpuDevice* dev, GPUTextureObjects* o, uint32_t levels, bool renderTarget) {
    GpuSrvDesc sd;
    sd.mipLevels = levels;
    GpuResult r = dev->CreateShaderResourceView(o->texture, &sd, &o->srv);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateShaderResourceView", __FILE__, __LINE__);
    if (renderTarget) {
        GpuTexture2D* target = o->msTexture ? o->msTexture : o->texture;
        r = dev->CreateRenderTargetView(target, nullptr, &o->rtv);
        GR_D3D_CheckResult(r, "GR_D3D_Device->CreateRenderTargetView", __FILE__, __LINE__);
    }
}

// A colour texture (from pixels, or empty as a render target) and its views.
void CreateColourTexture(GpuDevice* dev, GPUTexture* texture, GPUTextureObjects* o, const uint8_t* data,
                         int32_t w, int32_t h, int channels, uint32_t levels, bool renderTarget) {
    GpuTextureDesc& d = o->desc;
    if (renderTarget) PrepareRenderTarget(dev, texture, o);
    std::vector<GpuSubresourceData> init;
    std::vector<std::vector<uint8_t>> mips;
    if (data) BuildLevels(data, w, h, channels, o, &levels, &init, &mips);
    GpuResult r = dev->CreateTexture2D(d, init.empty() ? nullptr : init.data(), &o->texture);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (!o->texture) return;
    CreateColourViews(dev, o, levels, renderTarget);
}

// What the texture's format and levels are for pixels (none for a target): a white image's alpha
// alone goes into *alpha, which *data then points at. Into o's description and flags; computes only.
void PlanColour(const TexturePlan& plan, const uint8_t** data, int32_t w, int32_t h, bool whiteAlpha,
                std::vector<uint8_t>* alpha, GPUTextureObjects* o, uint32_t* levels, int* channels) {
    GpuFormat format = GR_D3D_FormatToDXGI(plan.kind);
    // An image of white pixels that differ only in alpha (a glyph sheet) keeps one byte a texel.
    if (whiteAlpha && *data) {
        format = GpuFormat::A8_White;
    } else if (plan.fromBlob && *data && format == GpuFormat::R8G8B8A8_UNorm &&
               AlphaOfWhite(*data, w, h, alpha)) {
        *data = alpha->data();
        format = GpuFormat::A8_White;
    }
    *channels = format == GpuFormat::A8_White ? 1 : 4;
    if ((format == GpuFormat::R8G8B8A8_UNorm || format == GpuFormat::A8_White) && *data)
        o->flags |= kTexObjMayMip;
    *levels = 1;
    if ((o->flags & kTexObjMayMip) && plan.mips) {
        for (int32_t m = std::max(w, h); m > 1; m /= 2) ++*levels;
        if (plan.mipLimit > 0) *levels = std::min<uint32_t>(*levels, plan.mipLimit + 1);
    }
    GpuTextureDesc& d = o->desc;
    d.width = static_cast<uint32_t>(w);
    d.height = static_cast<uint32_t>(h);
    d.mipLevels = *levels;
    d.format = format;
    d.bindFlags = kGpuBindShaderResource;
}

}  // namespace

TexturePlan GR_D3D_TexturePlan(const GPUTexture* texture, int32_t mipMode) {
    TexturePlan plan;
    plan.kind = texture->kind;
    plan.fromBlob = texture->blob != nullptr;
    plan.mips = mipMode == 1 || (mipMode == 2 && (texture->flags & kTexMipMarked));
    plan.mipLimit = texture->mipLimit;
    return plan;
}

TexturePlan GR_D3D_PrefetchPlan(const GPUTexture* texture) {
    return GR_D3D_TexturePlan(texture,
                              static_cast<int32_t>(RenderStateManager::GetSamplerState(0, kSS_MipEnable)));
}

GPUTextureObjects* GR_D3D_MakeTextureAway(GpuDevice* dev, const TexturePlan& plan, const void* pixels,
                                          int32_t width, int32_t height, bool whiteAlpha) {
    if (!dev || !pixels || width <= 0 || height <= 0 || width > kSourceLimit || height > kSourceLimit)
        return nullptr;
    const uint8_t* data = static_cast<const uint8_t*>(pixels);
    std::vector<uint8_t> alpha;
    auto o = std::make_unique<GPUTextureObjects>();
    uint32_t levels = 1;
    int channels = 4;
    PlanColour(plan, &data, width, height, whiteAlpha, &alpha, o.get(), &levels, &channels);
    std::vector<GpuSubresourceData> init;
    std::vector<std::vector<uint8_t>> mips;
    BuildLevels(data, width, height, channels, o.get(), &levels, &init, &mips);
    if (Gpu_Failed(dev->CreateTextureAway(o->desc, init.data(), &o->texture)) || !o->texture) return nullptr;
    return o.release();
}

bool SetupD3DTexture(GPUTexture* texture, int32_t mipMode, DecodedPage* page) {
    GpuDevice* dev = DisplayDevice.device;
    if (!texture || !dev) return false;
    if (const GPUTexture* twin = ResidentTwin(texture); twin && ShareTwin(texture, twin, mipMode)) {
        MarkResident(texture);
        return true;
    }
    const uint8_t* data = nullptr;
    DecodedPixels decoded;
    DecodedPage pending;
    int32_t w = texture->width, h = texture->height;
    bool whiteAlpha = false;
    if (texture->blob) {
        if (page && page->pixels) {
            data = static_cast<const uint8_t*>(page->pixels);
            w = page->width;
            h = page->height;
            whiteAlpha = page->whiteAlpha;
        } else {
            data = DecodeBlob(texture, &w, &h, &whiteAlpha, &decoded, &pending);
            page = &pending;
        }
    } else if (texture->cpuCopy) {
        data = texture->cpuCopy;
    }
    if (w > kSourceLimit || h > kSourceLimit) {
        if (!texture->tooLargeShown) {
            texture->tooLargeShown = true;
            char text[256];
            std::snprintf(text, sizeof text,
                          "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger "
                          "than the maximum allowable dimension (%d)\n",
                          texture->width, texture->height, kSourceLimit);
            Platform_ShowMessage(text);
        }
        return false;
    }
    if (w <= 0 || h <= 0) return false;
    const TexturePlan plan = GR_D3D_TexturePlan(texture, mipMode);
    if (data && page && page->made && page->madeFor == plan) {
        // Made ahead from these pixels to this plan: only its view is left to make.
        GPUTextureObjects* o = page->made;
        page->made = nullptr;
        CreateColourViews(dev, o, o->desc.mipLevels, false);
        texture->objects = o;
        MarkResident(texture);
        return true;
    }
    if (page && page->made) {  // made to another plan
        GR_D3D_FreeObjects(page->made);
        page->made = nullptr;
    }
    bool renderTarget = !data && !texture->blob && !(texture->flags & kTexDepthBuffer) && !texture->cpuCopy;
    bool depth = !data && (texture->flags & kTexDepthBuffer);
    std::vector<uint8_t> alpha;
    auto o = std::make_unique<GPUTextureObjects>();
    uint32_t levels = 1;
    int channels = 4;
    PlanColour(plan, &data, w, h, whiteAlpha, &alpha, o.get(), &levels, &channels);
    if (data && data == alpha.data()) decoded.reset();
    if (depth)
        CreateDepthTexture(dev, texture, o.get(), levels);
    else
        CreateColourTexture(dev, texture, o.get(), data, w, h, channels, levels, renderTarget);
    decoded.reset();
    if (!o->texture) {
        Gpu_SafeRelease(o->msTexture);
        return false;
    }
    texture->objects = o.release();
    MarkResident(texture);
    return true;
}

void GR_D3D_PrepareTexture(GPUTexture* texture, bool resolve, int32_t mipMode, DecodedPage* page) {
    if (!texture) return;
    if (GPUTextureObjects* o = texture->objects) {
        bool built = (o->flags & kTexObjMipsBuilt) != 0;
        bool suits = true;
        if (mipMode == 1)
            suits = built || !(o->flags & kTexObjMayMip);
        else if (mipMode == 0)
            suits = !built;
        else if (mipMode == 2)
            suits = ((texture->flags & kTexMipMarked) != 0) == built;
        if (suits) {
            if (resolve && (o->flags & kTexObjMultisampled) && (o->flags & kTexObjResolvePending) &&
                o->msTexture && DisplayDevice.device) {
                DisplayDevice.device->ResolveSubresource(o->texture, 0, o->msTexture, 0, o->desc.format);
                o->flags &= ~kTexObjResolvePending;
            }
            return;
        }
        GR_D3D_ReleaseTexture(texture);
    }
    SetupD3DTexture(texture, mipMode, page);
}

void GR_D3D_PrefetchTexture(GPUTexture* texture) {
    GR_D3D_PrepareTexture(texture, true,
                          static_cast<int32_t>(RenderStateManager::GetSamplerState(0, kSS_MipEnable)));
}

void GR_D3D_PrefetchTextureWithPixels(GPUTexture* texture, DecodedPage* page) {
    GR_D3D_PrepareTexture(texture, true,
                          static_cast<int32_t>(RenderStateManager::GetSamplerState(0, kSS_MipEnable)), page);
}

void GR_D3D_SetTexture(int32_t stage, GPUTexture* texture) {
    if (stage < 0 || stage >= kSamplerStages) return;
    RenderStateManager::SetTextureSlot(stage, texture);
    GR_D3D_BindTextureStage(stage, texture, false);
}

void GR_D3D_BindTextureStage(int32_t stage, GPUTexture* texture, bool force) {
    if (stage < 0 || stage >= kSamplerStages) return;
    if (!force) {
        if (g_stages[stage] == texture) return;
        bool asDepth = false;
        if (texture && g_level > 0 && IsTargetOfCurrentLevel(texture, &asDepth)) {
            MainConsole->Output(
                asDepth ? "Trying to set texture that is also bound as depth buffer - bailing...\n"
                        : "Trying to set texture that is also bound as surface - bailing...\n");
            return;
        }
    }
    GpuDevice* dev = DisplayDevice.device;
    if (!dev) return;
    if (!g_stages[stage] && texture) GR_D3D_SetStageHasTexture(stage, true);
    g_stages[stage] = texture;
    GpuShaderResourceView* view = nullptr;
    if (texture) {
        GR_D3D_PrepareTexture(
            texture, true,
            static_cast<int32_t>(RenderStateManager::GetDeviceSamplerState(stage, kSS_MipEnable)));
        if (texture->objects && texture->objects->srv) {
            view = texture->objects->srv;
        } else {
            g_stages[stage] = nullptr;
        }
    }
    if (!view) {
        GR_D3D_PrepareTexture(g_placeholder, true, -1);
        view = g_placeholder && g_placeholder->objects ? g_placeholder->objects->srv : nullptr;
    }
    dev->PSSetShaderResources(static_cast<uint32_t>(stage), 1, &view);
    ++g_swaps;
}

void GR_D3D_ResetTextureStages() {
    if (!DisplayDevice.device) return;
    for (int32_t s = 0; s < kSamplerStages; ++s) {
        g_stages[s] = nullptr;
        GR_D3D_BindTextureStage(s, nullptr, true);
    }
}

GPUTexture* GR_D3D_GetStageTexture(int32_t stage) {
    return stage >= 0 && stage < kSamplerStages ? g_stages[stage] : nullptr;
}

int64_t GR_D3D_TextureSwapCount() {
    return g_swaps;
}

bool GR_D3D_PushRenderTarget() {
    if (g_level >= kRenderTargetLevels - 1) return false;
    g_levels[g_level + 1] = g_levels[g_level];
    ++g_level;
    return true;
}

bool GR_D3D_PopRenderTarget() {
    VertexBuilder_Flush();
    if (g_level > 0) --g_level;
    GR_D3D_ApplyRenderTargets();
    return true;
}

bool GR_D3D_TargetHeldBelow(const GPUTexture* texture) {
    for (int32_t level = 0; level < g_level; ++level) {
        const RenderTargetLevel& l = g_levels[level];
        for (const GPUTexture* t : l.colour)
            if (t == texture) return true;
        if (l.depth == texture) return true;
    }
    return false;
}

bool GR_D3D_ReplaceRenderTarget(GPUTexture* from, GPUTexture* to) {
    if (!from || !to || from == to) return false;
    // A level below would bring the old texture back when popped to.
    if (GR_D3D_TargetHeldBelow(from) || GR_D3D_TargetHeldBelow(to)) return false;
    RenderTargetLevel& l = g_levels[g_level];
    for (const GPUTexture* t : l.colour)
        if (t == to) return false;
    if (l.depth == to) return false;
    VertexBuilder_Flush();
    for (GPUTexture*& t : l.colour)
        if (t == from) t = to;
    if (l.depth == from) l.depth = to;
    GR_D3D_ApplyRenderTargets();
    return true;
}

bool GR_D3D_SetRenderTarget(int32_t slot, GPUTexture* colour, GPUTexture* depthSource) {
    if (slot < 0 || slot > 3) return false;
    VertexBuilder_Flush();
    RenderTargetLevel& l = g_levels[g_level];
    l.colour[slot] = colour;
    if (slot == 0) l.depth = depthSource ? depthSource : colour;
    GR_D3D_ApplyRenderTargets();
    return true;
}

void GR_D3D_ApplyRenderTargets() {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev) return;
    RenderTargetLevel& l = g_levels[g_level];
    GpuRenderTargetView* views[4] = {};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        GPUTexture* t = l.colour[i];
        if (!t) continue;
        if (!t->objects) SetupD3DTexture(t, -1, nullptr);
        if (!t->objects) continue;
        if (t->objects->flags & kTexObjMultisampled) t->objects->flags |= kTexObjResolvePending;
        views[i] = t->objects->rtv;
        any = any || views[i];
        for (int32_t s = 0; s < kSamplerStages; ++s)
            if (g_stages[s] == t) {
                g_stages[s] = nullptr;
                GR_D3D_BindTextureStage(s, nullptr, true);
            }
    }
    GpuDepthStencilView* dsv = nullptr;
    if (l.depth) {
        if (!l.depth->objects) SetupD3DTexture(l.depth, -1, nullptr);
        if (l.depth->objects) dsv = l.depth->objects->dsv;
    }
    if (!any && !dsv) {
        GpuRenderTargetView* back[4] = {DisplayDevice.backBufferView, nullptr, nullptr, nullptr};
        dev->OMSetRenderTargets(4, back, nullptr);
        return;
    }
    dev->OMSetRenderTargets(4, views, dsv);
}

int32_t GR_D3D_RenderTargetLevel() {
    return g_level;
}

const RenderTargetLevel& GR_D3D_CurrentRenderTargets() {
    return g_levels[g_level];
}

void GR_D3D_SetMaxTextureSize() {
    // Only the levels this table knows get more than the smallest size every device has.
    switch (DisplayDevice.featureLevel) {
        case 0xb000:
        case 0xb100:
            g_maxTextureSize = 16384;
            break;
        case 0xa000:
        case 0xa100:
            g_maxTextureSize = 8192;
            break;
        case 0x9300:
            g_maxTextureSize = 4096;
            break;
        default:
            g_maxTextureSize = 2048;
            break;
    }
    if (DisplayDevice.device)
        g_maxTextureSize =
            std::min<int32_t>(g_maxTextureSize, static_cast<int32_t>(DisplayDevice.device->MaxTextureSize()));
}

int32_t GR_D3D_MaxTextureSize() {
    return g_maxTextureSize;
}

void GR_D3D_FreeSpecialTextures() {
    if (g_placeholder) GR_D3D_FreeTexture(g_placeholder);
    if (g_screen) GR_D3D_FreeTexture(g_screen);
    if (g_screenDepth) GR_D3D_FreeTexture(g_screenDepth);
    g_placeholder = g_screen = g_screenDepth = nullptr;
}

namespace {

// A record for GPU objects made elsewhere; it holds its own references to them.
GPUTexture* WrapObjects(int32_t w, int32_t h, uint32_t flags, uint32_t kind, GpuTexture2D* texture,
                        GpuRenderTargetView* rtv, GpuDepthStencilView* dsv) {
    GPUTexture* t = GR_D3D_CreateTexture(w, h, 1, flags, kind);
    auto* o = new GPUTextureObjects;
    o->desc = texture->Desc();
    if (rtv) o->desc.format = GR_D3D_FormatToDXGI(kind);  // what the screen's pixels read back as
    o->texture = texture;
    o->rtv = rtv;
    o->dsv = dsv;
    for (GpuObject* held :
         {static_cast<GpuObject*>(texture), static_cast<GpuObject*>(rtv), static_cast<GpuObject*>(dsv)})
        if (held) held->AddRef();
    t->objects = o;
    return t;
}

// Where the window keeps its pixels between presents and has alpha, depth and stencil (an off-screen
// window), the window's own buffers are the screen: the frame is drawn straight into it and nothing
// is copied to show it. A multisampled screen stays a texture: the window has one sample a pixel.
bool WindowAsScreen(int32_t w, int32_t h) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !DisplayDevice.swapChain || !DisplayDevice.backBuffer || !DisplayDevice.backBufferView ||
        DisplayDevice.multisampleLevel > 0)
        return false;
    const GpuTextureDesc& bd = DisplayDevice.backBuffer->Desc();
    if (bd.width != static_cast<uint32_t>(w) || bd.height != static_cast<uint32_t>(h)) return false;
    GpuTexture2D* depth = nullptr;
    if (Gpu_Failed(dev->SwapChainGetDepthBuffer(DisplayDevice.swapChain, &depth)) || depth == nullptr)
        return false;
    GpuDepthStencilView* dsv = nullptr;
    if (Gpu_Failed(dev->CreateDepthStencilView(depth, nullptr, &dsv))) {
        depth->Release();
        return false;
    }
    g_screen = WrapObjects(w, h, kTexCreateRenderTarget | kTexCreateKeep, kFormatRGBA8,
                           DisplayDevice.backBuffer, DisplayDevice.backBufferView, nullptr);
    g_screenDepth = WrapObjects(w, h, kTexCreateDepth | kTexCreateKeep, kFormatDepth, depth, nullptr, dsv);
    depth->Release();
    dsv->Release();
    MainConsole->Output("Drawing straight into the window\n");
    return true;
}

}  // namespace

bool GR_D3D_ScreenIsWindow() {
    return g_screen != nullptr && g_screen->objects != nullptr && DisplayDevice.backBuffer != nullptr &&
           g_screen->objects->texture == DisplayDevice.backBuffer;
}

void GR_D3D_ReleaseScreenWindowBuffers() {
    if (!GR_D3D_ScreenIsWindow()) return;
    GR_D3D_FreeTexture(g_screen);
    if (g_screenDepth) GR_D3D_FreeTexture(g_screenDepth);
}

// The screen texture and its depth-stencil buffer: what is drawn straight into the window (the GUI,
// a room without the application surface) can use depth and stencil like a surface can.
void GR_D3D_RecreateScreenTexture() {
    if (g_screen) GR_D3D_FreeTexture(g_screen);
    if (g_screenDepth) GR_D3D_FreeTexture(g_screenDepth);
    const int32_t w = std::max(DisplayDevice.backBufferWidth, 1),
                  h = std::max(DisplayDevice.backBufferHeight, 1);
    if (WindowAsScreen(w, h)) return;
    g_screen = GR_D3D_CreateTexture(w, h, 1, kTexCreateRenderTarget | kTexCreateKeep, kFormatRGBA8);
    GR_D3D_PrepareTexture(g_screen, true, -1);
    g_screenDepth = GR_D3D_CreateTexture(w, h, 1, kTexCreateDepth | kTexCreateKeep, kFormatDepth);
}

void GR_D3D_RecreateSpecialTextures() {
    GR_D3D_FreeSpecialTextures();
    int32_t side = std::min(g_maxTextureSize, 16);
    g_placeholder = GR_D3D_CreateTexture(side, side, 1, 0, kFormatRGBA8);
    std::vector<uint8_t> white(16 * 16 * 4, 0xFF);
    Graphics::CopySurface(g_placeholder, 16, 16, white.data(), white.size(), kFormatRGBA8);
    GR_D3D_RecreateScreenTexture();
}

GPUTexture* GR_D3D_ScreenTexture() {
    return g_screen;
}

GPUTexture* GR_D3D_ScreenDepthTexture() {
    return g_screenDepth;
}

GPUTexture* GR_D3D_PlaceholderTexture() {
    return g_placeholder;
}

void GR_D3D_ReleaseAllTextureObjects(bool all) {
    for (GPUTexture* t = g_list; t; t = t->next)
        if (all || !(t->flags & kTexKeep)) GR_D3D_UnbindTexture(t);
}
