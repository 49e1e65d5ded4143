// StorageGenerate: a heap of one storage kind converts, by count, into one piece of the next kind.
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

// StorageGenerate(points, next, need), run by a storage piece's alarm 1 with the piece as self.
RValue* zvl_Script_StorageGenerate(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                   RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 3);
    const Value points = Value::Copy(arguments[0]), next = Value::Copy(arguments[1]);
    Value need = Value::Copy(arguments[2]);
    const Value kind = self.object_index();
    Line(1);  // if ((object_index == FloppyDisk || object_index == Cassette || object_index == VHS) &&
              // instance_exists(Triangle1))
    if ((kind == ObjectRef(game::FloppyDisk) || kind == ObjectRef(game::Cassette) ||
         kind == ObjectRef(game::VHS)) &&
        Call(f_instance_exists, game::Triangle1))
        need -= 1;
    Line(2);  // if (instance_number(object_index) >= argument2)
    if (Call(f_instance_number, kind) >= need) {
        Line(3);  // global.Score += argument0;
        global[g_VAR_Score] += points;
        Line(4);  // ScoreText(argument0);
        Call(zvl_Script_ScoreText, points);
        Line(5);  // for (i = 0; i < argument2; i++)
        for (self[g_VAR_i] = 0; self[g_VAR_i] < need; self[g_VAR_i] += 1) {
            Line(6);  // variable = instance_nearest(room_width / 2, room_height, object_index);
            self[g_VAR_variable] = Call(f_instance_nearest, BuiltinVariable("room_width") / 2,
                                        BuiltinVariable("room_height"), kind);
            Line(7);  // instance_destroy(variable);
            Call(f_instance_destroy, self[g_VAR_variable]);
        }
        Line(8);  // Generate(argument1);
        Call(zvl_Script_Generate, next);
        Line(9);  // if (instance_exists(Triangle3)) Generate(FloppyDisk);
        if (Call(f_instance_exists, game::Triangle3)) Call(zvl_Script_Generate, game::FloppyDisk);
    }
    Line(10);  // if (instance_exists(Triangle1) && instance_number(object_index) >= generaterequirement - 1)
    if (Call(f_instance_exists, game::Triangle1) &&
        Call(f_instance_number, kind) >= self[g_VAR_generaterequirement] - 1)
        self.alarm[1] = Call(f_game_get_speed, 0) * 1.5;
    Line(11);  // if (!instance_exists(Triangle1) && instance_number(object_index) >= generaterequirement)
    if (!Call(f_instance_exists, game::Triangle1) &&
        Call(f_instance_number, kind) >= self[g_VAR_generaterequirement])
        self.alarm[1] = Call(f_game_get_speed, 0) * 1.5;
    return Return(result, Value());
}

RValue* zvl_GlobalScript_StorageGenerate(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                         RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    BindGlobals({{"StorageGenerate", zvl_Script_StorageGenerate}});
    return Return(result, Value());
}
