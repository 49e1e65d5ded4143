// The tileset queries scripts call: tileset_get_texture, tileset_get_uvs, tileset_get_name and
// tileset_get_info.
#pragma once

void Tileset_RegisterBuiltins();
