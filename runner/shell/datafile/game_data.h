// The game data file (GameDataFile): a FORM container of 4-character chunks, loaded whole into a private copy
// that the readers patch in place. Two walks run over it: the header pass, before the window
// exists, and the processing pass that hands every chunk to its owner's reader through a table.
// Every offset, count and length taken from the file is checked against the image before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/code/code.h"
#include "runner/core/containers/byte_view.h"

// The little-endian u32 of a 4-character chunk id.
constexpr uint32_t GameData_ChunkId(const char* id) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

// The chunk ids the processing pass knows, in the order the data file holds them.
constexpr const char* kGameDataChunkOrder[] = {
    "GEN8", "GLOB", "FUNC", "BGND", "SOND", "CODE", "NINE", "TPAG", "LANG", "STRG", "VARI", "DAFL", "EXTN",
    "HELP", "RASP", "PSPS", "STAT", "PATH", "EMBI", "PSEM", "ROOM", "ZVEN", "TGIN", "TMLN", "SEQN", "OPTN",
    "AUDO", "AGRP", "SHDR", "TXTR", "FEDS", "TAGS", "PSYS", "FEAT", "OBJT", "FONT", "SCPT", "SPRT", "ACRV",
};
constexpr size_t kGameDataChunkCount = sizeof(kGameDataChunkOrder) / sizeof(kGameDataChunkOrder[0]);

// One chunk as a walk hands it to its reader.
struct GameDataChunk {
    uint32_t id;
    uint32_t length;       // payload bytes
    size_t payloadOffset;  // from the start of the file
    uint8_t* payload;      // into the private image, which readers may patch
    ByteView file;     // the whole image
};

// A reader answers false when the chunk is damaged; it says why with GameData_Fail first.
using GameDataChunkReader = bool (*)(const GameDataChunk& chunk);

enum class GameDataPass { Header, Process };

// Installs the reader of a chunk id for one pass (null: the chunk is known and skipped). The
// processing pass starts with this runner's own readers installed; the owners of the other chunks
// install theirs before the walk.
void GameData_SetChunkReader(GameDataPass pass, uint32_t id, GameDataChunkReader reader);
// Puts both tables back to the runner's own readers.
void GameData_ResetChunkReaders();

// The outcome of a failed load: the first message wins. A fatal failure (an unknown function or
// variable name, a preparation step that failed) is shown to the player in a message box too.
struct GameDataError {
    bool failed = false;
    bool fatal = false;
    std::string message;
};
bool GameData_Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool GameData_FailFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
const GameDataError& GameData_LastError();
void GameData_ClearError();

// Checks the container: an 8-byte head whose second u32 is size - 8, then chunk heads and payloads
// that fit the file exactly. False with a message that names the fault.
bool GameData_CheckContainer(const uint8_t* image, size_t size, std::string* message);

// Walks the chunks of a checked container in file order; stops when visit answers false. The chunk
// heads are all read before the first visit, so a reader that patches the image cannot change the walk.
template <typename Visit>
bool GameData_ForEachChunk(uint8_t* image, size_t size, Visit&& visit) {
    ByteView file(image, size);
    std::vector<GameDataChunk> chunks;
    for (size_t at = 8; at < size;) {
        uint32_t id = 0, length = 0;
        if (!file.U32(at, &id) || !file.U32(at + 4, &length) || !file.Has(at + 8, length)) return false;
        chunks.push_back(GameDataChunk{id, length, at + 8, image + at + 8, file});
        at += 8 + size_t{length};
    }
    for (const GameDataChunk& chunk : chunks)
        if (!visit(chunk)) return false;
    return true;
}

// The id as text ("GEN8"), non-printable bytes shown as "?".
std::string GameData_ChunkName(uint32_t id);
// The payload of the loaded file's first chunk of this id that holds anything: *length bytes at
// *payloadOffset. False when the file holds no such chunk, or only empty ones.
bool GameData_FindChunk(const char* id, size_t* payloadOffset, uint32_t* length);

// ---- the general chunk ------------------------------------------------------------------------

struct GameDataHeader {
    bool present = false;
    uint8_t releaseFlag = 0;
    uint8_t version = 0;
    const char* configName = "Default";
    uint32_t firstInstanceId = 0;
    uint32_t secondIdCounter = 0;
    uint32_t gameId = 0;
    uint32_t keptWords[4] = {};
    const char* projectName = nullptr;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    uint32_t windowFlags = 0;
    uint32_t kept72 = 0;
    uint8_t guid[16] = {};
    uint64_t kept92 = 0;
    const char* displayName = nullptr;
    uint64_t kept104 = 0;
    uint64_t featureMask = ~uint64_t{0};
    uint32_t kept120 = 0;
    uint32_t kept124 = 0;
    std::vector<int32_t> roomOrder;
    uint64_t kept64[5] = {};
    float gameSpeed = 0.0f;
    bool newLayouts = false;  // format version 15 and later
};

// Window flag bits of the general chunk.
constexpr uint32_t kGameFlagFullScreen = 0x1;
constexpr uint32_t kGameFlagKeepAspect = 0x10;
constexpr uint32_t kGameFlagShowCursor = 0x20;
constexpr uint32_t kGameFlagResizable = 0x40;
constexpr uint32_t kGameFlagNoExternalCalls = 0x1000;
constexpr uint32_t kGameFlagRoamingSaveArea = 0x2000;
constexpr uint32_t kGameFlagBorderless = 0x4000;
constexpr uint32_t kGameFlagExtensionReport = 0x10000;

// Where the room order lies in the general chunk of a format version.
uint32_t General_RoomOrderOffset(uint8_t version);
// Reads the general chunk into *out; false (with GameData_Fail) when a field its version has lies
// outside the payload or a name offset does not hold a text.
bool General_Parse(const GameDataChunk& chunk, GameDataHeader* out);
// The processing pass's reader of the general chunk.
bool General_LoadChunk(const GameDataChunk& chunk);

// ---- the loaded game --------------------------------------------------------------------------

// Switches of the command line that the loader consults (set before loading).
struct GameDataSwitches {
    bool inAWindow = false;      // -inawindow: clears the full-screen bit
    bool liveWallpaper = false;  // the sandbox switch of the options chunk is then never taken
    bool headless = false;
};
extern GameDataSwitches g_GameDataSwitches;
// A built-in a live wallpaper may not use raises "Error :: <name> invalid in a Live Wallpaper"; true
// then (the built-in goes on when the error does not end the script).
bool GameData_RefusedInWallpaper(const char* name);

// The bytes of the loaded data file: the file mapped copy-on-write (a patch stays this process's own,
// the file is never written), or a copy made from bytes in memory. Readers patch it and keep pointers
// into it for the whole run.
class GameDataImage {
  public:
    GameDataImage() = default;
    GameDataImage(const GameDataImage&) = delete;
    GameDataImage& operator=(const GameDataImage&) = delete;
    GameDataImage(GameDataImage&& other) noexcept { *this = std::move(other); }
    GameDataImage& operator=(GameDataImage&& other) noexcept;
    ~GameDataImage() { clear(); }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();
    void Copy(const uint8_t* bytes, size_t size);
    void Adopt(std::vector<uint8_t>&& bytes);
    // Maps an open regular file of `size` bytes; false when it cannot be mapped.
    bool Map(int fd, size_t size);
    bool Mapped() const { return mapped_; }
    // Hands the memory pages wholly inside [p, p + n) back to the system: bytes that were only read
    // (a texture page's compressed image, once made) come back from the file if read again. Nothing
    // happens for a copy, or for a range outside the image.
    void Forget(const void* p, size_t n);

  private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::vector<uint8_t> copy_;
};

struct GameDataState {
    GameDataImage image;
    std::string fileName;
    std::string optionsPath;
    GameDataHeader header;
    bool codePresent = false;
    uint32_t stringCount = 0;
    size_t stringTableOffset = 0;            // the first u32 offset of the STRG table
    std::vector<int32_t> globalInitScripts;  // GLOB: code indices
    std::vector<const char*> featureNames;   // FEAT
    uint32_t zvenCount = 0;
    size_t zvenListOffset = 0;
    const uint8_t* variChunk = nullptr;
    uint32_t variWords = 0;
};
extern GameDataState g_GameData;

ByteView GameData_View();
// True when p points into the loaded image (records that do must never be freed).
bool GameData_Contains(const void* p);
// Text of STRG entry index (its u32 length precedes it); null when the index or its offset is
// outside the table or the image.
const char* GameData_StringTableText(uint32_t index);

// Maps the file as a new private image and checks its container. False with a message in
// GameData_LastError when it is missing, unreadable or damaged; the previous image is dropped
// either way, so a restart never walks an image an earlier pass has patched.
bool GameData_LoadFile(const char* path);
// Reads a regular file whole. False when it cannot: why stays empty when nothing is there and says
// what is wrong otherwise (a folder, an unreadable file).
bool GameData_ReadWholeFile(const char* path, std::vector<uint8_t>* out, std::string* why);
// Takes a copy of bytes as the image (tests and tools).
bool GameData_LoadImage(const uint8_t* bytes, size_t size);
// Hands back the memory of bytes of the image that were read once and are not needed again soon (see
// GameDataImage::Forget).
void GameData_Forget(const void* p, size_t n);

// Header pass over the loaded image. A size mismatch is reported and the pass does nothing.
bool GameData_ReadHeaderChunks();
// Processing pass: every chunk to its reader. False when a chunk is unknown or damaged.
bool GameData_ProcessChunks();
// "LoadGameData()" then the processing pass.
bool LoadGameData();
// Finds and reads the game file with options.ini and the debug side file (console lines as the
// loader gives them). False, after "Unable to find game!!: %s", when there is no image.
bool RunnerLoadGame(const char* gameFileName);
// Drops the image, the header, the side file and the kept tables (before a restart).
void GameData_Release();

// The steps of game preparation above the shell, each installed by the subsystem that owns it (null:
// nothing to do, success); the scripts' step is the shell's own call. The render state the game
// starts from is pushed by the game's start itself (a restart pops and pushes it again). A failing
// step's message goes to the main console.
struct PrepareGameSteps {
    bool (*audioInit)() = nullptr;
    void (*gamepadInit)() = nullptr;
    void (*gamePrepare)() = nullptr;
    bool (*timeLinePrepare)() = nullptr;
    bool (*objectPrepare)() = nullptr;
    bool (*roomPrepare)() = nullptr;
    bool (*sequencePrepare)() = nullptr;
};
void GameData_SetPrepareSteps(const PrepareGameSteps& steps);
const PrepareGameSteps& GameData_PrepareSteps();
// Prepares the loaded game in its fixed order; false after showing the failing step's message.
bool PrepareGame();

// The record through which the game's compiled code reaches the loader.
using CompiledGameInfo = CompiledLinkData;

// Hooks around the processing walk, for the tables of other subsystems that must be reset before it
// and linked after it. Null: nothing.
struct GameDataProcessHooks {
    void (*beforeWalk)() = nullptr;
    // After the walk, before afterWalk: false (having said why with GameData_Fail) when a chunk that
    // the loaded ones refer to is missing, as in a file cut short at a chunk boundary.
    bool (*checkReferences)() = nullptr;
    void (*afterWalk)() = nullptr;
};
void GameData_SetProcessHooks(const GameDataProcessHooks& hooks);
const GameDataProcessHooks& GameData_ProcessHooks();
