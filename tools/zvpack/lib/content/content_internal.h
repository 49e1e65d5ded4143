// The content reader's shared pieces: the game being read, the typed field readers and one reader per
// asset kind (each in its own file beside this one).
#pragma once

#include <json-c/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/path.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/lib/tags.h"

namespace zvpack_content {

struct ContentError {
    std::string message;
};

[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Owns the parsed document.
struct Document {
    json_object* root = nullptr;
    ~Document() {
        if (root) json_object_put(root);
    }
};

template <typename Visit>
void ForEach(json_object* list, Visit&& visit) {
    if (!list) return;
    const size_t n = json_object_array_length(list);
    for (size_t i = 0; i < n; ++i) visit(json_object_array_get_idx(list, i), i);
}

struct Game {
    std::string folder;  // where files named by the description lie
    GeneralInfo general;
    std::vector<std::optional<SpriteInfo>> sprites;
    std::vector<std::vector<size_t>> spriteEntries;  // each sprite's frames as indices into entries
    std::vector<TexturePageInfo> pages;
    std::vector<std::array<int16_t, 11>> entries;
    std::vector<RasterisedFont> fonts;  // each on a page of its own after the pages above
    std::vector<std::optional<ObjectInfo>> objects;
    std::vector<std::optional<RoomInfo>> rooms;
    std::vector<std::optional<ScriptInfo>> scripts;
    std::vector<int32_t> globalScripts;
    std::vector<std::optional<SoundInfo>> sounds;
    std::vector<std::optional<std::vector<uint8_t>>> soundData;  // group 0's blobs, by slot
    std::vector<std::optional<PathInfo>> paths;
    std::vector<std::optional<BackgroundInfo>> tilesets;
    std::vector<size_t> tilesetEntries;  // each tileset's image as an index into entries
    std::map<std::string, int32_t> tilesetIndices;
    std::vector<AssetTagsInfo> tags;
    ContentSideFiles sideFiles;  // written beside the data file
};

constexpr int32_t kAssetSprite = 1, kAssetFont = 6;

// ---- fields (json_fields.cpp) ----
json_object* Member(json_object* o, const char* key);
json_object* ArrayMember(json_object* o, const char* key, const std::string& where);
int32_t Int(json_object* o, const char* key, int32_t fallback, int32_t low, int32_t high,
            const std::string& where);
bool Bool(json_object* o, const char* key, bool fallback, const std::string& where);
std::optional<std::string> OptionalText(json_object* o, const char* key, const std::string& where);
std::string Text(json_object* o, const char* key, const std::string& where);
uint32_t ParseColour(const std::string& text, const std::string& where);
uint32_t Colour(json_object* o, const char* key, uint32_t fallback, const std::string& where);
double Number(json_object* o, const char* key, double fallback, double low, double high,
              const std::string& where);
std::string Where(const char* list, size_t i, json_object* entry);
std::string InFolder(const Game& game, const std::string& file);
std::vector<std::string> Texts(json_object* o, const char* key, const std::string& where);
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out);

// ---- the kinds ----
void ReadGeneral(json_object* root, Game* game);
int16_t AddPage(Game* game, const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                const std::string& where);
void ReadPages(json_object* root, Game* game);
void ReadSprites(json_object* root, Game* game, std::map<std::string, int32_t>* spriteIndices);
void AddGeneratedSprite(Game* game, const std::string& name, int32_t width, int32_t height,
                        const std::vector<uint8_t>& rgba, int32_t pageWidth, int32_t pageHeight,
                        const std::vector<std::array<int32_t, 6>>& frames, std::vector<std::string> tags,
                        std::map<std::string, int32_t>* spriteIndices);
void ReadTilesets(json_object* root, const std::map<std::string, int32_t>& spriteIndices, Game* game);
void ReadFunctions(const ContentNames& functions, Game* game, std::map<std::string, int32_t>* codeIndices);
void ReadObjects(json_object* root, const std::map<std::string, int32_t>& codeIndices,
                 const std::map<std::string, int32_t>& spriteIndices, Game* game,
                 std::map<std::string, int32_t>* objectIndices);
void ReadRooms(json_object* root, const std::map<std::string, int32_t>& objectIndices, Game* game);
void ReadSounds(json_object* root, Game* game);
void AddTags(Game* game, int32_t type, size_t index, std::vector<std::string> tags);
void ReadFonts(json_object* root, Game* game, std::map<std::string, int32_t>* spriteIndices);
void ReadPaths(json_object* root, Game* game);
std::vector<uint8_t> Write(const Game& game, const ContentNames& functions);

}  // namespace zvpack_content
