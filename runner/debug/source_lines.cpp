#include "runner/debug/source_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "runner/core/code/code.h"

namespace {

// The length in bytes of the UTF-8 character that starts with b (1 for a stray byte).
int32_t CharLength(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

// Steps over one character without passing the terminator.
const char* NextChar(const char* p) {
    const int32_t n = CharLength(static_cast<unsigned char>(*p));
    for (int32_t i = 0; i < n; ++i)
        if (*++p == 0 && i + 1 < n) return p;
    return p;
}

struct Cache {
    std::unordered_map<const char*, SourceLineTable> tables;
    int32_t builds = 0;
};
Cache& TheCache() {
    static Cache* cache = new Cache();
    return *cache;
}

}  // namespace

const DebugLineEntry* DebugInfo_FindEntry(const VMBuffer* lineTable, int32_t offset) {
    if (!lineTable || !lineTable->data || lineTable->size <= 0) return nullptr;
    const auto* entries = reinterpret_cast<const DebugLineEntry*>(lineTable->data);
    const int32_t count = lineTable->size / 2;
    const DebugLineEntry* found = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        DebugLineEntry e;
        std::memcpy(&e, entries + i, sizeof(e));
        if (e.codeOffset > offset) break;
        found = entries + i;
    }
    return found;
}

SourceLineTable SourceLineTable_Build(const char* text) {
    SourceLineTable table;
    if (!text) text = "";
    table.textLength = static_cast<int64_t>(std::strlen(text));
    table.entries.push_back(SourceLineEntry{0, 1, {}});
    int32_t index = 0, line = 1;
    std::string file;
    for (const char* p = text; *p; p = NextChar(p), ++index) {
        if (*p != '\n') continue;
        // A directive counts only when it begins one character after the newline.
        const char* after = p[1] ? NextChar(p + 1) : p + 1;
        if (p[1] && std::strncmp(after, "#line ", 6) == 0) {
            const char* name = after + 6;
            const char* end = name;
            while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') ++end;
            file.assign(name, end);
            const char* number = end;
            while (*number == ' ' || *number == '\t') ++number;
            line = std::atoi(number) - 1;
        }
        table.entries.push_back(SourceLineEntry{index, line + 1, file});
        ++line;
    }
    table.entries.push_back(SourceLineEntry{index, line, {}});
    table.lineCount = static_cast<int32_t>(table.entries.size()) - 1;
    return table;
}

int32_t DebugInfo_FindSourceLine(const DebugLineEntry* entry, const char* text, std::string* fileName) {
    if (!entry || !text) return -1;
    Cache& cache = TheCache();
    auto found = cache.tables.find(text);
    if (found == cache.tables.end()) {
        found = cache.tables.emplace(text, SourceLineTable_Build(text)).first;
        ++cache.builds;
    }
    int32_t position;
    std::memcpy(&position, &entry->textPosition, 4);
    const auto& e = found->second.entries;
    // The last line start not above the position, among all but the closing entry.
    int32_t lo = 0, hi = found->second.lineCount - 1, hit = -1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (e[static_cast<size_t>(mid)].start <= position) {
            hit = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (hit < 0 || e[static_cast<size_t>(hit) + 1].start <= position) return -1;
    const SourceLineEntry& line = e[static_cast<size_t>(hit)];
    if (fileName && !line.fileName.empty()) *fileName = line.fileName;
    return line.line;
}

std::string DebugInfo_GetSourceLineText(const DebugLineEntry* entry, const char* text) {
    if (!entry || !text) return "<unknown source line>";
    int32_t position;
    std::memcpy(&position, &entry->textPosition, 4);
    int32_t count = 0;
    for (const char* p = text; *p; p = NextChar(p)) ++count;
    const int32_t walk = std::max(0, std::min(position, count - 1));
    const char* lineStart = text;
    const char* p = text;
    for (int32_t i = 0; i < walk && *p; ++i) {
        if (*p == '\n') lineStart = p + 1;
        p = NextChar(p);
    }
    std::string out;
    for (const char* q = lineStart; *q && *q != '\n';) {
        const char* next = NextChar(q);
        const size_t n = static_cast<size_t>(next - q);
        if (out.size() + n > 255) break;
        out.append(q, n);
        q = next;
    }
    return out;
}

int32_t SourceLineCache_BuildCount() {
    return TheCache().builds;
}

void SourceLineCache_Clear() {
    TheCache().tables.clear();
    TheCache().builds = 0;
}

int32_t DebugInfo_LineAt(const VMBuffer* lineTable, const char* text, int32_t offset) {
    return DebugInfo_FindSourceLine(DebugInfo_FindEntry(lineTable, offset), text, nullptr);
}

int32_t DebugInfo_ErrorSource(const VMBuffer* lineTable, const char* text, int32_t offset,
                              std::string* functionName, std::string* lineText) {
    const DebugLineEntry* entry = DebugInfo_FindEntry(lineTable, offset);
    if (lineText) *lineText = DebugInfo_GetSourceLineText(entry, text);
    return DebugInfo_FindSourceLine(entry, text, functionName);
}
