// Weak stand-ins for the scripts of other areas the dropper calls; each owner's definition replaces
// its stand-in at link time.
#include <algorithm>
#include <cmath>

#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/dropper/dropper.h"

using namespace zv;

// Wave(from, to, duration, offset): the clock's sine between the bounds; leaves the half range in a4.
__attribute__((weak)) RValue* zvl_Script_Wave(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                              RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 4);
    const double from = Value::Copy(arguments[0]).Real(), to = Value::Copy(arguments[1]).Real();
    const double duration = Value::Copy(arguments[2]).Real(), offset = Value::Copy(arguments[3]).Real();
    const double half = (to - from) * 0.5;
    self[g_VAR_a4] = half;
    const double t = Value(builtin.current_time()).Real() * 0.001;
    return Return(result,
                  from + half + std::sin((t + duration * offset) / duration * 6.283185307179586) * half);
}

// Approach(value, target, step): toward the target by the step, never past it.
__attribute__((weak)) RValue* zvl_Script_Approach(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                  int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 3);
    const double value = Value::Copy(arguments[0]).Real(), target = Value::Copy(arguments[1]).Real(),
                 step = Value::Copy(arguments[2]).Real();
    return Return(result, value < target ? std::min(value + step, target) : std::max(value - step, target));
}

// Generate(object): one piece of the object above the arena.
__attribute__((weak)) RValue* zvl_Script_Generate(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                  int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    Call(f_instance_create_layer, 960, 0, "Instances", arguments[0]);
    return result;
}

// The saves and the load only say that they ran.
__attribute__((weak)) RValue* zvl_Script_SaveGameStatus(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                        int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Call(f_show_debug_message, "SaveGameStatus");
    return result;
}

__attribute__((weak)) RValue* zvl_Script_SavePlayerData(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                        int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Call(f_show_debug_message, "SavePlayerData");
    return result;
}

__attribute__((weak)) RValue* zvl_Script_LoadGameStatus(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                        int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Call(f_show_debug_message, "LoadGameStatus");
    global[g_VAR_loadgame] = false;
    return result;
}

// The arena's walls: here only the dropper's limits, those of the default arena.
__attribute__((weak)) RValue* zvl_Script_WallManagement(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                        int, RValue**) {
    Script script(__func__, inSelf, inOther);
    With(Value(game::Cloud), [&] {
        self[g_VAR__min_ship_pos] = 660;
        self[g_VAR__max_ship_pos] = 1260;
    });
    return result;
}

__attribute__((weak)) RValue* zvl_Script_ScoreTextDeleter(CInstance* inSelf, CInstance* inOther,
                                                          RValue* result, int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    Call(f_show_debug_message, Value("ScoreTextDeleter ") + Call(f_string, arguments[0]));
    return result;
}

// Text(key): the key itself.
__attribute__((weak)) RValue* zvl_Script_Text(CInstance* inSelf, CInstance* inOther, RValue* result, int argc,
                                              RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    return Return(result, Value::Copy(arguments[0]));
}

// TextDataGive(object): the object's name.
__attribute__((weak)) RValue* zvl_Script_TextDataGive(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                      int argc, RValue** args) {
    Script script(__func__, inSelf, inOther);
    ScriptArguments arguments(argc, args, 1);
    return Return(result, Call(f_object_get_name, arguments[0]));
}
