// One input of the vector sprite reader: the bytes are a whole vector payload (as a vector file holds
// it). What the reader accepts has its masks unpacked and the fringe of every subshape built; any
// input must end in that or a clean refusal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_vector.h"

inline void VectorFuzz_OneInput(const uint8_t* data, size_t size) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    std::string why;
    if (s && s->LoadVectorData(data, size, 0, 0, &why) && s->vector) {
        std::vector<VectorCorner> corners;
        for (const VectorItem& item : s->vector->items)
            for (const VectorStyleGroup& g : item.groups)
                for (const VectorSubshape& sub : g.subshapes) {
                    VectorFringe_Corners(sub.fillVerts, sub.fillNormals, sub.fillEdges, 1, &corners);
                    VectorFringe_Corners(sub.lineVerts, sub.lineNormals, sub.lineEdges, 1, &corners);
                    corners.clear();
                }
    }
    Sprite_FreeAll();
}
