// Bounds-checked reading of ROOM records and their lists from the game data image.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/containers/byte_view.h"

// A list at a file offset: a u32 count followed by that many u32 offsets. Offset 0 is an empty
// list. False when the list does not fit inside the image.
bool RoomData_ReadList(const ByteView& file, uint32_t offset, std::vector<uint32_t>* items);
