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

void DrawElement(const void* item) {
    const auto* e = static_cast<const CLayerParticleElement*>(item);
    ParticleSystem_DrawElement(e->systemIndex, e->x, e->y, e->xscale, e->yscale, e->angle, e->blend,
                               e->alpha);
}

void InstallWorld() {
    // Rooms' particle-system elements make their systems from the assets.
    g_RoomWorldHooks.particleAssetExists = ParticleSystemAsset_Exists;
    g_RoomWorldHooks.createElementParticleSystem = [](int32_t, CLayerParticleElement* element) {
        element->systemIndex =
            ParticleSystemAsset_CreateInstance(element->assetIndex, -1, false, element->id);
    };
    // Each system is drawn by the layer walk at its element.
    g_RoomDrawHooks.drawParticleElement = DrawElement;
}

void InstallRun() {
    g_RunHooks.particles = ParticleSystem_UpdateAll;
    // Depth changes land with the other pending changes, once the stage or draw pass that asked ends.
    g_RunHooks.particleDepths = ParticleSystem_ApplyPendingDepths;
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
