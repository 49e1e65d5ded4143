// The room's layers that particle systems live on: each system's element is a particle-system
// element of a layer of the world's rooms.
#include "runner/sprites/particles/particle.h"

#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

int32_t AddToLayer(CRoom* room, CLayer* layer, int32_t system) {
    CLayerParticleElement* e = Layer_NewParticleSystemElement();
    e->systemIndex = system;
    const int32_t id = Layer_AddElement(room, layer, e, true);
    if (id == -1) Layer_FreeElement(e);
    return id;
}

bool Describe(const CLayer* layer, ParticleLayerInfo* out, const CRoom* room = g_RunRoom) {
    if (!layer) return false;
    out->id = layer->id;
    out->depth = layer->depth;
    out->dynamic = layer->dynamic;
    out->name = layer->name.text;
    out->running = room && room == g_RunRoom;
    return true;
}

}  // namespace

// The first layer of the depth, or a new dynamic one.
int32_t ParticleLayer_AddAtDepth(int32_t depth, int32_t system) {
    if (!g_RunRoom) return -1;
    CLayer* layer = Layer_FindAtDepth(g_RunRoom, depth, false);
    if (!layer) layer = Layer_CreateDynamicLayer(g_RunRoom, depth);
    return layer ? AddToLayer(g_RunRoom, layer, system) : -1;
}

int32_t ParticleLayer_AddToLayer(int32_t layerId, int32_t system) {
    CRoom* target = Layer_GetTargetRoom();
    CLayer* layer = Layer_FindById(target, layerId);
    if (!layer) return -1;
    // A layer of a room that is not running: the system lives in the current room meanwhile.
    if (target != g_RunRoom) return ParticleLayer_AddAtDepth(0, system);
    return AddToLayer(g_RunRoom, layer, system);
}

int32_t ParticleLayer_AddToNamedLayer(const char* name, int32_t depth, int32_t system) {
    if (!g_RunRoom) return -1;
    CLayer* layer = Layer_FindByName(g_RunRoom, name);
    if (!layer) layer = Layer_CreateLayer(g_RunRoom, depth, name);
    return layer ? AddToLayer(g_RunRoom, layer, system) : -1;
}

void ParticleLayer_RemoveElement(int32_t elementId) {
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElementById(g_RunRoom, elementId, &layer);
    if (!e || e->type != eLayerElement_ParticleSystem) return;
    static_cast<CLayerParticleElement*>(e)->systemIndex = -1;
    Layer_RemoveElement(g_RunRoom, layer, e);
}

bool ParticleLayer_UnbindRoomElement(int32_t elementId) {
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElementById(g_RunRoom, elementId, &layer);
    if (!e || e->type != eLayerElement_ParticleSystem || !layer || layer->dynamic) return false;
    auto* p = static_cast<CLayerParticleElement*>(e);
    if (p->assetIndex < 0) return false;
    p->systemIndex = -1;
    // Started again with the room, which makes it a new system from its asset.
    e->started = false;
    return true;
}

bool ParticleLayer_OfElement(int32_t elementId, ParticleLayerInfo* out) {
    CLayer* layer = nullptr;
    return Layer_FindElementById(g_RunRoom, elementId, &layer) && Describe(layer, out);
}

bool ParticleLayer_ById(int32_t layerId, ParticleLayerInfo* out) {
    CRoom* target = Layer_GetTargetRoom();
    return Describe(Layer_FindById(target, layerId), out, target);
}

bool ParticleLayer_ByName(const char* name, ParticleLayerInfo* out) {
    CRoom* target = Layer_GetTargetRoom();
    return Describe(Layer_FindByName(target, name), out, target);
}

int32_t ParticleLayer_DynamicAtDepth(int32_t depth) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return -1;
    CLayer* layer = Layer_FindAtDepth(room, depth, true);
    if (!layer) layer = Layer_CreateDynamicLayer(room, depth);
    return layer ? layer->id : -1;
}

bool ParticleLayer_RoomSize(int32_t* width, int32_t* height) {
    if (!g_RunRoom) return false;
    *width = g_RunRoom->width;
    *height = g_RunRoom->height;
    return true;
}

int64_t ParticleLayer_FrameDelta() {
    return g_Run.frameDelta;
}
