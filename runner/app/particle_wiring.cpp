// Particles in the running runner: their built-ins and data-file chunks, the room's layers they live
// on, the frame's update pass, the room changes, the layer drawing, handle checks and shutdown.
#include "runner/app/particle_wiring.h"

#include "runner/core/function/function.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/library/maths/handle_builtins.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/objects/event/stages.h"
#include "runner/core/containers/byte_view.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/sprites/particles/particle.h"
#include "runner/sprites/particles/particle_assets.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

ByteView Image(const GameDataChunk& chunk) {
    return ByteView{chunk.file.Image(), chunk.file.Size()};
}

bool ReadEmitters(const GameDataChunk& chunk) {
    return ParticleEmitter_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

bool ReadSystems(const GameDataChunk& chunk) {
    return ParticleSystem_LoadChunk(Image(chunk), chunk.payloadOffset, chunk.length);
}

CLayerParticleElement* NewElement(int32_t system) {
    CLayerParticleElement* e = Layer_NewParticleSystemElement();
    e->systemIndex = system;
    return e;
}

int32_t AddToLayer(CRoom* room, CLayer* layer, int32_t system) {
    CLayerParticleElement* e = NewElement(system);
    const int32_t id = Layer_AddElement(room, layer, e, true);
    if (id == -1) Layer_FreeElement(e);
    return id;
}

// The first layer of the depth, or a new dynamic one.
int32_t AddAtDepth(int32_t depth, int32_t system) {
    if (!g_RunRoom) return -1;
    CLayer* layer = Layer_FindAtDepth(g_RunRoom, depth, false);
    if (!layer) layer = Layer_CreateDynamicLayer(g_RunRoom, depth);
    return layer ? AddToLayer(g_RunRoom, layer, system) : -1;
}

bool Describe(const CLayer* layer, ParticleLayerInfo* out) {
    if (!layer) return false;
    out->id = layer->id;
    out->depth = layer->depth;
    out->dynamic = layer->dynamic;
    out->name = layer->name.text;
    return true;
}

void DrawElement(const void* item) {
    const auto* e = static_cast<const CLayerParticleElement*>(item);
    ParticleSystem_DrawElement(e->systemIndex, e->x, e->y, e->xscale, e->yscale, e->angle, e->blend,
                               e->alpha);
}

void InstallWorld() {
    ParticleWorldHooks hooks;
    hooks.addAtDepth = AddAtDepth;
    hooks.addToLayer = [](int32_t layerId, int32_t system) {
        CRoom* target = Layer_GetTargetRoom();
        CLayer* layer = Layer_FindById(target, layerId);
        if (!layer) return -1;
        // A layer of a room that is not running: the system lives in the current room meanwhile.
        if (target != g_RunRoom) return AddAtDepth(0, system);
        return AddToLayer(g_RunRoom, layer, system);
    };
    hooks.addToNamedLayer = [](const char* name, int32_t depth, int32_t system) {
        if (!g_RunRoom) return -1;
        CLayer* layer = Layer_FindByName(g_RunRoom, name);
        if (!layer) layer = Layer_CreateLayer(g_RunRoom, depth, name);
        return layer ? AddToLayer(g_RunRoom, layer, system) : -1;
    };
    hooks.removeElement = [](int32_t elementId) {
        CLayer* layer = nullptr;
        CLayerElementBase* e = Layer_FindElementById(g_RunRoom, elementId, &layer);
        if (!e || e->type != eLayerElement_ParticleSystem) return;
        static_cast<CLayerParticleElement*>(e)->systemIndex = -1;
        Layer_RemoveElement(g_RunRoom, layer, e);
    };
    hooks.elementLayer = [](int32_t elementId, ParticleLayerInfo* out) {
        CLayer* layer = nullptr;
        return Layer_FindElementById(g_RunRoom, elementId, &layer) && Describe(layer, out);
    };
    hooks.layerById = [](int32_t id, ParticleLayerInfo* out) {
        return Describe(Layer_FindById(Layer_GetTargetRoom(), id), out);
    };
    hooks.layerByName = [](const char* name, ParticleLayerInfo* out) {
        return Describe(Layer_FindByName(Layer_GetTargetRoom(), name), out);
    };
    hooks.dynamicLayerAtDepth = [](int32_t depth) {
        CRoom* room = Layer_GetTargetRoom();
        if (!room) return -1;
        CLayer* layer = Layer_FindAtDepth(room, depth, true);
        if (!layer) layer = Layer_CreateDynamicLayer(room, depth);
        return layer ? layer->id : -1;
    };
    hooks.roomSize = [](int32_t* width, int32_t* height) {
        if (!g_RunRoom) return false;
        *width = g_RunRoom->width;
        *height = g_RunRoom->height;
        return true;
    };
    hooks.deltaMicroseconds = [] {
        return g_EventStageHooks.frameDeltaMicroseconds ? g_EventStageHooks.frameDeltaMicroseconds()
                                                        : int64_t{0};
    };
    Particle_SetWorldHooks(hooks);

    // Rooms' particle-system elements make their systems from the assets.
    g_RoomWorldHooks.particleAssetExists = ParticleSystemAsset_Exists;
    g_RoomWorldHooks.createElementParticleSystem = [](int32_t, CLayerParticleElement* element) {
        element->systemIndex =
            ParticleSystemAsset_CreateInstance(element->assetIndex, -1, false, element->id);
    };
    // Depth changes asked for during the frame's stages land before the drawing; each system is
    // drawn by the layer walk at its element.
    g_RoomDrawHooks.beforeDrawing = ParticleSystem_ApplyPendingDepths;
    g_RoomDrawHooks.drawParticleElement = DrawElement;
}

void InstallRun() {
    g_RunHooks.particles = [] {
        ParticleSystem_ApplyPendingDepths();
        ParticleSystem_UpdateAll();
    };
    g_RunHooks.removeParticleSystem = ParticleSystem_Destroy;
    g_RunHooks.clearEffectParticles = Effect_ClearSystems;
    g_RunHooks.removeRoomParticles = ParticleSystem_RoomEnd;
    g_RunHooks.reattachParticles = [](CRoom*) { ParticleSystem_RoomStart(); };
}

}  // namespace

void Particles_Install() {
    Function_SetGroupRegistrar(FunctionGroup::Particle, Particle_RegisterBuiltins);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("PSEM"), ReadEmitters);
    GameData_SetChunkReader(GameDataPass::Process, GameData_ChunkId("PSYS"), ReadSystems);
    InstallWorld();
    InstallRun();
    Handle_SetCheck(REFTYPE_PARTICLE_SYSTEM_INSTANCE, ParticleSystem_Exists);
    Handle_SetCheck(REFTYPE_PARTICLE_TYPE, ParticleType_Exists);
    Handle_SetCheck(REFTYPE_PARTICLE_SYSTEM_RESOURCE, ParticleSystemAsset_Exists);
    AssetKindHooks assets;
    assets.exists = ParticleSystemAsset_Exists;
    assets.name = [](int32_t index) -> const char* {
        const ParticleSystemAsset* a = ParticleSystemAsset_Get(index);
        return a && a->hasName ? a->name.c_str() : nullptr;
    };
    assets.find = [](const char* name) {
        for (int32_t i = 0; i < ParticleSystemAsset_Count(); ++i) {
            const ParticleSystemAsset* a = ParticleSystemAsset_Get(i);
            if (a->hasName && a->name == name) return i;
        }
        return -1;
    };
    assets.count = ParticleSystemAsset_Count;
    Asset_SetKindHooks(ASSET_PARTICLE_SYSTEM, assets);
}

void Particles_FillDebugHooks(DebugEventHooks* debug) {
    debug->particleSystems = ParticleSystem_CountLive;
    debug->particleTypes = ParticleType_CountLive;
    debug->particleEmitters = [](int32_t*, int32_t*) { return ParticleEmitter_CountLive(); };
}

void Particles_BeforeLoad() {
    ParticleSystem_FreeAllWithTypes();
    ParticleAssets_FreeAll();
}

void Particles_Shutdown() {
    ParticleSystem_Shutdown();
    ParticleAssets_FreeAll();
}
