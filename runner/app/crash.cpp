#include "runner/app/crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>

#include "runner/core/compiled/frame.h"
#include "runner/shell/files/save_area.h"

CrashOptions g_CrashOptions;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathSize = 4096;

// Made at install time, so that the handler only copies bytes and calls write(2): a crash may
// strike inside the allocator or while another thread holds a stdio or runner lock.
struct PreparedReport {
    bool ready = false;
    char folder[kPathSize] = {};
    char path[kPathSize] = {};
    char uuid[40] = {};
};
PreparedReport g_report;

[[noreturn]] void EndProcess(int code) {
    _exit(code);
}

// False, with errno saying why, when the text did not all go out.
bool Write(int fd, const char* text) {
    if (!text) return true;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A fixed line on the stack, built without the allocator or stdio; text past its end is cut.
class SafeLine {
  public:
    SafeLine& Add(const char* text) {
        for (const char* p = text ? text : ""; *p && length_ < sizeof(text_) - 1; ++p) text_[length_++] = *p;
        text_[length_] = 0;
        return *this;
    }
    SafeLine& Decimal(long long value) {
        char digits[24];
        int n = 0;
        unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                         : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0) digits[n++] = '-';
        char text[24];
        for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        text[n] = 0;
        return Add(text);
    }
    // Lower-case hex, at least minDigits wide.
    SafeLine& Hex(unsigned long long value, int minDigits) {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value || n < minDigits);
        char text[20];
        for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        text[n] = 0;
        return Add(text);
    }
    SafeLine& Pointer(const void* p) { return Add("0x").Hex(reinterpret_cast<uintptr_t>(p), 1); }
    const char* Text() const { return text_; }
    bool WriteTo(int fd) const { return Write(fd, text_); }

  private:
    char text_[1024] = {};
    size_t length_ = 0;
};

void CopyText(char* to, size_t size, const char* from) {
    size_t n = 0;
    for (; from && from[n] && n < size - 1; ++n) to[n] = from[n];
    to[n] = 0;
}

// Creates the folder and its missing parents with mkdir(2) only.
void MakeFolders(const char* folder) {
    char path[kPathSize];
    CopyText(path, sizeof(path), folder);
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = 0;
        mkdir(path, 0755);
        *p = '/';
    }
    mkdir(path, 0755);
}

bool WriteScriptStack(int fd) {
    int guard = 0;
    for (const StackTraceFrame* f = g_StackTraceHead; f && guard < 4096; f = f->previous, ++guard)
        if (!SafeLine()
                 .Add(f->name ? f->name : "<unknown>")
                 .Add(" (line ")
                 .Decimal(f->line)
                 .Add(")\n")
                 .WriteTo(fd))
            return false;
    return true;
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

// Writes the report to the prepared path; safe inside a signal handler.
bool WriteReport(const CrashInfo* info) {
    Write(1, "CreateMiniDump called...\n");
    SafeLine().Add("minidump - ").Add(g_report.uuid).Add("\n").WriteTo(1);
    MakeFolders(g_report.folder);
    const int fd = ::open(g_report.path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SafeLine()
            .Add("CreateFile ")
            .Add(g_report.path)
            .Add(" failed. Error: ")
            .Decimal(errno)
            .Add(" \n")
            .WriteTo(1);
        return false;
    }
    const int signal = info ? info->signal : 0;
    // A report cut short (a full disk, a size limit) is said to have failed, with the reason.
    bool written = SafeLine()
                       .Add("Crash report\nsignal: ")
                       .Decimal(signal)
                       .Add(" (")
                       .Add(SignalName(signal))
                       .Add(")\naddress: ")
                       .Pointer(info ? info->address : nullptr)
                       .Add("\nkind: ")
                       .Add(g_CrashOptions.full ? "full" : "normal")
                       .Add("\n\n")
                       .WriteTo(fd) &&
                   Write(fd, "Native backtrace:\n");
    if (written) {
        void* frames[128];
        const int count = backtrace(frames, 128);
        backtrace_symbols_fd(frames, count, fd);
        written = Write(fd, "\nScript stack:\n") && WriteScriptStack(fd);
    }
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written)
        Write(1, "Minidump created.\n");
    else
        SafeLine().Add("MiniDumpWriteDump failed. Error: ").Decimal(error).Add(" \n").WriteTo(1);
    SafeLine().Add("Minidump filepath is ").Add(g_report.path).Add(".\n").WriteTo(1);
    return written;
}

void ResetSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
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

void Crash_Prepare() {
    std::string folder = g_CrashOptions.folder.empty() ? SaveArea_GetPrefix() : g_CrashOptions.folder;
    if (folder.empty()) folder.push_back('.');
    std::string path = folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    const std::string uuid = Crash_MakeUuid();
    path += uuid + ".dmp";
    // The handler reads these while they change only when no crash is being handled.
    g_report.ready = false;
    CopyText(g_report.folder, sizeof(g_report.folder), folder.c_str());
    CopyText(g_report.path, sizeof(g_report.path), path.c_str());
    CopyText(g_report.uuid, sizeof(g_report.uuid), uuid.c_str());
    g_report.ready = true;
}

std::string Crash_WriteMinidump(const CrashInfo* info) {
    Crash_Prepare();
    return WriteReport(info) ? std::string(g_report.path) : std::string();
}

void Crash_Filter(int signal, siginfo_t* info, void*) {
    // Another crash inside the handler ends the process at once.
    ResetSignals();
    Write(1, "\n");
    Write(1, "Exception detected during headless!\n");
    Write(1, "ZVL stack frame is!\n");
    int guard = 0;
    for (const StackTraceFrame* f = g_StackTraceHead; f && guard < 4096; f = f->previous, ++guard) {
        Write(1, f->name ? f->name : "<unknown>");
        Write(1, "\n");
    }
    if (g_StackTraceHead && g_StackTraceHead->name) {
        Write(1, "Failing function is\n");
        Write(1, g_StackTraceHead->name);
        Write(1, "\n");
    }
    CrashInfo crash{signal, info ? info->si_addr : nullptr};
    if (g_CrashOptions.enabled && g_report.ready) WriteReport(&crash);
    SafeLine()
        .Add("Exception happened code=")
        .Hex(static_cast<unsigned>(signal), 8)
        .Add(" address=")
        .Pointer(crash.address)
        .Add("\n")
        .WriteTo(2);
    EndProcess(1);
}

void Crash_FatalHook(int kind, const char* file, int line, const char* text) {
    SafeLine()
        .Add("Error type ")
        .Decimal(kind)
        .Add(" at ")
        .Add(file)
        .Add(" line ")
        .Decimal(line)
        .Add(" in ")
        .Add(text)
        .Add("\n")
        .WriteTo(2);
    EndProcess(1);
}

void Crash_Install() {
    Crash_Prepare();
    // The first backtrace loads the unwinder, which allocates; do it now rather than in the handler.
    void* frames[4];
    backtrace(frames, 4);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = Crash_Filter;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
    std::set_terminate([] { Crash_FatalHook(0, __FILE__, __LINE__, "terminate called"); });
}

void Crash_Uninstall() {
    ResetSignals();
}
