// Sprites made or replaced at run time from image files (PNG, the engine's image blocks, raw
// texture blocks) and vector files (".kks") found in the save area or beside the game.
#pragma once

#include <cstdint>

class CSprite;

struct SpriteLoadFlags {
    bool precise = false;           // the collision kind: a precise mask or the bounding rectangle
    bool removeBackground = false;  // the bottom-left pixel's colour becomes clear; the sprite is transparent
    bool smooth = false;
    bool preload = true;
    int32_t originX = 0, originY = 0;
    bool copyUnchanged = true;  // the pixels keep their own alpha
};

// The new sprite's index, or -1 (the slot given up again) when the file is missing or undecodable.
int32_t Sprite_Add(const char* name, int32_t frames, const SpriteLoadFlags& flags);
// As Sprite_Add, reporting through async event 60: status 0 loaded, -3 missing (index -1, nothing
// made), -5 not decodable (the new sprite stays empty).
int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t originX, int32_t originY, bool prefetch);
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, const SpriteLoadFlags& flags);
