// Particle-system assets of the game data (PSEM emitters with their types, PSYS systems), their
// instantiation and the description structs of particle_get_info and part_system_get_info.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/sprites/particles/particle.h"

struct ByteView;
struct RValue;

struct ParticleSystemAsset {
    std::string name;
    bool hasName = false;
    int32_t xOrigin = 0, yOrigin = 0, drawOrder = 0;
    bool globalSpace = false;
    int32_t index = 0;
    std::vector<int32_t> emitters;
};

// The chunk readers (body offset and length within the image); false, with the reason given to
// GameData_Fail and the tables unchanged, when an offset, count or text lies outside the chunk data.
bool ParticleEmitter_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
bool ParticleSystem_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
void ParticleAssets_FreeAll();

bool ParticleSystemAsset_Exists(int32_t asset);
const ParticleSystemAsset* ParticleSystemAsset_Get(int32_t asset);
int32_t ParticleSystemAsset_Count();
const ParticleEmitter* ParticleEmitter_Template(int32_t index);  // null when none
// A live system from an asset (-1: none, an empty system); element -1: made as part_system_create
// does, else the room's prepared particle-system element.
int32_t ParticleSystemAsset_CreateInstance(int32_t asset, int32_t layerId, bool persistent,
                                           int32_t elementId);
void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset);
// The description struct of a live system (asInstance) or of an asset, into result.
void ParticleInfo_Build(RValue* result, int32_t index, bool asInstance);
