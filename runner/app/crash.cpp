#include "runner/app/crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>

#include "runner/core/compiled/frame.h"
#include "runner/core/error/console.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/files/save_area.h"

CrashOptions g_CrashOptions;
void (*Crash_ExitHook)(int code) = nullptr;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

[[noreturn]] void EndProcess(int code) {
    if (Crash_ExitHook) Crash_ExitHook(code);
    _exit(code);
}

void Write(int fd, const char* text) {
    if (!text) return;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void WriteScriptStack(int fd) {
    int guard = 0;
    for (const StackTraceFrame* f = StackTraceHead; f && guard < 4096; f = f->previous, ++guard) {
        char line[512];
        std::snprintf(line, sizeof(line), "%s (line %d)\n", f->name ? f->name : "<unknown>", f->line);
        Write(fd, line);
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "none";
    }
}

}  // namespace

std::string Crash_MakeUuid() {
    std::random_device device;
    std::mt19937_64 gen((static_cast<uint64_t>(device()) << 32) ^ device());
    uint8_t b[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t v = gen();
        std::memcpy(b + i, &v, 8);
    }
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::string Crash_WriteMinidump(const CrashInfo* info) {
    const std::string uuid = Crash_MakeUuid();
    if (DebugConsole) {
        DebugConsole->Output("CreateMiniDump called...\n");
        DebugConsole->Output("minidump - %s\n", uuid.c_str());
    }
    std::string folder = g_CrashOptions.folder.empty() ? SaveArea_GetPrefix() : g_CrashOptions.folder;
    if (folder.empty()) folder = "./";
    std::string path = folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += uuid + ".dmp";
    Directory_Create(folder.c_str());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::printf("CreateFile %s failed. Error: %u \n", path.c_str(), static_cast<unsigned>(errno));
        return std::string();
    }
    char head[256];
    std::snprintf(head, sizeof(head), "Crash report\nsignal: %d (%s)\naddress: %p\nkind: %s\n\n",
                  info ? info->signal : 0, SignalName(info ? info->signal : 0),
                  info ? info->address : nullptr, g_CrashOptions.full ? "full" : "normal");
    Write(fd, head);
    Write(fd, "Native backtrace:\n");
    void* frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);
    Write(fd, "\nScript stack:\n");
    WriteScriptStack(fd);
    ::close(fd);
    std::printf("Minidump created.\n");
    std::printf("Minidump filepath is %s.\n", path.c_str());
    std::fflush(stdout);
    return path;
}

void Crash_Filter(int signal, siginfo_t* info, void*) {
    // Another crash inside the handler ends the process at once.
    for (int s : kSignals) std::signal(s, SIG_DFL);
    Write(1, "\n");
    Write(1, "Exception detected during headless!\n");
    Write(1, "ZVL stack frame is!\n");
    int guard = 0;
    for (const StackTraceFrame* f = StackTraceHead; f && guard < 4096; f = f->previous, ++guard) {
        Write(1, f->name ? f->name : "<unknown>");
        Write(1, "\n");
    }
    if (StackTraceHead && StackTraceHead->name) {
        Write(1, "Failing function is\n");
        Write(1, StackTraceHead->name);
        Write(1, "\n");
    }
    CrashInfo crash{signal, info ? info->si_addr : nullptr};
    if (g_CrashOptions.enabled) Crash_WriteMinidump(&crash);
    char text[128];
    std::snprintf(text, sizeof(text), "Exception happened code=%08x address=%p\n",
                  static_cast<unsigned>(signal), crash.address);
    Write(2, text);
    EndProcess(1);
}

void Crash_FatalHook(int kind, const char* file, int line, const char* text) {
    char message[1024];
    std::snprintf(message, sizeof(message), "Error type %d at %s line %d in %s\n", kind, file ? file : "",
                  line, text ? text : "");
    Write(2, message);
    EndProcess(1);
}

void Crash_Install() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = Crash_Filter;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
    std::set_terminate([] { Crash_FatalHook(0, __FILE__, __LINE__, "terminate called"); });
}

void Crash_Uninstall() {
    for (int s : kSignals) std::signal(s, SIG_DFL);
}
