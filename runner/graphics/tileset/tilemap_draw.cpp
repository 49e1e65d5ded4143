#include "runner/graphics/tileset/tilemap_draw.h"

#include <algorithm>
#include <cstddef>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/tileset/background.h"

namespace {

constexpr uint32_t kTileIndexBits = 0x7FFFF, kMirrorBit = 0x10000000u, kFlipBit = 0x20000000u,
                   kRotateBit = 0x40000000u;

// Where tile ids are found in the texture the quads sample, when that can be worked out directly.
struct TileTexture {
    GPUTexture* texture = nullptr;
    float uSize = 0, vSize = 0, columnPitch = 0, rowPitch = 0, firstU = 0, firstV = 0;
};

// How a tileset is drawn: its texture coordinates known (quads), a part of the image per tile
// (rectangles, scaled by the page entry's shrink factors), or not at all.
enum class TilePath { None, Quads, Rectangles };

bool Resident(const TexturePage* page) {
    return page && page->texture && !page->borrowed;
}

TilePath ChoosePath(const CBackground* b, TileTexture* t, float* fx, float* fy) {
    *fx = *fy = 1;
    const auto tw = static_cast<float>(b->tileWidth), th = static_cast<float>(b->tileHeight);
    const auto bx = static_cast<float>(b->tileHSeparator), by = static_cast<float>(b->tileVSeparator);
    if (!b->entry) {
        const TexturePage* own = b->textureId >= 0 ? GR_Texture_Find(b->textureId) : nullptr;
        if (!Resident(own) || b->width <= 0 || b->height <= 0) return TilePath::None;
        const auto w = static_cast<float>(b->width), h = static_cast<float>(b->height);
        t->texture = own->texture;
        t->uSize = tw / w;
        t->vSize = th / h;
        t->columnPitch = 2 * bx / w + t->uSize;
        t->rowPitch = 2 * by / h + t->vSize;
        t->firstU = bx / w;
        t->firstV = by / h;
        return TilePath::Quads;
    }
    const TPageEntry* e = b->entry;
    if (e->frameWidth > 0 && e->frameHeight > 0) {
        *fx = static_cast<float>(e->width) / static_cast<float>(e->frameWidth);
        *fy = static_cast<float>(e->height) / static_cast<float>(e->frameHeight);
    }
    // Asks for a page that is not resident; until it arrives the tiles go through the rectangles,
    // which show the placeholder.
    if (!GR_Texture_EnsureLoaded(e->page, false, false, false, true)) return TilePath::Rectangles;
    const TexturePage* page = GR_Texture_Find(e->page);
    const bool untrimmed = e->xOffset == 0 && e->yOffset == 0 && e->cropWidth == e->frameWidth &&
                           e->cropHeight == e->frameHeight;
    if (!Resident(page) || !untrimmed || *fx <= 0 || *fy <= 0) return TilePath::Rectangles;
    const float texelW = page->invTextureWidth, texelH = page->invTextureHeight;
    t->texture = page->texture;
    t->uSize = tw * *fx * texelW;
    t->vSize = th * *fy * texelH;
    t->columnPitch = 2 * bx * *fx * texelW + t->uSize;
    t->rowPitch = 2 * by * *fy * texelH + t->vSize;
    t->firstU = static_cast<float>(e->x) * texelW + bx * *fx * texelW;
    t->firstV = static_cast<float>(e->y) * texelH + by * *fy * texelH;
    return TilePath::Quads;
}

// Six vertices (top-left, top-right, bottom-right twice, bottom-left, top-left) of one tile, its
// texture corners turned by the cell's mirror, flip and rotate bits.
void WriteTile(VertexTextured* v, const CBackground* b, const TileTexture& t, int32_t tile, uint32_t word,
               float x, float y, float z, const uint32_t colours[4]) {
    const int32_t columns = b->tileColumns > 0 ? b->tileColumns : 1;
    float ua = static_cast<float>(tile % columns) * t.columnPitch + t.firstU;
    float va = static_cast<float>(tile / columns) * t.rowPitch + t.firstV;
    float ub = ua + t.uSize, vb = va + t.vSize;
    if (word & kMirrorBit) std::swap(ua, ub);
    if (word & kFlipBit) std::swap(va, vb);
    // Texture corners of top-left, top-right, bottom-left, bottom-right.
    float uv[4][2] = {{ua, va}, {ub, va}, {ua, vb}, {ub, vb}};
    if (word & kRotateBit) {
        const float turned[4][2] = {{ua, vb}, {ua, va}, {ub, vb}, {ub, va}};
        std::copy(&turned[0][0], &turned[0][0] + 8, &uv[0][0]);
    }
    const auto w = static_cast<float>(b->tileWidth), h = static_cast<float>(b->tileHeight);
    v[0] = VertexTextured_At(x, y, z, colours[0], uv[0][0], uv[0][1]);
    v[1] = VertexTextured_At(x + w, y, z, colours[1], uv[1][0], uv[1][1]);
    v[2] = VertexTextured_At(x + w, y + h, z, colours[2], uv[3][0], uv[3][1]);
    v[3] = v[2];
    v[4] = VertexTextured_At(x, y + h, z, colours[3], uv[2][0], uv[2][1]);
    v[5] = v[0];
}

// One tile as a part of the image: the mirror and flip become negative scales, the rotation a
// quarter turn, and the anchor moves so the turned tile still fills its cell.
bool DrawTileRectangle(int32_t tileset, const CBackground* b, int32_t tile, uint32_t word, float x, float y,
                       float fx, float fy, uint32_t colour, float alpha) {
    float left = 0, top = 0;
    Tileset_TileRect(b, tile, &left, &top);
    const bool mirror = (word & kMirrorBit) != 0, flip = (word & kFlipBit) != 0,
               rotate = (word & kRotateBit) != 0;
    const auto w = static_cast<float>(b->tileWidth), h = static_cast<float>(b->tileHeight);
    float dx = 0, dy = 0;
    if (!rotate) {
        dx = mirror ? w : 0;
        dy = flip ? h : 0;
    } else {
        dx = flip ? 0 : h;
        dy = mirror ? w : 0;
    }
    return Tileset_DrawPart(tileset, left * fx, top * fy, w * fx, h * fy, x + dx, y + dy,
                            (mirror ? -1.0f : 1.0f) / fx, (flip ? -1.0f : 1.0f) / fy, rotate ? -90.0f : 0.0f,
                            colour, alpha);
}

// The cell range [row0, rowEnd) x [col0, colEnd) the view shows; false when it is empty.
bool VisibleCells(const RoomDrawRect& view, const CBackground* b, const TilemapDrawSource& map, float x,
                  float y, int32_t range[4]) {
    range[0] = 0;
    range[1] = map.height;
    range[2] = 0;
    range[3] = map.width;
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    if (!GR_GetSpriteCullingOff() && !(camera && camera->angle != 0)) {
        const auto ox = static_cast<float>(static_cast<int32_t>(x)),
                   oy = static_cast<float>(static_cast<int32_t>(y));
        const auto tw = static_cast<float>(b->tileWidth), th = static_cast<float>(b->tileHeight);
        range[0] = std::max(0, static_cast<int32_t>((view.top - oy) / th));
        range[1] = std::min(map.height, static_cast<int32_t>((view.bottom - oy + th) / th));
        range[2] = std::max(0, static_cast<int32_t>((view.left - ox) / tw));
        range[3] = std::min(map.width, static_cast<int32_t>((view.right - ox + tw) / tw));
    }
    return range[0] < range[1] && range[2] < range[3];
}

}  // namespace

bool Tileset_DrawPart(int32_t tileset, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float angleDegrees, uint32_t colour, float alpha) {
    const CBackground* b = Tileset_Data(tileset);
    return b && b->DrawGeneral(left, top, width, height, x, y, xscale, yscale, angleDegrees, colour, colour,
                               colour, colour, alpha);
}

void Layer_DrawTilemap(const RoomDrawRect& view, const TilemapDrawSource& map, float x, float y,
                       float depth) {
    const CBackground* b = Tileset_Data(map.tileset);
    if (!b || !map.cells || map.width <= 0 || map.height <= 0 || b->tileWidth <= 0 || b->tileHeight <= 0)
        return;
    TileTexture t;
    float fx = 1, fy = 1;
    const TilePath path = ChoosePath(b, &t, &fx, &fy);
    if (path == TilePath::None) return;
    int32_t range[4];
    if (!VisibleCells(view, b, map, x, y, range)) return;
    const auto tw = static_cast<float>(b->tileWidth), th = static_cast<float>(b->tileHeight);
    if (path == TilePath::Rectangles) {
        const float oldDepth = GR_GetDepth();
        GR_SetDepth(depth);
        for (int32_t row = range[0]; row < range[1]; ++row)
            for (int32_t col = range[2]; col < range[3]; ++col) {
                const uint32_t word = map.cells[static_cast<size_t>(row) * static_cast<size_t>(map.width) +
                                                static_cast<size_t>(col)] &
                                      map.mask;
                const int32_t tile =
                    Tileset_TileAt(b, static_cast<int32_t>(word & kTileIndexBits), map.frame);
                if (tile <= 0) continue;
                DrawTileRectangle(map.tileset, b, tile, word, x + static_cast<float>(col) * tw,
                                  y + static_cast<float>(row) * th, fx, fy, 0xFFFFFF, 1.0f);
            }
        GR_SetDepth(oldDepth);
        return;
    }
    uint32_t colours[4];
    const uint32_t* white = GR_GetQuadColours(0xFFFFFF, 1.0f);
    std::copy(white, white + 4, colours);
    // Vertices are reserved in runs as large as one reservation takes; what a run leaves unused
    // (empty cells) goes back.
    constexpr int64_t kQuadsPerRun = VertexBuilder_MaxVerts / 6;
    int64_t cellsLeft = int64_t{range[1] - range[0]} * int64_t{range[3] - range[2]};
    VertexTextured* out = nullptr;
    int64_t free = 0;
    for (int32_t row = range[0]; row < range[1]; ++row)
        for (int32_t col = range[2]; col < range[3]; ++col, --cellsLeft) {
            const uint32_t word = map.cells[static_cast<size_t>(row) * static_cast<size_t>(map.width) +
                                            static_cast<size_t>(col)] &
                                  map.mask;
            const int32_t tile = Tileset_TileAt(b, static_cast<int32_t>(word & kTileIndexBits), map.frame);
            if (tile <= 0) continue;
            if (free == 0) {
                const auto quads = static_cast<int32_t>(std::min(cellsLeft, kQuadsPerRun));
                out = static_cast<VertexTextured*>(
                    VertexBuilder_AllocVerts(kPrimTriangleList, t.texture, kVertexFormatTextured, quads * 6));
                if (!out) return;
                free = quads;
            }
            WriteTile(out, b, t, tile, word, x + static_cast<float>(col) * tw,
                      y + static_cast<float>(row) * th, depth, colours);
            out += 6;
            --free;
        }
    if (free > 0) VertexBuilder_UnallocVerts(static_cast<int32_t>(free * 6));
}

bool Tileset_DrawTile(int32_t tileset, uint32_t word, int32_t frame, float x, float y, float depth) {
    const CBackground* b = Tileset_Data(tileset);
    if (!b || b->tileWidth <= 0 || b->tileHeight <= 0) return false;
    const int32_t tile = Tileset_TileAt(b, static_cast<int32_t>(word & kTileIndexBits), frame);
    if (tile <= 0) return false;
    TileTexture t;
    float fx = 1, fy = 1;
    const TilePath path = ChoosePath(b, &t, &fx, &fy);
    if (path == TilePath::None) return false;
    const uint32_t colour = GR_Draw_GetColour();
    const float alpha = GR_Draw_GetAlpha();
    if (path == TilePath::Rectangles) {
        const float oldDepth = GR_GetDepth();
        GR_SetDepth(depth);
        const bool drawn = DrawTileRectangle(tileset, b, tile, word, x, y, fx, fy, colour, alpha);
        GR_SetDepth(oldDepth);
        return drawn;
    }
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_AllocVerts(kPrimTriangleList, t.texture, kVertexFormatTextured, 6));
    if (!out) return false;
    WriteTile(out, b, t, tile, word, x, y, depth, GR_GetQuadColours(colour, alpha));
    return true;
}
