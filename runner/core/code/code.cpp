// Code objects and the CODE chunk entries they are built from.
#include "runner/core/code/code.h"

#include <cstring>

#include "runner/core/bytecode/vm.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/containers/byte_view.h"

const CompiledLinkData* g_CompiledLinkData = nullptr;
CodeChunk g_CodeChunk;
CCode* g_FirstCode = nullptr;
int32_t g_CodeCount = 0;
bool g_VMTrace = false;
bool g_VMBadRefsIgnore = false;
bool g_profiler_active = false;
ProfilerSectionHooks g_ProfilerSections;

CodeDebugInfoHooks g_CodeDebugInfoHooks;

void CompiledLinkData_Init(const CompiledLinkData* data) {
    g_CompiledLinkData = data;
}

// ---- CODE chunk -----------------------------------------------------------------------------

bool Code_SetChunk(const uint8_t* image, size_t imageSize, size_t chunkOffset, size_t chunkSize,
                   int32_t formatVersion) {
    if (!image || chunkOffset > imageSize || imageSize - chunkOffset < chunkSize) return false;
    uint32_t count = 0;
    if (chunkSize > 0 && !ByteView(image, chunkOffset + chunkSize).List(chunkOffset, &count)) return false;
    g_CodeChunk.image = image;
    g_CodeChunk.imageSize = imageSize;
    g_CodeChunk.count = count;
    g_CodeChunk.tableOffset = chunkOffset + 4;
    g_CodeChunk.formatVersion = formatVersion;
    return true;
}

void Code_ClearChunk() {
    g_CodeChunk = CodeChunk{};
}

bool Code_ReadEntry(const CodeChunk* chunk, uint32_t index, CodeEntry* out) {
    if (!chunk->image || index >= chunk->count) return false;
    const ByteView view(chunk->image, chunk->imageSize);
    uint32_t at;
    if (!view.U32(chunk->tableOffset + size_t{index} * 4, &at)) return false;
    ByteCursor record(view, at);
    const uint32_t nameOffset = record.U32();
    CodeEntry entry = {};
    entry.length = record.U32();
    if (!record.ok) return false;
    // A name text must end inside the image.
    entry.name = view.Text(nameOffset);
    if (nameOffset != 0 && !entry.name) return false;
    size_t bytecodeAt;
    if (chunk->formatVersion >= 15) {
        entry.localsCount = record.Next<uint16_t>();
        entry.argumentWord = record.Next<uint16_t>();
        const int32_t relative = record.I32();
        entry.start = record.U32();
        if (!record.ok) return false;
        int64_t target = static_cast<int64_t>(at) + 12 + relative;
        if (target < 0) return false;
        bytecodeAt = static_cast<size_t>(target);
    } else {
        bytecodeAt = size_t{at} + 8;
    }
    if (!view.Has(bytecodeAt, entry.length)) return false;
    if (entry.start > entry.length) return false;
    entry.bytecode = chunk->image + bytecodeAt;
    *out = entry;
    return true;
}

// ---- VMBuffer -------------------------------------------------------------------------------

VMBuffer::VMBuffer(int32_t size_, int32_t locals, int32_t argWord, const uint8_t* data_)
    : size(size_), localsCount(locals), argumentWord(argWord), data(data_) {}

VMBuffer::~VMBuffer() {
    VM_FreeDispatchTable(this);
}

// ---- CCode ----------------------------------------------------------------------------------

CCode::CCode(int32_t index, uint8_t flag) : sourceText(""), sourceText2(nullptr) {
    value.bits = 0;
    value.flags = 0;
    value.kind = VALUE_UNSET;
    kind = flag + 1;
    codeIndex = index & 0x7FFFFFFF;
    flags = index & CODE_FLAG_CONSTRUCTOR;

    const CompiledLinkData* link = g_CompiledLinkData;
    // An entry the compiled table does not hold runs as bytecode, also in a compiled game.
    const bool compiled =
        link && link->functions && codeIndex < link->codeCount && link->functions[codeIndex].function;
    if (compiled) {
        {
            compiledEntry = &link->functions[codeIndex];
            name = compiledEntry->name;
            if (name && (std::strncmp(name, "zvl_Script", 10) == 0 ||
                         std::strncmp(name, "zvl_GlobalScript", 16) == 0))
                start = 1;
        }
    } else {
        CodeEntry entry;
        if (Code_ReadEntry(&g_CodeChunk, static_cast<uint32_t>(codeIndex), &entry)) {
            name = entry.name;
            codeBuffer = new VMBuffer(static_cast<int32_t>(entry.length), entry.localsCount,
                                      entry.argumentWord, entry.bytecode);
            if (g_CodeChunk.formatVersion >= 15) {
                localsCount = entry.localsCount;
                argumentCount = entry.argumentWord & 0x1FFF;
                flags |= entry.argumentWord >> 13;
                start = static_cast<int32_t>(entry.start);
            }
            if (g_CodeDebugInfoHooks.findForCode) {
                if (const uint8_t* record = g_CodeDebugInfoHooks.findForCode(codeIndex)) {
                    uint32_t count;
                    std::memcpy(&count, record, 4);
                    lineBuffer = new VMBuffer(static_cast<int32_t>(count), 0, 0, record + 4);
                }
            }
            if (g_CodeDebugInfoHooks.sourceForCode) {
                if (const char* text = g_CodeDebugInfoHooks.sourceForCode(codeIndex)) sourceText = text;
            }
        }
    }
    sourceText2 = sourceText;
    next = g_FirstCode;
    g_FirstCode = this;
    ++g_CodeCount;
}

CCode::~CCode() {
    if (!unlisted) {
        for (CCode** link = &g_FirstCode; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                break;
            }
        }
    }
    --g_CodeCount;
    delete codeBuffer;
    // Only the wrapper: the line table's bytes stay in the debug file image.
    delete lineBuffer;
}
