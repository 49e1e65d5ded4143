// Merging: each of the two touching pieces calls ObjectCombine once and is destroyed; the toggle
// fruit1 lets the first call of the pair make the next-tier piece at its own contact point.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/base/base.h"
#include "game/support/script_toolkit.h"

using namespace zv;

namespace {
constexpr int32_t ef_ring = 1;
constexpr int32_t kMergeColour = 16753618;
}  // namespace

void zvl_Object_CirclesBehavior_Collision_CirclesBehavior(CInstance* inSelf, CInstance* inOther, CCode*,
                                                          RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (futureobject == "None") exit;
    if (self[g_VAR_futureobject] == "None"_k) return;
    Line(2);  // if (object_index != other.object_index) exit;
    if (self.object_index() != other.object_index()) return;
    Line(3);  // ObjectCombine(asset_get_index(futureobject), combinepoints);
    Call(zvl_Script_ObjectCombine, Call(f_asset_get_index, self[g_VAR_futureobject]),
         self[g_VAR_combinepoints]);
}

// A Donut stands in for a second piece of any kind.
void zvl_Object_CirclesBehavior_Collision_Donut(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // if (futureobject == "None") exit;
    if (self[g_VAR_futureobject] == "None"_k) return;
    Line(2);  // ObjectCombine(asset_get_index(futureobject), combinepoints);
    Call(zvl_Script_ObjectCombine, Call(f_asset_get_index, self[g_VAR_futureobject]),
         self[g_VAR_combinepoints]);
}

// ObjectCombine(object, points)
RValue* zvl_Script_ObjectCombine(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                 RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 2);
    const Value object = Value::Copy(arguments[0]);
    const Value points = Value::Copy(arguments[1]);
    Line(1);  // if (room != Arena) exit;
    if (Room() != game::Arena) return Return(result, Value());
    Line(2);  // if (global.difficulty == -1 && global.tutorialstep == 1) global.tutorialstep = 2;
    if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == 1) global[g_VAR_tutorialstep] = 2;
    Line(3);  // instance_destroy();
    Call(f_instance_destroy);
    Line(4);  // if (global.fruit1 == 0)
    if (global[g_VAR_fruit1] == 0) {
        Line(5);  // var cx = phy_collision_x[0];
        Value cx = self.phy_collision_x[0];
        Line(6);  // var cy = phy_collision_y[0];
        Value cy = self.phy_collision_y[0];
        Line(7);  // if (object_is_ancestor(object, OtherObjects) == 1)
        if (Call(f_object_is_ancestor, object, game::OtherObjects) == 1) {
            Line(8);  // instance_create_layer(cx, cy, "Instances", object, {invoked: true});
            Value made = Value::Struct();
            made[g_VAR_invoked] = true;
            Call(f_instance_create_layer, cx, cy, "Instances"_k, object, made);
        } else {
            Line(10);  // instance_create_layer(cx, cy, "Instances", object);
            Call(f_instance_create_layer, cx, cy, "Instances"_k, object);
        }
        Line(11);  // effect_create_above(ef_ring, cx, cy, 0, 16753618);
        Call(f_effect_create_above, ef_ring, cx, cy, 0, kMergeColour);
        Line(12);  // global.fruit1 = 1;
        global[g_VAR_fruit1] = 1;
        Line(13);  // global.Score += points;
        global[g_VAR_Score] += points;
        Line(14);  // ScoreText(points);
        Call(zvl_Script_ScoreText, points);
        Line(15);  // global.Datas.NbCreated += 1;
        Of(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
    } else {
        Line(17);  // global.fruit1 = 0;
        global[g_VAR_fruit1] = 0;
    }
    return Return(result, Value());
}
