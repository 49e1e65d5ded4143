// The sport balls: the first touch of the arena spawns a piece beside the ball (a gift for the rugby
// ball, a passive for the bowling ball), the bowling ball clears the column beneath it on creation,
// and a bowling pin scores when a bowling ball hits it.
#include "game/pieces/families/families.h"

using namespace families;
using namespace zv;

namespace {
// The strike's burst: red in the low byte.
constexpr int32_t kStrikeBurst = 0x092BFF;

bool InArena() {
    return BuiltinVariable("room") == RoomRef(game::Arena);
}

// A fresh gift record: the piece made knows it was not drawn from the deck.
Value Gift() {
    Value record = Value::Struct();
    record[g_VAR_invoked] = true;
    return record;
}

void CountCreated() {
    Value(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
}

// The escalating bonus of a first touch under Triangle41, again under Triangle23; lines 3 to 8.
void FirstWallBonus() {
    Line(3);  // if (instance_exists(Triangle41)) {
    if (Owned(game::Triangle41)) {
        Line(4);  // global.firstwallpoints += 1; script_execute(ScoreText, global.firstwallpoints);
        global[g_VAR_firstwallpoints] += 1;
        Call(zvl_Script_ScoreText, global[g_VAR_firstwallpoints]);
        Line(5);  // global.Score += global.firstwallpoints;
        global[g_VAR_Score] += global[g_VAR_firstwallpoints];
        Line(6);  // if (instance_exists(Triangle23)) {
        if (Owned(game::Triangle23)) {
            Line(7);  // global.firstwallpoints += 1; script_execute(ScoreText, global.firstwallpoints);
            global[g_VAR_firstwallpoints] += 1;
            Call(zvl_Script_ScoreText, global[g_VAR_firstwallpoints]);
            Line(8);  // global.Score += global.firstwallpoints;
            global[g_VAR_Score] += global[g_VAR_firstwallpoints];
        }
    }
}

// The first touch's room test and flag; false when the rule does not fire. Lines 1 and 2.
bool FirstWallHit() {
    Line(1);  // if (room != Arena || firstwallhit) exit;
    if (!InArena() || static_cast<bool>(self[g_VAR_firstwallhit])) return false;
    Line(2);  // firstwallhit = true;
    self[g_VAR_firstwallhit] = true;
    return true;
}

// The spawn of a first touch at (x, y + dy): Cars under Triangle37, else the ball's item (as a gift
// when asked), once more under Triangle23. Lines 9 to 16.
void FirstWallSpawn(double dy, bool gift) {
    const auto make = [&](const Value& object, bool asGift) {
        if (asGift)
            Call(f_instance_create_layer, self.x(), self.y() + dy, "Instances"_k, object, Gift());
        else
            Call(f_instance_create_layer, self.x(), self.y() + dy, "Instances"_k, object);
        CountCreated();
    };
    Line(9);  // if (instance_exists(Triangle37)) {
    if (Owned(game::Triangle37)) {
        Line(10);  // instance_create_layer(x, y - 3, "Instances", Car); global.Datas.NbCreated += 1;
        make(ObjectRef(game::Car), false);
        Line(11);  // if (instance_exists(Triangle23)) { instance_create_layer(x, y - 3, "Instances", Car);
                   // ... }
        if (Owned(game::Triangle23)) make(ObjectRef(game::Car), false);
    } else {
        Line(13);  // instance_create_layer(x, y - 3, "Instances", asset_get_index(firstwallitem)); NbCreated
                   // += 1;
        make(Call(f_asset_get_index, self[g_VAR_firstwallitem]), gift);
        Line(14);  // if (instance_exists(Triangle23)) { instance_create_layer(...,
                   // asset_get_index(firstwallitem)); ... }
        if (Owned(game::Triangle23)) make(Call(f_asset_get_index, self[g_VAR_firstwallitem]), gift);
    }
}

// The bowling ball's passive gift: firstwallitem = what; made at the ball as a gift.
void GivePassive(const Value& what) {
    self[g_VAR_firstwallitem] = what;
    Call(f_instance_create_layer, self.x(), self.y(), "Instances"_k, self[g_VAR_firstwallitem], Gift());
    CountCreated();
}

int ObjectListLength() {
    const Value list = global[g_VAR_ObjectList];
    return static_cast<bool>(Call(f_is_array, list)) ? Call(f_array_length, list).Int() : 0;
}
}  // namespace

void zvl_Object_SportBalls_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room != Arena) exit;
    if (!InArena()) return;
    Line(3);  // with (Transportations) if (instance_exists(Triangle29) && instance_number(object_index) +
              // instance_number(SportBalls) >= object_index.generaterequirement) alarm_set(5,
              // game_get_speed(0) * 0.5);
    With(game::Transportations, [&] {
        if (Owned(game::Triangle29) &&
            Call(f_instance_number, self.object_index()) + Call(f_instance_number, game::SportBalls) >=
                Of(self.object_index())[g_VAR_generaterequirement])
            Call(f_alarm_set, 5, Call(f_game_get_speed, 0) * 0.5);
    });
}

void zvl_Object_SportBalls_Collision_ArenaParent(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!FirstWallHit()) return;
    FirstWallBonus();
    FirstWallSpawn(-3, false);
}

void zvl_Object_RugbyBall_Collision_ArenaParent(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!FirstWallHit()) return;
    FirstWallBonus();
    FirstWallSpawn(0, true);
}

void zvl_Object_BowlingBall_Collision_ArenaParent(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!FirstWallHit()) return;
    FirstWallBonus();
    Line(9);  // if (is_array(global.ObjectList) && array_length(global.ObjectList) > 0) {
    if (ObjectListLength() > 0) {
        Line(10);  // if (random_range(0, 100) < 50 && !instance_exists(Triangle25)) {
        if (Call(f_random_range, 0, 100) < 50 && !Owned(game::Triangle25)) {
            Line(11);  // firstwallitem = Triangle25; instance_create_layer(x, y, "Instances", firstwallitem,
                       // {invoked: true}); global.Datas.NbCreated += 1;
            GivePassive(ObjectRef(game::Triangle25));
        } else {
            Line(13);  // firstwallitem = global.ObjectList[0]; instance_create_layer(...); NbCreated += 1;
            GivePassive(Value(global[g_VAR_ObjectList])[0]);
            Line(14);  // if (array_length(global.ObjectList) > 0) array_delete(global.ObjectList, 0, 1);
            if (ObjectListLength() > 0) Call(f_array_delete, global[g_VAR_ObjectList], 0, 1);
        }
    }
    Line(16);  // if (instance_exists(Triangle23) && array_length(global.ObjectList) > 0) {
    if (Owned(game::Triangle23) && ObjectListLength() > 0) {
        Line(17);  // firstwallitem = global.ObjectList[0]; instance_create_layer(...); NbCreated += 1;
        GivePassive(Value(global[g_VAR_ObjectList])[0]);
        Line(18);  // array_delete(global.ObjectList, 0, 1);
        Call(f_array_delete, global[g_VAR_ObjectList], 0, 1);
    }
}

void zvl_Object_BowlingBall_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room != Arena) exit;
    if (!InArena()) return;
    Line(3);  // if (!array_contains(global.Circle_Epic, BowlingPin)) array_push(global.Circle_Epic,
              // BowlingPin);
    if (!static_cast<bool>(Call(f_array_contains, global[g_VAR_Circle_Epic], ObjectRef(game::BowlingPin))))
        Call(f_array_push, global[g_VAR_Circle_Epic], ObjectRef(game::BowlingPin));
    Line(4);  // var bx = x, by = y;
    const Value bx = self.x(), by = self.y();
    Line(5);  // draw_line_width_color(bx, by + 50, bx, room_height, 50, c_black, c_red);
    Call(f_draw_line_width_colour, bx, by + 50, bx, BuiltinVariable("room_height"), 50, 0, 255);
    const Value ball = self.id();
    Line(6);  // with (CirclesBehavior) {
    With(game::CirclesBehavior, [&] {
        Line(7);  // if (id == other.id || object_is_ancestor(object_index, PassiveParent) ||
                  // object_is_ancestor(object_index, Medals) || object_index == EvilWheel ||
                  // (instance_exists(Triangle39) && object_index == Brick)) continue;
        if (self.id() == ball ||
            static_cast<bool>(Call(f_object_is_ancestor, self.object_index(), game::PassiveParent)) ||
            static_cast<bool>(Call(f_object_is_ancestor, self.object_index(), game::Medals)) ||
            self.object_index() == ObjectRef(game::EvilWheel) ||
            (Owned(game::Triangle39) && self.object_index() == ObjectRef(game::Brick)))
            return;
        Line(8);  // if (collision_rectangle(bx - 50, by, bx + 50, room_height, id, true, false)) {
        if (Call(f_collision_rectangle, bx - 50, by, bx + 50, BuiltinVariable("room_height"), self.id(), true,
                 false) != Value(-4)) {
            Line(9);  // effect_create_depth(0, 0, x, y, 1, 0x092BFF);
            Call(f_effect_create_depth, 0, 0, self.x(), self.y(), 1, kStrikeBurst);
            Line(10);  // instance_destroy();
            Call(f_instance_destroy);
            Line(11);  // global.Datas.NbDestroy += 1;
            Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
        }
    });
}

void zvl_Object_BowlingPin_Collision_BowlingBall(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (room != Arena) exit;
    if (!InArena()) return;
    Line(2);  // global.BowlingBallDestroy += 1;
    global[g_VAR_BowlingBallDestroy] += 1;
    Line(3);  // script_execute(ScoreText, 50);
    Call(zvl_Script_ScoreText, 50);
    Line(4);  // global.Score += 50;
    global[g_VAR_Score] += 50;
    Line(5);  // instance_destroy();
    Call(f_instance_destroy);
}

void zvl_Object_YogaBall_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "tr_yogaball";
    self[g_VAR_desc] = "tr_yogaball"_k;
    Line(3);  // combinepoints = 150;
    self[g_VAR_combinepoints] = 150;
    Line(4);  // firstwallitem = "Coins";
    self[g_VAR_firstwallitem] = "Coins"_k;
    Line(5);  // futureobject = "BowlingBall";
    self[g_VAR_futureobject] = "BowlingBall"_k;
    Line(6);  // objcost = 150;
    self[g_VAR_objcost] = 150;
}

// The yoga ball's first touch is the rugby ball's: its item as a gift at its centre.
void zvl_Object_YogaBall_Collision_ArenaParent(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    if (!FirstWallHit()) return;
    FirstWallBonus();
    FirstWallSpawn(0, true);
}
