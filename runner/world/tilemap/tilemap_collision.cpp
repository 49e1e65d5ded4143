#include "runner/world/tilemap/tilemap_collision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/core/error/error.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/world/layer.h"
#include "runner/world/tilemap/tileset.h"

namespace {

struct Rect {
    float left, top, right, bottom;
};

// What every test needs of the map: cells, tileset, the tileset sprite's mask and the origin.
struct MapContext {
    CLayerTilemapElement* map = nullptr;
    const TilesetInfo* tileset = nullptr;
    TileMaskInfo mask;
    float ox = 0, oy = 0, w = 0, h = 0;
    int32_t tilesPerRow = 1;

    // The tile shown in a cell (0: none) and its word.
    int32_t TileAt(int32_t column, int32_t row, uint32_t* wordOut) const {
        const uint32_t word =
            map->cells[int64_t{row} * map->width + column] & map->data_mask & g_TilemapGlobalMask;
        *wordOut = word;
        const int64_t index = word & 0x7FFFF;
        if (index == 0) return 0;
        const int32_t frames = std::max(tileset->framesPerTile, 1);
        if (!tileset->frameTable) return static_cast<int32_t>(index);
        const int64_t entry = index * frames + static_cast<int64_t>(map->frame) % frames;
        if (entry < 0 || entry >= tileset->frameTableLength) return 0;
        return tileset->frameTable[entry];
    }
    Rect CellRect(int32_t column, int32_t row) const {
        const float left = ox + static_cast<float>(column) * w, top = oy + static_cast<float>(row) * h;
        return {left, top, left + w, top + h};
    }
    // The mask pixel under a room position inside a cell, through the tile's source quad.
    bool MaskAt(const Rect& cell, const float quad[8], int32_t tile, float x, float y) const {
        const float fx = (x - cell.left) / w, fy = (y - cell.top) / h;
        const float px = quad[0] + (quad[2] - quad[0]) * fx + (quad[6] - quad[0]) * fy;
        const float py = quad[1] + (quad[3] - quad[1]) * fx + (quad[7] - quad[1]) * fy;
        const int32_t column = tile % tilesPerRow, row = tile / tilesPerRow;
        const int32_t iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
        const int32_t mx = std::clamp(static_cast<int32_t>(px), column * iw, column * iw + iw - 1);
        const int32_t my = std::clamp(static_cast<int32_t>(py), row * ih, row * ih + ih - 1);
        return mask.Solid(mx, my);
    }
    void Quad(float quad[8], int32_t tile, uint32_t word) const {
        Tile_SourceQuad(quad, tile / tilesPerRow, tile % tilesPerRow, static_cast<int32_t>(w),
                        static_cast<int32_t>(h), word);
    }
};

// The common start: false when nothing can be found (the runtime error raised for a missing tileset).
bool Begin(int32_t tilemap, const char* test, MapContext* c) {
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElementById(Layer_GetTargetRoom(), tilemap, &layer);
    if (!e || e->type != eLayerElement_Tilemap || !layer) return false;
    c->map = static_cast<CLayerTilemapElement*>(e);
    if (!Tilemap_EnsureCells(c->map)) return false;
    c->tileset = Tileset_Info(c->map->tileset_index);
    if (!c->tileset) {
        Error_Raise("%s() - could not find tileset for this map", test);
        return false;
    }
    if (!Tileset_SpriteMask(c->tileset->spriteIndex, 0, &c->mask)) return false;
    c->w = static_cast<float>(c->tileset->tileWidth);
    c->h = static_cast<float>(c->tileset->tileHeight);
    if (c->w <= 0 || c->h <= 0) return false;
    c->tilesPerRow = std::max(c->mask.width / c->tileset->tileWidth, 1);
    c->ox = c->map->x + layer->xoffset;
    c->oy = c->map->y + layer->yoffset;
    return true;
}

bool Hit(int32_t tilemap, int32_t list) {
    RValue ref;
    ref = MakeRef(REFTYPE_TILEMAP, tilemap);
    Tileset_ListAdd(list, &ref);
    return true;
}

// Visits the cells whose range covers [xlo, xhi] x [ylo, yhi], column by column, until f answers true.
template <typename F>
bool ForCells(const MapContext& c, float xlo, float ylo, float xhi, float yhi, F&& f) {
    const int32_t c0 = static_cast<int32_t>(std::floor(std::max(0.0f, (xlo - c.ox) / c.w)));
    const int32_t r0 = static_cast<int32_t>(std::floor(std::max(0.0f, (ylo - c.oy) / c.h)));
    const float cMax = std::min(static_cast<float>(c.map->width - 1), (xhi - c.ox) / c.w);
    const float rMax = std::min(static_cast<float>(c.map->height - 1), (yhi - c.oy) / c.h);
    for (int32_t i = c0; static_cast<float>(i) <= cMax; ++i)
        for (int32_t j = r0; static_cast<float>(j) <= rMax; ++j) {
            uint32_t word = 0;
            const int32_t tile = c.TileAt(i, j, &word);
            if (tile != 0 && f(i, j, tile, word)) return true;
        }
    return false;
}

bool Overlaps(const Rect& cell, float xlo, float ylo, float xhi, float yhi) {
    return !(cell.right <= xlo || cell.left > xhi || cell.bottom <= ylo || cell.top > yhi);
}

// The cell's rectangle as the corners a tile test takes: top-left, top-right, bottom-right,
// bottom-left.
void CellQuad(const Rect& cell, float quad[8]) {
    const float q[8] = {cell.left,  cell.top,    cell.right, cell.top,
                        cell.right, cell.bottom, cell.left,  cell.bottom};
    std::copy(q, q + 8, quad);
}

}  // namespace

void Tile_SourceQuad(float quad[8], int32_t row, int32_t column, int32_t w, int32_t h, uint32_t word) {
    const float l = static_cast<float>(column * w), t = static_cast<float>(row * h);
    const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
    std::pair<float, float> p[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    if (word & 0x10000000) {
        std::swap(p[0], p[1]);
        std::swap(p[3], p[2]);
    }
    if (word & 0x20000000) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
    // Each step of the rotation field turns the corner order by one; 3 is three quarter turns.
    const int32_t turns = static_cast<int32_t>((word >> 30) & 3);
    std::pair<float, float> turned[4];
    for (int32_t k = 0; k < 4; ++k) turned[k] = p[(k + 4 - turns) % 4];
    for (int32_t k = 0; k < 4; ++k) {
        quad[2 * k] = turned[k].first;
        quad[2 * k + 1] = turned[k].second;
    }
}

bool Tilemap_PointPlace(float x, float y, int32_t tilemap, int32_t list) {
    MapContext c;
    if (!Begin(tilemap, "Tilemap_PointPlace", &c)) return false;
    if (x < c.ox || y < c.oy || x >= c.ox + static_cast<float>(c.map->width) * c.w ||
        y >= c.oy + static_cast<float>(c.map->height) * c.h)
        return false;
    const int32_t column = std::min(static_cast<int32_t>(std::floor((x - c.ox) / c.w)), c.map->width - 1);
    const int32_t row = std::min(static_cast<int32_t>(std::floor((y - c.oy) / c.h)), c.map->height - 1);
    uint32_t word = 0;
    const int32_t tile = c.TileAt(column, row, &word);
    if (tile == 0) return false;
    if (c.mask.precise) {
        float quad[8];
        c.Quad(quad, tile, word);
        if (!c.MaskAt(c.CellRect(column, row), quad, tile, x, y)) return false;
    }
    return Hit(tilemap, list);
}

namespace {

// The rectangle and ellipse tests: their box in order; without masks any tile in range (or the rough
// shape test) decides, with them the shape against the tile's mask in every cell the box overlaps.
using TileShapeTest = bool (*)(int32_t, const float*, const float*, float, float, float, float);
using RoughTest = bool (*)(float, float, float, float, const float*);

bool BoxTest(int32_t tilemap, float x1, float y1, float x2, float y2, bool precise, TileShapeTest exact,
             RoughTest rough) {
    MapContext c;
    if (!Begin(tilemap, "Tilemap_CollisionRect", &c)) return false;
    const float xlo = std::min(x1, x2), xhi = std::max(x1, x2), ylo = std::min(y1, y2),
                yhi = std::max(y1, y2);
    const bool masks = precise && c.mask.precise;
    if (masks && !exact) return false;
    return ForCells(c, xlo, ylo, xhi, yhi, [&](int32_t i, int32_t j, int32_t tile, uint32_t word) {
        const Rect cell = c.CellRect(i, j);
        float room[8];
        CellQuad(cell, room);
        if (!masks) return !rough || rough(xlo, ylo, xhi, yhi, room);
        if (!Overlaps(cell, xlo, ylo, xhi, yhi)) return false;
        float tex[8];
        c.Quad(tex, tile, word);
        return exact(c.tileset->spriteIndex, room, tex, xlo, ylo, xhi, yhi);
    });
}

}  // namespace

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t tilemap, int32_t list,
                           bool precise) {
    return BoxTest(tilemap, x1, y1, x2, y2, precise, Tileset_Providers().tileRect, nullptr) &&
           Hit(tilemap, list);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t tilemap, int32_t list,
                              bool precise) {
    const TilesetProviders& p = Tileset_Providers();
    // Without the rough test no ellipse can be told from its box.
    if (!p.ellipseHitsRect) return false;
    return BoxTest(tilemap, x1, y1, x2, y2, precise, p.tileEllipse, p.ellipseHitsRect) && Hit(tilemap, list);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t tilemap, int32_t list,
                           bool precise) {
    MapContext c;
    if (!Begin(tilemap, "Tilemap_CollisionLine", &c)) return false;
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float ylo = std::min(y1, y2), yhi = std::max(y1, y2);
    const TilesetProviders& p = Tileset_Providers();
    const bool exact = precise && c.mask.precise;
    if (exact ? !p.tileLine : !p.lineHitsRect) return false;
    const bool hit = ForCells(c, x1, ylo, x2, yhi, [&](int32_t i, int32_t j, int32_t tile, uint32_t word) {
        const Rect cell = c.CellRect(i, j);
        float room[8];
        CellQuad(cell, room);
        if (!exact) return p.lineHitsRect(x1, y1, x2, y2, room);
        if (!Overlaps(cell, x1, ylo, x2, yhi)) return false;
        float sx = x1, sy = y1, ex = x2, ey = y2;
        if (x1 != x2) {
            const float slope = (y2 - y1) / (x2 - x1);
            sx = std::max(x1, cell.left);
            sy = y1 + (sx - x1) * slope;
            ex = std::min(x2, cell.right);
            ey = y1 + (ex - x1) * slope;
            if ((sy < cell.top && ey < cell.top) || (sy >= cell.bottom && ey >= cell.bottom)) return false;
        }
        float tex[8];
        c.Quad(tex, tile, word);
        return p.tileLine(c.tileset->spriteIndex, room, tex, sx, sy, ex, ey);
    });
    return hit && Hit(tilemap, list);
}

bool Tilemap_InstancePlace(CInstance* inst, float x, float y, int32_t tilemap, int32_t list, bool precise) {
    if (!inst) return false;
    auto refreshBox = [inst] {
        if ((inst->instFlags & InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox)
            g_InstanceBoxHooks.computeBBox(inst);
    };
    refreshBox();
    const float savedX = inst->x, savedY = inst->y;
    const Rect savedBox{inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
    inst->SetPosition(x, y);
    refreshBox();
    auto restore = [&] {
        inst->SetPosition(savedX, savedY);
        inst->bboxLeft = savedBox.left;
        inst->bboxTop = savedBox.top;
        inst->bboxRight = savedBox.right;
        inst->bboxBottom = savedBox.bottom;
        inst->instFlags &= ~InstanceFlags::BBoxDirty;
    };
    const int32_t sprite = inst->maskIndex >= 0 ? inst->maskIndex : inst->spriteIndex;
    TileMaskInfo own;
    MapContext c;
    if (!Tileset_SpriteMask(sprite, static_cast<int32_t>(inst->imageIndex), &own) ||
        !Begin(tilemap, "Tilemap_InstancePlace", &c)) {
        restore();
        return false;
    }
    const Rect box{inst->bboxLeft, inst->bboxTop, inst->bboxRight, inst->bboxBottom};
    const float areaRight = c.ox + static_cast<float>(c.map->width) * c.w;
    const float areaBottom = c.oy + static_cast<float>(c.map->height) * c.h;
    const bool exact = precise && (c.mask.precise || own.precise);
    const bool hit =
        ForCells(c, std::max(box.left, c.ox), std::max(box.top, c.oy), std::min(box.right, areaRight),
                 std::min(box.bottom, areaBottom), [&](int32_t i, int32_t j, int32_t tile, uint32_t word) {
                     const Rect cell = c.CellRect(i, j);
                     if (exact) {
                         float room[8], tex[8];
                         CellQuad(cell, room);
                         c.Quad(tex, tile, word);
                         const auto test = Tileset_Providers().tileInstance;
                         return test && test(inst, sprite, room, tex, c.tileset->spriteIndex);
                     }
                     const float x0 = std::floor(std::max(box.left, cell.left) + 0.49999f);
                     const float x1 = std::floor(std::min(box.right, cell.right) + 0.5f);
                     const float y0 = std::floor(std::max(box.top, cell.top) + 0.49999f);
                     const float y1 = std::floor(std::min(box.bottom, cell.bottom) + 0.5f);
                     return x0 != x1 && y0 != y1;
                 });
    restore();
    return hit && Hit(tilemap, list);
}
