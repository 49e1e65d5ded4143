#include "platform/dialog/dialog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const DialogDriver* g_driver = nullptr;

// ---- zenity ------------------------------------------------------------------------------------

// Runs zenity with an argument vector (no shell sees the text) and collects what it prints.
bool RunZenity(const std::string& program, const std::vector<std::string>& args, std::string* out,
               int* exitCode) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[256];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            out->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return *exitCode != 127;
}

int ZenityChoose(const std::string& caption, const std::string& text, const char* const* buttons, int count) {
    const std::string program = Dialog_FindZenity();
    if (program.empty()) return Dialog_ConsoleDriver()->choose(caption, text, buttons, count);
    // A question without its own two buttons: every button is an extra one that prints its label.
    std::vector<std::string> args = {"--question", "--switch", "--no-markup", "--title=" + caption,
                                     "--text=" + text};
    for (int i = 0; i < count; ++i) args.push_back(std::string("--extra-button=") + buttons[i]);
    std::string printed;
    int exitCode = 0;
    if (!RunZenity(program, args, &printed, &exitCode))
        return Dialog_ConsoleDriver()->choose(caption, text, buttons, count);
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
    for (int i = 0; i < count; ++i)
        if (printed == buttons[i]) return i;
    return -1;
}

// ---- console -----------------------------------------------------------------------------------

bool SameLabel(const std::string& typed, const char* label) {
    if (typed.size() != std::strlen(label)) return false;
    for (size_t i = 0; i < typed.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(typed[i])) !=
            std::tolower(static_cast<unsigned char>(label[i])))
            return false;
    return true;
}

int ConsoleChoose(const std::string& caption, const std::string& text, const char* const* buttons,
                  int count) {
    std::fprintf(stderr, "\n== %s ==\n%s\n", caption.c_str(), text.c_str());
    for (;;) {
        for (int i = 0; i < count; ++i) std::fprintf(stderr, "  %d) %s\n", i + 1, buttons[i]);
        std::fprintf(stderr, "Choose: ");
        std::fflush(stderr);
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) return -1;  // nobody to answer
        std::string typed(line);
        while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back()))) typed.pop_back();
        while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front()))) typed.erase(0, 1);
        char* end = nullptr;
        const long number = std::strtol(typed.c_str(), &end, 10);
        if (!typed.empty() && end && *end == 0 && number >= 1 && number <= count)
            return static_cast<int>(number - 1);
        for (int i = 0; i < count; ++i)
            if (SameLabel(typed, buttons[i])) return i;
    }
}

// ---- scripted ----------------------------------------------------------------------------------

DialogScript* g_script = nullptr;

int ScriptedChoose(const std::string&, const std::string& text, const char* const* buttons, int count) {
    if (!g_script) return -1;
    g_script->texts.push_back(text);
    std::string row;
    for (int i = 0; i < count; ++i) row += std::string(i ? "," : "") + buttons[i];
    g_script->offered.push_back(row);
    if (g_script->next >= g_script->answers.size()) return -1;
    const std::string& want = g_script->answers[g_script->next++];
    for (int i = 0; i < count; ++i)
        if (want == buttons[i]) return i;
    return -1;
}

const DialogDriver kZenity{"zenity", ZenityChoose};
const DialogDriver kConsole{"console", ConsoleChoose};
const DialogDriver kScripted{"scripted", ScriptedChoose};

}  // namespace

const DialogDriver* Dialog_ZenityDriver() {
    return &kZenity;
}

const DialogDriver* Dialog_ConsoleDriver() {
    return &kConsole;
}

const DialogDriver* Dialog_ScriptedDriver(DialogScript* script) {
    g_script = script;
    return &kScripted;
}

std::string Dialog_FindZenity() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) return std::string();
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    const char* at = path;
    for (;;) {
        const char* colon = std::strchr(at, ':');
        std::string folder(at, colon ? static_cast<size_t>(colon - at) : std::strlen(at));
        if (!folder.empty()) {
            const std::string candidate = folder + "/zenity";
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (!colon) break;
        at = colon + 1;
    }
    return std::string();
}

void Dialog_SetDriver(const DialogDriver* driver) {
    g_driver = driver;
}

const DialogDriver* Dialog_Driver() {
    if (g_driver) return g_driver;
    return Dialog_FindZenity().empty() ? &kConsole : &kZenity;
}

int Dialog_Choose(const std::string& caption, const std::string& text, const char* const* buttons,
                  int buttonCount) {
    if (!buttons || buttonCount <= 0) return -1;
    return Dialog_Driver()->choose(caption, text, buttons, buttonCount);
}
