// The outline scripts: each script and its file's initialiser, over its table (outline.h).
#include "game/arenas/arenas.h"
#include "game/arenas/outline.h"

using namespace arenas;

namespace arenas {
#define ZV_ARENA_OUTLINE_TABLE(script, file) extern const OutlineTable kOutline_##script;
ZV_ARENA_OUTLINES(ZV_ARENA_OUTLINE_TABLE)
#undef ZV_ARENA_OUTLINE_TABLE
}  // namespace arenas

#define ZV_ARENA_OUTLINE_SCRIPT(script, file)                                                           \
    RValue* zvl_Script_##script(CInstance* self, CInstance* other, RValue* result, int argc,            \
                                RValue** args) {                                                        \
        return Arenas_RunOutline(__func__, kOutline_##script, self, other, result, argc, args);         \
    }                                                                                                   \
    RValue* zvl_GlobalScript_##file(CInstance* self, CInstance* other, RValue* result, int, RValue**) { \
        return Arenas_BindOutlineGlobal(__func__, #script, zvl_Script_##script, self, other, result);   \
    }
ZV_ARENA_OUTLINES(ZV_ARENA_OUTLINE_SCRIPT)
#undef ZV_ARENA_OUTLINE_SCRIPT
