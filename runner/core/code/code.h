// Code objects: one per runnable piece of script code, either a compiled game function
// or bytecode read from the CODE chunk of the game data file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/value/value.h"

struct StackTraceFrame;

// Name entry of the compiled code, bound to an id at load (-1 until bound).
struct CompiledNameEntry {
    const char* name;
    int32_t id;
};

// One compiled function per code index. Scripts take the CompiledFunction signature;
// event bodies are stored through the same pointer and cast by the caller.
struct CompiledFunctionEntry {
    const char* name;
    CompiledFunction function;
    CompiledNameEntry* nameEntry;
};

// Links the runner to the compiled game code.
struct CompiledLinkData {
    const uint8_t* gameData;  // null: the data file is separate
    int64_t gameDataSize;
    int32_t variableCount;
    int32_t variableCount2;
    int32_t codeCount;
    CompiledNameEntry* const* variableNames;  // null-terminated
    CompiledNameEntry* const* functionNames;  // null-terminated
    const CompiledFunctionEntry* functions;
    StackTraceFrame** stackTraceHead;
};

// The compiled game's link record, or null when the game runs bytecode only.
extern const CompiledLinkData* g_CompiledLinkData;
void CompiledLinkData_Init(const CompiledLinkData* data);

// Bytecode of one code object, read in place from the file image.
class VMBuffer {
  public:
    VMBuffer(int32_t size, int32_t localsCount, int32_t argumentWord, const uint8_t* data);
    virtual ~VMBuffer();
    int32_t size;
    int32_t localsCount;
    int32_t argumentWord;
    const uint8_t* data;
    void* dispatch = nullptr;  // built by the bytecode machine on first run
};

// One CODE chunk entry, decoded.
struct CodeEntry {
    const char* name;  // null when none
    uint32_t length;
    uint16_t localsCount;
    uint16_t argumentWord;
    const uint8_t* bytecode;
    uint32_t start;
};

// The CODE chunk as the loader found it; reads are checked against the image bounds.
struct CodeChunk {
    const uint8_t* image = nullptr;
    size_t imageSize = 0;
    uint32_t count = 0;
    size_t tableOffset = 0;  // offset of the first entry offset
    int32_t formatVersion = 0;
};
extern CodeChunk g_CodeChunk;

// Validates the chunk's count and offset table lying at [chunkOffset, chunkOffset + chunkSize)
// of the image and makes it current; false (nothing changed) when it does not fit.
bool Code_SetChunk(const uint8_t* image, size_t imageSize, size_t chunkOffset, size_t chunkSize,
                   int32_t formatVersion);
void Code_ClearChunk();
// Decodes entry `index` of a chunk; false when the entry, its name or its bytecode lies
// outside the image.
bool Code_ReadEntry(const CodeChunk* chunk, uint32_t index, CodeEntry* out);

// The debug side file, installed by the loader when the file is present; unset entries answer null.
struct CodeDebugInfoHooks {
    // The DBGI record of a code index (first u32 the entry count), or null.
    const uint8_t* (*findForCode)(int32_t codeIndex) = nullptr;
    // The source text of a code index from the side file, or null.
    const char* (*sourceForCode)(int32_t codeIndex) = nullptr;
};
extern CodeDebugInfoHooks g_CodeDebugInfoHooks;

constexpr int32_t CODE_KIND_ORDINARY = 1;
constexpr int32_t CODE_KIND_SECOND = 2;
constexpr int32_t CODE_KIND_CONSTANT = 3;
constexpr int32_t CODE_FLAG_CONSTRUCTOR = static_cast<int32_t>(0x80000000u);
constexpr int32_t CODE_FLAG_NO_LOCALS = 4;
constexpr int32_t CODE_FLAG_KEEP_LOCALS = 2;

class CCode {
  public:
    CCode(int32_t codeIndex, uint8_t flag);
    virtual ~CCode();

    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // The code object's static struct, made on first use (defined with the call gateways).
    KKObjectBase* GetStaticStruct();

    CCode* next = nullptr;
    int32_t kind = CODE_KIND_ORDINARY;
    uint8_t valid = 1;
    const char* sourceText;
    RValue value;
    VMBuffer* codeBuffer = nullptr;
    VMBuffer* lineBuffer = nullptr;
    const char* name = nullptr;
    const char* sourceText2;
    int32_t codeIndex;
    const CompiledFunctionEntry* compiledEntry = nullptr;
    uint8_t unlisted = 0;
    int32_t start = 0;
    int32_t localsCount = 0;
    int32_t argumentCount = 0;
    int32_t flags = 0;
    KKObjectBase* staticStruct = nullptr;
};

// Global list of code objects, newest first.
extern CCode* g_FirstCode;
extern int32_t g_CodeCount;

// Switches of the code that runs bytecode: the instruction trace (-vmtrace and debug_event), and
// reads of names that cannot be resolved giving undefined instead of the runtime error.
extern bool g_VMTrace;
extern bool g_VMBadRefsIgnore;
