#include "runner/core/error/console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/core/error/console_lock.h"
#include "runner/core/error/debug_output.h"
#include "runner/core/memory/memory.h"

namespace {

constexpr int kConsoleLineSize = 4096;
constexpr int kErrStreamPieceSize = 16384;
constexpr uint32_t kErrStreamInitialCapacity = 102400;

TConsole g_MainConsole(false);
TConsole g_DebugConsole(true);
TConsole g_TraceFileConsole(true);
DummyConsole g_TraceDummyConsole;

// The lines held for each console file (main, debug) until the outputs are checked; past the bound the
// later ones wait no more (they still reach standard output).
constexpr size_t kHeldFileLinesMax = 4u << 20;
bool g_fileLinesHeld = false;
std::string g_heldFileLines[2];

void AppendToFile(const char* path, const char* line) {
    FILE* f = std::fopen(path, "a+");
    if (!f) return;
    std::fputs(line, f);
    std::fclose(f);
}

// Standard output gets one line feed for every "\r\n" or "\n\r" pair.
void WriteStdout(const char* line) {
    char out[kConsoleLineSize];
    size_t n = 0;
    for (const char* p = line; *p; ++p) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            out[n++] = '\n';
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    std::fwrite(out, 1, n, stdout);
    std::fflush(stdout);
}

}  // namespace

tagIConsole* MainConsole = &g_MainConsole;
tagIConsole* DebugConsole = &g_DebugConsole;
DebugOutputHooks g_DebugOutputHooks;
tagIConsole* TraceConsole = &g_TraceDummyConsole;

const char* g_ConsoleOutputFile = nullptr;
const char* g_ConsoleDebugOutputFile = nullptr;
bool g_ConsoleOutputDebugString = false;
ConsoleHooks g_ConsoleHooks;

void Console_EnableTrace() {
    TraceConsole = &g_TraceFileConsole;
}

void Console_HoldFileLines() {
    std::lock_guard<std::recursive_mutex> lock(Console_OutputLock());
    g_fileLinesHeld = true;
    g_heldFileLines[0].clear();
    g_heldFileLines[1].clear();
}

void Console_ReleaseFileLines(bool write) {
    std::lock_guard<std::recursive_mutex> lock(Console_OutputLock());
    if (!g_fileLinesHeld && write) return;
    g_fileLinesHeld = false;
    const char* files[] = {g_ConsoleOutputFile, g_ConsoleDebugOutputFile};
    for (int i = 0; i < 2; ++i) {
        if (write && files[i] && !g_heldFileLines[i].empty()) AppendToFile(files[i], g_heldFileLines[i].c_str());
        g_heldFileLines[i].clear();
    }
    // Dropped, the files take no later line either.
    if (!write) g_ConsoleOutputFile = g_ConsoleDebugOutputFile = nullptr;
}

void TConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

std::recursive_mutex& Console_OutputLock() {
    static std::recursive_mutex lock;
    return lock;
}

void TConsole::OutputV(const char* format, va_list args) {
    if (!format) return;
    char line[kConsoleLineSize];
    std::vsnprintf(line, sizeof(line), format, args);
    std::lock_guard<std::recursive_mutex> lock(Console_OutputLock());
    if (g_ConsoleHooks.logLine) g_ConsoleHooks.logLine(line);
    if (g_DebugOutputHooks.consoleEcho) g_DebugOutputHooks.consoleEcho(line);
    if (g_ConsoleOutputDebugString && g_ConsoleHooks.debugString) g_ConsoleHooks.debugString(line);
    const char* file = debug_ ? g_ConsoleDebugOutputFile : g_ConsoleOutputFile;
    if (file && g_fileLinesHeld) {
        std::string& held = g_heldFileLines[debug_ ? 1 : 0];
        if (held.size() < kHeldFileLinesMax) held += line;
    } else if (file) {
        AppendToFile(file, line);
    }
    WriteStdout(line);
}

TErrStreamConsole::TErrStreamConsole() : capacity_(kErrStreamInitialCapacity) {
    text_ = static_cast<char*>(MemoryManager_Alloc(capacity_, __FILE__, __LINE__, true));
    if (!text_) capacity_ = 0;
}

TErrStreamConsole::~TErrStreamConsole() {
    MemoryManager_FreeDefault(text_);
}

void TErrStreamConsole::Output(const char* format, ...) {
    if (!format) return;
    static char piece[kErrStreamPieceSize];  // main thread only
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    size_t have = text_ ? std::strlen(text_) : 0;
    size_t add = std::strlen(piece);
    if (have + add + 2 >= capacity_) {
        uint32_t grown = capacity_ + static_cast<uint32_t>(add) + 1024;
        char* moved = static_cast<char*>(MemoryManager_Realloc(text_, grown, __FILE__, __LINE__));
        if (!moved) return;  // the piece is lost, the text so far stays
        text_ = moved;
        capacity_ = grown;
    }
    std::memcpy(text_ + have, piece, add + 1);
}
