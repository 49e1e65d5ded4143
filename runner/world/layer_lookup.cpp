// The target room of the layer built-ins, layer numbering from outside, and the tilemap cell
// array's ownership and resizing.
#include <algorithm>
#include <cstring>

#include "runner/objects/room/room_table.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

int32_t layerTargetRoom = -1;
uint32_t g_TilemapGlobalMask = 0x7FFFFFFF;

CRoom* Layer_GetTargetRoom() {
    if (layerTargetRoom == -1) return g_RunRoom;
    CRoom* live = Run_GetLiveRoom(layerTargetRoom);
    if (live && live->persistent) return live;
    if (CRoom* definition = Room_Get(layerTargetRoom)) return definition;
    return g_RunRoom;
}

void Layer_SetMaxLayerId(int32_t id) {
    Layer_RaiseDataLayerId(id);
}

CLayerParticleElement* Layer_NewParticleSystemElement() {
    return static_cast<CLayerParticleElement*>(Layer_NewElement(eLayerElement_ParticleSystem));
}

void Layer_ReorderInstanceElement(CRoom* room, CInstance* inst) {
    Layer_RepositionInstanceElement(room, inst);
}

namespace {

// Cells in 64 bits: two script-sized factors overflow 32 bits long before the cap.
int64_t CellCount(int32_t width, int32_t height) {
    return int64_t{width} * int64_t{height};
}

}  // namespace

bool Tilemap_EnsureCells(CLayerTilemapElement* map) {
    if (!map) return false;
    if (map->cells) return true;
    const int64_t n = CellCount(map->width, map->height);
    if (map->width <= 0 || map->height <= 0 || n > kTilemapMaxCells) return false;
    auto* cells = new uint32_t[static_cast<size_t>(n)]();
    if (map->packed) Tilemap_UnpackCells(map->packed, map->packedLength, cells, static_cast<int32_t>(n));
    map->cells = cells;
    map->packed = nullptr;
    map->packedLength = 0;
    return true;
}

bool Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height) {
    if (!map) return false;
    if (width == map->width && height == map->height && (map->cells || map->packed)) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int64_t n = CellCount(width, height);
    if (n > kTilemapMaxCells) return false;
    Tilemap_EnsureCells(map);
    auto* cells = new uint32_t[static_cast<size_t>(n)]();
    if (map->cells) {
        const int32_t rows = std::min(height, map->height);
        const int32_t columns = std::min(width, map->width);
        for (int32_t j = 0; j < rows; ++j)
            std::memcpy(cells + int64_t{j} * width, map->cells + int64_t{j} * map->width,
                        sizeof(uint32_t) * static_cast<size_t>(columns));
    }
    delete[] map->cells;
    map->cells = cells;
    map->width = width;
    map->height = height;
    return true;
}

bool CLayerTilemapElement::Resize(int32_t newWidth, int32_t newHeight) {
    return Tilemap_Resize(this, newWidth, newHeight);
}
