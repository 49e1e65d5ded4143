// Rooms and objects as the built-in variables room and object_index give them: references, so a
// comparison with a plain asset index never matches.
#pragma once

#include <cstdint>

#include "game/support/script_toolkit.h"

namespace zv {

inline Value ObjectRef(int32_t object) {
    return AssetRef(REFTYPE_OBJECT, object);
}
inline Value RoomRef(int32_t room) {
    return AssetRef(REFTYPE_ROOM, room);
}

}  // namespace zv
