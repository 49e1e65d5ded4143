#include <cstdlib>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/world/room.h"
#include "runner/world/room_data.h"

namespace {

float AlphaOf(uint32_t colour) {
    return static_cast<float>(colour >> 24) / 255.0f;
}

bool IsImageName(const char* value) {
    return value && (std::strstr(value, ".png") || std::strstr(value, ".jpg"));
}

struct RawParam {
    int32_t type;
    uint32_t nameOffset;
    const char* name;
    const char* value;
};

void AppendParamValue(EffectParam& p, const RawParam& raw) {
    switch (raw.type) {
        case 0:
            p.floats.push_back(raw.value ? static_cast<float>(std::strtod(raw.value, nullptr)) : 0.0f);
            break;
        case 1: {
            float rgba[4] = {0, 0, 0, 0};
            if (raw.value && raw.value[0] == '#') {
                const uint32_t word = static_cast<uint32_t>(std::strtoul(raw.value + 1, nullptr, 16));
                for (int i = 0; i < 4; ++i) rgba[i] = static_cast<float>((word >> (8 * i)) & 0xFF) / 255.0f;
            }
            p.floats.insert(p.floats.end(), rgba, rgba + 4);
            break;
        }
        case 2:
            p.strings.emplace_back(raw.value ? raw.value : "");
            break;
        default:
            break;  // other parameter types carry no value here
    }
}

EffectInfo* BuildEffectInfo(const char* typeName, const std::vector<RawParam>& all) {
    auto* info = new EffectInfo();
    info->name = typeName ? typeName : "";
    std::vector<const RawParam*> kept;
    for (const RawParam& p : all)
        if (!IsImageName(p.value)) kept.push_back(&p);
    uint32_t previous = 0;
    bool first = true;
    for (const RawParam* p : kept) {
        if (first || p->nameOffset != previous) {
            EffectParam entry;
            entry.name = p->name ? p->name : "";
            entry.valueType = p->type == 2 ? LayerEffectParamType::String : LayerEffectParamType::Float;
            info->params.push_back(std::move(entry));
        }
        first = false;
        previous = p->nameOffset;
        AppendParamValue(info->params.back(), *p);
    }
    info->singleLayerOnly = 1;
    return info;
}

// Sprite and sequence records share their placement fields, in this order.
template <typename T>
void ReadPlacement(ByteCursor& s, T* e) {
    e->x = static_cast<float>(s.I32());
    e->y = static_cast<float>(s.I32());
    e->image_xscale = s.F32();
    e->image_yscale = s.F32();
    const uint32_t colour = s.U32();
    e->image_blend = colour & 0xFFFFFF;
    e->image_alpha = AlphaOf(colour);
    e->image_speed = s.F32();
}

template <typename T>
void Insert(CRoom* room, CLayer* layer, T* element) {
    element->id = layerElementCounter++;
    Layer_InsertElement(room, layer, element, false);
}

bool BuildAssets(CRoom* room, CLayer* layer, ByteCursor& r) {
    uint32_t lists[5];
    for (uint32_t& l : lists) l = r.U32();
    if (!r.ok) return false;
    std::vector<uint32_t> items;
    // Legacy tiles.
    if (!RoomData_ReadList(r.view, lists[0], &items)) return false;
    for (uint32_t item : items) {
        ByteCursor t{r.view, item};
        auto* e = Layer_NewTileElement();
        e->visible = true;
        const int32_t x = t.I32(), y = t.I32();
        e->sprite_index = t.I32();
        e->x = static_cast<float>(x);
        e->y = static_cast<float>(y);
        e->xo = t.I32();
        e->yo = t.I32();
        e->width = t.I32();
        e->height = t.I32();
        t.I32();
        t.I32();
        e->image_xscale = t.F32();
        e->image_yscale = t.F32();
        const uint32_t colour = t.U32();
        e->image_blend = colour & 0xFFFFFF;
        e->image_alpha = AlphaOf(colour);
        e->image_angle = 0;
        if (!t.ok) {
            Layer_FreeElement(e);
            return false;
        }
        Insert(room, layer, e);
    }
    // Sprites.
    if (!RoomData_ReadList(r.view, lists[1], &items)) return false;
    for (uint32_t item : items) {
        ByteCursor s{r.view, item};
        auto* e = Layer_NewSpriteElement();
        e->name.Borrow(s.Text());
        e->sprite_index = s.I32();
        ReadPlacement(s, e);
        e->speed_type = s.I32();
        e->image_index = s.F32();
        e->sequencePosition = e->image_index;
        e->image_angle = s.F32();
        if (!s.ok) {
            Layer_FreeElement(e);
            return false;
        }
        Insert(room, layer, e);
    }
    // Sequences.
    if (!RoomData_ReadList(r.view, lists[2], &items)) return false;
    for (uint32_t item : items) {
        ByteCursor s{r.view, item};
        auto* e = Layer_NewSequenceElement();
        e->name.Borrow(s.Text());
        e->seq_id = s.I32();
        ReadPlacement(s, e);
        e->speedType = s.I32();
        e->head_position = s.F32();
        e->image_angle = s.F32();
        if (!s.ok) {
            Layer_FreeElement(e);
            return false;
        }
        Insert(room, layer, e);
    }
    // Particle systems.
    if (!RoomData_ReadList(r.view, lists[3], &items)) return false;
    for (uint32_t item : items) {
        ByteCursor p{r.view, item};
        auto* e = static_cast<CLayerParticleElement*>(Layer_NewElement(eLayerElement_ParticleSystem));
        e->name.Borrow(p.Text());
        e->assetIndex = p.I32();
        e->systemIndex = -1;
        e->x = static_cast<float>(p.I32());
        e->y = static_cast<float>(p.I32());
        e->xscale = p.F32();
        e->yscale = p.F32();
        const uint32_t colour = p.U32();
        e->blend = colour & 0xFFFFFF;
        e->alpha = AlphaOf(colour);
        e->angle = p.F32();
        if (!p.ok) {
            Layer_FreeElement(e);
            return false;
        }
        Insert(room, layer, e);
    }
    // Texts.
    if (!RoomData_ReadList(r.view, lists[4], &items)) return false;
    for (uint32_t item : items) {
        ByteCursor t{r.view, item};
        auto* e = Layer_NewTextElement();
        e->name.Borrow(t.Text());
        e->x = static_cast<float>(t.I32());
        e->y = static_cast<float>(t.I32());
        e->font_index = t.I32();
        e->xscale = t.F32();
        e->yscale = t.F32();
        e->angle = t.F32();
        const uint32_t colour = t.U32();
        e->blend = colour & 0xFFFFFF;
        e->alpha = AlphaOf(colour);
        e->xorigin = t.F32();
        e->yorigin = t.F32();
        e->text.Borrow(t.Text());
        e->alignment = t.I32();
        e->char_spacing = t.F32();
        e->line_spacing = t.F32();
        e->frame_width = t.F32();
        e->frame_height = t.F32();
        e->wrap = t.I32() != 0;
        if (!t.ok) {
            Layer_FreeElement(e);
            return false;
        }
        Insert(room, layer, e);
    }
    return true;
}

// Fills a layer from its record; false when the record is damaged.
bool BuildLayer(CRoom* room, CLayer* layer, const ByteView& file, uint32_t at) {
    ByteCursor r{file, at};
    layer->name.Borrow(r.Text());
    layer->guiMode = Layer_GuiModeFromName(layer->name.text);
    layer->id = r.I32();
    const int32_t type = r.I32();
    layer->depth = r.I32();
    layer->xoffset = r.F32();
    layer->yoffset = r.F32();
    layer->hspeed = r.F32();
    layer->vspeed = r.F32();
    layer->visible = r.I32() != 0;
    layer->effectEnabled = layer->effectToBeEnabled = r.I32() != 0;
    const uint32_t effectType = r.U32();
    const uint32_t paramCount = r.U32();
    if (!r.ok || !file.Has(r.at, size_t{paramCount} * 12)) return false;
    std::vector<RawParam> params(paramCount);
    for (RawParam& p : params) {
        p.type = r.I32();
        p.nameOffset = r.U32();
        p.name = file.Text(p.nameOffset);
        p.value = r.Text();
    }
    if (effectType != 0) layer->effectInfo = BuildEffectInfo(file.Text(effectType), params);
    switch (type) {
        case 1: {
            auto* e = Layer_NewBackgroundElement();
            auto* b = new CLayerBackground();
            e->background = b;
            b->visible = r.I32() != 0;
            b->foreground = r.I32() != 0;
            b->sprite_index = r.I32();
            b->htiled = r.I32() != 0;
            b->vtiled = r.I32() != 0;
            b->stretch = r.I32() != 0;
            const uint32_t colour = r.U32();
            b->blendColour = colour & 0xFFFFFF;
            b->blendAlpha = AlphaOf(colour);
            b->image_index = r.F32();
            b->image_speed = r.F32();
            b->speed_type = r.I32();
            if (!r.ok) {
                Layer_FreeElement(e);
                return false;
            }
            e->name.Borrow(layer->name.text);
            Insert(room, layer, e);
            break;
        }
        case 2: {
            const uint32_t count = r.U32();
            if (!r.ok || !file.Has(r.at, size_t{count} * 4)) return false;
            for (uint32_t i = 0; i < count; ++i) {
                auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(eLayerElement_Instance));
                e->inst_id = r.I32();
                Insert(room, layer, e);
            }
            break;
        }
        case 3:
            if (!BuildAssets(room, layer, r)) return false;
            break;
        case 4: {
            const int32_t tileset = r.I32(), w = r.I32(), h = r.I32();
            if (!r.ok) return false;
            // A run packet of 5 bytes gives at most 128 cells: larger sizes cannot come from
            // the data that follows and would only allocate a huge, garbage tilemap.
            const int64_t cells = int64_t{w} * h;
            if (tileset >= 0 && (w < 0 || h < 0 || cells > int64_t((file.Size() - r.at) / 5 + 1) * 128))
                return false;
            if (tileset >= 0) {
                auto* e = Layer_NewTilemapElement();
                e->tileset_index = tileset;
                e->width = w;
                e->height = h;
                e->packed = file.Image() + r.at;
                e->packedLength = file.Size() - r.at;
                e->name.Borrow(layer->name.text);
                Insert(room, layer, e);
            }
            break;
        }
        case 6:
            if (layer->effectInfo) layer->effectInfo->singleLayerOnly = 0;
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

bool Room_BuildLayers(CRoom* room, const ByteView& file, uint32_t listOffset) {
    if (!room || listOffset == 0) return true;
    std::vector<uint32_t> records;
    if (!RoomData_ReadList(file, listOffset, &records)) return false;
    if (records.empty()) return true;
    Layer_InitPools();
    for (uint32_t at : records) {
        CLayer* layer = Layer_NewLayer();
        if (!BuildLayer(room, layer, file, at)) {
            // Elements already inserted belong to this layer: take them back before the layer.
            Layer_RemoveAllElements(room, layer, false);
            Layer_FreeLayer(layer);
            return false;
        }
        Layer_InsertLayer(room, layer);
        Layer_RaiseDataLayerId(layer->id);
    }
    return true;
}

int32_t Tilemap_UnpackCells(const uint8_t* packed, size_t length, uint32_t* destination, int32_t expected) {
    int32_t written = 0;
    int32_t remaining = expected;
    size_t at = 0;
    auto word = [&](size_t p) {
        uint32_t w;
        std::memcpy(&w, packed + p, 4);
        return w;
    };
    while (remaining > 0 && at < length) {
        const uint8_t h = packed[at++];
        const int32_t n = h & 0x7F;
        if (h & 0x80) {
            if (length - at < 4) break;
            const uint32_t w = word(at);
            at += 4;
            for (int32_t k = 0; k <= n && written < expected; ++k) destination[written++] = w;
            remaining -= n + 1;
        } else {
            for (int32_t k = 0; k < n; ++k) {
                if (length - at < 4) {
                    at = length;
                    break;
                }
                if (written < expected) destination[written++] = word(at);
                at += 4;
            }
            remaining -= n;
        }
    }
    if (written != expected)
        DebugConsole->Output("size mismatch got %d expected %d - sz=%d\n", written, expected, remaining);
    return written;
}

void CRoom::CopyLayers(const CRoom* source) {
    if (!source) return;
    RemoveAllLayers();
    InitLayerMaps();
    effectLayers.clear();
    Layer_InitPools();
    for (const CLayer* s = source->firstLayer; s; s = s->next) {
        CLayer* layer = Layer_NewLayer();
        layer->id = s->id;
        layer->depth = s->depth;
        layer->guiMode = s->guiMode;
        layer->xoffset = s->xoffset;
        layer->yoffset = s->yoffset;
        layer->hspeed = s->hspeed;
        layer->vspeed = s->vspeed;
        layer->visible = s->visible;
        layer->dynamic = s->dynamic;
        // Stored as the layer setters store them, so object values get the new layer's proxy.
        layer->SetBeginScript(&s->beginScript);
        layer->SetEndScript(&s->endScript);
        layer->SetEffect(&s->effect);
        layer->effectEnabled = s->effectEnabled;
        layer->effectToBeEnabled = s->effectToBeEnabled;
        layer->shaderID = s->shaderID;
        if (g_RoomWorldHooks.isEffectInstance && g_RoomWorldHooks.isEffectInstance(&layer->effect))
            AddEffectLayer(layer->id);
        layer->effectInfo = EffectInfo_Copy(s->effectInfo);
        if (Value_IsCallable(&layer->beginScript) || Value_IsCallable(&layer->endScript))
            EnsureLayerScriptInstance();
        layer->name.CopyFrom(s->name);
        for (const CLayerElementBase* e = s->first; e; e = e->next) {
            CLayerElementBase* copy = nullptr;
            switch (e->type) {
                case eLayerElement_Background: {
                    auto* src = static_cast<const CLayerBackgroundElement*>(e);
                    if (!src->background) break;
                    auto* d = Layer_NewBackgroundElement();
                    d->background = new CLayerBackground(*src->background);
                    copy = d;
                    break;
                }
                case eLayerElement_Instance: {
                    auto* d = static_cast<CLayerInstanceElement*>(Layer_NewElement(e->type));
                    d->inst_id = static_cast<const CLayerInstanceElement*>(e)->inst_id;
                    copy = d;
                    break;
                }
                case eLayerElement_OldTiles: {
                    auto* src = static_cast<const CLayerOldTilemapElement*>(e);
                    if (!src->tiles || src->tileCount <= 0) break;
                    auto* d = static_cast<CLayerOldTilemapElement*>(Layer_NewElement(e->type));
                    d->tiles = new LegacyTileRecord[static_cast<size_t>(src->tileCount)];
                    std::memcpy(d->tiles, src->tiles,
                                sizeof(LegacyTileRecord) * static_cast<size_t>(src->tileCount));
                    d->tileCount = src->tileCount;
                    copy = d;
                    Layer_StartElement(this, layer, d);  // blocks copied, marked started
                    break;
                }
                case eLayerElement_Sprite: {
                    auto* d = Layer_NewSpriteElement();
                    *d = *static_cast<const CLayerSpriteElement*>(e);
                    d->sequencePosition = d->image_index;
                    copy = d;
                    break;
                }
                case eLayerElement_Tilemap: {
                    auto* src = static_cast<const CLayerTilemapElement*>(e);
                    auto* d = Layer_NewTilemapElement();
                    d->tileset_index = src->tileset_index;
                    d->x = src->x;
                    d->y = src->y;
                    d->width = src->width;
                    d->height = src->height;
                    d->frame = src->frame;
                    d->name.CopyFrom(src->name);
                    const int64_t n =
                        int64_t{src->width > 0 ? src->width : 0} * (src->height > 0 ? src->height : 0);
                    if (n > 0 && n <= INT32_MAX) {
                        d->cells = new uint32_t[static_cast<size_t>(n)]();
                        if (src->cells)
                            std::memcpy(d->cells, src->cells, sizeof(uint32_t) * static_cast<size_t>(n));
                        else if (src->packed)
                            Tilemap_UnpackCells(src->packed, src->packedLength, d->cells,
                                                static_cast<int32_t>(n));
                    }
                    copy = d;
                    break;
                }
                case eLayerElement_ParticleSystem: {
                    auto* d = static_cast<CLayerParticleElement*>(Layer_NewElement(e->type));
                    *d = *static_cast<const CLayerParticleElement*>(e);
                    copy = d;
                    break;
                }
                case eLayerElement_Tile: {
                    auto* d = Layer_NewTileElement();
                    *d = *static_cast<const CLayerTileElement*>(e);
                    copy = d;
                    break;
                }
                case eLayerElement_Sequence: {
                    auto* d = Layer_NewSequenceElement();
                    *d = *static_cast<const CLayerSequenceElement*>(e);
                    d->instanceIndex = static_cast<const CLayerSequenceElement*>(e)->instanceIndex;
                    copy = d;
                    break;
                }
                case eLayerElement_Text: {
                    auto* d = Layer_NewTextElement();
                    *d = *static_cast<const CLayerTextElement*>(e);
                    copy = d;
                    break;
                }
                default:
                    break;
            }
            if (!copy) continue;
            // Whole-record copies above also copied links and run-time state: reset those.
            copy->type = e->type;
            copy->id = e->id;
            if (e->type != eLayerElement_OldTiles) copy->started = false;
            copy->next = copy->prev = nullptr;
            copy->layer = nullptr;
            if (e->type != eLayerElement_Tilemap) copy->name.CopyFrom(e->name);
            Layer_InsertElement(this, layer, copy, false);
        }
        Layer_AppendLayer(this, layer);
    }
}
