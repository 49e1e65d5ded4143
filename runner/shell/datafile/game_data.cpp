#include "runner/shell/datafile/game_data.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/core/script/script.h"
#include "runner/core/function/function.h"
#include "runner/core/variable/varnames.h"
#include "runner/shell/datafile/code_refs.h"
#include "runner/shell/datafile/compiled_table.h"
#include "runner/shell/datafile/debug_file.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/datafile/texture_chunk.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/ini/ini_file.h"
#include "runner/shell/support/file_write.h"
#include "runner/shell/support/support.h"

GameDataSwitches g_GameDataSwitches;

bool GameData_RefusedInWallpaper(const char* name) {
    if (!g_GameDataSwitches.liveWallpaper) return false;
    Error_Raise("Error :: %s invalid in a Live Wallpaper\n", name);
    return true;
}
GameDataState g_GameData;

namespace {

GameDataError g_error;
GameDataProcessHooks g_hooks;
PrepareGameSteps g_prepare;
std::map<uint32_t, GameDataChunkReader> g_headerReaders;
std::map<uint32_t, GameDataChunkReader> g_processReaders;
bool g_readersReady = false;
// The built-ins are registered once per header pass, however many general chunks a file holds.
bool g_functionsRegistered = false;

tagIConsole* Trace() {
    return TraceConsole;
}

bool Ignore(const GameDataChunk&) {
    return true;
}

bool Fail(bool fatal, const char* format, va_list args) {
    if (!g_error.failed) {
        char text[1024];
        std::vsnprintf(text, sizeof(text), format, args);
        g_error.failed = true;
        g_error.fatal = fatal;
        g_error.message = text;
    }
    return false;
}

// ---- the runner's own readers ---------------------------------------------------------------

// A u32 count and that many u32 words that must fit the chunk; false (with the chunk named) when not.
bool CountedWords(const GameDataChunk& chunk, const char* what, uint32_t* count) {
    if (chunk.length >= 4 && chunk.file.U32(chunk.payloadOffset, count) && (chunk.length - 4) / 4 >= *count)
        return true;
    return GameData_Fail("Damaged %s chunk: %u entries in %u bytes", what, *count, chunk.length);
}

uint32_t WordAt(const GameDataChunk& chunk, uint32_t i) {
    uint32_t v = 0;
    chunk.file.U32(chunk.payloadOffset + 4 + size_t{i} * 4, &v);
    return v;
}

bool ReadStrings(const GameDataChunk& chunk) {
    if (Trace()) Trace()->Output("ID_STRG\n");
    uint32_t count = 0;
    if (!CountedWords(chunk, "STRG", &count)) return false;
    g_GameData.stringCount = count;
    g_GameData.stringTableOffset = chunk.payloadOffset + 4;
    return true;
}

bool NoteCode(const GameDataChunk&) {
    if (Trace()) Trace()->Output("Code_Load()\n");
    g_GameData.codePresent = true;
    return true;
}

bool ReadVariables(const GameDataChunk& chunk) {
    if (Trace()) Trace()->Output("VARI_Load()\n");
    if (!VARI_Load(chunk)) return false;
    g_GameData.variChunk = chunk.payload;
    g_GameData.variWords = chunk.length / 4;
    return true;
}

bool ReadHeader(const GameDataChunk& chunk) {
    if (Trace()) Trace()->Output("Get Header Information\n");
    GameDataHeader header;
    if (!General_Parse(chunk, &header)) return false;
    g_GameData.header = std::move(header);
    Variable_SetNewFormat(g_GameData.header.newLayouts);
    if (g_functionsRegistered) return true;
    g_functionsRegistered = true;
    if (Trace()) Trace()->Output("InitZVLFunctions\n");
    InitZVLFunctions();
    return true;
}

bool ReadGlobalScripts(const GameDataChunk& chunk) {
    uint32_t count = 0;
    if (!CountedWords(chunk, "GLOB", &count)) return false;
    g_GameData.globalInitScripts.clear();
    for (uint32_t i = 0; i < count; ++i)
        g_GameData.globalInitScripts.push_back(static_cast<int32_t>(WordAt(chunk, i)));
    return true;
}

bool ReadFeatures(const GameDataChunk& chunk) {
    uint32_t count = 0;
    if (!CountedWords(chunk, "FEAT", &count)) return false;
    g_GameData.featureNames.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = chunk.file.Text(WordAt(chunk, i));
        if (!name) return GameData_Fail("Damaged FEAT chunk: feature %u has no name", i);
        g_GameData.featureNames.push_back(name);
    }
    return true;
}

bool KeepZven(const GameDataChunk& chunk) {
    uint32_t count = 0;
    if (!CountedWords(chunk, "ZVEN", &count)) return false;
    g_GameData.zvenCount = count;
    g_GameData.zvenListOffset = chunk.payloadOffset + 4;
    return true;
}

bool NineSlice(const GameDataChunk&) {
    if (DebugConsole) DebugConsole->Output("Nine-slice resource type not handled yet\n");
    return true;
}

bool ReadOptions(const GameDataChunk& chunk) {
    Option_SetDefaults();
    // A flags-layout chunk of another version keeps the defaults; the walk goes on.
    Option_LoadChunk(chunk);
    return !g_error.failed;
}

void InstallOwnReaders() {
    g_headerReaders.clear();
    g_processReaders.clear();
    g_headerReaders[GameData_ChunkId("STRG")] = ReadStrings;
    g_headerReaders[GameData_ChunkId("CODE")] = NoteCode;
    g_headerReaders[GameData_ChunkId("VARI")] = ReadVariables;
    g_headerReaders[GameData_ChunkId("GEN7")] = ReadHeader;
    g_headerReaders[GameData_ChunkId("GEN8")] = ReadHeader;
    g_headerReaders[GameData_ChunkId("GENL")] = ReadHeader;
    // Every known chunk is accepted; the owners' readers replace these as they are installed.
    for (const char* id : kGameDataChunkOrder) g_processReaders[GameData_ChunkId(id)] = Ignore;
    g_processReaders[GameData_ChunkId("GEN8")] = General_LoadChunk;
    g_processReaders[GameData_ChunkId("GLOB")] = ReadGlobalScripts;
    g_processReaders[GameData_ChunkId("FUNC")] = FunctionRefs_LoadChunk;
    g_processReaders[GameData_ChunkId("CODE")] = Code_LoadChunk;
    g_processReaders[GameData_ChunkId("NINE")] = NineSlice;
    g_processReaders[GameData_ChunkId("ZVEN")] = KeepZven;
    g_processReaders[GameData_ChunkId("OPTN")] = ReadOptions;
    g_processReaders[GameData_ChunkId("FEAT")] = ReadFeatures;
    g_processReaders[GameData_ChunkId("TPAG")] = TexturePages_KeepChunk;
    g_processReaders[GameData_ChunkId("TXTR")] = Texture_LoadChunk;
    g_readersReady = true;
}

void EnsureReaders() {
    if (!g_readersReady) InstallOwnReaders();
}

bool FileExists(const std::string& path) {
    return File_ExistsUtf8(path.c_str());
}

bool CheckAdopted() {
    std::string why;
    if (!GameData_CheckContainer(g_GameData.image.data(), g_GameData.image.size(), &why)) {
        g_GameData.image.clear();
        // The file named after "The game data file" when it is known.
        const std::string lead = "The game data file";
        if (!g_GameData.fileName.empty() && why.compare(0, lead.size(), lead) == 0)
            why.insert(lead.size(), " " + g_GameData.fileName);
        return GameData_Fail("%s", why.c_str());
    }
    return true;
}

}  // namespace

// ---- image -----------------------------------------------------------------------------------

GameDataImage& GameDataImage::operator=(GameDataImage&& other) noexcept {
    if (this == &other) return *this;
    clear();
    copy_ = std::move(other.copy_);
    data_ = other.mapped_ ? other.data_ : copy_.data();
    size_ = other.size_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.mapped_ = false;
    other.copy_.clear();
    return *this;
}

void GameDataImage::clear() {
    if (mapped_) munmap(data_, size_);
    copy_.clear();
    copy_.shrink_to_fit();
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

void GameDataImage::Copy(const uint8_t* bytes, size_t size) {
    Adopt(std::vector<uint8_t>(bytes, bytes + size));
}

void GameDataImage::Adopt(std::vector<uint8_t>&& bytes) {
    clear();
    copy_ = std::move(bytes);
    data_ = copy_.data();
    size_ = copy_.size();
}

bool GameDataImage::Map(int fd, size_t size) {
    clear();
    if (size == 0) return true;
    void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) return false;
    data_ = static_cast<uint8_t*>(at);
    size_ = size;
    mapped_ = true;
    return true;
}

void GameDataImage::Forget(const void* p, size_t n) {
    const auto* q = static_cast<const uint8_t*>(p);
    if (!mapped_ || !q || q < data_ || n > size_ || static_cast<size_t>(q - data_) > size_ - n) return;
    // Only whole memory pages inside the range: a page shared with bytes outside it may hold a patch.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(q) + page - 1) / page * page;
    const uintptr_t to = (reinterpret_cast<uintptr_t>(q) + n) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// ---- readers table and errors ---------------------------------------------------------------

void GameData_SetChunkReader(GameDataPass pass, uint32_t id, GameDataChunkReader reader) {
    EnsureReaders();
    (pass == GameDataPass::Header ? g_headerReaders : g_processReaders)[id] = reader ? reader : Ignore;
}

void GameData_ResetChunkReaders() {
    InstallOwnReaders();
}

bool GameData_Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Fail(false, format, args);
    va_end(args);
    return false;
}

bool GameData_FailFatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Fail(true, format, args);
    va_end(args);
    return false;
}

const GameDataError& GameData_LastError() {
    return g_error;
}

void GameData_ClearError() {
    g_error = GameDataError{};
}

void GameData_SetProcessHooks(const GameDataProcessHooks& hooks) {
    g_hooks = hooks;
}

const GameDataProcessHooks& GameData_ProcessHooks() {
    return g_hooks;
}

std::string GameData_ChunkName(uint32_t id) {
    std::string name(4, '?');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((id >> (8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F) name[i] = c;
    }
    return name;
}

bool GameData_FindChunk(const char* id, size_t* payloadOffset, uint32_t* length) {
    const uint32_t wanted = GameData_ChunkId(id);
    bool found = false;
    GameData_ForEachChunk(g_GameData.image.data(), g_GameData.image.size(), [&](const GameDataChunk& chunk) {
        if (chunk.id != wanted || chunk.length == 0) return true;
        *payloadOffset = chunk.payloadOffset;
        *length = chunk.length;
        found = true;
        return false;
    });
    return found;
}

// ---- container ------------------------------------------------------------------------------

bool GameData_CheckContainer(const uint8_t* image, size_t size, std::string* message) {
    char text[256];
    ByteView file(image, size);
    uint32_t formLength = 0;
    if (!image || size < 8 || !file.U32(4, &formLength)) {
        std::snprintf(text, sizeof(text), "The game data file is too short to be one (%zu bytes)", size);
        *message = text;
        return false;
    }
    // The container's own mark: another file whose second word happens to be its length is no game.
    if (std::memcmp(image, "FORM", 4) != 0) {
        std::snprintf(text, sizeof(text), "The game data file does not start with FORM (it starts with %s)",
                      GameData_ChunkName(GameData_ChunkId(reinterpret_cast<const char*>(image))).c_str());
        *message = text;
        return false;
    }
    if (size_t{formLength} != size - 8) {
        std::snprintf(text, sizeof(text),
                      "Error attempting to load wad file with unexpected size %zu szFORM %u", size,
                      formLength);
        *message = text;
        return false;
    }
    size_t at = 8;
    std::map<uint32_t, size_t> seen;  // where each chunk id first appears
    while (at < size) {
        uint32_t id = 0, length = 0;
        if (!file.U32(at, &id) || !file.U32(at + 4, &length)) {
            std::snprintf(text, sizeof(text), "The game data file is damaged: a chunk head at %zu is cut off",
                          at);
            *message = text;
            return false;
        }
        if (!file.Has(at + 8, length)) {
            std::snprintf(text, sizeof(text),
                          "The game data file is damaged: chunk %s at %zu claims %u bytes, %zu remain",
                          GameData_ChunkName(id).c_str(), at, length, size - at - 8);
            *message = text;
            return false;
        }
        // Each table is read from its one chunk: a second copy would leave the file's meaning to
        // whichever reader comes last.
        const auto [first, added] = seen.emplace(id, at);
        if (!added) {
            std::snprintf(text, sizeof(text),
                          "The game data file is damaged: chunk %s appears twice (at %zu and %zu)",
                          GameData_ChunkName(id).c_str(), first->second, at);
            *message = text;
            return false;
        }
        at += 8 + size_t{length};
    }
    return true;
}

// ---- the loaded game ------------------------------------------------------------------------

ByteView GameData_View() {
    return ByteView(g_GameData.image.data(), g_GameData.image.size());
}

bool GameData_Contains(const void* p) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    const uint8_t* base = g_GameData.image.data();
    return q && base && q >= base && q < base + g_GameData.image.size();
}

const char* GameData_StringTableText(uint32_t index) {
    if (index >= g_GameData.stringCount) return nullptr;
    ByteView file = GameData_View();
    uint32_t at = 0;
    if (!file.U32(g_GameData.stringTableOffset + size_t{index} * 4, &at) || at == 0) return nullptr;
    uint32_t length = 0;
    if (!file.U32(at, &length) || size_t{at} + 4 >= file.Size()) return nullptr;
    const char* text = file.Text(at + 4);
    if (!text || std::strlen(text) != length) return nullptr;
    return text;
}

namespace {
// The data file opened without waiting on a pipe and refused when it is no regular file or larger
// than a data file can be; the descriptor, or -1 with why.
int OpenGameFile(const char* path, size_t* size, FileReadStatus* status, std::string* why) {
    return File_OpenRegular(path, INT32_MAX - 1, size, status, why);
}
}  // namespace

bool GameData_ReadWholeFile(const char* path, std::vector<uint8_t>* out, std::string* why) {
    why->clear();
    if (!path || !*path) return false;
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    const int fd = OpenGameFile(path, &size, &status, why);
    if (fd < 0) return false;
    // Read straight into the vector: a data file can be tens of megabytes, and a second copy of it
    // would raise the start's peak memory by as much.
    out->resize(size);
    // A file that shrank while being read gives what was there.
    out->resize(File_ReadFully(fd, reinterpret_cast<char*>(out->data()), size));
    close(fd);
    return true;
}

bool GameData_LoadImage(const uint8_t* bytes, size_t size) {
    GameData_Release();
    g_GameData.image.Copy(bytes, size);
    return CheckAdopted();
}

void GameData_Forget(const void* p, size_t n) {
    g_GameData.image.Forget(p, n);
}

bool GameData_LoadFile(const char* path) {
    GameData_Release();
    if (!path || !*path) return GameData_Fail("Unable to find game!!: %s", "");
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = OpenGameFile(path, &size, &status, &why);
    if (status == FileReadStatus::Missing) return GameData_Fail("Unable to find game!!: %s", path);
    if (fd < 0) return GameData_Fail("%s", why.c_str());
    // Mapped, not read: the texture pages' compressed images, most of the file, are read once when
    // each page is made, and their memory goes back to the system after that.
    if (!g_GameData.image.Map(fd, size)) {
        // A file system that cannot map the file: it is read whole instead.
        std::vector<uint8_t> bytes(size);
        bytes.resize(File_ReadFully(fd, reinterpret_cast<char*>(bytes.data()), size));
        g_GameData.image.Adopt(std::move(bytes));
    }
    // The mapped file must stay as it is while the game runs: no output of the runner replaces it.
    File_HoldInput(kHeldDataFile, fd);
    close(fd);
    g_GameData.fileName = path;
    if (!CheckAdopted()) {
        g_GameData.fileName.clear();
        return false;
    }
    return true;
}

bool GameData_ReadHeaderChunks() {
    EnsureReaders();
    uint8_t* image = g_GameData.image.data();
    const size_t size = g_GameData.image.size();
    std::string why;
    if (!GameData_CheckContainer(image, size, &why)) {
        if (MainConsole) MainConsole->Output("%s\n", why.c_str());
        return GameData_Fail("%s", why.c_str());
    }
    // Every chunk with bytes is one a reader knows, before any is read: a renamed chunk is named as
    // such, not as the damage its absence causes further on (a renamed header leaves the object
    // records unreadable).
    bool hasHeader = false;
    std::string unknown;
    GameData_ForEachChunk(image, size, [&](const GameDataChunk& chunk) {
        const std::string name = GameData_ChunkName(chunk.id);
        hasHeader = hasHeader || name == "GEN7" || name == "GEN8" || name == "GENL";
        if (unknown.empty() && chunk.length > 0 && !g_processReaders.count(chunk.id) &&
            !g_headerReaders.count(chunk.id))
            unknown = name + " at offset " + std::to_string(chunk.payloadOffset - 8);
        return true;
    });
    const std::string& file = g_GameData.fileName;
    const std::string named = file.empty() ? std::string() : " " + file;
    if (!unknown.empty())
        return GameData_Fail("The game data file%s holds a chunk this runner does not know: %s%s", named.c_str(),
                             unknown.c_str(), hasHeader ? "" : ", and no GEN8 chunk, which holds the game's header");
    if (!hasHeader) return GameData_Fail("The game data file%s has no GEN8 chunk, which holds the game's header", named.c_str());
    g_functionsRegistered = false;
    return GameData_ForEachChunk(image, size, [](const GameDataChunk& chunk) {
        auto it = g_headerReaders.find(chunk.id);
        if (it == g_headerReaders.end()) return true;
        return it->second(chunk);
    });
}

namespace {
// What the data file makes lives as long as the game: it goes to the oldest generation, which only
// full collections walk. New objects go to the youngest again once the walk ends, however it ends.
class OldestGenerationScope {
  public:
    OldestGenerationScope() { GC_SetAllocationGeneration(GC_GENERATION_COUNT - 1); }
    ~OldestGenerationScope() { GC_SetAllocationGeneration(0); }
    OldestGenerationScope(const OldestGenerationScope&) = delete;
    OldestGenerationScope& operator=(const OldestGenerationScope&) = delete;
};
}  // namespace

bool GameData_ProcessChunks() {
    OldestGenerationScope oldest;
    EnsureReaders();
    uint8_t* image = g_GameData.image.data();
    const size_t size = g_GameData.image.size();
    if (Trace())
        Trace()->Output("initialise everything! %p, %u\n", static_cast<void*>(image),
                        static_cast<unsigned>(size));
    Texture_ForgetPageEntries();
    if (g_hooks.beforeWalk) g_hooks.beforeWalk();
    const CompiledLinkData* link = g_CompiledLinkData;
    CompiledVariableCounts counts{};
    if (link) {
        counts = {link->variableCount, link->variableCount2};
        Variable_BindCompiledNames(counts, link->variableNames);
    }
    std::string why;
    if (!GameData_CheckContainer(image, size, &why)) return true;  // the header pass said why
    bool allKnown = true;
    const bool walked = GameData_ForEachChunk(image, size, [&](const GameDataChunk& chunk) {
        const std::string name = GameData_ChunkName(chunk.id);
        if (Trace())
            Trace()->Output("Process Chunk: %s   %u  (%4.2fMB)\n", name.c_str(), chunk.length,
                            chunk.length / 1048576.0);
        if (chunk.length == 0) return true;
        auto it = g_processReaders.find(chunk.id);
        if (it == g_processReaders.end()) {
            if (DebugConsole)
                DebugConsole->Output("unknown Chunk %s:%d\n", name.c_str(), static_cast<int32_t>(chunk.id));
            allKnown = false;
            return true;
        }
        if (it->second(chunk)) return true;
        GameData_Fail("The game data file is damaged: chunk %s could not be read", name.c_str());
        return false;
    });
    if (!walked) return false;
    // Reading CODE may have linked the compiled functions; their scripts' names are bound too.
    link = g_CompiledLinkData;
    if (link) {
        Variable_BindCompiledGlobals(counts, link->variableNames);
        if (const CompiledNameEntry* missing = CompiledTable_FirstUnbound(link->variableNames))
            return GameData_FailFatal("Error on load\nUnable to find variable %s\n",
                                      missing->name ? missing->name : "");
        // Compiled code calls by the bound ids alone: a name without one cannot run.
        if (Function_BindCompiledLinkData(link) != 0) {
            const CompiledNameEntry* missing = CompiledTable_FirstUnbound(link->functionNames);
            return GameData_FailFatal("Error on load\nUnable to find function %s\n",
                                      missing && missing->name ? missing->name : "");
        }
    }
    // Bytecode names what the whole walk bound: it is checked before anything can run it.
    if (!Code_VerifyBytecodeEntries()) return false;
    if (g_hooks.checkReferences && !g_hooks.checkReferences()) return false;
    if (g_hooks.afterWalk) g_hooks.afterWalk();
    if (!allKnown) GameData_Fail("The game data file holds a chunk this runner does not know");
    return allKnown;
}

bool LoadGameData() {
    if (Trace()) Trace()->Output("LoadGameData()\n");
    return GameData_ProcessChunks();
}

bool RunnerLoadGame(const char* gameFileName) {
    const std::string name = gameFileName ? gameFileName : "";
    if (MainConsole) MainConsole->Output("RunnerLoadGame: %s\n", name.c_str());
    if (name.empty()) return GameData_FailFatal("Unable to find game!!: %s", name.c_str());
    if (Trace()) Trace()->Output("KKG Game launching. Game file: %s\n", name.c_str());

    // options.ini beside the game file.
    const size_t slash = name.find_last_of("/\\");
    g_GameData.optionsPath =
        slash == std::string::npos ? "options.ini" : name.substr(0, slash) + "/options.ini";
    if (Trace()) Trace()->Output("Checking if INIFile exists at %s\n", g_GameData.optionsPath.c_str());
    std::unique_ptr<IniFile> ini;
    if (FileExists(g_GameData.optionsPath)) {
        if (Trace()) Trace()->Output("INIFile %s Exists, loading....\n", g_GameData.optionsPath.c_str());
        ini = std::make_unique<IniFile>(g_GameData.optionsPath.c_str());
    }
    Options_ReadWindowsIni(ini.get());
    Options_ReadIni(ini.get());
    const std::string optionsPath = g_GameData.optionsPath;

    if (Trace()) Trace()->Output("Reading File %s\n", name.c_str());
    if (!GameData_LoadFile(name.c_str())) {
        const GameDataError& error = g_error;
        if (MainConsole) MainConsole->Output("FAILED to load File %s\n", name.c_str());
        const std::string message = error.message;
        g_error = GameDataError{};
        char text[1024];
        if (message.rfind("Unable to find game!!", 0) == 0)
            std::snprintf(text, sizeof(text), "Unable to find game!!: %s", name.c_str());
        else
            std::snprintf(text, sizeof(text), "Unable to load game!!: %s: %s", name.c_str(), message.c_str());
        return GameData_FailFatal("%s", text);
    }
    g_GameData.optionsPath = optionsPath;
    if (Trace())
        Trace()->Output("Loaded File %s(%d)\n", name.c_str(), static_cast<int>(g_GameData.image.size()));

    const std::string debugPath = DebugFile_PathFor(name);
    if (!debugPath.empty()) DebugFile_LoadFromPath(debugPath);
    return true;
}

void GameData_Release() {
    g_GameData = GameDataState{};
    File_ReleaseInput(kHeldDataFile);
    DebugFile_Release();
    Code_ClearChunk();
    Texture_ForgetPageEntries();
}

void GameData_SetPrepareSteps(const PrepareGameSteps& steps) {
    g_prepare = steps;
}

const PrepareGameSteps& GameData_PrepareSteps() {
    return g_prepare;
}

bool PrepareGame() {
    const PrepareGameSteps& s = g_prepare;
    // The player is told why the game cannot start, not only the console.
    auto fail = [](const char* message) {
        GameData_FailFatal("%s", message);
        if (MainConsole) MainConsole->Output("%s\n", message);
        return false;
    };
    auto step = [](const char* line) {
        if (Trace()) Trace()->Output("%s\n", line);
    };
    step("Audio_Init()");
    if (s.audioInit) s.audioInit();
    if (s.gamepadInit) s.gamepadInit();
    step("Game_Prepare()");
    if (s.gamePrepare) s.gamePrepare();
    step("Script_Prepare() ");
    if (!Script_Prepare()) return fail("Failed to compile the scripts.");
    step("TimeLine_Prepare() ");
    if (s.timeLinePrepare && !s.timeLinePrepare())
        return fail("Failed to compile the actions in the time lines.");
    step("Object_Prepare() ");
    if (s.objectPrepare && !s.objectPrepare()) return fail("Failed to compile the actions in the objects.");
    step("Room_Prepare() ");
    if (s.roomPrepare) s.roomPrepare();
    if (s.sequencePrepare && !s.sequencePrepare()) return fail("Failed to prepare Sequences");
    step("Finished PrepareGame() ");
    return true;
}
