// The names the game's content is built against: the game's and the text library's compiled
// functions in code-index order, and the constructor scripts of both.
#pragma once

#include "game/game_functions.h"
#include "textlib/textlib_functions.h"
#include "tools/zvpack/lib/content.h"

inline ContentNames Zvpack_GameContentNames() {
    return ContentNames{kGameFunctionNames, sizeof kGameFunctionNames / sizeof kGameFunctionNames[0],
                        kGameConstructorNames, sizeof kGameConstructorNames / sizeof kGameConstructorNames[0]};
}
