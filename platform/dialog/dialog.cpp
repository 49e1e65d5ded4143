#include "platform/dialog/dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const DialogDriver* g_driver = nullptr;
std::atomic<uint64_t> g_cancelGeneration{0};
std::atomic<int> g_consoleFd{STDIN_FILENO};

// What zenity may print before the rest is ignored; answers are cut far below this anyway.
constexpr size_t kMaxPrinted = 64 * 1024;
constexpr int kPollSliceMs = 100;

// The generation the dialog being asked on this thread belongs to.
thread_local uint64_t t_askGeneration = 0;

bool Cancelled(uint64_t generation) {
    return g_cancelGeneration.load() != generation;
}

// Waits until fd can be read; false when the dialog was cancelled meanwhile or fd failed.
bool WaitReadable(int fd, uint64_t generation) {
    for (;;) {
        if (Cancelled(generation)) return false;
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, kPollSliceMs);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// Runs zenity with an argument vector (no shell sees the text) and collects what it prints, at most
// kMaxPrinted bytes. A cancelled dialog ends the child.
bool RunZenity(const std::string& program, const std::vector<std::string>& args, std::string* out,
               int* exitCode) {
    const uint64_t generation = t_askGeneration;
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
    bool cancelled = false;
    for (;;) {
        if (!WaitReadable(pipeFds[0], generation)) {
            cancelled = Cancelled(generation);
            break;
        }
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            const size_t room = kMaxPrinted - std::min(kMaxPrinted, out->size());
            out->append(buffer, std::min(room, static_cast<size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    if (cancelled) kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (cancelled) return false;
    return *exitCode != 127;
}

void TrimLineEnd(std::string* s) {
    while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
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
    TrimLineEnd(&printed);
    for (int i = 0; i < count; ++i)
        if (printed == buttons[i]) return i;
    return -1;
}

// "description|pattern;pattern|..." as zenity's filters, "description | pattern pattern".
std::vector<std::string> ZenityFilters(const std::string& filter) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= filter.size()) {
        const size_t bar = filter.find('|', at);
        parts.push_back(filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    std::vector<std::string> args;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        if (patterns.empty()) continue;
        args.push_back("--file-filter=" + (parts[i].empty() ? patterns : parts[i]) + " | " + patterns);
    }
    return args;
}

// The login as two dialogs, as zenity's form takes no defaults: the user name in an entry that
// holds the default one, then the password in a hidden entry. The default password never goes on
// the child's command line, where any user of the machine could read it: an empty password field
// keeps it instead, as the text under the field says.
bool ZenityLogin(const std::string& program, const DialogRequest& r, DialogAnswer* a) {
    std::string printed;
    int exitCode = 0;
    if (!RunZenity(program, {"--entry", "--title=Login", "--text=Username", "--entry-text=" + r.defaultText},
                   &printed, &exitCode) ||
        exitCode != 0)
        return false;
    TrimLineEnd(&printed);
    a->text = printed;
    printed.clear();
    const std::string prompt =
        r.defaultPassword.empty() ? "Password" : "Password (leave empty to keep the default)";
    const bool ok = RunZenity(program, {"--entry", "--hide-text", "--title=Login", "--text=" + prompt},
                              &printed, &exitCode) &&
                    exitCode == 0;
    TrimLineEnd(&printed);
    if (ok) a->password = printed.empty() ? r.defaultPassword : printed;
    std::fill(printed.begin(), printed.end(), '\0');
    return ok;
}

bool ZenityAsk(const DialogRequest& r, DialogAnswer* a) {
    const std::string program = Dialog_FindZenity();
    if (program.empty()) return Dialog_ConsoleDriver()->ask(r, a);
    std::vector<std::string> args;
    switch (r.kind) {
        case DIALOG_INPUT:
            args = {"--entry", "--title=" + r.caption, "--text=" + r.text, "--entry-text=" + r.defaultText};
            break;
        case DIALOG_QUESTION:
            args = {"--question",       "--no-markup",    "--title=" + r.caption,
                    "--text=" + r.text, "--ok-label=Yes", "--cancel-label=No"};
            break;
        case DIALOG_MESSAGE:
            args = {"--info", "--no-markup", "--title=" + r.caption, "--text=" + r.text};
            break;
        case DIALOG_LOGIN:
            return ZenityLogin(program, r, a);
        case DIALOG_OPEN_FILE:
        case DIALOG_SAVE_FILE: {
            args = {"--file-selection"};
            if (!r.caption.empty()) args.push_back("--title=" + r.caption);
            if (r.kind == DIALOG_SAVE_FILE) {
                args.push_back("--save");
                args.push_back("--confirm-overwrite");
            }
            std::string name = r.folder.empty() ? r.defaultText : r.folder + "/" + r.defaultText;
            if (!name.empty()) args.push_back("--filename=" + name);
            for (std::string& f : ZenityFilters(r.filter)) args.push_back(std::move(f));
            break;
        }
    }
    std::string printed;
    int exitCode = 0;
    if (!RunZenity(program, args, &printed, &exitCode)) return false;
    TrimLineEnd(&printed);
    if (r.kind == DIALOG_MESSAGE) return exitCode == 0 || exitCode == 1;  // shown, then closed
    if (exitCode != 0) return false;
    if (r.kind != DIALOG_QUESTION) {
        a->text = printed;
    }
    return true;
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

// Reads one line from fd (without its line feed), keeping at most max bytes of it; false at the end
// of the input with nothing read, on a failure, or when the dialog was cancelled.
bool ReadLine(int fd, size_t max, std::string* line, uint64_t generation) {
    line->clear();
    bool any = false;
    for (;;) {
        if (!WaitReadable(fd, generation)) return false;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return any;
        any = true;
        if (c == '\n') break;
        if (line->size() < max) line->push_back(c);
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// Reads a password with the terminal's echo off when fd is a terminal.
bool ReadSecret(int fd, size_t max, std::string* line, uint64_t generation) {
    termios saved;
    const bool tty = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSANOW, &quiet);
    }
    const bool ok = ReadLine(fd, max, line, generation);
    if (tty) {
        tcsetattr(fd, TCSANOW, &saved);
        std::fputc('\n', stderr);
    }
    return ok;
}

void Prompt(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

bool YesNo(int fd, uint64_t generation, bool* yes) {
    std::string line;
    for (;;) {
        Prompt("Yes or No: ");
        if (!ReadLine(fd, 16, &line, generation)) return false;
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (line == "y" || line == "yes" || line == "1") return *yes = true, true;
        if (line == "n" || line == "no" || line == "0") return *yes = false, true;
    }
}

bool FolderOf(const std::string& path, std::string* folder) {
    const size_t slash = path.find_last_of('/');
    *folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st;
    return stat(folder->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ConsoleFile(const DialogRequest& r, DialogAnswer* a, int fd, uint64_t generation) {
    std::string line;
    for (;;) {
        Prompt(r.kind == DIALOG_OPEN_FILE ? "File to open (end of input cancels): "
                                          : "File to save (end of input cancels): ");
        if (!ReadLine(fd, kDialogAnswerMax, &line, generation)) return false;
        if (line.empty()) line = r.defaultText;
        if (line.empty()) continue;
        if (line[0] != '/' && !r.folder.empty()) line = r.folder + "/" + line;
        struct stat st;
        const bool exists = stat(line.c_str(), &st) == 0;
        if (r.kind == DIALOG_OPEN_FILE) {
            if (exists && S_ISREG(st.st_mode)) break;
            Prompt("No such file.\n");
            continue;
        }
        std::string folder;
        if (!FolderOf(line, &folder)) {
            Prompt("No such folder.\n");
            continue;
        }
        if (!exists) break;
        Prompt("The file exists; replace it? ");
        bool yes = false;
        if (!YesNo(fd, generation, &yes)) return false;
        if (yes) break;
    }
    a->text = line;
    return true;
}

bool ConsoleAsk(const DialogRequest& r, DialogAnswer* a) {
    const uint64_t generation = t_askGeneration;
    const int fd = g_consoleFd.load();
    std::fprintf(stderr, "\n== %s ==\n%s\n", r.kind == DIALOG_LOGIN ? "Login" : r.caption.c_str(),
                 r.text.c_str());
    std::string line;
    switch (r.kind) {
        case DIALOG_INPUT:
            std::fprintf(stderr,
                         "Answer (Enter keeps \"%s\", end of input cancels): ", r.defaultText.c_str());
            std::fflush(stderr);
            if (!ReadLine(fd, kDialogAnswerMax, &line, generation)) return false;
            a->text = line.empty() ? r.defaultText : line;
            return true;
        case DIALOG_QUESTION: {
            bool yes = false;
            return YesNo(fd, generation, &yes) && yes;
        }
        case DIALOG_MESSAGE:
            Prompt("Press Enter: ");
            ReadLine(fd, 0, &line, generation);
            return true;  // shown, whatever came back
        case DIALOG_LOGIN:
            std::fprintf(stderr, "User name (Enter keeps \"%s\"): ", r.defaultText.c_str());
            std::fflush(stderr);
            if (!ReadLine(fd, kDialogAnswerMax, &line, generation)) return false;
            a->text = line.empty() ? r.defaultText : line;
            Prompt("Password (Enter keeps the default): ");
            if (!ReadSecret(fd, kDialogAnswerMax, &line, generation)) return false;
            a->password = line.empty() ? r.defaultPassword : line;
            std::fill(line.begin(), line.end(), '\0');
            return true;
        case DIALOG_OPEN_FILE:
        case DIALOG_SAVE_FILE:
            return ConsoleFile(r, a, fd, generation);
    }
    return false;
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

bool ScriptedAsk(const DialogRequest& request, DialogAnswer* answer) {
    if (!g_script) return false;
    g_script->asked.push_back(request);
    if (g_script->nextReply >= g_script->replies.size()) return false;
    *answer = g_script->replies[g_script->nextReply++];
    return answer->confirmed;
}

const DialogDriver kZenity{"zenity", ZenityChoose, ZenityAsk, true};
const DialogDriver kConsole{"console", ConsoleChoose, ConsoleAsk, true};
const DialogDriver kScripted{"scripted", ScriptedChoose, ScriptedAsk, false};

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
    t_askGeneration = g_cancelGeneration.load();
    return Dialog_Driver()->choose(caption, text, buttons, buttonCount);
}

void Dialog_CancelWaiting() {
    ++g_cancelGeneration;
}

void Dialog_SetConsoleInput(int fd) {
    g_consoleFd = fd;
}

std::string Dialog_CutUtf8(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t cut = max;
    // Back off continuation bytes so that the last character stays whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string Dialog_CutUtf16Units(const std::string& text, size_t units) {
    size_t used = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // inside a character
        // Four-byte forms lie beyond the basic plane: a surrogate pair.
        const size_t width = c >= 0xF0 ? 2 : 1;
        if (used + width > units) return text.substr(0, i);
        used += width;
    }
    return text;
}

std::string Dialog_DefaultExtension(const std::string& filter) {
    const size_t bar = filter.find('|');
    if (bar == std::string::npos) return std::string();
    const size_t dot = filter.find('.', bar + 1);
    if (dot == std::string::npos) return std::string();
    const size_t end = filter.find_first_of("|;", dot + 1);
    std::string ext = filter.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    if (ext.find_first_of("*?") != std::string::npos) return std::string();
    return ext;
}

namespace {

void Wipe(std::string* s) {
    std::fill(s->begin(), s->end(), '\0');
    s->clear();
}

void Cancel(DialogAnswer* answer) {
    answer->confirmed = false;
    Wipe(&answer->text);
    Wipe(&answer->password);
}

}  // namespace

uint64_t Dialog_CancelGeneration() {
    return g_cancelGeneration.load();
}

bool Dialog_Ask(const DialogRequest& in, DialogAnswer* answer) {
    return Dialog_Ask(in, answer, g_cancelGeneration.load());
}

bool Dialog_Ask(const DialogRequest& in, DialogAnswer* answer, uint64_t generation) {
    t_askGeneration = generation;
    Cancel(answer);
    const bool fileDialog = in.kind == DIALOG_OPEN_FILE || in.kind == DIALOG_SAVE_FILE;
    DialogRequest request = in;
    std::string folderBefore;
    if (fileDialog) {
        request.defaultText = Dialog_CutUtf8(request.defaultText, kDialogPathMax);
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) folderBefore = cwd;
    }
    const DialogDriver* driver = Dialog_Driver();
    const bool confirmed = driver->ask && driver->ask(request, answer);
    if (!folderBefore.empty() && chdir(folderBefore.c_str()) != 0) {
        // The folder went away meanwhile; the runner names its files by full path anyway.
    }
    if (!confirmed) {
        Cancel(answer);
        return false;
    }
    answer->confirmed = true;
    if (fileDialog) {
        Wipe(&answer->password);
        if (request.kind == DIALOG_SAVE_FILE && !answer->text.empty()) {
            const std::string ext = Dialog_DefaultExtension(request.filter);
            const size_t slash = answer->text.find_last_of('/');
            const std::string leaf =
                slash == std::string::npos ? answer->text : answer->text.substr(slash + 1);
            if (!ext.empty() && leaf.find('.') == std::string::npos) answer->text += "." + ext;
        }
        // A path the name buffer cannot hold would be cut into another file's name: refused.
        if (answer->text.empty() || answer->text.size() > kDialogPathMax) Cancel(answer);
        return answer->confirmed;
    }
    answer->text = Dialog_CutUtf8(Dialog_CutUtf16Units(answer->text, kDialogFieldUnits), kDialogAnswerMax);
    if (answer->password.size() > kDialogFieldUnits) {
        const std::string cut =
            Dialog_CutUtf8(Dialog_CutUtf16Units(answer->password, kDialogFieldUnits), kDialogAnswerMax);
        Wipe(&answer->password);
        answer->password = cut;
    }
    return true;
}
