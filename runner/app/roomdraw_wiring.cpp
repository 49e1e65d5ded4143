#include "runner/app/roomdraw_wiring.h"

#include <map>
#include <set>
#include <tuple>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/tileset/tilemap_draw.h"
#include "runner/sprites/sprite.h"
#include "runner/world/layer.h"
#include "runner/world/layer_builtins.h"
#include "runner/world/room.h"

namespace {

// The room keeps its layers by ascending depth; drawing starts at the deepest.
const void* FirstLayer() {
    return g_RunRoom ? g_RunRoom->lastLayer : nullptr;
}

void LayerInfo(const void* handle, RoomDrawLayer* out) {
    const auto* layer = static_cast<const CLayer*>(handle);
    out->id = layer->id;
    out->depth = layer->depth;
    out->drawPass = layer->guiMode;
    out->x = layer->xoffset;
    out->y = layer->yoffset;
    out->visible = layer->visible;
    out->shaderId = layer->shaderID;
    out->effect = &layer->effect;
    out->effectEnabled = layer->effectEnabled;
    out->beginScript = layer->HasBeginScript() ? &layer->beginScript : nullptr;
    out->endScript = layer->HasEndScript() ? &layer->endScript : nullptr;
    out->firstElement = layer->first;
    out->next = layer->prev;
}

void ElementInfo(const void* handle, RoomDrawElement* out) {
    const auto* base = static_cast<const CLayerElementBase*>(handle);
    out->kind = base->type;
    out->next = base->next;
    out->record = base;
    switch (base->type) {
        case eLayerElement_Background: {
            const CLayerBackground* b = static_cast<const CLayerBackgroundElement*>(base)->background;
            if (!b) {
                out->visible = false;
                break;
            }
            out->visible = b->visible;
            out->sprite = b->sprite_index;
            out->htiled = b->htiled;
            out->vtiled = b->vtiled;
            out->stretch = b->stretch;
            out->xscale = b->xscale;
            out->yscale = b->yscale;
            out->colour = b->blendColour;
            out->alpha = b->blendAlpha;
            out->frame = b->image_index;
            break;
        }
        case eLayerElement_Instance:
            out->instance = static_cast<const CLayerInstanceElement*>(base)->instance;
            break;
        case eLayerElement_Sprite: {
            const auto* s = static_cast<const CLayerSpriteElement*>(base);
            out->sprite = s->sprite_index;
            out->frame = s->image_index;
            out->x = s->x;
            out->y = s->y;
            out->xscale = s->image_xscale;
            out->yscale = s->image_yscale;
            out->angle = s->image_angle;
            out->colour = s->image_blend;
            out->alpha = s->image_alpha;
            break;
        }
        case eLayerElement_Tilemap: {
            // Cells still packed in the game data are unpacked on first use.
            auto* map = const_cast<CLayerTilemapElement*>(static_cast<const CLayerTilemapElement*>(base));
            if (!Tilemap_EnsureCells(map)) break;
            out->tileset = map->tileset_index;
            out->x = map->x;
            out->y = map->y;
            out->width = map->width;
            out->height = map->height;
            out->cells = map->cells;
            out->frame = map->frame;
            out->mask = map->data_mask & g_TilemapGlobalMask;
            break;
        }
        case eLayerElement_Tile: {
            const auto* t = static_cast<const CLayerTileElement*>(base);
            out->visible = t->visible;
            out->sprite = t->sprite_index;
            out->x = t->x;
            out->y = t->y;
            out->width = t->width;
            out->height = t->height;
            out->left = t->xo;
            out->top = t->yo;
            out->xscale = t->image_xscale;
            out->yscale = t->image_yscale;
            out->colour = t->image_blend;
            out->alpha = t->image_alpha;
            break;
        }
        case eLayerElement_Text: {
            const auto* t = static_cast<const CLayerTextElement*>(base);
            out->x = t->x;
            out->y = t->y;
            out->font = t->font_index;
            out->xscale = t->xscale;
            out->yscale = t->yscale;
            out->angle = t->angle;
            out->colour = t->blend;
            out->alpha = t->alpha;
            out->xorigin = t->xorigin;
            out->yorigin = t->yorigin;
            out->text = t->text.text;
            out->alignment = t->alignment;
            out->charSpacing = t->char_spacing;
            out->lineSpacing = t->line_spacing;
            out->frameWidth = t->frame_width;
            out->frameHeight = t->frame_height;
            out->wrap = t->wrap;
            break;
        }
        default:
            break;
    }
}

// Backgrounds tile from the image's top-left corner. A nine-slice sprite cannot be tiled: it is
// reported once and tiled as a plain sprite.
void DrawSpriteTiled(int32_t index, float frame, float x, float y, float xscale, float yscale, bool htiled,
                     bool vtiled, const RoomDrawRect& area, uint32_t colour, float alpha) {
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    static std::set<int32_t> reported;
    bool* nineSlice = s->nineSlice && s->nineSlice->enabled ? &s->nineSlice->enabled : nullptr;
    if (nineSlice && reported.insert(index).second)
        MainConsole->Output("Background can't draw sprites that have nine-slice drawing enabled\n");
    if (nineSlice) *nineSlice = false;
    const int32_t ox = s->originX, oy = s->originY;
    s->originX = s->originY = 0;
    s->DrawTiled(frame, x, y, xscale, yscale, htiled, vtiled, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, colour, alpha);
    s->originX = ox;
    s->originY = oy;
    if (nineSlice) *nineSlice = true;
}

// Whether a frame's page rectangle, and the ring of page pixels around it that filtering reaches, are
// all opaque; read back from its page once and remembered by page, texture and rectangle (the data
// file's pages never change their pixels). A frame with trimmed margins draws less than its
// rectangle: not opaque.
bool SpriteFrameOpaque(int32_t index, float frame) {
    const CSprite* s = Sprite_Data(index);
    const TPageEntry* e = s ? s->GetTPE(static_cast<int32_t>(frame)) : nullptr;
    if (!e || e->xOffset != 0 || e->yOffset != 0 || e->cropWidth != e->frameWidth ||
        e->cropHeight != e->frameHeight || e->width <= 0 || e->height <= 0)
        return false;
    // Only the data file's pages: pages made while the game runs may be freed and their ids reused.
    const TexturePage* page = GR_Texture_Find(e->page);
    if (!page || page->fileIndex < 0) return false;
    GPUTexture* texture = GR_Texture_GetD3DTexture(e->page);
    if (!texture || texture->kind != kFormatRGBA8) return false;
    using Key = std::tuple<int32_t, const GPUTexture*, int32_t, int32_t, int32_t, int32_t>;
    static std::map<Key, bool> known;
    const Key key{e->page, texture, e->x, e->y, e->width, e->height};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const int32_t left = std::max(0, e->x - 1), top = std::max(0, e->y - 1);
    int32_t w = std::min(texture->width, e->x + e->width + 1) - left;
    int32_t h = std::min(texture->height, e->y + e->height + 1) - top;
    uint8_t* px = GR_D3D_ReadTexturePixels(texture, left, top, w, h);
    if (!px) return false;
    bool opaque = true;
    for (size_t i = 3; opaque && i < static_cast<size_t>(w) * static_cast<size_t>(h) * 4; i += 4)
        opaque = px[i] == 0xFF;
    MemoryManager_Free(px, false);
    known.emplace(key, opaque);
    return opaque;
}

// An old-style collection's tiles, block by block; the alpha rides in the colour's top byte.
void ForEachOldTile(const void* record, void (*draw)(const RoomDrawElement& tile, const void* context),
                    const void* context) {
    const auto* tiles = static_cast<const CLayerOldTilemapElement*>(record);
    for (const LegacyTileBlock* block = tiles->blocks; block; block = block->next)
        for (int32_t i = 0; i < block->used && i < 32; ++i) {
            const LegacyTileRecord& t = block->slots[i];
            RoomDrawElement tile;
            tile.kind = eLayerElement_Tile;
            tile.sprite = t.index;
            tile.x = static_cast<float>(t.x);
            tile.y = static_cast<float>(t.y);
            tile.left = t.left;
            tile.top = t.top;
            tile.width = t.width;
            tile.height = t.height;
            tile.xscale = t.xscale;
            tile.yscale = t.yscale;
            tile.colour = t.colour & 0xFFFFFF;
            tile.alpha = static_cast<float>(t.colour >> 24) / 255.0f;
            draw(tile, context);
        }
}

// draw_tilemap: the map at the script's position and depth, culled against the view being drawn.
void DrawTilemapForScript(CLayerTilemapElement* map, float x, float y, float depth) {
    TilemapDrawSource source;
    source.tileset = map->tileset_index;
    source.width = map->width;
    source.height = map->height;
    source.cells = map->cells;
    source.mask = map->data_mask & g_TilemapGlobalMask;
    source.frame = static_cast<int32_t>(map->frame);
    Layer_DrawTilemap(Room_CurrentViewRect(), source, x, y, depth);
}

}  // namespace

void RoomDraw_Install() {
    RoomDrawHooks& h = g_RoomDrawHooks;
    h.firstLayer = FirstLayer;
    h.layerInfo = LayerInfo;
    h.elementInfo = ElementInfo;
    h.spriteSize = [](int32_t index, int32_t* width, int32_t* height) {
        const CSprite* s = Sprite_Data(index);
        if (!s) return false;
        *width = s->width;
        *height = s->height;
        return true;
    };
    h.drawSprite = [](int32_t index, float frame, float x, float y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha) {
        if (CSprite* s = Sprite_Data(index)) s->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
    };
    h.drawSpritePart = [](int32_t index, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, uint32_t colour, float alpha) {
        if (CSprite* s = Sprite_Data(index))
            s->DrawPart(0, left, top, width, height, x, y, xscale, yscale, colour, alpha);
    };
    h.drawSpriteTiled = DrawSpriteTiled;
    h.spriteFrameOpaque = SpriteFrameOpaque;
    h.forEachOldTile = ForEachOldTile;
    h.layerScriptInstanceExists = [] { return g_RunRoom && g_RunRoom->layerScriptInstance; };
    h.layerScriptInstance = []() -> CInstance* { return g_RunRoom ? g_RunRoom->EnsureLayerScriptInstance() : nullptr; };
    g_LayerDrawHooks.drawTilemap = DrawTilemapForScript;
    g_LayerDrawHooks.currentDrawDepth = GR_GetDepth;
}
