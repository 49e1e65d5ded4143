// The texture-group built-ins (texturegroup_*) and the residency ones (texture_is_ready,
// texture_prefetch, texture_flush, texture_debug_messages).
#pragma once

#include <cstdint>

// spriteExists checks texturegroup_set_mode's placeholder sprite (sprites sit above graphics).
void TextureGroup_RegisterBuiltins(bool (*spriteExists)(int32_t sprite));
