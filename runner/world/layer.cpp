#include "runner/world/layer.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/sequences/sequence.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/collision/trees.h"
#include "runner/world/room.h"

int32_t layerElementCounter = 0;

namespace {

int32_t g_LastLayerId = 0;
int32_t g_HighestDataLayerId = 0;

// A free list filled with its initial records, then grown when empty by batches that start at the
// initial size and double; records are never freed during the run.
template <typename T>
struct Pool {
    std::vector<T*> free;
    size_t batch;
    bool filled = false;
    explicit Pool(size_t first) : batch(first) {}
    void Add(size_t count) {
        for (size_t i = 0; i < count; ++i) free.push_back(new T());
    }
    void Fill() {
        if (filled) return;
        Add(batch);
        filled = true;
    }
    T* Take() {
        if (!filled) {
            Fill();
        } else if (free.empty()) {
            Add(batch);
            batch *= 2;
        }
        T* t = free.back();
        free.pop_back();
        return t;
    }
    void Give(T* t) {
        t->~T();
        new (t) T();
        free.push_back(t);
    }
};

Pool<CLayer>& LayerPool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayer>* p = new Pool<CLayer>(32);
    return *p;
}
Pool<CLayerBackgroundElement>& BackgroundPool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerBackgroundElement>* p = new Pool<CLayerBackgroundElement>(32);
    return *p;
}
Pool<CLayerInstanceElement>& InstancePool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerInstanceElement>* p = new Pool<CLayerInstanceElement>(256);
    return *p;
}
Pool<CLayerOldTilemapElement>& OldTilesPool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerOldTilemapElement>* p = new Pool<CLayerOldTilemapElement>(32);
    return *p;
}
Pool<CLayerSpriteElement>& SpritePool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerSpriteElement>* p = new Pool<CLayerSpriteElement>(64);
    return *p;
}
Pool<CLayerTilemapElement>& TilemapPool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerTilemapElement>* p = new Pool<CLayerTilemapElement>(32);
    return *p;
}
Pool<CLayerParticleElement>& ParticlePool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerParticleElement>* p = new Pool<CLayerParticleElement>(32);
    return *p;
}
Pool<CLayerTileElement>& TilePool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerTileElement>* p = new Pool<CLayerTileElement>(1024);
    return *p;
}
Pool<CLayerSequenceElement>& SequencePool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerSequenceElement>* p = new Pool<CLayerSequenceElement>(32);
    return *p;
}
Pool<CLayerTextElement>& TextPool() {
    // Held for the whole run, never destroyed.
    static Pool<CLayerTextElement>* p = new Pool<CLayerTextElement>(32);
    return *p;
}
Pool<LegacyTileBlock>& TileBlockPool() {
    // Held for the whole run, never destroyed.
    static Pool<LegacyTileBlock>* p = new Pool<LegacyTileBlock>(32);
    return *p;
}

template <typename T>
T* Fresh(Pool<T>& pool, uint32_t type) {
    T* e = pool.Take();
    e->type = type;
    return e;
}

void ClearInstanceLayerFlags(CInstance* inst) {
    inst->instFlags &=
        ~(InstanceFlags::OnLayer | InstanceFlags::OnGuiLayer | InstanceFlags::OnGuiOverGuiLayer);
    inst->layerId = -1;
    // Off every layer the instance counts as a world one again.
    Collision_FollowLayerKind(inst);
}

bool IsDeactivatedInstanceElement(const CLayerElementBase* e) {
    if (e->type != eLayerElement_Instance) return false;
    const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
    return inst && (inst->instFlags & InstanceFlags::Deactivated);
}

void LinkAfter(CLayer* layer, CLayerElementBase* after, CLayerElementBase* e) {
    e->prev = after;
    e->next = after ? after->next : layer->first;
    if (e->next)
        e->next->prev = e;
    else
        layer->last = e;
    if (after)
        after->next = e;
    else
        layer->first = e;
    ++layer->elementCount;
}

}  // namespace

void LayerText::CopyFrom(const LayerText& other) {
    if (other.owned.empty() && other.text != nullptr && other.text != other.owned.c_str())
        Borrow(other.text);
    else
        Copy(other.text);
}

int32_t EffectParam::ValueCount() const {
    switch (valueType) {
        case LayerEffectParamType::Float:
            return static_cast<int32_t>(floats.size());
        case LayerEffectParamType::Integer:
            return static_cast<int32_t>(ints.size());
        case LayerEffectParamType::Boolean:
            return static_cast<int32_t>(bools.size());
        default:
            return static_cast<int32_t>(strings.size());
    }
}

CLayer::CLayer() {
    beginScript.real = -1.0;
    beginScript.kind = VALUE_REAL;
    endScript.real = -1.0;
    endScript.kind = VALUE_REAL;
    effect.kind = VALUE_UNDEFINED;
}

void CLayer::FreeContents() {
    Layer_GCProxy_Release(gcProxy);
    gcProxy = nullptr;
    name.Borrow(nullptr);
    delete effectInfo;
    effectInfo = nullptr;
    FreeValueIfCounted(&beginScript);
    FreeValueIfCounted(&endScript);
    FreeValueIfCounted(&effect);
    first = last = nullptr;
    elementCount = 0;
}

int32_t Layer_NextLayerId() {
    const int32_t base = g_LastLayerId > g_HighestDataLayerId ? g_LastLayerId : g_HighestDataLayerId;
    g_LastLayerId = base + 1;
    return g_LastLayerId;
}

void Layer_RaiseDataLayerId(int32_t id) {
    if (id > g_HighestDataLayerId) g_HighestDataLayerId = id;
}

void Layer_ResetNumbering() {
    g_LastLayerId = 0;
    g_HighestDataLayerId = 0;
    layerElementCounter = 0;
}

int32_t Layer_GuiModeFromName(const char* name) {
    if (!name) return 1;
    if (std::strstr(name, "gui_gui_layer")) return 4;
    if (std::strstr(name, "gui_layer")) return 2;
    return 1;
}

void Layer_InitPools() {
    if (LayerPool().filled) return;
    LayerPool().Fill();
    BackgroundPool().Fill();
    InstancePool().Fill();
    OldTilesPool().Fill();
    SpritePool().Fill();
    TilemapPool().Fill();
    ParticlePool().Fill();
    TilePool().Fill();
    SequencePool().Fill();
    TextPool().Fill();
    TileBlockPool().Fill();
    g_TilemapGlobalMask = 0x7FFFFFFF;
}

CLayer* Layer_NewLayer() {
    return LayerPool().Take();
}

void Layer_FreeLayer(CLayer* layer) {
    if (!layer) return;
    layer->FreeContents();
    LayerPool().Give(layer);
}

namespace {

// Calls f with the pool of an element kind; `none` for a kind without one.
template <typename R, typename F>
R WithElementPool(uint32_t type, R none, F f) {
    switch (type) {
        case eLayerElement_Background:
            return f(BackgroundPool());
        case eLayerElement_Instance:
            return f(InstancePool());
        case eLayerElement_OldTiles:
            return f(OldTilesPool());
        case eLayerElement_Sprite:
            return f(SpritePool());
        case eLayerElement_Tilemap:
            return f(TilemapPool());
        case eLayerElement_ParticleSystem:
            return f(ParticlePool());
        case eLayerElement_Tile:
            return f(TilePool());
        case eLayerElement_Sequence:
            return f(SequencePool());
        case eLayerElement_Text:
            return f(TextPool());
        default:
            return none;
    }
}

}  // namespace

CLayerElementBase* Layer_NewElement(uint32_t type) {
    return WithElementPool<CLayerElementBase*>(
        type, nullptr, [type](auto& pool) -> CLayerElementBase* { return Fresh(pool, type); });
}

int32_t Layer_PoolFreeCount(uint32_t type) {
    return WithElementPool<int32_t>(type, -1,
                                    [](auto& pool) { return static_cast<int32_t>(pool.free.size()); });
}

CLayerBackgroundElement* Layer_NewBackgroundElement() {
    return static_cast<CLayerBackgroundElement*>(Layer_NewElement(eLayerElement_Background));
}
CLayerSpriteElement* Layer_NewSpriteElement() {
    return static_cast<CLayerSpriteElement*>(Layer_NewElement(eLayerElement_Sprite));
}
CLayerSequenceElement* Layer_NewSequenceElement() {
    return static_cast<CLayerSequenceElement*>(Layer_NewElement(eLayerElement_Sequence));
}
CLayerTextElement* Layer_NewTextElement() {
    return static_cast<CLayerTextElement*>(Layer_NewElement(eLayerElement_Text));
}
CLayerTileElement* Layer_NewTileElement() {
    return static_cast<CLayerTileElement*>(Layer_NewElement(eLayerElement_Tile));
}
CLayerTilemapElement* Layer_NewTilemapElement() {
    return static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
}

void Layer_FreeElement(CLayerElementBase* e) {
    if (!e) return;
    switch (e->type) {
        case eLayerElement_Background: {
            auto* b = static_cast<CLayerBackgroundElement*>(e);
            delete b->background;
            BackgroundPool().Give(b);
            break;
        }
        case eLayerElement_Instance:
            InstancePool().Give(static_cast<CLayerInstanceElement*>(e));
            break;
        case eLayerElement_OldTiles: {
            auto* t = static_cast<CLayerOldTilemapElement*>(e);
            delete[] t->tiles;
            while (t->blocks) {
                LegacyTileBlock* next = t->blocks->next;
                TileBlockPool().Give(t->blocks);
                t->blocks = next;
            }
            OldTilesPool().Give(t);
            break;
        }
        case eLayerElement_Sprite:
            SpritePool().Give(static_cast<CLayerSpriteElement*>(e));
            break;
        case eLayerElement_Tilemap: {
            auto* t = static_cast<CLayerTilemapElement*>(e);
            delete[] t->cells;
            TilemapPool().Give(t);
            break;
        }
        case eLayerElement_ParticleSystem:
            ParticlePool().Give(static_cast<CLayerParticleElement*>(e));
            break;
        case eLayerElement_Tile:
            TilePool().Give(static_cast<CLayerTileElement*>(e));
            break;
        case eLayerElement_Sequence:
            SequencePool().Give(static_cast<CLayerSequenceElement*>(e));
            break;
        case eLayerElement_Text:
            TextPool().Give(static_cast<CLayerTextElement*>(e));
            break;
        default:
            DebugConsole->Output("Trying to remove layer element of unknown type: %d\n",
                                 static_cast<int>(e->type));
    }
}

void Layer_InsertLayer(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    CLayer* at = room->firstLayer;
    while (at && at->depth <= layer->depth) at = at->next;
    layer->next = at;
    layer->prev = at ? at->prev : room->lastLayer;
    if (layer->prev)
        layer->prev->next = layer;
    else
        room->firstLayer = layer;
    if (at)
        at->prev = layer;
    else
        room->lastLayer = layer;
    ++room->layerCount;
    room->layerMap.Insert(layer->id, layer);
}

void Layer_AppendLayer(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    layer->next = nullptr;
    layer->prev = room->lastLayer;
    if (room->lastLayer)
        room->lastLayer->next = layer;
    else
        room->firstLayer = layer;
    room->lastLayer = layer;
    ++room->layerCount;
    room->layerMap.Insert(layer->id, layer);
}

void Layer_UnlinkLayer(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    if (layer->prev)
        layer->prev->next = layer->next;
    else if (room->firstLayer == layer)
        room->firstLayer = layer->next;
    else
        return;
    if (layer->next)
        layer->next->prev = layer->prev;
    else
        room->lastLayer = layer->prev;
    layer->next = layer->prev = nullptr;
    --room->layerCount;
}

void Layer_InsertElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool append) {
    if (!room || !layer || !e) return;
    if (append) {
        LinkAfter(layer, layer->last, e);
    } else if (e->type == eLayerElement_Instance) {
        LinkAfter(layer, nullptr, e);
    } else {
        CLayerElementBase* after = nullptr;
        for (CLayerElementBase* at = layer->first;
             at && at->type == eLayerElement_Instance && !IsDeactivatedInstanceElement(at); at = at->next)
            after = at;
        LinkAfter(layer, after, e);
    }
    e->layer = layer;
    room->elementMap.Insert(e->id, e);
    if (e->type == eLayerElement_Instance)
        room->instanceElementMap.Insert(static_cast<CLayerInstanceElement*>(e)->inst_id, e);
}

void Layer_UnlinkElement(CLayer* layer, CLayerElementBase* e) {
    if (!layer || !e) return;
    if (e->prev)
        e->prev->next = e->next;
    else
        layer->first = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        layer->last = e->prev;
    e->next = e->prev = nullptr;
    --layer->elementCount;
}

CLayer* Layer_CreateLayer(CRoom* room, int32_t depth, const char* name) {
    CLayer* layer = Layer_NewLayer();
    layer->id = Layer_NextLayerId();
    layer->depth = depth;
    layer->name.Copy(name);
    Layer_InsertLayer(room, layer);
    return layer;
}

CLayer* Layer_CreateDynamicLayer(CRoom* room, int32_t depth) {
    CLayer* layer = Layer_CreateLayer(room, depth, nullptr);
    layer->dynamic = true;
    return layer;
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool start) {
    if (!room || !layer || !element) return -1;
    element->id = layerElementCounter++;
    Layer_InsertElement(room, layer, element, false);
    if (start) Layer_StartElement(room, layer, element);
    return element->id;
}

CLayer* Layer_FindById(CRoom* room, int32_t id) {
    return room ? static_cast<CLayer*>(room->layerMap.Find(id)) : nullptr;
}

CLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CLayer* l = room->firstLayer; l; l = l->next)
        if (l->name.text && strcasecmp(l->name.text, name) == 0) return l;
    return nullptr;
}

CLayerElementBase* Layer_FindElementById(CRoom* room, int32_t id, CLayer** layerOut) {
    if (!room) return nullptr;
    CLayerElementBase* e = room->elementCache;
    if (!e || e->id != id) e = static_cast<CLayerElementBase*>(room->elementMap.Find(id));
    if (e) room->elementCache = e;
    if (layerOut) *layerOut = e ? e->layer : nullptr;
    return e;
}

void Layer_AddInstance(CRoom* room, CInstance* inst) {
    if (!room || !inst) return;
    CLayer* layer = inst->layerId != -1 ? Layer_FindById(room, inst->layerId) : nullptr;
    if (!layer) {
        const int32_t d = static_cast<int32_t>(inst->depth);
        for (CLayer* l = room->firstLayer; l && l->depth <= d; l = l->next)
            if (l->depth == d && l->dynamic) {
                layer = l;
                break;
            }
        if (!layer) layer = Layer_CreateDynamicLayer(room, d);
    }
    Layer_AddInstanceToLayer(room, layer, inst);
}

void Layer_SetInstanceLayerFlags(CInstance* inst, const CLayer* layer) {
    inst->instFlags |= InstanceFlags::OnLayer;
    inst->layerId = layer->id;
    inst->instFlags &= ~(InstanceFlags::OnGuiLayer | InstanceFlags::OnGuiOverGuiLayer);
    if (layer->guiMode != 1) inst->instFlags |= InstanceFlags::OnGuiLayer;
    if (layer->guiMode == 4) inst->instFlags |= InstanceFlags::OnGuiOverGuiLayer;
    // The collision tree follows the layer's kind: world, GUI or over the GUI.
    Collision_FollowLayerKind(inst);
}

void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* inst) {
    if (!room || !layer || !inst || (inst->instFlags & InstanceFlags::OnLayer)) return;
    auto* e = static_cast<CLayerInstanceElement*>(room->instanceElementMap.Find(inst->id));
    const bool reused = e != nullptr;
    if (e && e->instance) {
        DebugConsole->Output("Attempting to add instance %d multiple times to a layer\n", inst->id);
        return;
    }
    if (!e) {
        e = static_cast<CLayerInstanceElement*>(Layer_NewElement(eLayerElement_Instance));
        e->id = layerElementCounter++;
        e->inst_id = inst->id;
    }
    e->instance = inst;
    Layer_SetInstanceLayerFlags(inst, reused && e->layer ? e->layer : layer);
    inst->depth = static_cast<float>((reused && e->layer ? e->layer : layer)->depth);
    e->started = true;
    if (!reused) {
        Layer_InsertElement(room, layer, e, (inst->instFlags & InstanceFlags::InDeactivatedList) != 0);
    } else if ((inst->instFlags & InstanceFlags::Deactivated) && e->layer) {
        Layer_UnlinkElement(e->layer, e);
        LinkAfter(e->layer, e->layer->last, e);
    }
}

void Layer_LinkInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* e) {
    if (!room || !layer || !e || e->inst_id < 0) return;
    CInstance* inst = Instance_Find(e->inst_id);
    if (!inst) return;
    if (inst->instFlags & InstanceFlags::OnLayer) {
        CLayer* old = Layer_FindById(room, inst->layerId);
        if (old)
            for (CLayerElementBase* at = old->first; at; at = at->next)
                if (at != e && at->type == eLayerElement_Instance &&
                    static_cast<CLayerInstanceElement*>(at)->instance == inst) {
                    Layer_UnlinkElement(old, at);
                    room->elementMap.Remove(at->id);
                    if (room->elementCache == at) room->elementCache = nullptr;
                    Layer_FreeElement(at);
                    break;
                }
    }
    e->instance = inst;
    Layer_SetInstanceLayerFlags(inst, layer);
    e->started = true;
    // The instance is found through this element from now on: an element the map held for the id
    // may just have gone back to the pool, and the instance would leave this one behind.
    room->instanceElementMap.Insert(e->inst_id, e);
}

void Layer_StartElement(CRoom* room, CLayer* layer, CLayerElementBase* e) {
    if (!e || e->started || e->type < 1 || e->type > 9) return;
    switch (e->type) {
        case eLayerElement_Instance:
            Layer_LinkInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(e));
            return;
        case eLayerElement_OldTiles: {
            auto* t = static_cast<CLayerOldTilemapElement*>(e);
            LegacyTileBlock** tail = &t->blocks;
            for (int32_t i = 0; i < t->tileCount; i += 32) {
                LegacyTileBlock* b = TileBlockPool().Take();
                b->used = t->tileCount - i < 32 ? t->tileCount - i : 32;
                std::memcpy(b->slots, t->tiles + i, sizeof(LegacyTileRecord) * static_cast<size_t>(b->used));
                *tail = b;
                tail = &b->next;
            }
            break;
        }
        case eLayerElement_ParticleSystem: {
            auto* p = static_cast<CLayerParticleElement*>(e);
            if (p->assetIndex >= 0 && p->systemIndex == -1 && layer && g_RoomWorldHooks.particleAssetExists &&
                g_RoomWorldHooks.particleAssetExists(p->assetIndex) &&
                g_RoomWorldHooks.createElementParticleSystem)
                g_RoomWorldHooks.createElementParticleSystem(layer->id, p);
            break;
        }
        case eLayerElement_Sequence: {
            auto* s = static_cast<CLayerSequenceElement*>(e);
            const int32_t index = SequenceInstance_Create(s->seq_id, s->head_position, s->image_speed);
            if (index < 0) {
                DebugConsole->Output("Couldn't create new sequence instance for layer element\n");
                return;
            }
            if (room) room->AddLiveSequence(e->id);
            s->instanceIndex = index;
            SequenceManager::PerformInstanceEvent(SequenceManager::GetInstance(index), EVENT_CREATE, 0);
            break;
        }
        default:
            break;
    }
    e->started = true;
}

void Layer_StopElement(CRoom* room, CLayerElementBase* e) {
    if (!e || !e->started) return;
    switch (e->type) {
        case eLayerElement_Instance: {
            auto* ie = static_cast<CLayerInstanceElement*>(e);
            if (CInstance* inst = Instance_Find(ie->inst_id)) ClearInstanceLayerFlags(inst);
            ie->instance = nullptr;
            break;
        }
        case eLayerElement_OldTiles: {
            auto* t = static_cast<CLayerOldTilemapElement*>(e);
            while (t->blocks) {
                LegacyTileBlock* next = t->blocks->next;
                TileBlockPool().Give(t->blocks);
                t->blocks = next;
            }
            break;
        }
        case eLayerElement_Sequence: {
            auto* s = static_cast<CLayerSequenceElement*>(e);
            if (room) room->RemoveLiveSequence(e->id);
            // The sequence's Clean Up handler runs before its instance goes.
            if (s->instanceIndex >= 0) {
                SequenceManager::PerformInstanceEvent(SequenceManager::GetInstance(s->instanceIndex),
                                                      EVENT_CLEANUP, 0);
                SequenceInstance_Destroy(s->instanceIndex);
            }
            s->instanceIndex = -1;
            break;
        }
        default:
            break;
    }
    e->started = false;
}

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* e) {
    Layer_RemoveElement(room, layer, e, false);
}

void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* e, bool destroyInstance) {
    if (!room || !e) return;
    if (e->type < eLayerElement_Background || e->type > eLayerElement_Text)
        return Error_Raise("Trying to remove layer element of unknown type: %d\n", static_cast<int>(e->type));
    if (!layer) layer = e->layer;
    room->elementMap.Remove(e->id);
    if (room->elementCache == e) room->elementCache = nullptr;
    Layer_StopElement(room, e);
    if (layer) Layer_UnlinkElement(layer, e);
    int32_t destroyId = -1;
    if (e->type == eLayerElement_Instance) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        if (room->instanceElementMap.Find(ie->inst_id) == e) room->instanceElementMap.Remove(ie->inst_id);
        if (destroyInstance && ie->inst_id != -14) destroyId = ie->inst_id;
    }
    Layer_FreeElement(e);
    // Last, since Destroy events may change this layer.
    if (destroyId != -1) Instance_DestroyMatching(nullptr, nullptr, destroyId, true, false);
}

void Layer_RemoveElementById(CRoom* room, int32_t elementId, bool dropEmptyDynamicLayer,
                             bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElementById(room, elementId, &layer);
    if (!e) return;
    Layer_RemoveElement(room, layer, e, destroyInstance);
    if (dropEmptyDynamicLayer && layer && layer->dynamic && layer->elementCount == 0)
        Layer_DestroyLayer(room, layer->id);
}

void Layer_RemoveAllElements(CRoom* room, CLayer* layer, bool destroyInstance) {
    if (!layer) return;
    while (CLayerElementBase* e = layer->first) {
        Layer_RemoveElement(room, layer, e, destroyInstance);
        if (layer->first == e) break;  // an element of unknown kind stays: do not spin on it
    }
}

void Layer_DestroyLayer(CRoom* room, int32_t layerId) {
    CLayer* layer = Layer_FindById(room, layerId);
    if (!layer || layer->destroying) return;
    layer->destroying = true;
    Layer_RemoveAllElements(room, layer, true);
    Layer_UnlinkLayer(room, layer);
    room->layerMap.Remove(layer->id);
    Layer_FreeLayer(layer);
}

CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    if (!room) return nullptr;
    for (CLayer* l = room->firstLayer; l && l->depth <= depth; l = l->next)
        if (l->depth == depth && (!dynamicOnly || l->dynamic)) return l;
    return nullptr;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element, bool start,
                                bool dynamicOnly) {
    if (!room || !element) return -1;
    CLayer* layer = Layer_FindAtDepth(room, depth, dynamicOnly);
    if (!layer && dynamicOnly) layer = Layer_CreateDynamicLayer(room, depth);
    if (!layer) return -1;
    return Layer_AddElement(room, layer, element, start);
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    if (!room) return -1;
    auto* e = static_cast<CLayerElementBase*>(room->instanceElementMap.Find(instanceId));
    return e && e->layer ? e->layer->id : -1;
}

void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* inst) {
    if (!room || !layer || !inst || !(inst->instFlags & InstanceFlags::OnLayer)) return;
    auto* e = static_cast<CLayerInstanceElement*>(room->instanceElementMap.Find(inst->id));
    if (!e || !e->layer) return;
    if (e->layer != layer) {
        DebugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n", inst->id,
                             layer->id);
        return;
    }
    Layer_RemoveElement(room, layer, e, false);
    ClearInstanceLayerFlags(inst);
    if (layer->dynamic && layer->elementCount == 0) Layer_DestroyLayer(room, layer->id);
}

void Layer_RepositionInstanceElement(CRoom* room, CInstance* inst) {
    if (!room || !inst) return;
    auto* e = static_cast<CLayerElementBase*>(room->instanceElementMap.Find(inst->id));
    if (!e || !e->layer) return;
    CLayer* layer = e->layer;
    Layer_UnlinkElement(layer, e);
    LinkAfter(layer, (inst->instFlags & InstanceFlags::Deactivated) ? layer->last : nullptr, e);
}

void Layer_RemoveInstance(CRoom* room, CInstance* inst) {
    if (!room || !inst || !(inst->instFlags & InstanceFlags::OnLayer)) return;
    CLayer* layer = Layer_FindById(room, inst->layerId);
    auto* e = static_cast<CLayerInstanceElement*>(room->instanceElementMap.Find(inst->id));
    if (layer && e && e->layer) {
        Layer_RemoveInstanceFromLayer(room, layer, inst);
        return;
    }
    // No layer or no element left: only the marks go.
    ClearInstanceLayerFlags(inst);
}

namespace {

void MoveLayerAfter(CRoom* room, CLayer* layer, CLayer* after) {
    if (after == layer || (after && after->next == layer) || (!after && room->firstLayer == layer)) return;
    Layer_UnlinkLayer(room, layer);
    layer->prev = after;
    layer->next = after ? after->next : room->firstLayer;
    if (layer->next)
        layer->next->prev = layer;
    else
        room->lastLayer = layer;
    if (after)
        after->next = layer;
    else
        room->firstLayer = layer;
    ++room->layerCount;
}

bool IsActiveInstanceElement(const CLayerElementBase* e) {
    return e->type == eLayerElement_Instance && !IsDeactivatedInstanceElement(e);
}

// Joins the moving layer's elements into the target keeping the order rule, then frees the
// emptied layer.
void MergeInto(CRoom* room, CLayer* moving, CLayer* target) {
    std::vector<CLayerElementBase*> actives, others, inactive;
    for (CLayerElementBase* e = moving->first; e; e = e->next) {
        if (IsActiveInstanceElement(e))
            actives.push_back(e);
        else if (IsDeactivatedInstanceElement(e))
            inactive.push_back(e);
        else
            others.push_back(e);
    }
    moving->first = moving->last = nullptr;
    moving->elementCount = 0;
    for (auto* group : {&actives, &others, &inactive})
        for (CLayerElementBase* e : *group) {
            e->layer = target;
            e->next = e->prev = nullptr;
            if (e->type == eLayerElement_Instance)
                if (CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance)
                    inst->layerId = target->id;
        }
    // Active-instance elements to the front, in their order.
    for (auto it = actives.rbegin(); it != actives.rend(); ++it) LinkAfter(target, nullptr, *it);
    // Others after the last active-instance element of the leading run.
    CLayerElementBase* after = nullptr;
    for (CLayerElementBase* at = target->first; at && IsActiveInstanceElement(at); at = at->next) after = at;
    for (CLayerElementBase* e : others) {
        LinkAfter(target, after, e);
        after = e;
    }
    // Deactivated-instance elements before the first deactivated one (the tail when none).
    CLayerElementBase* firstInactive = nullptr;
    for (CLayerElementBase* at = target->first; at; at = at->next)
        if (IsDeactivatedInstanceElement(at)) {
            firstInactive = at;
            break;
        }
    for (CLayerElementBase* e : inactive)
        LinkAfter(target, firstInactive ? firstInactive->prev : target->last, e);
    Layer_UnlinkLayer(room, moving);
    room->layerMap.Remove(moving->id);
    Layer_FreeLayer(moving);
}

}  // namespace

void Layer_ChangeDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge) {
    if (!room || !layer || layer->depth == depth) return;
    const bool lower = depth < layer->depth;
    layer->depth = depth;
    const bool canMerge = merge && layer->dynamic;
    if (lower) {
        for (CLayer* at = layer->prev;; at = at->prev) {
            if (!at) return MoveLayerAfter(room, layer, nullptr);
            if (canMerge && at->depth == depth && at->dynamic) return MergeInto(room, layer, at);
            if (at->depth < depth) {
                if (layer->prev != at) MoveLayerAfter(room, layer, at);
                return;
            }
        }
    }
    for (CLayer* at = layer->next;; at = at->next) {
        if (!at) return MoveLayerAfter(room, layer, room->lastLayer);
        if (canMerge && at->depth == depth && at->dynamic) return MergeInto(room, layer, at);
        if (at->depth > depth) {
            if (layer->next != at) MoveLayerAfter(room, layer, at->prev);
            return;
        }
    }
}

void Layer_FollowInstanceDepth(CRoom* room, CInstance* inst) {
    if (!room || !inst || !(inst->instFlags & InstanceFlags::OnLayer)) return;
    CLayer* layer = Layer_FindById(room, inst->layerId);
    if (!layer) return;
    const int32_t d = static_cast<int32_t>(inst->depth);
    if (layer->depth == d) return;
    if (std::fabs(inst->depth - static_cast<float>(layer->depth)) < 20.0f && layer->dynamic &&
        layer->elementCount == 1) {
        if (layer->first->type == eLayerElement_Instance &&
            static_cast<CLayerInstanceElement*>(layer->first)->instance == inst)
            Layer_ChangeDepth(room, layer, d, true);
        return;
    }
    const float depth = inst->depth;
    Layer_RemoveInstance(room, inst);
    inst->depth = depth;
    Layer_AddInstance(room, inst);
}
