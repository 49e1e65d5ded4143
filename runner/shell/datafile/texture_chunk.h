// The texture pages of the data file (TXTR) and the page field of the texture-page entries (TPAG)
// that the pages' creation rewrites in place.
#pragma once

#include <cstdint>

#include "runner/shell/datafile/game_data.h"

struct TexturePageRecord {
    int32_t index;  // position in the TXTR list
    uint32_t flags;
    uint32_t scale;
    uint32_t dataLength;
    int16_t width;
    int16_t height;
    uint32_t group;
    const uint8_t* data;  // null: the page lives in an external file
};

// The graphics side makes the pages; null members: the page id is its TXTR index and nothing is
// rebuilt.
struct TexturePageHooks {
    int32_t (*createPage)(const TexturePageRecord& record) = nullptr;
    void (*rebuildGroups)() = nullptr;
};
void Texture_SetPageHooks(const TexturePageHooks& hooks);
const TexturePageHooks& Texture_PageHooks();

// Forgets a kept TPAG chunk (its offsets belong to the image that is being dropped).
void Texture_ForgetPageEntries();
// TPAG: remembered for the TXTR reader.
bool TexturePages_KeepChunk(const GameDataChunk& chunk);
// Whether `at` is the offset of one of the kept TPAG chunk's entries; true for every offset when no
// TPAG chunk was kept.
bool Texture_IsPageEntry(uint32_t at);
// TXTR: creates every page, then rewrites the page field (byte 20) of every TPAG entry from a TXTR
// index to the page's id; an index outside the list prints "what!!!!" and stays.
bool Texture_LoadChunk(const GameDataChunk& chunk);

constexpr uint32_t kTexturePageEntrySize = 22;
constexpr uint32_t kTexturePageRecordSize = 28;
