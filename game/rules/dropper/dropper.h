// What the dropper's handlers share: the codes of the pads and events they test, and the pile test.
#pragma once

#include <cstdint>

#include "content_ids/game.h"
#include "game/support/script_toolkit.h"

namespace dropper {
constexpr int32_t gp_shoulderrb = 32776;
constexpr int32_t gp_axislh = 32785;
constexpr int32_t gp_axislv = 32786;
constexpr int32_t ev_global_left_press = 53;
constexpr int32_t kBossRound = 13;
constexpr int32_t kDailyChallenge = 10;

// The game's assets as the built-ins answer them (room, object_index, object_get_parent): references,
// which equal only references.
inline zv::Value ObjectRef(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}
inline zv::Value RoomRef(int32_t room) {
    return zv::AssetRef(REFTYPE_ROOM, room);
}

// The draw pile holds a piece to drop: a non-empty array.
zv::Value PileHasPieces();
// The pile's length, 0 when it is not an array.
zv::Value PileLength();
// A piece family's keys for the tooltips' family line: its title and its name.
struct FamilyKeys {
    zv::Value title;
    zv::Value family;
};
// The family line's keys by a piece's direct parent (object_get_parent); "none" for both when the
// parent is no family.
FamilyKeys FamilyOf(const zv::Value& parent);

// The pointer of the moment: the gamepad cursor's while it is active, else the mouse's.
zv::Value PointerX();
zv::Value PointerY();

// Whether the point lies on the pause button, "Inventory" or "Codex", which stand in front of the
// dropper: a press there is theirs, and the piece under them shows no tooltip.
bool PointerOnCornerButton(const zv::Value& px, const zv::Value& py);
}  // namespace dropper
