// One input of the particle-asset readers: the bytes are a data-file image whose last 16 bytes give
// the PSEM body (offset, length) and the PSYS body (offset, length) within it. Whatever the readers
// accept is instantiated and burst; any input must end in that or a clean refusal.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/core/containers/byte_view.h"
#include "runner/sprites/particles/particle_assets.h"
#include "tests/sprites/particle_room.h"

inline void ParticleFuzz_OneInput(const uint8_t* data, size_t size) {
    if (size < 16) return;
    uint32_t at[4];
    std::memcpy(at, data + size - 16, 16);
    const ByteView image{data, size - 16};
    ParticleRoom room;
    if (image.Has(at[0], at[1])) ParticleEmitter_LoadChunk(image, at[0], at[1]);
    if (image.Has(at[2], at[3])) ParticleSystem_LoadChunk(image, at[2], at[3]);
    for (int32_t a = 0; a < ParticleSystemAsset_Count() && a < 8; ++a) {
        const int32_t system = ParticleSystemAsset_CreateInstance(a, -1, true, -1);
        ParticleSystem_BurstAsset(system, 1, 2, a);
        for (int i = 0; i < 2; ++i) ParticleSystem_Update(system);
    }
    ParticleSystem_FreeAllWithTypes();
    ParticleAssets_FreeAll();
}
