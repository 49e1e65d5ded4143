// Approach(value, target, step): value moved toward target by step, never past it.
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/support/script_toolkit.h"

using namespace zv;

RValue* zvl_Script_Approach(CInstance* inSelf, CInstance* inOther, RValue* result, int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 3);
    const Value value = Value::Copy(arguments[0]);
    const Value target = Value::Copy(arguments[1]);
    const Value step = Value::Copy(arguments[2]);
    Line(1);  // if (value < target) return min(value + step, target);
    if (value < target) return Return(result, Call(f_min, value + step, target));
    Line(2);  // return max(value - step, target);
    return Return(result, Call(f_max, value - step, target));
}
