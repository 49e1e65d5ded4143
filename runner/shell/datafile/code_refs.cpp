#include "runner/shell/datafile/code_refs.h"

#include <algorithm>
#include <string>

#include "runner/core/bytecode/vm.h"
#include "runner/core/code/code.h"
#include "runner/core/function/function.h"
#include "runner/core/script/script.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"

namespace {

uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StoreU32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// A chain of reference words cannot hold more links than the image has words; a longer one can
// only come from a damaged file, and would patch the same words over and over.
bool ChainFits(uint32_t count, size_t imageSize) {
    return count <= imageSize / 4;
}

// Walks a chain of count reference words from `at`, each holding the distance to the next one
// (decoded by distance), and lets patch rewrite each. False when a link leaves the image.
template <typename Distance, typename Patch>
bool WalkChain(uint8_t* image, size_t size, int64_t at, uint32_t count, Distance&& distance, Patch&& patch) {
    for (uint32_t k = 0; k < count; ++k) {
        if (at < 0 || static_cast<uint64_t>(at) > size || size - static_cast<size_t>(at) < 4) return false;
        uint8_t* word = image + at;
        const uint32_t old = LoadU32(word);
        StoreU32(word, patch(static_cast<size_t>(at), old));
        at += distance(old);
    }
    return true;
}

// A compiled game bound its variable names before the walk: the bytecode's names join those tables
// instead of replacing them.
bool CompiledNamesBound() {
    return g_CompiledLinkData && g_CompiledLinkData->variableNames;
}

}  // namespace

bool FunctionRefs_LoadChunk(const GameDataChunk& chunk) {
    const bool newLayout = g_GameData.header.newLayouts;
    const ByteView& file = chunk.file;
    uint8_t* image = const_cast<uint8_t*>(file.Image());
    uint32_t count = chunk.length / 12;
    size_t entries = chunk.payloadOffset;
    if (newLayout) {
        if (chunk.length < 4 || !file.U32(chunk.payloadOffset, &count) || (chunk.length - 4) / 12 < count)
            return GameData_Fail("Damaged FUNC chunk: %u entries in %u bytes", count, chunk.length);
        entries += 4;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = entries + size_t{i} * 12;
        uint32_t nameOffset = 0, refs = 0, first = 0;
        file.U32(e, &nameOffset);
        file.U32(e + 4, &refs);
        file.U32(e + 8, &first);
        const char* name = file.Text(nameOffset);
        if (!name) return GameData_Fail("Damaged FUNC chunk: entry %u has no name", i);
        int32_t id = -1;
        if (!Function_FindIdByName(name, &id) || id < 0)
            return GameData_FailFatal("Error on load\nUnable to find function %s\n", name);
        if (!ChainFits(refs, file.Size()))
            return GameData_Fail("Damaged FUNC chunk: %u references to %s", refs, name);
        const int64_t at = newLayout ? int64_t{first} : int64_t{first} + 4;
        const bool ok = WalkChain(
            image, file.Size(), at, refs, [](uint32_t old) { return static_cast<int32_t>(old); },
            [&](size_t where, uint32_t) {
                uint32_t value = static_cast<uint32_t>(id);
                uint16_t marker = 0;
                if (newLayout && where >= 4 && file.U16(where - 4, &marker) && marker == 0xFFF5)
                    value |= 0x05000000u;
                return value;
            });
        if (!ok) return GameData_Fail("Damaged FUNC chunk: a reference to %s lies outside the file", name);
    }
    return true;
}

bool VARI_Load(const GameDataChunk& chunk) {
    const bool newLayout = g_GameData.header.newLayouts;
    const ByteView& file = chunk.file;
    uint8_t* image = const_cast<uint8_t*>(file.Image());
    const size_t base = chunk.payloadOffset;
    if (newLayout) {
        if (chunk.length < 32) {
            // No variables: empty tables, and the chunk is not taken.
            if (!CompiledNamesBound()) Variable_InitNameTables(0, 0);
            return true;
        }
        uint32_t globals = 0, instances = 0;
        file.U32(base, &globals);
        file.U32(base + 4, &instances);
        if (instances == 0) instances = 2;
        if (globals > chunk.length) return GameData_Fail("Damaged VARI chunk: %u global variables", globals);
        if (!CompiledNamesBound())
            Variable_InitNameTables(static_cast<int32_t>(globals), static_cast<int32_t>((chunk.length + 7) / 20));
        for (size_t e = base + 12; e + 20 <= base + chunk.length; e += 20) {
            uint32_t nameOffset = 0, refs = 0, first = 0;
            file.U32(e, &nameOffset);
            if (nameOffset == 0) break;
            file.U32(e + 12, &refs);
            file.U32(e + 16, &first);
            const char* name = file.Text(nameOffset);
            if (!name || !*name) return GameData_Fail("Damaged VARI chunk: an entry at %zu has no name", e);
            const int32_t slot = Variable_FindOrAddInstanceVar(name);
            if (slot < 0) return GameData_FailFatal("Error on load\nUnable to find variable %s\n", name);
            if (!ChainFits(refs, file.Size()))
                return GameData_Fail("Damaged VARI chunk: %u references to %s", refs, name);
            const bool ok = WalkChain(
                image, file.Size(), int64_t{first} + 4, refs,
                [](uint32_t old) { return static_cast<int32_t>(old << 4) >> 4; },
                [&](size_t, uint32_t old) {
                    return (old & 0xF8000000u) | (static_cast<uint32_t>(slot) & 0x07FFFFFFu);
                });
            if (!ok)
                return GameData_Fail("Damaged VARI chunk: a reference to %s lies outside the file", name);
        }
        return true;
    }
    for (size_t e = base; e + 12 <= base + chunk.length; e += 12) {
        uint32_t nameOffset = 0, refs = 0, first = 0;
        file.U32(e, &nameOffset);
        file.U32(e + 4, &refs);
        file.U32(e + 8, &first);
        const char* name = file.Text(nameOffset);
        if (!name || !*name) return GameData_Fail("Damaged VARI chunk: an entry at %zu has no name", e);
        const int32_t slot = Variable_FindOrAddGlobal(name);
        if (slot < 0) return GameData_FailFatal("Error on load\nUnable to find variable %s\n", name);
        if (!ChainFits(refs, file.Size()))
            return GameData_Fail("Damaged VARI chunk: %u references to %s", refs, name);
        const bool ok = WalkChain(
            image, file.Size(), int64_t{first} + 4, refs,
            [](uint32_t old) { return static_cast<int32_t>(old << 3) >> 3; },
            [&](size_t, uint32_t old) {
                return (old & 0xF8000000u) | (static_cast<uint32_t>(slot) & 0x07FFFFFFu);
            });
        if (!ok) return GameData_Fail("Damaged VARI chunk: a reference to %s lies outside the file", name);
    }
    return true;
}

void Code_ConvertOldBytecode(uint8_t* code, uint32_t length) {
    static constexpr uint8_t kOpcodes[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                             20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    uint32_t at = 0;
    while (length >= 4 && at <= length - 4) {
        uint32_t word = LoadU32(code + at);
        const uint32_t top = word >> 24;
        const uint32_t opcode = kOpcodes[top & 0x1F];
        word = (word & 0x00FFFFFFu) | ((top & 0xE0u) | opcode) << 24;
        if (opcode == 21) word = (word & 0xFFFF00FFu) | ((top - 16) & 0xFFu) << 8;
        StoreU32(code + at, word);
        at += 4;
        if (top & 0x40) {
            const uint32_t type = (word >> 16) & 0xF;
            if (type == 0 || type == 3)
                at += 8;
            else if (type <= 7)
                at += 4;
        }
    }
}

bool Code_LoadChunk(const GameDataChunk& chunk) {
    const ByteView& file = chunk.file;
    const int32_t version = g_GameData.header.version;
    if (!Code_SetChunk(file.Image(), file.Size(), chunk.payloadOffset, chunk.length, version))
        return GameData_Fail("Damaged CODE chunk: its entry table does not fit");
    for (uint32_t i = 0; i < g_CodeChunk.count; ++i) {
        CodeEntry entry;
        if (!Code_ReadEntry(&g_CodeChunk, i, &entry))
            return GameData_Fail("Damaged CODE chunk: entry %u lies outside the file", i);
        if (version < 15 && entry.length >= 1)
            Code_ConvertOldBytecode(const_cast<uint8_t*>(entry.bytecode), entry.length);
    }
    return true;
}

bool Code_VerifyBytecodeEntries() {
    if (!g_CodeChunk.image) return true;
    const VMLimits limits = VM_RuntimeLimits(g_GameData.stringCount);
    const CompiledLinkData* link = g_CompiledLinkData;
    for (uint32_t i = 0; i < g_CodeChunk.count; ++i) {
        CodeEntry entry;
        if (!Code_ReadEntry(&g_CodeChunk, i, &entry))
            return GameData_Fail("Damaged CODE chunk: entry %u lies outside the file", i);
        const bool compiled = link && link->functions && i < static_cast<uint32_t>(link->codeCount) &&
                              link->functions[i].function;
        if (compiled || entry.length == 0) continue;
        std::string why;
        if (!VM_VerifyBytecode(entry.bytecode, entry.length, entry.start, limits, &why))
            return GameData_Fail("Damaged CODE entry %s: %s", entry.name ? entry.name : "<unnamed>", why.c_str());
    }
    return true;
}
