// The bomb and the TNT: a three-second fuse from their arrival in the arena room, then the bomb
// clears a circle of radius 100 around itself and the TNT clears the whole room.
#include "game/pieces/items/items.h"

using namespace families;
using namespace zv;

namespace {
constexpr double kFuseSeconds = 3;
constexpr double kBombReach = 100;
constexpr int32_t kMediumExplosion = 1;
constexpr int32_t kLargeExplosion = 2;

// Both fuses: three seconds of the game's speed, only in the arena room.
void ArmFuse(int32_t line) {
    Line(line);  // if (room == Arena) alarm_set(0, game_get_speed(0) * 3);
    if (Room() == game::Arena) Call(f_alarm_set, 0, Call(f_game_get_speed, 0) * kFuseSeconds);
}
}  // namespace

bool items::SparedByBlast(const Value& object) {
    return object == ObjectRef(game::Bomb) || object == ObjectRef(game::EvilWheel) ||
           object == ObjectRef(game::TNT) ||
           static_cast<bool>(Call(f_object_is_ancestor, object, game::PassiveParent)) ||
           static_cast<bool>(Call(f_object_is_ancestor, object, game::Medals)) ||
           (Owned(game::Triangle39) && object == ObjectRef(game::Brick));
}

void zvl_Object_Bomb_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    // Nothing plays a sequence for the bomb yet: no element to clean up.
    Line(1);  // bombsequence = -1;
    self[g_VAR_bombsequence] = -1;
    Line(2);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    ArmFuse(3);
}

void zvl_Object_Bomb_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // effect_create_above(0, x, y, 2, 0x092BFF);
    Call(f_effect_create_above, 0, self.x(), self.y(), kLargeExplosion, items::kExplosionColour);
    Line(2);  // var bonus = 0;
    Value bonus = 0;
    Line(3);  // var list = ds_list_create();
    const Value list = Call(f_ds_list_create);
    Line(4);  // var n = collision_ellipse_list(x - 100, y - 100, x + 100, y + 100, CirclesBehavior, true,
              // true, list, false);
    const Value n =
        Call(f_collision_ellipse_list, self.x() - kBombReach, self.y() - kBombReach, self.x() + kBombReach,
             self.y() + kBombReach, game::CirclesBehavior, true, true, list, false);
    Line(5);  // for (var i = 0; i < n; i++) {
    for (Value i = 0; i < n; i += 1) {
        Line(6);  // var piece = ds_list_find_value(list, i);
        const Value piece = Call(f_ds_list_find_value, list, i);
        Line(7);  // if (!spared_by_blast(piece.object_index)) {
        if (!items::SparedByBlast(Of(piece).object_index())) {
            Line(8);  // if (instance_exists(Triangle15)) bonus += 3;
            if (Owned(game::Triangle15)) bonus += 3;
            Line(9);  // global.Datas.NbDestroy += 1;
            Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
            Line(10);  // effect_create_depth(0, 0, piece.x, piece.y, 1, 0x092BFF);
            Call(f_effect_create_depth, 0, 0, Of(piece).x(), Of(piece).y(), kMediumExplosion,
                 items::kExplosionColour);
            Line(11);  // instance_destroy(piece);
            Call(f_instance_destroy, piece);
        }
    }
    Line(12);  // ds_list_destroy(list);
    Call(f_ds_list_destroy, list);
    Line(
        13);  // if (instance_exists(Triangle15)) { script_execute(ScoreText, bonus); global.Score += bonus; }
    if (Owned(game::Triangle15)) {
        Call(zvl_Script_ScoreText, bonus);
        global[g_VAR_Score] += bonus;
    }
    Line(14);  // global.Datas.NbDestroy += 1;
    Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
    Line(15);  // instance_destroy();
    Call(f_instance_destroy);
}

void zvl_Object_Bomb_Destroy_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (bombsequence >= 0) layer_sequence_destroy(bombsequence);
    if (self[g_VAR_bombsequence] >= 0) Call(f_layer_sequence_destroy, self[g_VAR_bombsequence]);
}

void zvl_Object_TNT_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // desc = "tr_tnt";
    self[g_VAR_desc] = "tr_tnt"_k;
    Line(3);  // objcost = 10;
    self[g_VAR_objcost] = 10;
}

void zvl_Object_TNT_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    ArmFuse(2);
}

void zvl_Object_TNT_Alarm_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var count = 0;
    Value count = 0;
    Line(2);  // with (CirclesBehavior) if (!spared_by_blast(object_index)) {
    With(game::CirclesBehavior, [&] {
        if (items::SparedByBlast(self.object_index())) return;
        Line(3);  // count += 1;
        count += 1;
        Line(4);  // effect_create_depth(0, 0, x, y, 1, 601087);
        Call(f_effect_create_depth, 0, 0, self.x(), self.y(), kMediumExplosion, items::kExplosionColour);
        Line(5);  // instance_destroy();
        Call(f_instance_destroy);
        Line(6);  // global.Datas.NbDestroy += 1;
        Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
    });
    Line(7);  // if (instance_exists(Triangle15)) count *= 5;
    if (Owned(game::Triangle15)) count *= 5;
    Line(8);  // script_execute(ScoreText, count);
    Call(zvl_Script_ScoreText, count);
    Line(9);  // global.Score += count;
    global[g_VAR_Score] += count;
    Line(10);  // instance_destroy();
    Call(f_instance_destroy);
    Line(11);  // global.Datas.NbDestroy += 1;
    Value(global[g_VAR_Datas])[g_VAR_NbDestroy] += 1;
    Line(12);  // effect_create_above(0, x, y, 2, 601087);
    Call(f_effect_create_above, 0, self.x(), self.y(), kLargeExplosion, items::kExplosionColour);
}
