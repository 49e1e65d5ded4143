// Background resources of the data file (BGND): plain images and tilesets, the latter an image cut
// into a grid of tiles with optional animation. The table lives for the run; records point into the
// loaded data file image for their page entries.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/shell/datafile/game_data.h"

struct TPageEntry;

class CBackground {
  public:
    CBackground() { Reset(); }
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Fills the background from its record at a file offset; false (with the reason) when a field,
    // the page entry or the frames table does not fit the file.
    bool LoadFromChunk(const ByteView& file, uint32_t offset, const char** why);
    void Reset();

    // The entry as a pointer-sized handle, or the run-time texture id when there is no entry.
    int64_t GetTexture() const;
    // The texture page the background's image lies on, -1 when none.
    int32_t GetPage() const;
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                     float angleDegrees, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha) const;

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    int32_t textureId = -1;
    TPageEntry* entry = nullptr;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t tileHSeparator = 0, tileVSeparator = 0;
    int32_t tileColumns = 0;
    int32_t frameCount = 0;
    int32_t tileCount = 0;
    int32_t furtherValue = -1;
    int64_t frameLength = 0;  // microseconds per animation frame
    // Tile by tile, each tile's frame ids in order (copied out of the file: it may be unaligned there).
    std::vector<int32_t> frames;
};

// BGND: the table is emptied first; a record that does not fit the file fails the load with a reason.
bool Background_LoadChunk(const GameDataChunk& chunk);
void Background_FreeAll();
void Background_Shutdown();
int32_t Background_Count();

CBackground* Tileset_Data(int32_t index);
bool Tileset_Exists(int32_t index);
int32_t Background_FindByName(const char* name);
const char* Background_GetName(int32_t index);
void Background_ListIds(std::vector<int32_t>* list);
// Run-time textures of backgrounds that hold a bitmap (none from the data file do).
void Tileset_InitTextures();

// The tile shown for tile index `tile` at animation frame `frame` (the frames table, or the tile
// itself without one); 0 for no tile or an index outside the tileset.
int32_t Tileset_TileAt(const CBackground* b, int32_t tile, int32_t frame);
// The animation frame of a tileset at a time in microseconds (frames per tile wrap).
int32_t Tileset_FrameAt(const CBackground* b, int64_t microseconds);
// The rectangle of tile t in the background's image: left, top (the borders skipped).
void Tileset_TileRect(const CBackground* b, int32_t tile, float* left, float* top);
