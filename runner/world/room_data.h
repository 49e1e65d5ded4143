// Bounds-checked reading of ROOM records and their lists from the game data image.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/objects/object/chunk_image.h"

// A list at a file offset: a u32 count followed by that many u32 offsets. Offset 0 is an empty
// list. False when the list does not fit inside the image.
bool RoomData_ReadList(const ChunkImage& file, uint32_t offset, std::vector<uint32_t>* items);
