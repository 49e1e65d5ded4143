// Asset tags: the table of known tag texts and each tagged asset's tag list, filled from the TAGS
// chunk and changed by the tag built-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ByteView;
struct GameDataChunk;

// Empties both tables (a data file without a TAGS chunk leaves them so).
void Tags_Reset();
// Reads the chunk body; false for a damaged chunk (the tables are left empty). Another version
// writes a console line and leaves the tables empty, which is not a failure.
bool Tags_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
bool Tags_ReadChunk(const GameDataChunk& chunk);

// The asset key of the tables: type in the top 8 bits, index in the low 24.
inline int32_t Tags_AssetKey(int32_t type, int32_t index) {
    return static_cast<int32_t>((static_cast<uint32_t>(type) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFFu));
}
// Replaces each text by its canonical text and drops the unknown ones (or, with create, makes
// non-empty unknown ones known).
void TagManager_Canonicalize(std::vector<const char*>* tags, bool create);
// The asset's tags in list order; false when it has no list.
bool Tags_Get(int32_t key, std::vector<std::string>* out);

void Tags_RegisterBuiltins();
