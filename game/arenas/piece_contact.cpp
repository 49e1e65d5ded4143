// The pieces' side of meeting an arena.
#include "game/arenas/arenas.h"
#include "game/game_scripts.h"
#include "game/support/script_toolkit.h"

using namespace zv;

// A piece touching an arena: the event's presence is what makes the two collide.
void zvl_Object_CirclesBehavior_Collision_ArenaParent(CInstance* inSelf, CInstance* inOther, CCode*,
                                                      RValue*) {
    Script script(__func__, inSelf, inOther);
}
