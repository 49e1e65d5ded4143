// The process-wide font table (fonts addressed by index, with their table names), its reading from
// the FONT chunk, run-time additions and removals, the FreeType library, and the drawing state that
// distance-field fonts need around each pass of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFontZV;
struct FontEffectParams;
struct GameDataChunk;

// Empties the table. FreeType starts later, at the first font made from a font file.
void Font_Init();
// Reads a FONT chunk (payload at `payload`, `length` bytes, inside the image); false with the reason
// when a record does not fit the image.
bool Font_LoadChunkData(const uint8_t* image, size_t size, size_t payload, size_t length, uint8_t version);
bool Font_LoadChunk(const GameDataChunk& chunk);
void Font_InitSdfShaders();
// Compiles now the distance-field shaders the game's fonts draw with, so that the first text drawn
// does not wait for them.
void Font_PrepareSdfShaders();
void Font_Shutdown();

int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
bool Font_Delete(int32_t index);
// Sprite fonts: the characters first, first + 1, ... (one per frame) or the given UTF-8 text.
int32_t Font_AddSprite(int32_t sprite, int32_t firstChar, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// A valid new sprite font takes the slot's place (keeping its name); false leaves the slot as it was.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t firstChar, bool proportional,
                        int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
CFontZV* Font_Data(int32_t index);
bool Font_Exists(int32_t index);
const char* Font_GetName(int32_t index);
int32_t Font_Count();
int32_t Font_CountLoaded();
int32_t Font_Find(const char* name);
void Font_ListIds(std::vector<int32_t>* out);

bool Font_NeedsShadowPass(CFontZV* font, const FontEffectParams* params);
void Font_BeginSdf(CFontZV* font, bool shadowPass, const FontEffectParams* params);
void Font_EndSdf();

// FreeType state shared by the fonts.
// FT_Library, started at the first call; null when FreeType could not start (tried again next time).
void* Font_FreeTypeLibrary();
int32_t Font_DefaultSpread();
void Font_SetAddAntialias(bool on);
bool Font_GetAddAntialias();

// The size of the largest glyph cache texture (the built-in variable font_texture_page_size, which
// the catalogue gets from Font_ProvideBuiltinVariables).
void Font_ProvideBuiltinVariables();
int32_t Font_TexturePageSize();
void Font_SetTexturePageSize(int32_t size);
// The side of a new glyph cache: the page size held to what a texture can be (16 to 8192).
int32_t Font_GlyphCacheSide();
