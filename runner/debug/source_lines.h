// Source lines of bytecode positions: a code object's line table maps code offsets to positions
// in its source text, and a per-text table of line starts (honouring "#line " directives) maps a
// position to a line number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VMBuffer;

// One entry of a code object's line table.
struct DebugLineEntry {
    int32_t codeOffset;
    int32_t textPosition;
};

struct SourceLineEntry {
    int32_t start;  // code-point index of the newline that ends the previous line (0 for line 1)
    int32_t line;
    std::string fileName;  // from the last "#line " directive, empty when none
};

struct SourceLineTable {
    int32_t lineCount = 0;
    int64_t textLength = 0;
    std::vector<SourceLineEntry> entries;
};

// The last entry whose code offset is not above offset, or null. The table is a line buffer: its
// size counts 32-bit words, two per entry.
const DebugLineEntry* DebugInfo_FindEntry(const VMBuffer* lineTable, int32_t offset);
// The line of an entry's position in text (-1 without entry or line); fileName receives the
// directive's name when there is one.
int32_t DebugInfo_FindSourceLine(const DebugLineEntry* entry, const char* text, std::string* fileName);
// The text of the entry's line (at most 255 bytes of whole characters), or "<unknown source line>".
std::string DebugInfo_GetSourceLineText(const DebugLineEntry* entry, const char* text);
SourceLineTable SourceLineTable_Build(const char* text);
// How many tables the cache has built (each text is scanned once).
int32_t SourceLineCache_BuildCount();
void SourceLineCache_Clear();
// The machine's line lookup: line table, source text and code offset.
int32_t DebugInfo_LineAt(const VMBuffer* lineTable, const char* text, int32_t offset);
// The same lookup for an error report: also the enclosing function's name (the name of the source's
// last "#line " directive before the line, empty when none) and the line's text.
int32_t DebugInfo_ErrorSource(const VMBuffer* lineTable, const char* text, int32_t offset,
                              std::string* functionName, std::string* lineText);
