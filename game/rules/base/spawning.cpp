// Generate drops a piece from above the arena around its centre line; GenerateMiddle places one near
// the arena's middle. Items and passive items made this way are marked as made by the game.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/base/base.h"
#include "game/support/script_toolkit.h"

using namespace zv;

namespace {
// Whether instances of object are told they were made by the game.
bool MadeByTheGame(const Value& object) {
    return Call(f_object_is_ancestor, object, game::OtherObjects) ||
           Call(f_object_is_ancestor, object, game::PassiveParent);
}
}  // namespace

// Generate(object)
RValue* zvl_Script_Generate(CInstance* inSelf, CInstance* inOther, RValue* result, int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value object = Value::Copy(arguments[0]);
    Line(1);  // global.Datas.NbCreated += 1;
    Of(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
    Line(2);  // var px = ArenaParent.phy_position_x;
    Value px = Of(game::ArenaParent).phy_position_x();
    Line(3);  // var gx = random_range(px - 200, px + 200);
    Value gx = Call(f_random_range, px - 200, px + 200);
    Line(4);  // var gy = random_range(-300, -50);
    Value gy = Call(f_random_range, -300, -50);
    Line(5);  // if (!object_is_ancestor(object, OtherObjects) && !object_is_ancestor(object, PassiveParent))
    if (!MadeByTheGame(object)) {
        Line(6);  // instance_create_layer(gx, gy, "Instances", object);
        Call(f_instance_create_layer, gx, gy, "Instances"_k, object);
    } else {
        Line(8);  // instance_create_layer(gx, gy, "Instances", object, {invoked: true});
        Value made = Value::Struct();
        made[g_VAR_invoked] = true;
        Call(f_instance_create_layer, gx, gy, "Instances"_k, object, made);
    }
    return Return(result, Value());
}

// GenerateMiddle(object)
RValue* zvl_Script_GenerateMiddle(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                  RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value object = Value::Copy(arguments[0]);
    Line(1);  // global.Datas.NbCreated += 1;
    Of(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
    Line(2);  // var gx = ArenaParent.x + irandom_range(-50, 50);
    Value gx = Of(game::ArenaParent).x() + Call(f_irandom_range, -50, 50);
    Line(3);  // var gy = 600 + irandom_range(-50, 50);
    Value gy = 600 + Call(f_irandom_range, -50, 50);
    Line(4);  // if (!object_is_ancestor(object, OtherObjects) && !object_is_ancestor(object, PassiveParent))
    if (!MadeByTheGame(object)) {
        Line(5);  // instance_create_layer(gx, gy, "Instances", object);
        Call(f_instance_create_layer, gx, gy, "Instances"_k, object);
        Line(6);  // exit;
        return Return(result, Value());
    }
    Line(8);  // var made = instance_create_layer(gx, gy, "Instances", object, {invoked: true});
    Value invoked = Value::Struct();
    invoked[g_VAR_invoked] = true;
    Value made = Call(f_instance_create_layer, gx, gy, "Instances"_k, object, invoked);
    Line(9);  // array_push(global.ObjectBought, made.object_index);
    Call(f_array_push, global[g_VAR_ObjectBought], Index(Of(made).object_index()));
    return Return(result, Value());
}
