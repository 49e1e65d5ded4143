// Picking up pieces with the pointer: a rope from the piece to the physics anchor that follows the
// pointer, made on a press and deleted on the release. Menu rooms allow it; the arena only once the
// round's deck is used up and the right passive is owned; the shops never.
#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/world/room.h"

using namespace zv;

void Manager_LetGo();

namespace {

constexpr int32_t kPad = 0;
constexpr int32_t kRopeLength = 30;

Value Object(int32_t index) {
    return AssetRef(REFTYPE_OBJECT, index);
}

Value Room(int32_t index) {
    return AssetRef(REFTYPE_ROOM, index);
}

bool DeckUsedUp() {
    const Value deck = global[g_VAR_deckTemporary];
    return !Call(f_is_array, deck) || Call(f_array_length, deck) == 0;
}

// The rope from inst to the anchor; a joint still held is let go first.
void Hold(const Value& inst) {
    const Value anchor = Object(game::MousePhysicsTest);
    if (!Call(f_instance_exists, anchor)) {
        Call(f_show_debug_message, "Grab: this room has no pointer anchor"_k);
        return;
    }
    Manager_LetGo();
    Line(30);  // mouse_joint = physics_joint_rope_create(inst, MousePhysicsTest, inst.x, inst.y,
               // MousePhysicsTest.x, MousePhysicsTest.y, 30, true);
    self[g_VAR_mouse_joint] = Call(f_physics_joint_rope_create, inst, anchor, Of(inst).x(), Of(inst).y(),
                                   Of(anchor).x(), Of(anchor).y(), kRopeLength, true);
}

void PickUpAt(const Value& px, const Value& py) {
    Line(20);  // the arena: once the deck is used up, with Triangle43
    if (builtin.room() == Room(game::Arena)) {
        if (Call(f_instance_exists, Object(game::Triangle43)) && DeckUsedUp()) {
            Line(21);
            const Value inst = Call(f_instance_position, px, py, Object(game::CirclesBehavior));
            if (inst != noone && Of(inst).object_index() != Object(game::Brick)) Hold(inst);
        }
    }
    Line(22);  // every room but the arena and the shops
    if (builtin.room() != Room(game::Arena) && builtin.room() != Room(game::Shop) &&
        builtin.room() != Room(game::PassiveShop)) {
        Line(23);
        Value inst = Call(f_instance_position, px, py, Object(game::CirclesBehavior));
        Line(24);
        if (inst == noone) inst = Call(f_instance_position, px, py, Object(game::GrabbableProp));
        Line(25);
        if (inst != noone && Of(inst).object_index() != Object(game::Brick)) Hold(inst);
    }
}

}  // namespace

// Let go: the rope goes, and is forgotten so that a later release (or another room) deletes nothing.
void Manager_LetGo() {
    Line(40);  // if (mouse_joint) { physics_joint_delete(mouse_joint); mouse_joint = noone; }
    if (self[g_VAR_mouse_joint] == noone) return;
    // A room without a physics world has no joint to delete.
    if (g_RunRoom && g_RunRoom->physics) Call(f_physics_joint_delete, self[g_VAR_mouse_joint]);
    self[g_VAR_mouse_joint] = noone;
}

void zvl_Object_GlobalManager_Mouse_53(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PickUpAt(builtin.mouse_x(), builtin.mouse_y());
}

void zvl_Object_GlobalManager_Mouse_56(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Manager_LetGo();
}

// Step's gamepad grab: face1 picks up at the cursor and lets go.
void Manager_GamepadGrab() {
    Line(50);
    if (Call(f_gamepad_button_check_pressed, kPad, gp_face1) &&
        Call(f_instance_exists, Object(game::CursorController))) {
        const Value cursor = Object(game::CursorController);
        PickUpAt(Of(cursor)[g_VAR__x], Of(cursor)[g_VAR__y]);
    }
    Line(51);
    if (Call(f_gamepad_button_check_released, kPad, gp_face1)) Manager_LetGo();
}
