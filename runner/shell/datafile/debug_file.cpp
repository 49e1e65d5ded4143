#include "runner/shell/datafile/debug_file.h"

#include <vector>

#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/shell/datafile/game_data.h"

GameDebugFile g_GameDebugFile;

namespace {

const uint8_t* FindForCodeHook(int32_t codeIndex) {
    return DebugInfo_FindForCode(codeIndex);
}

const char* SourceForCodeHook(int32_t codeIndex) {
    return DebugInfo_SourceForCode(codeIndex);
}

// Reads the side file's chunks into out; false when a table does not fit.
bool ReadTables(GameDebugFile* out) {
    uint8_t* image = out->image.data();
    const size_t size = out->image.size();
    ByteView file(image, size);
    return GameData_ForEachChunk(image, size, [&](const GameDataChunk& chunk) {
        if (TraceConsole)
            TraceConsole->Output("Process Chunk: %s   %d\n", GameData_ChunkName(chunk.id).c_str(),
                                 static_cast<int>(chunk.length));
        const size_t at = chunk.payloadOffset;
        const size_t end = at + chunk.length;
        ByteView payload(image, end);  // a table must also end inside its chunk
        if (chunk.id == GameData_ChunkId("DBGI")) {
            uint32_t n = 0, m = 0;
            if (!payload.List(at, &n)) return false;
            const size_t second = at + 4 + size_t{n} * 4;
            if (!payload.List(second, &m)) return false;
            out->dbgiCount = n;
            out->dbgiMapOffset = at + 4;
            out->dbgiRecordCount = m;
            out->dbgiRecordOffset = second + 4;
        } else if (chunk.id == GameData_ChunkId("SCPT") || chunk.id == GameData_ChunkId("INST")) {
            uint32_t count = 0;
            if (!payload.U32(at, &count)) return false;
            if (chunk.id == GameData_ChunkId("SCPT")) {
                out->scriptCount = count;
                out->scripts = image + at + 4;
            } else {
                out->instanceCount = count;
                out->instances = image + at + 4;
            }
        }
        return true;
    });
}

}  // namespace

std::string DebugFile_PathFor(const std::string& gameFile) {
    const size_t slash = gameFile.find_last_of("/\\");
    const size_t dot = gameFile.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return gameFile.substr(0, dot) + ".kkdebug";
}

bool DebugFile_Load(const uint8_t* bytes, size_t size) {
    DebugFile_Release();
    std::string why;
    if (!bytes || !GameData_CheckContainer(bytes, size, &why)) return false;
    GameDebugFile file;
    file.image.assign(bytes, bytes + size);
    if (!ReadTables(&file)) return false;
    g_GameDebugFile = std::move(file);
    g_CodeDebugInfoHooks.findForCode = FindForCodeHook;
    g_CodeDebugInfoHooks.sourceForCode = SourceForCodeHook;
    return true;
}

bool DebugFile_LoadFromPath(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!GameData_ReadWholeFile(path.c_str(), &bytes, &why)) {
        // The side file only helps debugging: without it the game runs as it is.
        if (!why.empty() && MainConsole)
            MainConsole->Output("Debug file %s ignored: %s\n", path.c_str(), why.c_str());
        return false;
    }
    return DebugFile_Load(bytes.data(), bytes.size());
}

void DebugFile_Release() {
    if (g_CodeDebugInfoHooks.findForCode == FindForCodeHook) g_CodeDebugInfoHooks.findForCode = nullptr;
    if (g_CodeDebugInfoHooks.sourceForCode == SourceForCodeHook) g_CodeDebugInfoHooks.sourceForCode = nullptr;
    g_GameDebugFile = GameDebugFile{};
}

const uint8_t* DebugInfo_FindForCode(int32_t codeIndex) {
    const GameDebugFile& f = g_GameDebugFile;
    if (codeIndex < 0 || static_cast<uint32_t>(codeIndex) >= f.dbgiCount) return nullptr;
    ByteView file(f.image.data(), f.image.size());
    uint32_t mapped = 0, offset = 0, count = 0;
    if (!file.U32(f.dbgiMapOffset + size_t(codeIndex) * 4, &mapped) || mapped >= f.dbgiRecordCount)
        return nullptr;
    if (!file.U32(f.dbgiRecordOffset + size_t{mapped} * 4, &offset) || offset == 0) return nullptr;
    // The code object reads count and then count words of line entries.
    if (!file.U32(offset, &count) || !file.Has(size_t{offset} + 4, size_t{count} * 4)) return nullptr;
    return f.image.data() + offset;
}

const char* DebugFile_ListText(const uint8_t* entries, uint32_t count, uint32_t n) {
    const GameDebugFile& f = g_GameDebugFile;
    if (!entries || n >= count || f.image.empty()) return nullptr;
    const ByteView file(f.image.data(), f.image.size());
    const auto listAt = static_cast<size_t>(entries - f.image.data());
    uint32_t record = 0, text = 0;
    if (!file.Read(listAt + size_t{4} * n, &record) || record == 0 || !file.Read(record, &text))
        return nullptr;
    return file.Text(text);
}

const char* DebugInfo_SourceForCode(int32_t codeIndex) {
    if (codeIndex < 0) return nullptr;
    const GameDebugFile& f = g_GameDebugFile;
    return DebugFile_ListText(f.scripts, f.scriptCount, static_cast<uint32_t>(codeIndex));
}
