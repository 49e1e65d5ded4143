// The game data file's table of texts in several languages (LANG). It is loaded and kept for the
// run; the texts stay inside the loaded game data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ByteView;
struct GameDataChunk;

struct LanguageRecord {
    const char* firstText = nullptr;
    const char* secondText = nullptr;
    std::vector<const char*> entries;  // null: no text in this language
};

struct LanguageTable {
    int32_t languageCount = 0;
    int32_t entryCount = 0;
    std::vector<const char*> entryNames;
    std::vector<LanguageRecord> languages;
    int32_t current = -1;
};

const LanguageTable& Language_Table();
// Reads the chunk body at [bodyOffset, bodyOffset + bodyLength) of the image. False when its counts
// ask for more bytes than the chunk holds: the table is then empty.
bool Language_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
// Empties the table before another game data file is read: its texts lived in the old one.
void Language_Clear();
// The game data walk's reader of the chunk.
bool Language_ReadChunk(const GameDataChunk& chunk);
