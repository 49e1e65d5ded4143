// The compiled functions of the merge rules' dropper code, in code-index order.
#pragma once

#define ZV_GAME_RULES_DROPPER_FUNCTIONS(X)
