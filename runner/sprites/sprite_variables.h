// Gives the variable catalogue the sprite-backed instance variables (sprite_width and its kin).
#pragma once

void Sprite_ProvideBuiltinVariables();
