// Tile elements, tilemap elements, tilemap cells by cell or pixel, and the tile word built-ins.
#include <algorithm>
#include <cmath>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/world/layer_builtin_args.h"
#include "runner/world/layer_builtin_table.h"
#include "runner/world/tilemap/tileset.h"

namespace {

constexpr uint32_t kIndexMask = 0x7FFFF;

// ---- tile elements (kind 7) -----------------------------------------------------------------

// Count errors of the tile element setters and getters quote the name.
CLayerTileElement* TileArg(RValue& result, double missing, int32_t argc, int32_t count, const char* name,
                           RValue* args) {
    AssignReal(&result, -1);
    if (argc != count) {
        Error_Raise("\"%s\"() - wrong number of arguments", name);
        return nullptr;
    }
    AssignReal(&result, missing);
    return LayerArg_ElementOf<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tile);
}

}  // namespace

void F_LayerTileCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 8, "layer_tile_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg_Layer(room, args, 0);
    if (!room || !layer)
        return DebugConsole->Output("layer_tile_create() - could not find specified layer in current room\n");
    CLayerTileElement* e = Layer_NewTileElement();
    e->x = Arg_GetFloat(args, 1);
    e->y = Arg_GetFloat(args, 2);
    e->sprite_index = Arg_GetInt32(args, 3);
    e->xo = Arg_GetInt32(args, 4);
    e->yo = Arg_GetInt32(args, 5);
    e->width = Arg_GetInt32(args, 6);
    e->height = Arg_GetInt32(args, 7);
    e->visible = true;
    AssignReal(&result, Layer_AddCreatedElement(room, layer, e));
}

void F_LayerTileDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    LayerBuiltin_DestroyElement(result, argc, args, "layer_tile_destroy");
}

void F_LayerTileExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, 0);
    if (argc != 1 && argc != 2) return Error_Raise("layer_tile_exists() - takes one or two parameters");
    CRoom* room = Layer_GetTargetRoom();
    if (argc == 1) {
        if (LayerArg_Element(room, args, 0, eLayerElement_Tile)) AssignReal(&result, 1);
        return;
    }
    CLayer* layer = LayerArg_Layer(room, args, 0);
    if (layer && Layer_ListHolds(layer, Arg_GetInt32(args, 1), eLayerElement_Tile)) AssignReal(&result, 1);
}

#define TILE_SETTER(fn, name, statement)                                          \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) { \
        if (CLayerTileElement* e = TileArg(result, -1, argc, 2, name, args)) {    \
            statement;                                                            \
            AssignReal(&result, -1);                                              \
        }                                                                         \
    }
#define TILE_GETTER(fn, name, missing, value)                                     \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) { \
        if (CLayerTileElement* e = TileArg(result, missing, argc, 1, name, args)) \
            AssignReal(&result, value);                                           \
    }
TILE_SETTER(F_LayerTileX, "layer_tile_x", e->x = Arg_GetFloat(args, 1))
TILE_SETTER(F_LayerTileY, "layer_tile_y", e->y = Arg_GetFloat(args, 1))
TILE_SETTER(F_LayerTileXscale, "layer_tile_xscale", e->image_xscale = Arg_GetFloat(args, 1))
TILE_SETTER(F_LayerTileYscale, "layer_tile_yscale", e->image_yscale = Arg_GetFloat(args, 1))
TILE_SETTER(F_LayerTileAlpha, "layer_tile_alpha", e->image_alpha = Arg_GetFloat(args, 1))
TILE_SETTER(F_LayerTileBlend, "layer_tile_blend",
            e->image_blend = static_cast<uint32_t>(Arg_GetInt32(args, 1)))
TILE_SETTER(F_LayerTileChange, "layer_tile_change", e->sprite_index = Arg_GetInt32(args, 1))
TILE_SETTER(F_LayerTileVisible, "layer_tile_visible", e->visible = Arg_GetReal(args, 1) != 0.0)
TILE_GETTER(F_LayerTileGetX, "layer_tile_get_x", 0, e->x)
TILE_GETTER(F_LayerTileGetY, "layer_tile_get_y", 0, e->y)
TILE_GETTER(F_LayerTileGetXscale, "layer_tile_get_xscale", 1, e->image_xscale)
TILE_GETTER(F_LayerTileGetYscale, "layer_tile_get_yscale", 1, e->image_yscale)
TILE_GETTER(F_LayerTileGetAlpha, "layer_tile_get_alpha", 0, e->image_alpha)
TILE_GETTER(F_LayerTileGetBlend, "layer_tile_get_blend", 0, static_cast<double>(e->image_blend))
TILE_GETTER(F_LayerTileGetVisible, "layer_tile_get_visible", 0, e->visible ? 1 : 0)
TILE_GETTER(F_LayerTileGetSprite, "layer_tile_get_sprite", -1, e->sprite_index)
#undef TILE_SETTER
#undef TILE_GETTER

void F_LayerTileRegion(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CLayerTileElement* e = TileArg(result, -1, argc, 5, "layer_tile_region", args)) {
        e->xo = Arg_GetInt32(args, 1);
        e->yo = Arg_GetInt32(args, 2);
        e->width = Arg_GetInt32(args, 3);
        e->height = Arg_GetInt32(args, 4);
    }
}

void F_LayerTileGetRegion(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayerTileElement* e = TileArg(result, -1, argc, 1, "layer_tile_get_region", args);
    if (!e) return;
    const double values[4] = {static_cast<double>(e->xo), static_cast<double>(e->yo),
                              static_cast<double>(e->width), static_cast<double>(e->height)};
    LayerResult_Array(result, 4, [&](RValue* cell, int32_t i) { AssignReal(cell, values[i]); });
}

// ---- tilemap elements (kind 5) --------------------------------------------------------------

namespace {

void TilemapRef(RValue& result, int32_t id) {
    LayerResult_Ref(result, REFTYPE_TILEMAP, id);
}

// The tilemap of argument 0 in the target room, after the result preset and count check.
CLayerTilemapElement* MapArg(RValue& result, int32_t argc, int32_t count, const char* name, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, count, name)) return nullptr;
    return LayerArg_ElementOf<CLayerTilemapElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tilemap);
}

uint32_t MaskedIndex(const CLayerTilemapElement* map, uint32_t word) {
    return word & map->data_mask & g_TilemapGlobalMask & kIndexMask;
}

// Cells of a found map, or the runtime error naming the built-in.
bool Cells(CLayerTilemapElement* map, const char* error) {
    if (Tilemap_EnsureCells(map)) return true;
    Error_Raise("%s", error);
    return false;
}

// The cell under a room position: false outside the map.
bool CellAt(const CLayerTilemapElement* map, const TilesetInfo* tileset, float x, float y, int32_t* column,
            int32_t* row) {
    const CLayer* layer = map->layer;
    const float ox = map->x + (layer ? layer->xoffset : 0.0f);
    const float oy = map->y + (layer ? layer->yoffset : 0.0f);
    const float w = static_cast<float>(tileset->tileWidth), h = static_cast<float>(tileset->tileHeight);
    const float dx = x - ox, dy = y - oy;
    if (w <= 0 || h <= 0 || dx < 0 || dy < 0 || dx >= w * static_cast<float>(map->width) ||
        dy >= h * static_cast<float>(map->height))
        return false;
    *column = std::clamp(static_cast<int32_t>(std::floor(dx * (1.0f / w))), 0, map->width - 1);
    *row = std::clamp(static_cast<int32_t>(std::floor(dy * (1.0f / h))), 0, map->height - 1);
    return true;
}

// The pixel built-ins' common part: map, cells and tileset, then the cell under (x, y).
CLayerTilemapElement* PixelCell(RValue& result, int32_t argc, RValue* args, const char* name, int32_t* column,
                                int32_t* row) {
    CLayerTilemapElement* map = MapArg(result, argc, 3, name, args);
    if (argc != 3) return nullptr;
    if (!map) {
        DebugConsole->Output("%s() - couldn't find specified tilemap\n", name);
        return nullptr;
    }
    if (!Tilemap_EnsureCells(map)) {
        Error_Raise("%s() - tilemap element corrupted", name);
        return nullptr;
    }
    const TilesetInfo* tileset = Tileset_Info(map->tileset_index);
    if (!tileset) {
        Error_Raise("%s() - could not find tileset for this map", name);
        return nullptr;
    }
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    return CellAt(map, tileset, x, y, column, row) ? map : nullptr;
}

}  // namespace

void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    TilemapRef(result, -1);
    if (!LayerArg_Count(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg_Layer(room, args, 0);
    if (!room || !layer)
        return Error_Raise("layer_tilemap_create() - could not find specified layer in current room\n");
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    const int32_t tileset = Arg_GetInt32(args, 3);
    const int32_t width = Arg_GetInt32(args, 4), height = Arg_GetInt32(args, 5);
    // Checked before anything is taken: a refused size leaves the room as it was.
    const int64_t cells = int64_t{width} * int64_t{height};
    if (width < 0 || height < 0 || cells > kTilemapMaxCells)
        return Error_Raise(
            "layer_tilemap_create() - tilemap size %d x %d is out of range (at most %lld cells)", width,
            height, static_cast<long long>(kTilemapMaxCells));
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    map->tileset_index = tileset;
    map->x = x;
    map->y = y;
    map->width = width;
    map->height = height;
    if (cells > 0) map->cells = new uint32_t[static_cast<size_t>(cells)]();
    TilemapRef(result, Layer_AddCreatedElement(room, layer, map));
}

void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    LayerBuiltin_DestroyElement(result, argc, args, "layer_tilemap_destroy");
}

void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, 0);
    if (!LayerArg_Count(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) return DebugConsole->Output("layer_tilemap_exists() - specified tilemap not found\n");
    if (Layer_ListHolds(layer, Arg_GetInt32(args, 1), eLayerElement_Tilemap)) AssignReal(&result, 1);
}

void F_LayerTilemapGetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    TilemapRef(result, -1);
    if (!LayerArg_Count(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) return DebugConsole->Output("layer_tilemap_get_id() - specified tilemap not found\n");
    for (const CLayerElementBase* e = layer->last; e; e = e->prev)
        if (e->type == eLayerElement_Tilemap) return TilemapRef(result, e->id);
}

#define MAP_SETTER(fn, name, statement)                                                 \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {       \
        if (CLayerTilemapElement* map = MapArg(result, argc, 2, name, args)) statement; \
    }
#define MAP_GETTER(fn, name, value)                                                                      \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {                        \
        if (CLayerTilemapElement* map = MapArg(result, argc, 1, name, args)) AssignReal(&result, value); \
    }
MAP_SETTER(F_TilemapTileset, "tilemap_tileset", map->tileset_index = Arg_GetInt32(args, 1))
MAP_SETTER(F_TilemapX, "tilemap_x", map->x = Arg_GetFloat(args, 1))
MAP_SETTER(F_TilemapY, "tilemap_y", map->y = Arg_GetFloat(args, 1))
MAP_GETTER(F_TilemapGetTileset, "tilemap_get_tileset", map->tileset_index)
MAP_GETTER(F_TilemapGetX, "tilemap_get_x", map->x)
MAP_GETTER(F_TilemapGetY, "tilemap_get_y", map->y)
MAP_GETTER(F_TilemapGetWidth, "tilemap_get_width", map->width)
MAP_GETTER(F_TilemapGetHeight, "tilemap_get_height", map->height)
#undef MAP_SETTER
#undef MAP_GETTER

namespace {

void ResizeMap(RValue& result, int32_t argc, RValue* args, const char* name, bool width) {
    CLayerTilemapElement* map = MapArg(result, argc, 2, name, args);
    if (!map) return;
    const int32_t value = Arg_GetInt32(args, 1);
    const int32_t w = width ? value : map->width, h = width ? map->height : value;
    if (!Tilemap_Resize(map, w, h))
        Error_Raise("%s() - tilemap size %d x %d is out of range (at most %lld cells)", name, w, h,
                    static_cast<long long>(kTilemapMaxCells));
}

void TileSize(RValue& result, int32_t argc, RValue* args, const char* name, const char* noTileset,
              bool width) {
    CLayerTilemapElement* map = MapArg(result, argc, 1, name, args);
    if (!map) return;
    const TilesetInfo* tileset = Tileset_Info(map->tileset_index);
    if (!tileset) return Error_Raise("%s", noTileset);
    AssignReal(&result, width ? tileset->tileWidth : tileset->tileHeight);
}

}  // namespace

void F_TilemapSetWidth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResizeMap(result, argc, args, "tilemap_set_width", true);
}

void F_TilemapSetHeight(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResizeMap(result, argc, args, "tilemap_set_height", false);
}

void F_TilemapGetTileWidth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    TileSize(result, argc, args, "tilemap_get_tile_width",
             "tilemap_get_tile_width() - could not find tileset for this map", true);
}

void F_TilemapGetTileHeight(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    TileSize(result, argc, args, "tilemap_get_tile_height",
             "tilemap_get_tile_height() - could not find tileset for this map", false);
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayerTilemapElement* map = MapArg(result, argc, 1, "tilemap_get_frame", args);
    if (argc != 1) return;
    if (!map) return DebugConsole->Output("tilemap_get_frame() - couldn't find specified tilemap\n");
    AssignReal(&result, map->frame);
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayerTilemapElement* map = MapArg(result, argc, 2, "tilemap_set_mask", args);
    if (argc != 2) return;
    if (!map) return DebugConsole->Output("tilemap_set_mask() - couldn't find specified tilemap\n");
    map->data_mask = Arg_GetUInt32(args, 1);
}

void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayerTilemapElement* map = MapArg(result, argc, 1, "tilemap_get_mask", args);
    if (argc != 1) return;
    if (!map) return DebugConsole->Output("tilemap_set_mask() - couldn't find specified tilemap\n");
    AssignReal(&result, map->data_mask);
}

void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, "tilemap_set_global_mask")) return;
    g_TilemapGlobalMask = Arg_GetUInt32(args, 0);
}

void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 0, "tilemap_get_global_mask")) return;
    AssignReal(&result, g_TilemapGlobalMask);
}

void F_TilemapClear(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayerTilemapElement* map = MapArg(result, argc, 2, "tilemap_clear", args);
    if (!map || !map->layer) return;
    if (!Cells(map, "tilemap_clear() - tilemap element corrupted")) return;
    const auto word = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    const int64_t n = int64_t{map->width} * map->height;
    for (int64_t i = 0; i < n; ++i) map->cells[i] = word;
}

void F_TilemapGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CLayerTilemapElement* map = MapArg(result, argc, 3, "tilemap_get", args);
    if (argc != 3) return;
    if (!map) return DebugConsole->Output("tilemap_get() - couldn't find specified tilemap\n");
    if (!Cells(map, "tilemap_get() - tilemap element corrupted")) return;
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (x < 0 || y < 0 || x >= map->width || y >= map->height) return;
    AssignReal(&result, map->cells[int64_t{y} * map->width + x]);
}

void F_TilemapSet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignBool(&result, false);
    if (argc != 4) return Error_Raise("tilemap_set() - wrong number of arguments\n");
    auto* map =
        LayerArg_ElementOf<CLayerTilemapElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tilemap);
    if (!map) return DebugConsole->Output("tilemap_set() - couldn't find specified tilemap\n");
    if (!Tilemap_EnsureCells(map))
        return DebugConsole->Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    const auto word = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    const int32_t x = Arg_GetInt32(args, 2), y = Arg_GetInt32(args, 3);
    if (x < 0 || y < 0 || x >= map->width || y >= map->height) return;
    const TilesetInfo* tileset = Tileset_Info(map->tileset_index);
    if (tileset && static_cast<int64_t>(MaskedIndex(map, word)) >= tileset->tileCount)
        return DebugConsole->Output("tilemap_set() - tile index outside tile set size\n");
    map->cells[int64_t{y} * map->width + x] = word;
    AssignBool(&result, true);
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t column = 0, row = 0;
    if (CLayerTilemapElement* map = PixelCell(result, argc, args, "tilemap_get_at_pixel", &column, &row))
        AssignReal(&result, map->cells[int64_t{row} * map->width + column]);
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t column = 0, row = 0;
    if (PixelCell(result, argc, args, "tilemap_get_cell_x_at_pixel", &column, &row))
        AssignReal(&result, column);
}

void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t column = 0, row = 0;
    if (PixelCell(result, argc, args, "tilemap_get_cell_y_at_pixel", &column, &row)) AssignReal(&result, row);
}

void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignBool(&result, false);
    if (argc != 4) return Error_Raise("tilemap_set_at_pixel() - wrong number of arguments");
    auto* map =
        LayerArg_ElementOf<CLayerTilemapElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tilemap);
    if (!map) return DebugConsole->Output("tilemap_set_at_pixel() - couldn't find specified tilemap\n");
    if (!Cells(map, "tilemap_set_at_pixel() - tilemap element corrupted\n")) return;
    const TilesetInfo* tileset = Tileset_Info(map->tileset_index);
    if (!tileset) return Error_Raise("tilemap_set_at_pixel() - could not find tileset for this map\n");
    const auto word = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    const float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3);
    int32_t column = 0, row = 0;
    if (!CellAt(map, tileset, x, y, &column, &row)) return;
    if (static_cast<int64_t>(MaskedIndex(map, word)) >= tileset->tileCount)
        return DebugConsole->Output("tilemap_set_at_pixel() - tile index outside tile set count\n");
    map->cells[int64_t{row} * map->width + column] = word;
    AssignBool(&result, true);
}

// ---- tile words -----------------------------------------------------------------------------

namespace {

// A word argument as the signed 32 bits scripts pass; results are reals of the 32-bit value.
int32_t WordArg(RValue* args, int32_t i) {
    return Arg_GetInt32(args, i);
}

void WordResult(RValue& result, uint32_t word) {
    AssignReal(&result, static_cast<int32_t>(word));
}

void SetBit(RValue& result, int32_t argc, RValue* args, const char* name, uint32_t bit) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 2, name)) return;
    auto word = static_cast<uint32_t>(WordArg(args, 0));
    word = Arg_GetFloat(args, 1) > 0.5f ? word | bit : word & ~bit;
    WordResult(result, word);
}

void GetBit(RValue& result, int32_t argc, RValue* args, const char* name, uint32_t bit) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, name)) return;
    AssignReal(&result, (static_cast<uint32_t>(WordArg(args, 0)) & bit) ? 1 : 0);
}

}  // namespace

void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, "tile_set_empty")) return;
    WordResult(result, static_cast<uint32_t>(WordArg(args, 0)) & ~kIndexMask);
}

void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 2, "tile_set_index")) return;
    const auto word = static_cast<uint32_t>(WordArg(args, 0));
    WordResult(result, (word & ~kIndexMask) | static_cast<uint32_t>(Arg_GetInt32(args, 1)));
}

void F_TileSetMirror(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetBit(result, argc, args, "tile_set_mirror", 0x10000000);
}

void F_TileSetFlip(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetBit(result, argc, args, "tile_set_flip", 0x20000000);
}

void F_TileSetRotate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetBit(result, argc, args, "tile_set_rotate", 0x40000000);
}

void F_TileGetEmpty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, "tilemap_tile_get_empty")) return;
    AssignReal(&result, (static_cast<uint32_t>(WordArg(args, 0)) & kIndexMask) == 0 ? 1 : 0);
}

void F_TileGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, "tilemap_tile_get_index")) return;
    AssignReal(&result, static_cast<uint32_t>(WordArg(args, 0)) & kIndexMask);
}

void F_TileGetMirror(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GetBit(result, argc, args, "tilemap_tile_get_mirror", 0x10000000);
}

void F_TileGetFlip(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GetBit(result, argc, args, "tilemap_tile_get_flip", 0x20000000);
}

void F_TileGetRotate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GetBit(result, argc, args, "tilemap_tile_get_rotate", 0x40000000);
}
