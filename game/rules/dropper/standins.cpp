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
// Approach(value, target, step): toward the target by the step, never past it.
// Generate(object): one piece of the object above the arena.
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
