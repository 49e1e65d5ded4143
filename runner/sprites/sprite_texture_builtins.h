// Where a sprite's frames lie on their texture pages, for scripts that draw with their own
// shaders and vertex buffers: sprite_get_uvs, sprite_get_texture and compiled code's entry.
#pragma once

#include <cstdint>

struct RValue;

// sprite_get_texture with the sub-image as an integer; result becomes a pointer value.
RValue* KKC_SpriteGetTexture(RValue* result, int32_t sprite, int32_t subimage);

void Sprite_RegisterTextureBuiltins();
