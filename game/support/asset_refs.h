// Rooms and objects as the built-in variables room and object_index give them: references, so a
// comparison with a plain asset index never matches.
#pragma once

#include <cstdint>

#include "runner/core/compiled/script_value.h"
#include "runner/core/value/value.h"

namespace zv {

inline Value ObjectRef(int32_t object) {
    return Value::Handle(object);
}
inline Value RoomRef(int32_t room) {
    return Value::Handle(((REFTYPE_ROOM - REFTYPE_OBJECT) << 24) | room);
}

}  // namespace zv
