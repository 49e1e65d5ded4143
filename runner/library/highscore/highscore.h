// The high-score table: the ten best scores with a player name each, kept in "hiscore.dat" in the
// save area (loaded when the built-ins are registered, saved at game end when it changed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kHighScoreEntries = 10;

void HighScore_Init();
void HighScore_Load();
void HighScore_Save();
void HighScore_Add(const char* name, int32_t value);
void HighScore_Clear();
// Positions 1 to 10; outside them an empty name and 0.
const char* HighScore_GetName(int32_t position);
int32_t HighScore_GetValue(int32_t position);
bool HighScore_Changed();

// The file's bytes for the current table, and the table read from such bytes (what the loader keeps
// of a damaged file is described at the definition).
std::vector<uint8_t> HighScore_Encode();
void HighScore_Decode(const uint8_t* data, size_t length);

// draw_highscore's text drawing: the current font, colour and alignment. Installed at start-up.
struct HighScoreDrawHooks {
    void (*drawText)(float x, float y, const char* text) = nullptr;
    float (*textWidth)(const char* text) = nullptr;
};
extern HighScoreDrawHooks g_HighScoreDrawHooks;

// highscore_add, highscore_clear, highscore_name, highscore_value and draw_highscore.
void HighScore_RegisterBuiltins();
