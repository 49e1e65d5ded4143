// The zorvant executable: the runner's entry with the game's compiled functions.
#include "game/game_table.h"
#include "runner/app/entry.h"

int main(int argc, char** argv) {
#if !defined(__SANITIZE_ADDRESS__)
    // The checked build frees everything before it ends, so that its leak report stays whole.
    Runner_SetOwnsProcess(true);
#endif
    return Runner_Main(argc, argv, Game_CompiledFunctions());
}
