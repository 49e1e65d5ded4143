// Services instances take from sprites, installed in the instance hooks at start-up.
#pragma once

#include <cstdint>

class CInstance;

int32_t Sprite_FrameCountOf(int32_t index);
bool Sprite_IsSkeleton(int32_t index);
// The instance's room box from its mask sprite (or its sprite); clears the dirty flag.
void Sprite_ComputeInstanceBBox(CInstance* inst);
