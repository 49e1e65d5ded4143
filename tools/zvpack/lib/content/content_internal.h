// The content reader's shared pieces: the files of the description, the catalogue of asset names and
// indices, the game being read, the typed field readers and one reader per asset kind (each in its own
// file beside this one).
//
// Places: every message starts with the file and the place in it, "game.json: rooms[3].layers[2]";
// readers carry that text as `where` and add keys with At.
#pragma once

#include <json-c/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/zvpack/lib/acrv.h"
#include "tools/zvpack/lib/audio_files/audio_files.h"
#include "tools/zvpack/lib/bytecode_asm.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/content.h"
#include "tools/zvpack/lib/content_file.h"
#include "tools/zvpack/lib/extn.h"
#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/json_fields.h"
#include "tools/zvpack/lib/feds.h"
#include "tools/zvpack/lib/path.h"
#include "tools/zvpack/lib/psys.h"
#include "tools/zvpack/lib/seqn.h"
#include "tools/zvpack/lib/sond.h"
#include "tools/zvpack/lib/tags.h"
#include "tools/zvpack/lib/tmln.h"

namespace zvpack_content {

// The typed field readers and the one refusal every reader throws.
using zvpack_json::ArrayMember;
using zvpack_json::At;
using zvpack_json::Bool;
using zvpack_json::Choice;
using zvpack_json::Fail;
using zvpack_json::FailAt;
using zvpack_json::FieldError;
using zvpack_json::Int;
using zvpack_json::Keys;
using zvpack_json::Member;
using zvpack_json::Number;
using zvpack_json::Numbers;
using zvpack_json::ObjectMember;
using zvpack_json::OptionalText;
using zvpack_json::RequiredInt;
using zvpack_json::Text;
using zvpack_json::Texts;

// Owns a parsed document.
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

// ---- the catalogue (catalogue.cpp) ----

// Texture-page entries are no assets of the runner's, but the code draws them by index too: named
// entries keep their position among all entries.
enum AssetKind : int {
    kKindSprite,
    kKindObject,
    kKindRoom,
    kKindSound,
    kKindFont,
    kKindPath,
    kKindTileset,
    kKindScript,
    kKindParticleSystem,
    kKindAnimationCurve,
    kKindTimeline,
    kKindAudioGroup,
    kKindSequence,
    kKindTextureGroup,
    kKindPageEntry,
    kKindCount
};
const char* KindNoun(AssetKind kind);

// One asset as listed: its entry in the description and its index once numbered.
struct Listed {
    AssetKind kind;
    const char* list;  // the description's list it stands in ("msdf_fonts")
    json_object* entry;
    std::string where;
    std::string name;
    int32_t index;  // the pinned index until numbered; -1 unpinned
};

struct Catalogue {
    std::array<std::vector<Listed>, kKindCount> listed;  // listing order
    std::map<std::string, std::pair<AssetKind, int32_t>> names;

    void Add(AssetKind kind, const char* list, json_object* entry, const std::string& where,
             const std::string& name, int32_t pin);
    // Pinned assets take their index; the others fill the free indices in listing order. With
    // objectsByName, objects are numbered in case-insensitive name order instead, and an object's pin
    // is an anchor the order must meet.
    void Number(bool objectsByName = false);
    int32_t Find(AssetKind kind, const std::string& name) const;  // -1: none
    // The entries of a kind (of one of its lists), in listing order.
    std::vector<const Listed*> Entries(AssetKind kind, const char* list = nullptr) const;
    size_t Count(AssetKind kind) const;
};

// ---- the game ----

// A file of the description: the root (game.json) or one it includes.
struct Source {
    std::string file;
    json_object* root;
};

// RGBA pixels, rows top to bottom.
struct ImageBlock {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

struct Game {
    std::string folder;  // where files named by the description lie
    std::vector<std::unique_ptr<Document>> documents;
    std::vector<Source> sources;  // the root first, then the included files in order
    Catalogue catalogue;
    std::map<std::string, int32_t> codeIndices;  // compiled functions by name
    GeneralInfo general;
    bool developer = false;  // rooms keep the instances marked "developer"
    OptionsInfo options;
    std::vector<std::optional<SpriteInfo>> sprites;
    std::vector<std::vector<size_t>> spriteEntries;  // each sprite's frames as indices into entries
    // The images entries lie on: an entry's page field names one of these until the writer packs them
    // onto shared pages.
    std::vector<ImageBlock> blocks;
    std::vector<TexturePageEntry> entries;
    std::vector<RasterisedFont> fonts;  // each an image of its own after the blocks above
    int32_t texturePageSize = 2048;
    std::vector<std::optional<ObjectInfo>> objects;
    std::vector<std::optional<RoomInfo>> rooms;
    std::vector<std::optional<ScriptInfo>> scripts;
    std::vector<int32_t> globalScripts;
    std::vector<BytecodeEntryInfo> bytecode;  // the bytecode scripts' entries, after the compiled functions
    std::vector<std::optional<ExtensionPackageInfo>> extensions;
    std::vector<std::optional<SoundInfo>> sounds;
    // Each audio group's blobs, by slot: group 0's go into the data file, the others' into
    // audiogroup<N>.dat beside it.
    AudioGroupBlobs groupData;
    size_t groupCount = 0;
    std::vector<std::optional<PathInfo>> paths;
    std::vector<std::optional<BackgroundInfo>> tilesets;
    std::vector<size_t> tilesetEntries;  // each tileset's image as an index into entries
    std::vector<std::optional<ParticleSystemInfo>> particleSystems;
    std::vector<std::optional<ParticleEmitterInfo>> emitters;  // every system's, system after system
    std::vector<std::optional<AnimCurveInfo>> curves;
    std::vector<std::optional<TimeLineInfo>> timelines;
    std::vector<std::optional<SequenceInfo>> sequences;
    std::vector<EffectDefinitionInfo> effects;  // the content's own, after the project's filters
    std::vector<ShaderInfo> effectShaders;      // the content filters' own shaders, in listing order
    // The texture group of each sprite, font and tileset by index (0, the default group, when unnamed).
    std::map<int32_t, int32_t> spriteGroups, fontGroups, tilesetGroups;
    std::vector<AssetTagsInfo> tags;
    ContentSideFiles sideFiles;      // written beside the data file
    std::vector<std::string> notes;  // what the build went past, one line each
};

constexpr int32_t kAssetSprite = 1, kAssetFont = 6;

// The root from its text and the files its "include" names; refuses keys no file may hold.
void LoadSources(const std::string& rootText, const std::string& rootFile, Game* game);
// Names and numbers every asset: scripts from the compiled functions, the rest from the lists.
void ReadCatalogue(const ContentNames& functions, Game* game);
// The index of the asset of kind named by o's key (-1 when the key is absent); refuses other names.
int32_t Ref(const Game& game, AssetKind kind, json_object* o, const char* key, const std::string& where);
int32_t RefName(const Game& game, AssetKind kind, const std::string& name, const std::string& place);
std::string ManifestText(const Catalogue& catalogue);
std::string HeaderText(const Catalogue& catalogue, const std::string& codeNamespace);

// ---- description files and values (description_files.cpp) ----

uint32_t ParseColour(const std::string& text, const std::string& where);
uint32_t Colour(json_object* o, const char* key, uint32_t fallback, const std::string& where);
// The path of a file the content names, in the content folder. A name that leads out of the folder
// (an absolute path, a way up through "..", a link to elsewhere) fails the build at where: the build
// reads its content only, except the installed font files a font may name by absolute path
// (systemFile).
std::string InFolder(const Game& game, const std::string& file, const std::string& where,
                     bool systemFile = false);
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out);

// ---- the kinds ----
void ReadGeneral(Game* game);
// Copies the files the root lists beside the data file; call after the other side files are made.
void ReadFiles(Game* game);
// An image kept whole (its entries keep their places on it); answers its index for the entries.
int16_t AddPage(Game* game, const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                const std::string& where);
// A frame of a larger image, kept apart with its transparent margins cut away; answers the index of
// the entry made for it.
size_t AddFrame(Game* game, const std::vector<uint8_t>& rgba, int32_t imageWidth, int32_t x, int32_t y,
                int32_t width, int32_t height, const std::string& where);
void ReadPages(Game* game);
void ReadSprites(Game* game);
void AddGeneratedSprite(Game* game, const Listed& listed, int32_t width, int32_t height,
                        const std::vector<uint8_t>& rgba, int32_t pageWidth, int32_t pageHeight,
                        const std::vector<std::array<int32_t, 6>>& frames, std::vector<std::string> tags);
// Sprites of other kinds (sprites_vector_skeleton.cpp), each from its key's object.
void ReadVectorSprite(json_object* vector, SpriteInfo* info, const std::string& where);
void ReadSkeletonSprite(Game* game, json_object* skeleton, SpriteInfo* info, std::vector<size_t>* entries,
                        const std::string& where);
void ReadTilesets(Game* game);
void ReadFunctions(const ContentNames& functions, Game* game);
void ReadObjects(Game* game);
void ReadRooms(Game* game);
void ReadSounds(Game* game);
void AddTags(Game* game, int32_t type, size_t index, std::vector<std::string> tags);
void ReadFonts(Game* game);
void ReadPaths(Game* game);
void ReadParticleSystems(Game* game);
void ReadCurves(Game* game);
void ReadTimelines(Game* game);
void ReadEffects(Game* game);
void ReadSequences(Game* game);
// A sequence object: `ownKeys` are the keys of its place besides the sequence's own; a sprite's own
// sequence gives its frame count (it may then hold a frames track naming those frames), others 0.
SequenceInfo ReadSequence(const Game& game, json_object* s, const std::string& where,
                          const std::vector<const char*>& ownKeys, int32_t spriteFrames);
void ReadExtensions(Game* game);
void ReadBytecodeScripts(const ContentNames& functions, Game* game);
// A compiled function of the game named by o's key (-1 when absent).
int32_t CodeRef(const Game& game, json_object* o, const char* key, const std::string& where);
std::vector<uint8_t> Write(const Game& game, const ContentNames& functions);

}  // namespace zvpack_content
