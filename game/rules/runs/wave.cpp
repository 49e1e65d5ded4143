// Wave: a value swinging on a sine curve between two bounds as the clock runs.
#include "game/rules/runs/runs.h"

using namespace zv;
using namespace runs;

// Wave(from, to, duration, offset); the half range is left in the caller's a4.
RValue* zvl_Script_Wave(CInstance* inSelf, CInstance* inOther, RValue* result, int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 4);
    const Value from = Value::Copy(arguments[0]), to = Value::Copy(arguments[1]);
    const Value duration = Value::Copy(arguments[2]), offset = Value::Copy(arguments[3]);
    Line(1);  // a4 = (argument1 - argument0) * 0.5;
    self[g_VAR_a4] = (to - from) * 0.5;
    Line(2);  // var t = current_time * 0.001;
    const Value t = BuiltinVariable("current_time") * 0.001;
    Line(3);  // return argument0 + a4 + sin(((t + argument2 * argument3) / argument2) * 6.283185307179586) *
              // a4;
    return Return(result, from + self[g_VAR_a4] +
                              Call(f_sin, ((t + duration * offset) / duration) * kTwoPi) * self[g_VAR_a4]);
}

RValue* zvl_GlobalScript_Wave(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    BindGlobals({{"Wave", zvl_Script_Wave}});
    return Return(result, Value());
}
