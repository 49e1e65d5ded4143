// The game's compiled scripts as every area calls them: one declaration a line. Each script is
// defined once, in the area that owns it, and listed in that area's function list.
#pragma once

#include "runner/core/code/code.h"

#define ZV_DECLARE_SCRIPT(name) \
    RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// One line a script, in any order.
/* the list starts here */
ZV_DECLARE_SCRIPT(zvl_Script_Generate)
ZV_DECLARE_SCRIPT(zvl_Script_ScoreText)
ZV_DECLARE_SCRIPT(zvl_Script_ObjectCombine)
