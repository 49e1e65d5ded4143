#include "runner/app/entry.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "runner/core/error/console.h"
#include "runner/core/error/console_lock.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/device/startup.h"
#include "runner/core/value/value.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/dialog/file_dialogs.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/support/file_write.h"
#include "runner/shell/support/support.h"
#include "runner/app/command_line.h"
#include "runner/app/crash.h"
#include "runner/app/flatten.h"
#include "platform/window/window.h"
#include "runner/app/startup.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/run/run.h"

namespace {

std::string g_programFolder;  // empty: the executable's folder
bool g_passBegun = false;
bool g_ownsProcess = false;

// A request to end (SIGTERM) ends the game at its next frame, as closing its window does. Whatever the
// runner is doing, it ends: a second request, or a game that has not reached its next frame within
// the grace time, ends the process at once, as the signal asks.
constexpr unsigned kTerminateGraceSeconds = 5;
volatile std::sig_atomic_t g_terminateRequested = 0;

void TerminateNow(int) {
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
}

void OnTerminateRequest(int) {
    g_terminateRequested = 1;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGALRM, TerminateNow);
    alarm(kTerminateGraceSeconds);
}

// Installed before the window layer starts, which then keeps it.
void InstallTerminateHandler() {
    g_terminateRequested = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminateRequest;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

// Looked at without waiting: a named pipe there is no game.
bool FileOpensForReading(const std::string& path) {
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = File_OpenRegular(path.c_str(), SIZE_MAX, &size, &status, &why);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::string MakeAbsolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    // A file that does not exist keeps its name under the working folder, so the message names it.
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) return path;
    return std::string(cwd) + "/" + path;
}

// A game that did not start says why on the error stream and ends the process with a failure code,
// in every mode: the player, a script or a test must be able to tell it from a game that ran.
// The game file a player picks when none was named: the open-file dialog over every file.
char* ChooseGameFileByDialog() {
    const char* picked = Dialog_GetOpenFileName("All Files (*.*)|*.*", "", nullptr, nullptr);
    return picked && *picked ? String_Duplicate(picked) : nullptr;
}

void ReportStartFailure() {
    const GameDataError& error = GameData_LastError();
    const std::string reason = !g_CommandLineRefusal.empty()            ? g_CommandLineRefusal
                               : error.failed && !error.message.empty() ? error.message
                                                                        : "Failed to load the game";
    // The console lines held for their files go there, unless a switch was refused: the file it
    // named may be one the run reads.
    Console_ReleaseFileLines(g_CommandLineRefusal.empty());
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
    // A game that cannot be found or linked is told to the player too, not only to the error stream.
    if (g_CommandLineRefusal.empty() && error.failed && error.fatal) Platform_ShowMessage(reason.c_str());
    std::lock_guard<std::recursive_mutex> lock(Console_OutputLock());
    if (g_ConsoleHooks.logLine) g_ConsoleHooks.logLine((reason + "\n").c_str());
    if (RunnerExitCode == 0) RunnerExitCode = 1;
}

}  // namespace

const std::string& Platform_GetExecutablePath() {
    static const std::string path = [] {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }();
    return path;
}

std::string Platform_GetExecutableFolder() {
    if (!g_programFolder.empty()) return g_programFolder;
    const std::string& path = Platform_GetExecutablePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void Runner_SetProgramFolder(const std::string& folder) {
    g_programFolder = folder;
    if (!g_programFolder.empty() && g_programFolder.back() != '/') g_programFolder += '/';
}

bool Runner_IsRunning() {
    return g_Run.running && g_MainWindow.running && !g_terminateRequested;
}

bool Runner_BeginPass(const char* commandLine) {
    g_RestartRequested = false;
    g_passBegun = true;
    InstallTerminateHandler();
    File_SetChooseGameFileFunction(ChooseGameFileByDialog);
    g_GameFileName.clear();
    const std::string preset = Platform_GetExecutableFolder() + "data.win";
    if (FileOpensForReading(preset)) g_GameFileName = preset;
    CommandLine_Parse(commandLine);
    CommandLine_Apply();
    // A playback needs nobody at a screen: without a display it runs in an off-screen window.
    if (g_CommandLine.playback && OsWindow_OffscreenWithoutDisplay())
        std::printf("No display found: playing back off-screen\n");

    g_CrashOptions.enabled = g_CommandLine.crashHandling;
    g_CrashOptions.full = g_CommandLine.fullDumps;
    g_CrashOptions.folder = g_CommandLine.minidumpDir;
    if (g_CrashOptions.enabled) Crash_Install();

    // Without a game the player may pick one, unless nobody is there to ask.
    if (g_GameFileName.empty() && !g_CommandLine.headless && !g_CommandLine.gameNamesNothing) {
        if (char* chosen = File_ChooseGameFile()) {
            g_GameFileName = chosen;
            MemoryManager_FreeDefault(chosen);
        }
    }
    g_GameFileName = MakeAbsolute(g_GameFileName);
    g_CommandLineRefusal.clear();
    const bool outputsUsable = CommandLine_CheckOutputs();
    g_MainWindow.running = true;
    if (!Runner_Init()) return false;
    // The finest scheduler resolution the system offers, for the frame sleeps.
    Timing_SetSchedulerResolution(1);
    if (outputsUsable)
        Runner_StartUp();
    else
        g_Startup.runStarted = false;
    // The save area is known now: a later crash report goes there.
    if (g_CrashOptions.enabled && g_CrashOptions.folder.empty()) Crash_Prepare();
    if (!g_Startup.runStarted) {
        ReportStartFailure();
        return true;
    }
    if (g_MainWindow.timerExists) Window_ArmFrameTimer();
    return true;
}

bool Runner_LoopStep() {
    if (!Runner_IsRunning()) return false;
    IO_SnapshotTouchSlots();
    if (g_MainWindow.timerDriven)
        Window_WaitFrameTimer(33000);
    else
        Run_FrameDriver();
    Win32_ProcessMessages();
    if (!g_CommandLine.screenshotFile.empty() && g_Run.frameCounter >= g_CommandLine.screenshotFrames) {
        const char* file = g_CommandLine.screenshotFile.c_str();
        // Looked at again as it is written: what the name leads to may have changed since the start.
        const std::string refusal = File_OutputRefusal(file);
        if (!refusal.empty() && MainConsole)
            MainConsole->Output("Screenshot refused: %s %s\n", file, refusal.c_str());
        if (refusal.empty() && GR_SaveScreenshot(file)) {
            std::printf("Screenshot saved to %s\n", file);
        } else {
            std::fprintf(stderr, "Unable to save the screenshot %s\n", file);
            // A script or a test waiting for the picture must be able to tell that none came.
            if (RunnerExitCode == 0) RunnerExitCode = 1;
        }
        g_CommandLine.screenshotFile.clear();
        g_Run.running = false;
    }
    return Runner_IsRunning();
}

bool Runner_EndPass() {
    if (!g_passBegun) return false;
    g_passBegun = false;
    // A headless run never ends its game: it only ran the first room's start.
    if (g_Startup.runStarted && !(g_CommandLine.headless && g_Run.running)) Run_GameEnd();
    Runner_End();
    Win32_PostQuit();
    const bool processEnds = g_ownsProcess && (g_terminateRequested || !CommandLine_RestartFollows());
    Runner_Shutdown(processEnds);
    CommandLine_BuildRestart();
    Run_Reset(processEnds);
    if (g_terminateRequested) {
        // Ended in time: nothing follows, and the grace timer has nothing left to end.
        alarm(0);
        return false;
    }
    return g_RestartRequested;
}

void Runner_SetOwnsProcess(bool owns) {
    g_ownsProcess = owns;
}

void Runner_Exit() {
    // The workers are joined, including those that stopped themselves after idling.
    delete g_JobManager;
    g_JobManager = nullptr;
    Timing_SetSchedulerResolution(0);
    Directory_DeleteTemporary();
}

void Runner_EndProcess(int code) {
    std::fflush(nullptr);
    // A worker may be deep in a job: it is not waited for.
    Timing_SetSchedulerResolution(0);
    Directory_DeleteTemporary();
    _exit(code);
}

int Runner_Main(int argc, const char* const* argv, const CompiledFunctionTable& functions) {
    Runner_SetCompiledFunctions(&functions);
    // The frame sleeper's final spin keeps the window's messages flowing.
    TimingSleepHooks sleep;
    sleep.pumpMessages = Win32_ProcessMessages;
    Timing_SetSleepHooks(sleep);
    g_CommandLineText = CommandLine_Join(argc, argv);
    Flatten_RepairFolder(".");
    do {
        if (!Runner_BeginPass(g_CommandLineText.c_str())) {
            Runner_Exit();
            return 1;
        }
        if (!g_Startup.runStarted) {
            // Nothing to run; a missing game or a name the executable cannot link ends here too.
            Runner_EndPass();
            Runner_Exit();
            return RunnerExitCode;
        }
        if (!g_CommandLine.headless)
            while (Runner_LoopStep()) {
            }
    } while (Runner_EndPass());
    Runner_Exit();
    // What the last pass left (the device, the window, the heap) goes with the process, not through
    // every library's static destructors.
    if (g_ownsProcess) Runner_EndProcess(RunnerExitCode);
    return RunnerExitCode;
}
