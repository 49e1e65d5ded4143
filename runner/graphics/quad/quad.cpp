#include "runner/graphics/quad/quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/shader/current_shader.h"

namespace {

uint32_t AlphaByteRounded(float alpha) {
    float a = std::round(alpha * 255.0f);
    return static_cast<uint32_t>(std::clamp(a, 0.0f, 255.0f));
}
uint32_t AlphaByteTruncated(float alpha) {
    float a = std::trunc(alpha * 255.0f);
    return static_cast<uint32_t>(std::clamp(a, 0.0f, 255.0f));
}

bool CornerIds() {
    return Shader_CornerIdEnabled();
}

// Marks each corner in the colour's low bits so shaders can tell the corners apart.
void MarkCorners(uint32_t out[4]) {
    out[0] &= ~0x00010001u;
    out[1] = (out[1] | 0x1u) & ~0x10000u;
    out[2] = (out[2] & ~0x1u) | 0x10000u;
    out[3] |= 0x00010001u;
}

void QuadColours(uint32_t colour, float alpha, uint32_t out[4]) {
    std::memcpy(out, GR_GetQuadColours(colour, alpha), 4 * sizeof(uint32_t));
}

float DrawAlpha() {
    return GR_Draw_GetAlpha();
}

// An active camera with a perspective projection.
bool PerspectiveCameraActive() {
    const CCamera* c = g_CameraManager.GetActiveCamera();
    return c != nullptr && !c->is2D;
}

void FourColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t alphaByte, uint32_t out[4]) {
    const uint32_t in[4] = {c1, c2, c3, c4};
    for (int i = 0; i < 4; ++i) out[i] = (in[i] & 0xFFFFFFu) | (alphaByte << 24);
    if (CornerIds()) MarkCorners(out);
}

// Offsets of the four corners (tl, tr, br, bl) from the anchor, rotated when the angle matters.
void Place(float x, float y, float l, float t, float r, float b, float angle, float threshold, float out[8]) {
    const float px[4] = {l, r, r, l};
    const float py[4] = {t, t, b, b};
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) {
            out[2 * i] = x + px[i];
            out[2 * i + 1] = y + py[i];
        }
        return;
    }
    float s = std::sin(angle), c = std::cos(angle);
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = x + c * px[i] + s * py[i];
        out[2 * i + 1] = y - s * px[i] + c * py[i];
    }
}

void Put(VertexTextured& v, float x, float y, float z, uint32_t colour, float u, float vv) {
    v = VertexTextured_At(x, y, z, colour, u, vv);
}

// Six vertices in the order tl, tr, br, br, bl, tl.
void WriteQuad(VertexTextured* v, const float c[8], float uL, float vT, float uR, float vB,
               const uint32_t col[4]) {
    float z = GR_GetDepth();
    Put(v[0], c[0], c[1], z, col[0], uL, vT);
    Put(v[1], c[2], c[3], z, col[1], uR, vT);
    Put(v[2], c[4], c[5], z, col[2], uR, vB);
    Put(v[3], c[4], c[5], z, col[2], uR, vB);
    Put(v[4], c[6], c[7], z, col[3], uL, vB);
    Put(v[5], c[0], c[1], z, col[0], uL, vT);
}

bool Emit(GPUTexture* texture, const float c[8], float uL, float vT, float uR, float vB,
          const uint32_t col[4]) {
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, texture, kVertexFormatTextured, 6));
    if (v == nullptr) return false;
    WriteQuad(v, c, uL, vT, uR, vB, col);
    return true;
}

TexturePage* EntryPage(TPageEntry* entry) {
    if (entry == nullptr) return nullptr;
    return GR_Texture_GetForDraw(entry->page, false, false, false, true);
}

// Whole-page forms draw nothing for a page that is not resident (no placeholder).
TexturePage* WholePage(int32_t id) {
    if (!GR_Texture_EnsureLoaded(id, false, false, false, true)) return nullptr;
    return GR_Texture_GetForDraw(id, false, false, false, true);
}

void FixCrop(TPageEntry* e) {
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
}

void EntryUVs(const TPageEntry* e, const TexturePage* p, float uv[4]) {
    uv[0] = e->x * p->invTextureWidth;
    uv[1] = e->y * p->invTextureHeight;
    uv[2] = (e->x + e->width) * p->invTextureWidth;
    uv[3] = (e->y + e->height) * p->invTextureHeight;
}

// Clips the part's start against the cropped image's offsets, moving the anchor along the rotation.
void ClipPartStart(const TPageEntry* e, float angle, float xscale, float yscale, float& left, float& top,
                   float& width, float& height, float& x, float& y) {
    float s = std::sin(angle), c = std::cos(angle);
    if (e->xOffset > left) {
        float d = e->xOffset - left;
        left = 0;
        width -= d;
        x += d * c * xscale;
        y -= d * s * yscale;
    } else {
        left -= e->xOffset;
    }
    if (e->yOffset > top) {
        float d = e->yOffset - top;
        top = 0;
        height -= d;
        x += d * s * xscale;
        y += d * c * yscale;
    } else {
        top -= e->yOffset;
    }
}

}  // namespace



bool GR_Texture_DrawQuad(GPUTexture* texture, const float corners[8], float uL, float vT, float uR, float vB,
                         const uint32_t colours[4]) {
    return Emit(texture, corners, uL, vT, uR, vB, colours);
}

bool GR_TPE_Draw(TPageEntry* entry, float x, float y) {
    TexturePage* p = EntryPage(entry);
    if (p == nullptr) return false;
    FixCrop(entry);
    float l = x + entry->xOffset, t = y + entry->yOffset;
    float c[8] = {
        l, t, l + entry->cropWidth, t, l + entry->cropWidth, t + entry->cropHeight, l, t + entry->cropHeight};
    float uv[4];
    EntryUVs(entry, p, uv);
    uint32_t col[4];
    QuadColours(0xFFFFFF, DrawAlpha(), col);
    return Emit(p->texture, c, uv[0], uv[1], uv[2], uv[3], col);
}

bool GR_TPE_DrawExt(TPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha) {
    TexturePage* p = EntryPage(entry);
    if (p == nullptr) return false;
    FixCrop(entry);
    float l = (entry->xOffset - xorig) * xscale, t = (entry->yOffset - yorig) * yscale;
    float c[8];
    Place(x, y, l, t, l + entry->cropWidth * xscale, t + entry->cropHeight * yscale, angle, 0.001f, c);
    float uv[4];
    EntryUVs(entry, p, uv);
    uint32_t col[4];
    QuadColours(colour, alpha, col);
    return Emit(p->texture, c, uv[0], uv[1], uv[2], uv[3], col);
}

bool GR_TPE_DrawPart(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    TexturePage* p = EntryPage(entry);
    if (p == nullptr) return false;
    ClipPartStart(entry, angle, xscale, yscale, left, top, width, height, x, y);
    if (left + width > entry->cropWidth) width = entry->cropWidth - left;
    if (top + height > entry->cropHeight) height = entry->cropHeight - top;
    if (width <= 0 || height <= 0) return true;
    float c[8];
    Place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.001f, c);
    float sx = entry->cropWidth != 0 ? static_cast<float>(entry->width) / entry->cropWidth : 1.0f;
    float sy = entry->cropHeight != 0 ? static_cast<float>(entry->height) / entry->cropHeight : 1.0f;
    float uL = (entry->x + left * sx) * p->invTextureWidth;
    float vT = (entry->y + top * sy) * p->invTextureHeight;
    float uR = (entry->x + left * sx + width * sx) * p->invTextureWidth;
    float vB = (entry->y + top * sy + height * sy) * p->invTextureHeight;
    uint32_t col[4];
    QuadColours(colour, alpha, col);
    return Emit(p->texture, c, uL, vT, uR, vB, col);
}

bool GR_TPE_DrawGeneral(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                        uint32_t c4, float alpha) {
    TexturePage* p = EntryPage(entry);
    if (p == nullptr) return false;
    ClipPartStart(entry, angle, xscale, yscale, left, top, width, height, x, y);
    float w = std::min(static_cast<float>(entry->cropWidth), width);
    float h = std::min(static_cast<float>(entry->cropHeight), height);
    // An empty part draws nothing, as the plain part form does.
    if (w <= 0 || h <= 0) return true;
    float c[8];
    Place(x, y, 0, 0, w * xscale, h * yscale, angle, 0.0001f, c);
    uint32_t col[4];
    FourColours(c1, c2, c3, c4, AlphaByteRounded(alpha), col);
    return GR_Texture_DrawQuad(
        p->texture, c, (entry->x + left) * p->invTextureWidth, (entry->y + top) * p->invTextureHeight,
        (entry->x + left + w) * p->invTextureWidth, (entry->y + top + h) * p->invTextureHeight, col);
}

bool GR_TPE_DrawPos(TPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha) {
    TexturePage* p = EntryPage(entry);
    if (p == nullptr) return false;
    float c[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    float uv[4];
    EntryUVs(entry, p, uv);
    uint32_t col[4];
    QuadColours(colour, alpha, col);
    return Emit(p->texture, c, uv[0], uv[1], uv[2], uv[3], col);
}

bool GR_TPE_DrawTiled(TPageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                      float yscale, bool tileH, bool tileV, uint32_t colour, float alpha) {
    if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return false;
    bool perspective = PerspectiveCameraActive();
    if (perspective || (!tileH && !tileV)) {
        return GR_TPE_DrawExt(entry, xorig, yorig, x, y, xscale, yscale, 0, colour, alpha);
    }
    TexturePage* p = EntryPage(entry);
    if (p == nullptr) return false;
    float W = entry->frameWidth * std::fabs(xscale), H = entry->frameHeight * std::fabs(yscale);
    if (W <= 0 || H <= 0) return true;
    float cull[4];
    GR_GetCullRect(cull);
    float totalW = W, startX = x, totalH = H, startY = y;
    if (tileH) {
        totalW = (std::trunc((cull[2] - cull[0] + (W - 1)) / W) + 2) * W;
        startX = std::fmod(x - cull[0], W) + cull[0] - W;
    }
    if (tileV) {
        totalH = (std::trunc((cull[3] - cull[1] + (H - 1)) / H) + 2) * H;
        startY = std::fmod(y - cull[1], H) + cull[1] - H;
    }
    int64_t cols = static_cast<int64_t>(totalW / W), rows = static_cast<int64_t>(totalH / H);
    float uv[4];
    EntryUVs(entry, p, uv);
    uint32_t col[4];
    QuadColours(colour, alpha, col);
    float z = GR_GetDepth();
    int64_t remaining = cols * rows * 6;
    VertexTextured* v = nullptr;
    int64_t left = 0;
    for (int64_t r = 0; r < rows; ++r) {
        float ty = startY + r * H;
        for (int64_t k = 0; k < cols; ++k) {
            if (left == 0) {
                int64_t n = std::min<int64_t>(remaining, VertexBuilder_MaxVerts);
                if (n > 6) n -= n % 6;
                v = static_cast<VertexTextured*>(VertexBuilder_AllocVerts(
                    kPrimTriangleList, p->texture, kVertexFormatTextured, static_cast<int32_t>(n)));
                if (v == nullptr) return false;
                left = n;
            }
            float tx = startX + k * W;
            float l = tx + entry->xOffset * std::fabs(xscale), t = ty + entry->yOffset * std::fabs(yscale);
            float rr = l + entry->cropWidth * xscale, b = t + entry->cropHeight * yscale;
            Put(v[0], l, t, z, col[0], uv[0], uv[1]);
            Put(v[1], rr, t, z, col[1], uv[2], uv[1]);
            Put(v[2], rr, b, z, col[2], uv[2], uv[3]);
            Put(v[3], l, t, z, col[0], uv[0], uv[1]);
            Put(v[4], rr, b, z, col[2], uv[2], uv[3]);
            Put(v[5], l, b, z, col[3], uv[0], uv[3]);
            v += 6;
            left -= 6;
            remaining -= 6;
        }
    }
    return true;
}

bool GR_Texture_Draw(int32_t id, float x, float y) {
    TexturePage* p = WholePage(id);
    if (p == nullptr) return false;
    float c[8] = {x, y, x + p->width, y, x + p->width, y + p->height, x, y + p->height};
    uint32_t col[4];
    QuadColours(0xFFFFFF, DrawAlpha(), col);
    return Emit(p->texture, c, 0, 0, p->width * p->invTextureWidth, p->height * p->invTextureHeight, col);
}

bool GR_Texture_DrawExt(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha) {
    TexturePage* p = WholePage(id);
    if (p == nullptr) return false;
    if (p->width == 0 || p->height == 0) {
        p->width = p->height = p->textureWidth = p->textureHeight = 8;
        p->invTextureWidth = p->invTextureHeight = 0.125f;
    }
    float l = -xorig * xscale, t = -yorig * yscale;
    float c[8];
    Place(x, y, l, t, l + p->width * xscale, t + p->height * yscale, angle, 0.001f, c);
    uint32_t col[4];
    QuadColours(colour, alpha, col);
    return Emit(p->texture, c, 0, 0, p->width * p->invTextureWidth, p->height * p->invTextureHeight, col);
}

bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    TexturePage* p = WholePage(id);
    if (p == nullptr) return false;
    float c[8];
    Place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.001f, c);
    uint32_t col[4];
    QuadColours(colour, alpha, col);
    return Emit(p->texture, c, left * p->invTextureWidth, top * p->invTextureHeight,
                (left + width) * p->invTextureWidth, (top + height) * p->invTextureHeight, col);
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
    TexturePage* p = WholePage(id);
    if (p == nullptr) return false;
    float c[8];
    Place(x, y, 0, 0, width * xscale, height * yscale, angle, 0.0001f, c);
    uint32_t col[4];
    FourColours(c1, c2, c3, c4, AlphaByteTruncated(alpha), col);
    return Emit(p->texture, c, left * p->invTextureWidth, top * p->invTextureHeight,
                (left + width) * p->invTextureWidth, (top + height) * p->invTextureHeight, col);
}

bool GR_Texture_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool tileH, bool tileV, float areaLeft, float areaTop, float areaWidth,
                          float areaHeight, uint32_t colour, float alpha) {
    TexturePage* p = WholePage(id);
    if (p == nullptr) return false;
    int64_t w = static_cast<int64_t>(p->width * xscale), h = static_cast<int64_t>(p->height * yscale);
    if (w <= 0 || h <= 0) return false;
    uint32_t col[4];
    FourColours(colour, colour, colour, colour, AlphaByteRounded(alpha), col);
    auto start = [](float at, int64_t step, bool tile, float areaStart) {
        int64_t s = std::llround(at);
        if (!tile) return s;
        s %= step;
        if (s > 0) s -= step;
        while (areaStart > static_cast<float>(s + step)) s += step;
        return s;
    };
    int64_t startY = start(y, h, tileV, areaTop);
    float uR = p->width * p->invTextureWidth, vB = p->height * p->invTextureHeight;
    float z = GR_GetDepth();
    float pw = p->width * xscale, ph = p->height * yscale;
    for (int64_t X = start(x, w, tileH, areaLeft); X < areaLeft + areaWidth; X += w) {
        for (int64_t Y = startY; Y < areaTop + areaHeight; Y += h) {
            auto* v = static_cast<VertexTextured*>(
                VertexBuilder_AllocVerts(kPrimTriangleFan, p->texture, kVertexFormatTextured, 4));
            if (v == nullptr) return false;
            float l = X - xorig * xscale, t = Y - yorig * yscale;
            Put(v[0], l, t, z, col[0], 0, 0);
            Put(v[1], l + pw, t, z, col[1], uR, 0);
            Put(v[2], l + pw, t + ph, z, col[2], uR, vB);
            Put(v[3], l, t + ph, z, col[3], 0, vB);
            if (!tileV) break;
        }
        if (!tileH) break;
    }
    return true;
}
