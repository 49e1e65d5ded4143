// The single-use item parent and the items whose whole rule fits in a handler or two: the brick
// that never turns, the bullet that grants a deleter, the Christmas ball's arrival points and the
// donut that lifts a piece to its next tier.
#include "game/pieces/items/items.h"

using namespace families;
using namespace zv;

namespace {
constexpr double kKeepChanceUnderTriangle42 = 0.3;
}  // namespace

void zvl_Object_OtherObjects_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && !invoked && (!instance_exists(Triangle42) || random(1) < 0.3)) {
    if (Room() == game::Arena && !static_cast<bool>(self[g_VAR_invoked]) &&
        (!Owned(game::Triangle42) || Call(f_random, 1) < kKeepChanceUnderTriangle42)) {
        Line(3);  // _index = array_get_index(global.deck, object_index);
        self[g_VAR__index] = Call(f_array_get_index, global[g_VAR_deck], self.object_index());
        // No entry of this item: nothing leaves the deck (a missing entry must not cost the last one).
        Line(4);  // if (_index >= 0) array_delete(global.deck, _index, 1);
        if (self[g_VAR__index] >= 0) Call(f_array_delete, global[g_VAR_deck], self[g_VAR__index], 1);
    }
}

void zvl_Object_Brick_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // phy_fixed_rotation = true;
    self.phy_fixed_rotation() = true;
}

void zvl_Object_Brick_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // phy_fixed_rotation = true;
    self.phy_fixed_rotation() = true;
}

void zvl_Object_Bullet_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena) {
    if (Room() == game::Arena) {
        Line(3);  // script_execute(ScoreTextDeleter, 1);
        Call(zvl_Script_ScoreTextDeleter, 1);
        Line(4);  // global.deleter += 1;
        global[g_VAR_deleter] += 1;
    }
}

void zvl_Object_ChristmasBall_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && global.createstate == 1) {
    if (LiveCreation()) {
        Line(3);  // var points = instance_exists(Triangle13) ? irandom_range(-25, 50) : irandom_range(2, 10);
        const Value points =
            Owned(game::Triangle13) ? Call(f_irandom_range, -25, 50) : Call(f_irandom_range, 2, 10);
        Line(4);  // global.Score += points;
        global[g_VAR_Score] += points;
        Line(5);  // script_execute(ScoreText, points);
        Call(zvl_Script_ScoreText, points);
    }
}

void zvl_Object_Donut_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (other.futureobject != "None")
    if (other[g_VAR_futureobject] != "None"_k) {
        Line(2);  // script_execute(ObjectCombine, asset_get_index(other.futureobject), other.combinepoints);
        Call(zvl_Script_ObjectCombine, Call(f_asset_get_index, other[g_VAR_futureobject]),
             other[g_VAR_combinepoints]);
    }
}

void zvl_Object_Donut_Mouse_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // script_execute(CirclePurchase, objcost);
    Call(zvl_Script_CirclePurchase, self[g_VAR_objcost]);
}
