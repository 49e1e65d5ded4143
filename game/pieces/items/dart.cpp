// The dart: welds itself to the first suitable piece it touches in the arena room, and pays 1 to 20
// points and leaves once that piece is gone.
#include "game/pieces/items/items.h"

using namespace families;
using namespace zv;

namespace {
constexpr double kNoInstance = -4;

// The partner gone: a random 1 to 20 points, then the dart leaves.
void PayOutAndLeave(int32_t first) {
    Line(first);  // var points = irandom_range(1, 20);
    const Value points = Call(f_irandom_range, 1, 20);
    Line(first + 1);  // script_execute(ScoreText, points);
    Call(zvl_Script_ScoreText, points);
    Line(first + 2);  // global.Score += points;
    global[g_VAR_Score] += points;
    Line(first + 3);  // hascollide = false;
    self[g_VAR_hascollide] = false;
    Line(first + 4);  // instance_destroy();
    Call(f_instance_destroy);
}
}  // namespace

void zvl_Object_Dart_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (room == Arena && hascollide && !instance_exists(attachedobject))
    if (Room() == game::Arena && static_cast<bool>(self[g_VAR_hascollide]) &&
        !static_cast<bool>(Call(f_instance_exists, self[g_VAR_attachedobject])))
        PayOutAndLeave(3);
}

void zvl_Object_Dart_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (!hascollide && room == Arena && object_get_parent(other.object_index) != PassiveParent
              //     && object_get_parent(other.object_index) != Medals &&
              //     !object_is_ancestor(other.object_index, Malus)) {
    if (static_cast<bool>(self[g_VAR_hascollide]) || Room() != game::Arena ||
        Call(f_object_get_parent, other.object_index()) == ObjectRef(game::PassiveParent) ||
        Call(f_object_get_parent, other.object_index()) == ObjectRef(game::Medals) ||
        static_cast<bool>(Call(f_object_is_ancestor, other.object_index(), game::Malus)))
        return;
    Line(2);  // if (attachedobject == -4) attachedobject = other;
    if (self[g_VAR_attachedobject] == kNoInstance) self[g_VAR_attachedobject] = other.id();
    // A partner remembered from an earlier visit may have gone meanwhile: pay out as the Step would.
    Line(3);  // if (!instance_exists(attachedobject)) { pay out and leave; exit; }
    if (!static_cast<bool>(Call(f_instance_exists, self[g_VAR_attachedobject]))) {
        PayOutAndLeave(4);
        return;
    }
    Line(9);  // physics_joint_weld_create(self, attachedobject, phy_collision_x[0], phy_collision_y[0], 0,
              // 10, 12, true);
    Call(f_physics_joint_weld_create, self.id(), self[g_VAR_attachedobject], self.phy_collision_x[0],
         self.phy_collision_y[0], 0, 10, 12, true);
    Line(10);  // hascollide = true;
    self[g_VAR_hascollide] = true;
}

void zvl_Object_Dart_Other_4(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
    Line(2);  // if (hascollide && room == Arena) hascollide = false;
    if (static_cast<bool>(self[g_VAR_hascollide]) && Room() == game::Arena) self[g_VAR_hascollide] = false;
}

void zvl_Object_Dart_Other_5(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // event_inherited();
    KKC_EventInherited(inSelf, inOther);
}
