// The zorvant executable: the runner's entry with the game's compiled functions.
#include "game/game_table.h"
#include "runner/app/entry.h"

int main(int argc, char** argv) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The checked builds free everything and end through exit, where their checkers report.
    Runner_SetOwnsProcess(true);
#endif
    return Runner_Main(argc, argv, Game_CompiledFunctions());
}
