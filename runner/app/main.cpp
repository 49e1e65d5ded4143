// The zorvant executable: the runner's entry with the game's compiled functions.
#include "game/game_table.h"
#include "runner/app/entry.h"

int main(int argc, char** argv) {
    return Runner_Main(argc, argv, Game_CompiledFunctions());
}
