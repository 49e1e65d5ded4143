#include "runner/shell/files/game_change.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "runner/core/error/console.h"
#include "runner/shell/job/shared_block.h"
#include "runner/shell/window/main_window.h"

extern char** environ;

GameChangeHooks g_GameChangeHooks{};

namespace {

[[noreturn]] void EndProcess(int code) {
    if (g_GameChangeHooks.exitProcess) g_GameChangeHooks.exitProcess(code);
    std::exit(code);
}

std::string OwnExecutable() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0 || n >= 1023) return std::string();
    return std::string(path, static_cast<size_t>(n));
}

}  // namespace

std::vector<std::string> Game_SplitArguments(const char* arguments) {
    std::vector<std::string> out;
    if (!arguments) return out;
    std::string current;
    bool inWord = false, quoted = false;
    for (const char* p = arguments; *p; ++p) {
        const char c = *p;
        if (c == '\\' && p[1] == '"') {
            current += '"';
            inWord = true;
            ++p;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord) out.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(current);
    return out;
}

void Game_Change(const char* program, const char* arguments, const char* workingDirectory) {
    if (!program) return;
    std::string executable = program;
    std::string workDir = workingDirectory ? workingDirectory : "";
    if (executable.empty()) {
        executable = OwnExecutable();
        if (executable.empty()) return;
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd))) return;
        // The given folder is taken relative to the current one.
        std::string joined = cwd;
        for (char c : workDir) joined += c == '\\' ? '/' : c;
        workDir = joined;
        MainConsole->Output("Setting workingdir to %s\n", workDir.c_str());
    }

    SharedRunnerBlock* block = SharedRunnerBlock_Get();
    if (block) Window_SavePlacement();
    SharedRunnerBlock_Publish();
    const int32_t counter = SharedRunnerBlock_ReadTakeOverCounter();

    std::vector<std::string> args = Game_SplitArguments(arguments);
    args.insert(args.begin(), executable);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    const int err = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        MainConsole->Output("CreateProcess() failed with error code: 0x%x\n", static_cast<unsigned>(err));
        SharedRunnerBlock_ClearHandle();
        return;
    }
    if (block) {
        block->newMainThreadId = static_cast<int32_t>(pid);
        if (block->fullscreen && !block->switchingFullscreen) {
            MainConsole->Output(
                "WARNING: game_change() called while in full-screen mode! This will not transition cleanly "
                "due to "
                "mode switching. Use of windowed/borderless full-screen is suggested instead.");
            if (g_GameChangeHooks.leaveFullscreen) g_GameChangeHooks.leaveFullscreen();
        }
    }
    if (g_GameChangeHooks.shutdownRunner) g_GameChangeHooks.shutdownRunner();
    // Wait for the new runner's signal, but not for ever: it may fail before taking over, and this
    // runner has already let go of its window and sound.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kGameChangeTakeOverMilliseconds);
    while (SharedRunnerBlock_IsShared() && SharedRunnerBlock_ReadTakeOverCounter() == counter) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // it ended without taking over
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EndProcess(0);
}
