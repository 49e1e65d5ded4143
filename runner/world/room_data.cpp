#include "runner/world/room_data.h"

bool RoomData_ReadList(const ByteView& file, uint32_t offset, std::vector<uint32_t>* items) {
    items->clear();
    if (offset == 0) return true;
    uint32_t count = 0;
    if (!file.List(offset, &count)) return false;
    items->resize(count);
    for (uint32_t i = 0; i < count; ++i) file.Read(size_t{offset} + 4 + size_t{i} * 4, &(*items)[i]);
    return true;
}
