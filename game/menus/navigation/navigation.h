// What the menu buttons of the navigation, the run set-up and the challenges share: the pointer
// test, the arrow's step, the hint box, the records' lines and fold, the daily numbers and the menu
// layers shown or hidden.
#pragma once

#include <string>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/menus/navigation/navigation_functions.h"
#include "game/support/script_toolkit.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace navigation {

using zv::Value;

inline constexpr int32_t kPad = 0;
// No sprite, as the runtime's sprite_index takes it.
inline constexpr int32_t kNoSprite = -1;
// The hint box's colour (0xBBGGRR) and alpha.
inline constexpr int32_t kHintColour = 5046335;
inline constexpr int32_t kHintScreenMargin = 10;  // between a hint box and the screen's bottom
inline constexpr double kHintAlpha = 0.9;

inline Value RoomRef(int32_t room) {
    return zv::AssetRef(REFTYPE_ROOM, room);
}
inline Value ObjectRef(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}
inline bool InRoom(int32_t room) {
    return zv::builtin.room() == RoomRef(room);
}

// A value of one of the runtime's number kinds.
bool IsNumber(const Value& v);
// A number greater than n; undefined and texts never are.
bool Above(const Value& v, double n);
// A number less than n.
bool Below(const Value& v, double n);

// global.controlleractive is true: the gamepad cursor is the pointer.
bool GamepadActive();
// Whether the pointer (the gamepad cursor, or the mouse) lies on self; with the gamepad active and no
// cursor made, nothing is hovered.
bool PointerOver();
// The arrows' and the close button's step: the hover look by alpha and scale, then the click on
// the left button's release (mouse) or face1 going down (gamepad).
void ArrowStep();

// The member of global.DatasRecord of that name; undefined when it was never written.
Value RecordMember(const std::string& name);
// Appends the best-score and the wins lines to text, each only when its count is above 0.
void AppendRecordLines(Value& text, const Value& best, const Value& wins);
// The hint: text in a padded element wrapped at wrap, over a filled rounded box, at (x, y). The
// drawing colour and alpha are left as the box set them.
void DrawHint(const Value& text, double wrap, const Value& x, const Value& y);

// Folds the run's statistics into the best-ever records, keeps a won run's shorter final time and
// writes the player's file, then the device settings.
void FoldRunIntoRecords();

// The daily challenge's numbers for today: the generator seeded with day + month + year, then the
// daily number (1 to 20) and the daily map number (1 to 6), its first two draws.
void DailyNumbers(Value* daily, Value* mapdaily);

// A menu layer shown with its instances active, or hidden with them deactivated.
void ShowLayer(const zv::Value& layer, bool shown);

// The game manager's alarm 4 in one step: the challenge set-up runs in the play room.
void ArmChallengeSetUp();

}  // namespace navigation
