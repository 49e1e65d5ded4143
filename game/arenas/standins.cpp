// Stand-ins for what other areas own, doing the least the arenas' tests need; each owner's own
// definition replaces its stand-in at link time.
#include "game/arenas/arenas.h"
#include "game/game_scripts.h"
#include "game/support/script_toolkit.h"

using namespace zv;

// The wall set-up: the arena copy's tests place their arena themselves.
__attribute__((weak)) RValue* zvl_Script_WallManagement(CInstance* inSelf, CInstance* inOther, RValue* result,
                                                        int, RValue**) {
    Script script(__func__, inSelf, inOther);
    return Return(result, Value());
}

// A piece touching an arena: the event's presence is what makes the two collide.
__attribute__((weak)) void zvl_Object_CirclesBehavior_Collision_ArenaParent(CInstance* inSelf,
                                                                            CInstance* inOther, CCode*,
                                                                            RValue*) {
    Script script(__func__, inSelf, inOther);
}
