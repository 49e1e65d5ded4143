// The compiled functions of the merge rules' runs code, in code-index order.
#pragma once

#define ZV_GAME_RULES_RUNS_FUNCTIONS(X)
