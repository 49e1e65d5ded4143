// The saved game: the whole running game written into one block of bytes (runner fields, globals,
// cameras, rooms with their instances, virtual keys) and put back from it. Saving happens inside the
// call; a load is queued and applied at the start of the next frame body. The block is read whole
// before anything changes, so a damaged or truncated one leaves the game as it was.
#pragma once

#include <cstdint>

class CBuffer;

constexpr int32_t kGameSaveVersion = 852;

// Writes the state at the buffer's position.
void GameState_Write(CBuffer* buffer);
// Reads the state from the buffer's position and applies it when all of it read; false (with the
// console line or runtime error that says why) when nothing changed.
bool GameState_Read(CBuffer* buffer);

// game_save, game_save_buffer, game_load, game_load_buffer.
void GameState_SaveFile(const char* name);
bool GameState_SaveBuffer(int32_t buffer);
void GameState_LoadFile(const char* name);
bool GameState_LoadBuffer(int32_t buffer);
// Once per frame body, before the input update: true when a pending load was applied completely.
bool GameState_ApplyPendingLoad();

// Fills the game-state hooks of the built-ins and the frame body's queued-load hook.
void GameState_Install();
