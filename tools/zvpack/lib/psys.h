// The PSEM and PSYS chunk writers: particle emitters (each with the settings of its own particle
// type) and particle systems listing those emitters by index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/writer.h"

struct ParticleEmitterInfo {
    std::string name;
    bool enabled = true;
    int32_t mode = 0;  // 0 stream, 1 burst
    float number = 1;
    bool relative = false;
    float delayMin = 0, delayMax = 0;
    int32_t delayUnit = 1;  // 0 seconds, 1 frames
    float intervalMin = 0, intervalMax = 0;
    int32_t intervalUnit = 1;
    int32_t distribution = 0, regionShape = 0;
    float centreX = 0, centreY = 0, width = 0, height = 0;
    // The particle type.
    int32_t sprite = -1, shape = 0;
    float frame = 0;
    bool animate = true, stretch = false, random = false;
    uint32_t colour[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // alpha in the high byte
    bool additive = false;
    float lifeMin = 100, lifeMax = 100;
    float xScale = 1, yScale = 1;
    float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
    float sizeXIncr = 0, sizeYIncr = 0, sizeXWiggle = 0, sizeYWiggle = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float gravAmount = 0, gravDir = 270;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};

struct ParticleSystemInfo {
    std::string name;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t drawOrder = 0;  // 0 oldest first
    bool globalSpace = false;
    std::vector<int32_t> emitters;  // indices into the PSEM list
};

// A missing entry leaves an empty slot (offset 0).
void Zvpack_WritePSEM(DataFileWriter& writer,
                      const std::vector<std::optional<ParticleEmitterInfo>>& emitters);
void Zvpack_WritePSYS(DataFileWriter& writer, const std::vector<std::optional<ParticleSystemInfo>>& systems);
