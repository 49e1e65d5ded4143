// Stand-ins for the run rules' scripts the manager calls, until the rules land: each does the least
// the manager's tests need, and the rules' own definitions replace them at link time.
#include "game/game_scripts.h"
#include "game/support/script_toolkit.h"

__attribute__((weak)) RValue* zvl_Script_StartChallenge(CInstance*, CInstance*, RValue* result, int,
                                                        RValue**) {
    return result;
}

__attribute__((weak)) RValue* zvl_Script_CreateGame(CInstance*, CInstance*, RValue* result, int, RValue**) {
    return result;
}

__attribute__((weak)) RValue* zvl_Script_WallManagement(CInstance*, CInstance*, RValue* result, int,
                                                        RValue**) {
    return result;
}
