// Texture groups (TGIN): which texture pages, sprites, fonts and tilesets belong together, and
// whether the group's pages live in the data file (default) or in page files beside it (dynamic),
// loaded on demand by the texture load manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/shell/datafile/game_data.h"

// A group's load type as its record gives it: the default loads with the game; any other value
// (the tools write kTextureGroupLoadDynamic) loads from the group's folder when asked.
constexpr uint32_t kTextureGroupLoadDefault = 0, kTextureGroupLoadDynamic = 1;

struct TextureGroup {
    std::string name;
    std::string directory;
    std::string extension;
    uint32_t loadType = kTextureGroupLoadDefault;
    uint8_t loaded = 1;
    uint8_t fetched = 0;
    uint8_t failed = 0;
    std::vector<int32_t> textures;  // TXTR positions in the file, page ids once remapped
    std::vector<int32_t> sprites, fonts, tilesets;
};

// Longest group name, folder or extension a TGIN record may hold; page file names are built in a
// buffer of this size too.
constexpr size_t kTextureGroupNameMax = 200;
constexpr size_t kTextureGroupFileMax = 260;

bool TextureGroupInfo_LoadChunk(const GameDataChunk& chunk);
void TextureGroup_FreeAll();
int32_t TextureGroup_Count();
TextureGroup* TextureGroup_Get(int32_t index);

// After the TXTR pages exist: file positions become page ids, then every listed page learns its
// group (and whether the group is the runner's own, named "__KK__...").
void TextureGroup_RemapTextureIds(const std::vector<int32_t>& pageIds);
void TextureGroup_AssignPages();

TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index);
TextureGroup* TextureGroup_FindByTexture(int32_t textureId);
void TextureGroup_UpdateStatus(int32_t group);
// -1 unknown, 0 unloaded, 1 loading, 2 loaded, 3 fetched.
int32_t TextureGroup_GetStatus(int32_t group);

// The page file of a texture page: "<dir>/<group>_<slot><ext>", "<group>_<slot><ext>" without a
// folder, "texture_<file index>.kktex" for a page in no group. False (out left empty) when the name
// would not fit the buffer or would leave the game's folders (an absolute path or a ".." part).
bool TextureGroupFile_Name(int32_t pageId, char* out, size_t size);

// The texture-group table of the debug text pass: what it draws with, which the overlay installs.
struct TextureGroupInfoHooks {
    // Text with a one-pixel outline at (x, y); answers its width.
    int32_t (*drawOutlinedText)(float x, float y, uint32_t outline, uint32_t fill,
                                const char* text) = nullptr;
    int32_t (*textWidth)(const char* text) = nullptr;
    float (*lineHeight)() = nullptr;
    // Switches the table on or off (texturegroup_set_mode's debug argument).
    void (*show)(bool on) = nullptr;
};
void TextureGroup_SetInfoHooks(const TextureGroupInfoHooks& hooks);
const TextureGroupInfoHooks& TextureGroup_InfoHooks();
// Every group but the runner's own ("__KK__...") with its load status, under a heading.
void TextureGroup_DrawInfo();
