// The debug side file: the game file's name with its last extension replaced by ".kkdebug", a
// container like the game file holding the DBGI, SCPT and INST tables the debugger link reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameDebugFile {
    std::vector<uint8_t> image;
    uint32_t dbgiCount = 0;        // n: code index -> debug-record index
    size_t dbgiMapOffset = 0;      // first of the n u32 entries
    uint32_t dbgiRecordCount = 0;  // m: debug-record offsets
    size_t dbgiRecordOffset = 0;   // first of the m u32 offsets
    uint32_t scriptCount = 0;
    const uint8_t* scripts = nullptr;  // past the count
    uint32_t instanceCount = 0;
    const uint8_t* instances = nullptr;
};
extern GameDebugFile g_GameDebugFile;

// The side file's name for a game file; empty when the name has no "." after its last separator.
std::string DebugFile_PathFor(const std::string& gameFile);
// Takes bytes as the side file when its container checks, and installs the code-object lookup.
// False (nothing kept) otherwise.
bool DebugFile_Load(const uint8_t* bytes, size_t size);
bool DebugFile_LoadFromPath(const std::string& path);
void DebugFile_Release();
// The text named by entry n of one of the side file's lists (entries: u32 file offsets of records
// whose first word is the file offset of the text), or null: past the list, an offset of 0, or
// anything that does not lie inside the file.
const char* DebugFile_ListText(const uint8_t* entries, uint32_t count, uint32_t n);
// The source text of a code entry: its entry in the side file's script list, or null.
const char* DebugInfo_SourceForCode(int32_t codeIndex);
// The debug record of a code entry, or null: outside the DBGI table, a mapped index outside the
// offset table, offset 0, or a record that does not fit the side file.
const uint8_t* DebugInfo_FindForCode(int32_t codeIndex);
