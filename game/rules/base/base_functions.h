// The compiled functions of the merge rules' base code, in code-index order.
#pragma once

#define ZV_GAME_RULES_BASE_FUNCTIONS(X)
