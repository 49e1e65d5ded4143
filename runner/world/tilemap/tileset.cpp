#include "runner/world/tilemap/tileset.h"

namespace {
TilesetProviders g_providers;
}

void Tileset_SetProviders(const TilesetProviders& providers) {
    g_providers = providers;
}

const TilesetInfo* Tileset_Info(int32_t index) {
    return g_providers.tileset ? g_providers.tileset(index) : nullptr;
}

bool Tileset_SpriteMask(int32_t sprite, int32_t frame, TileMaskInfo* out) {
    return g_providers.spriteMask && out && g_providers.spriteMask(sprite, frame, out);
}

void Tileset_ListAdd(int32_t list, const RValue* value) {
    if (g_providers.listAdd && list >= 0) g_providers.listAdd(list, value);
}

const TilesetProviders& Tileset_Providers() {
    return g_providers;
}
