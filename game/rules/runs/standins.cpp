// Stand-ins for scripts of the merge rules' base that the runs code calls before the base lands:
// each does the least the runs need (weak: the owner's definition replaces it at link time).
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

namespace {
// The arena's centre line, or the room's middle while no arena stands.
Value ArenaX() {
    if (Call(f_instance_exists, game::ArenaParent)) return Of(game::ArenaParent).x();
    return BuiltinVariable("room_width") / 2;
}
}  // namespace

// Generate(object): one piece dropped from above the arena, counted in the run's statistics.
__attribute__((weak)) RValue* zvl_Script_Generate(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                  int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value object = Value::Copy(arguments[0]);
    Value(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
    const Value px = ArenaX();
    const Value x = Call(f_random_range, px - 200, px + 200);
    const Value y = Call(f_random_range, -300, -50);
    Call(f_instance_create_layer, x, y, "Instances", object);
    return Return(result, Value());
}

// GenerateMiddle(object): one piece placed near the middle of the arena, counted.
__attribute__((weak)) RValue* zvl_Script_GenerateMiddle(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                        int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    const Value object = Value::Copy(arguments[0]);
    Value(global[g_VAR_Datas])[g_VAR_NbCreated] += 1;
    const Value x = ArenaX() + Call(f_irandom_range, -50, 50);
    const Value y = 600 + Call(f_irandom_range, -50, 50);
    Call(f_instance_create_layer, x, y, "Instances", object);
    return Return(result, Value());
}

// ScoreText(points): the popup is the base's; the stand-in shows nothing.
__attribute__((weak)) RValue* zvl_Script_ScoreText(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                                   RValue**) {
    Script script(__func__, inSelf, inOther);
    return Return(result, Value());
}
