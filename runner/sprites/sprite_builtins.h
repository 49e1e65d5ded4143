// Script-facing sprite drawing: the draw_sprite built-ins, draw_self, sprite_get_info, and the direct
// entries compiled code calls without packing arguments.
#pragma once

#include <cstdint>

class CInstance;

void Sprite_RegisterDrawBuiltins();
// sprite_add, sprite_add_ext, sprite_replace, sprite_delete, sprite_duplicate, sprite_assign,
// sprite_merge, sprite_set_alpha_from_sprite, sprite_create_from_surface, sprite_add_from_surface,
// sprite_save and sprite_save_strip.
void Sprite_RegisterLoadBuiltins();
// Settings of a sprite (origin, box, mask, speed) and its texture residency.
void Sprite_RegisterQueryBuiltins();

// self may be null (no instance). A negative subimg takes self's image index.
void KKC_DrawSprite(CInstance* self, int32_t sprite, float subimg, float x, float y);
void KKC_DrawSpriteExt(CInstance* self, int32_t sprite, float subimg, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha);
void KKC_DrawSelf(CInstance* self);
