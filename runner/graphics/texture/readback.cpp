// Moving pixels between GPU textures and the CPU, copying a texture rectangle onto the current target,
// and the recorded viewport and scissor.
#include <algorithm>
#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/d3d/display.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/texture/gpu_texture.h"

namespace {

int32_t g_viewport[4] = {0, 0, 0, 0};
int32_t g_scissor[4] = {0, 0, 0, 0};

// The part of (x, y, width, height) inside the texture: left, top and the copied size.
bool Clip(const GPUTexture* t, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* left,
          int32_t* top, int32_t* cw, int32_t* ch) {
    *left = std::max(x, 0);
    *top = std::max(y, 0);
    int64_t w = int64_t{x} + width > t->width ? int64_t{t->width} - *left : int64_t{width} + std::min(x, 0);
    int64_t h =
        int64_t{y} + height > t->height ? int64_t{t->height} - *top : int64_t{height} + std::min(y, 0);
    if (w <= 0 || h <= 0) return false;
    *cw = static_cast<int32_t>(w);
    *ch = static_cast<int32_t>(h);
    return true;
}

GpuTexture2D* CreateStaging(GpuFormat format, uint32_t w, uint32_t h, uint32_t access) {
    GpuTextureDesc d;
    d.width = w;
    d.height = h;
    d.format = format;
    d.usage = GpuUsage::Staging;
    d.bindFlags = 0;
    d.cpuAccess = access;
    GpuTexture2D* staging = nullptr;
    GpuResult r = DisplayDevice.device->CreateTexture2D(d, nullptr, &staging);
    GR_D3D_CheckResult(r, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    return Gpu_Failed(r) ? nullptr : staging;
}

}  // namespace

uint8_t* GR_D3D_ReadTexturePixels(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !texture || width <= 0 || height <= 0) return nullptr;
    VertexBuilder_Flush();
    int32_t left, top, cw, ch;
    if (!Clip(texture, x, y, width, height, &left, &top, &cw, &ch)) return nullptr;
    GR_D3D_PrepareTexture(texture, true, -1);
    if (!texture->objects || !texture->objects->texture) return nullptr;
    uint32_t bpp = Surface_FormatBytesPerPixel(texture->kind);
    uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bpp;
    if (bpp == 0 || bytes > (uint64_t{1} << 32)) return nullptr;
    GpuTexture2D* staging = CreateStaging(texture->objects->desc.format, static_cast<uint32_t>(width),
                                          static_cast<uint32_t>(height), kGpuCpuRead);
    if (!staging) return nullptr;
    GpuBox box;
    box.left = static_cast<uint32_t>(left);
    box.top = static_cast<uint32_t>(top);
    box.right = static_cast<uint32_t>(left + cw);
    box.bottom = static_cast<uint32_t>(top + ch);
    dev->CopySubresourceRegion(staging, 0, 0, 0, 0, texture->objects->texture, 0, &box);
    GpuMapped mapped;
    GpuResult r = dev->Map(staging, 0, GpuMap::Read, &mapped);
    GR_D3D_CheckResult(r, "GR_D3D_Context->Map", __FILE__, __LINE__);
    if (Gpu_Failed(r)) {
        staging->Release();
        return nullptr;
    }
    auto* out = static_cast<uint8_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, true));
    // A page kept as one byte a texel reads back as the white pixels it samples as.
    const bool whiteAlpha = texture->objects->desc.format == GpuFormat::A8_White && bpp == 4;
    if (out) {
        int32_t dx = std::max(-x, 0), dy = std::max(-y, 0);
        for (int32_t i = 0; i < ch; ++i) {
            const uint8_t* row =
                static_cast<const uint8_t*>(mapped.data) + static_cast<uint64_t>(i) * mapped.rowPitch;
            uint8_t* to = out + (static_cast<uint64_t>(i + dy) * width + dx) * bpp;
            if (!whiteAlpha) {
                std::memcpy(to, row, static_cast<size_t>(cw) * bpp);
                continue;
            }
            for (int32_t k = 0; k < cw; ++k) {
                to[k * 4] = to[k * 4 + 1] = to[k * 4 + 2] = 255;
                to[k * 4 + 3] = row[k];
            }
        }
    }
    dev->Unmap(staging, 0);
    staging->Release();
    return out;
}

uint8_t* GR_D3D_ReadTextureRect(GPUTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height) {
    return GR_D3D_ReadTexturePixels(texture, x, y, width, height);
}

uint8_t* GR_D3D_ReadScreenPixels(int32_t x, int32_t y, int32_t* width, int32_t* height, uint32_t* kind) {
    VertexBuilder_Flush();
    GPUTexture* screen = GR_D3D_ScreenTexture();
    if (kind && screen) *kind = screen->kind;
    if (!screen || !width || !height) return nullptr;
    return GR_D3D_ReadTexturePixels(screen, x, y, *width, *height);
}

float* GR_D3D_ReadDepthPixels(GPUTexture* texture) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !texture || texture->sampleCount > 1) return nullptr;
    VertexBuilder_Flush();
    GR_D3D_PrepareTexture(texture, true, -1);
    if (!texture->objects || !texture->objects->texture) return nullptr;
    uint32_t w = static_cast<uint32_t>(texture->width), h = static_cast<uint32_t>(texture->height);
    GpuTexture2D* staging = CreateStaging(GpuFormat::R24G8_Typeless, w, h, kGpuCpuRead);
    if (!staging) return nullptr;
    dev->CopyResource(staging, texture->objects->texture);
    GpuMapped mapped;
    GpuResult r = dev->Map(staging, 0, GpuMap::Read, &mapped);
    GR_D3D_CheckResult(r, "GR_D3D_Context->Map", __FILE__, __LINE__);
    float* out = nullptr;
    if (!Gpu_Failed(r)) {
        out = static_cast<float*>(MemoryManager_Alloc(uint64_t{w} * h * 4, __FILE__, __LINE__, false));
        for (uint32_t row = 0; out && row < h; ++row) {
            const auto* src = static_cast<const uint8_t*>(mapped.data) + uint64_t{row} * mapped.rowPitch;
            for (uint32_t col = 0; col < w; ++col) {
                uint32_t texel;
                std::memcpy(&texel, src + col * 4, 4);
                out[uint64_t{row} * w + col] = static_cast<float>(texel & 0xFFFFFF) / 16777215.0f;
            }
        }
        dev->Unmap(staging, 0);
    }
    staging->Release();
    return out;
}

void GR_D3D_WriteTexturePixels(const uint8_t* pixels, GPUTexture* texture, int32_t x, int32_t y,
                               int32_t width, int32_t height) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !texture || !pixels || width <= 0 || height <= 0) return;
    VertexBuilder_Flush();
    GR_D3D_NoteTextureWrite();
    int32_t left, top, cw, ch;
    if (!Clip(texture, x, y, width, height, &left, &top, &cw, &ch)) return;
    GR_D3D_PrepareTexture(texture, true, -1);
    if (!texture->objects || !texture->objects->texture) return;
    uint32_t bpp = Surface_FormatBytesPerPixel(texture->kind);
    if (x >= 0 && y >= 0 && int64_t{x} + width <= texture->width && int64_t{y} + height <= texture->height) {
        GpuBox box;
        box.left = static_cast<uint32_t>(x);
        box.top = static_cast<uint32_t>(y);
        box.right = static_cast<uint32_t>(x + width);
        box.bottom = static_cast<uint32_t>(y + height);
        dev->UpdateSubresource(texture->objects->texture, 0, &box, pixels, static_cast<uint32_t>(width) * bpp,
                               0);
        return;
    }
    int32_t sx = std::max(-x, 0), sy = std::max(-y, 0);
    for (int32_t r = 0; r < ch; ++r) {
        GpuBox box;
        box.left = static_cast<uint32_t>(left);
        box.top = static_cast<uint32_t>(top + r);
        box.right = static_cast<uint32_t>(left + cw);
        box.bottom = static_cast<uint32_t>(top + r + 1);
        dev->UpdateSubresource(texture->objects->texture, 0, &box,
                               pixels + (static_cast<uint64_t>(sy + r) * width + sx) * bpp,
                               static_cast<uint32_t>(cw) * bpp, 0);
    }
}

bool GR_D3D_WriteDepthPixels(const float* values, GPUTexture* texture) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !texture || !values || DisplayDevice.featureLevel < 0xa100 || texture->sampleCount > 1)
        return false;
    VertexBuilder_Flush();
    GR_D3D_PrepareTexture(texture, true, -1);
    if (!texture->objects || !texture->objects->texture) return false;
    uint32_t w = static_cast<uint32_t>(texture->width), h = static_cast<uint32_t>(texture->height);
    GpuTexture2D* staging = CreateStaging(GpuFormat::R24G8_Typeless, w, h, kGpuCpuRead | kGpuCpuWrite);
    if (!staging) return false;
    GpuMapped mapped;
    GpuResult r = dev->Map(staging, 0, GpuMap::ReadWrite, &mapped);
    GR_D3D_CheckResult(r, "GR_D3D_Context->Map", __FILE__, __LINE__);
    if (Gpu_Failed(r)) {
        staging->Release();
        return false;
    }
    for (uint32_t row = 0; row < h; ++row) {
        auto* dst = static_cast<uint8_t*>(mapped.data) + uint64_t{row} * mapped.rowPitch;
        for (uint32_t col = 0; col < w; ++col) {
            float v = values[uint64_t{row} * w + col];
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            if (v != v) v = 0;
            // The stencil byte of a fresh staging texture holds nothing defined: it is cleared.
            uint32_t texel = static_cast<uint32_t>(v * 16777215.0f) & 0xFFFFFF;
            std::memcpy(dst + col * 4, &texel, 4);
        }
    }
    dev->Unmap(staging, 0);
    dev->CopyResource(texture->objects->texture, staging);
    GR_D3D_NoteTextureWrite();
    staging->Release();
    return true;
}

void GR_D3D_CopyTextureRect(GPUTexture* destination, int32_t x, int32_t y, GPUTexture* source, int32_t left,
                            int32_t top, int32_t width, int32_t height) {
    if (!DisplayDevice.device || !destination || !source || source->width <= 0 || source->height <= 0) return;
    VertexBuilder_Flush();
    float saved[3][16];
    GR_GetMatrix(kMatrixWorld, saved[0]);
    GR_GetMatrix(kMatrixView, saved[1]);
    GR_GetMatrix(kMatrixProjection, saved[2]);
    GR_SetViewForRect(0, 0, static_cast<float>(destination->width), static_cast<float>(destination->height),
                      0);
    float sw = static_cast<float>(source->width), sh = static_cast<float>(source->height);
    float u0 = left / sw, v0 = top / sh, u1 = (left + width) / sw, v1 = (top + height) / sh;
    float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    float x1 = x0 + width, y1 = y0 + height;
    const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    GR_Texture_DrawQuad(source, corners, u0, v0, u1, v1, colours);
    VertexBuilder_Flush();
    GR_SetMatrix(kMatrixWorld, saved[0]);
    GR_SetMatrix(kMatrixView, saved[1]);
    GR_SetMatrix(kMatrixProjection, saved[2]);
    GR_D3D_SetViewportAndScissor(g_viewport[0], g_viewport[1], g_viewport[2], g_viewport[3]);
}

void GR_D3D_CopyTexture(GPUTexture* destination, GPUTexture* source) {
    GpuDevice* dev = DisplayDevice.device;
    if (!dev || !destination || !source) return;
    VertexBuilder_Flush();
    GR_D3D_PrepareTexture(source, true, -1);
    GR_D3D_PrepareTexture(destination, false, -1);
    if (!source->objects || !source->objects->texture || !destination->objects ||
        !destination->objects->texture)
        return;
    dev->CopySubresourceRegion(destination->objects->texture, 0, 0, 0, 0, source->objects->texture, 0,
                               nullptr);
    GR_D3D_NoteTextureWrite();
}

bool GR_Surface_FormatSupported(uint32_t kind) {
    GpuDevice* dev = DisplayDevice.device;
    if (dev && DisplayDevice.ready) {
        uint32_t support = 0;
        GpuFormat f = GR_D3D_FormatToDXGI(kind);
        if (f == GpuFormat::Unknown || Gpu_Failed(dev->CheckFormatSupport(f, &support))) return false;
        return (support & 0xC220u) == 0xC220u;
    }
    switch (kind) {
        case 6:
        case 9:
        case 10:
        case 12:
        case 13:
        case 14:
        case 15:
            return true;
        default:
            return false;
    }
}

void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    g_scissor[0] = x;
    g_scissor[1] = y;
    g_scissor[2] = width;
    g_scissor[3] = height;
    if (!DisplayDevice.device) return;
    GpuRect rect{x, y, x + width, y + height};
    DisplayDevice.device->RSSetScissorRects(1, &rect);
}

void GR_D3D_SetViewportAndScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    g_viewport[0] = x;
    g_viewport[1] = y;
    g_viewport[2] = width;
    g_viewport[3] = height;
    if (DisplayDevice.device) {
        GpuViewport vp;
        vp.x = static_cast<float>(x);
        vp.y = static_cast<float>(y);
        vp.width = static_cast<float>(width);
        vp.height = static_cast<float>(height);
        DisplayDevice.device->RSSetViewports(1, &vp);
    }
    GR_D3D_SetScissor(x, y, width, height);
}

void GR_D3D_GetRecordedViewport(int32_t out[4]) {
    std::memcpy(out, g_viewport, sizeof g_viewport);
}

void GR_D3D_GetRecordedScissor(int32_t out[4]) {
    std::memcpy(out, g_scissor, sizeof g_scissor);
}
