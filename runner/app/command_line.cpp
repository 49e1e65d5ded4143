#include "runner/app/command_line.h"

#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/audio/runner/runner_audio.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/shell/input/input_recording.h"
#include "runner/shell/support/file_write.h"

CommandLineSettings g_CommandLine;
std::string g_CommandLineText;
std::string g_GameFileName;
bool g_RestartRequested = false;
std::string g_CommandLineRefusal;

namespace {

char g_token[kCommandLineTokenSize];
std::vector<std::string> g_parameters;

struct PendingGameChange {
    bool pending = false;
    std::string newGame;
    std::string returnTo;
};
PendingGameChange g_gameChange;

// A switch that takes a value reads the next token; at the end of the text the value is empty.
std::string NextValue(size_t* position, const char* text) {
    if (!text[*position]) return std::string();
    *position = CommandLine_NextToken(*position, text);
    return g_token;
}

// A port number from lowest to 65535; -1, with a line saying what stays off, for anything else.
int32_t PortValue(const char* name, const std::string& text, long lowest, const char* otherwise) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == 0 && value >= lowest && value <= 65535) return static_cast<int32_t>(value);
    if (MainConsole)
        MainConsole->Output("%s %s is no port from %ld to 65535: %s\n", name,
                            text.empty() ? "(nothing)" : text.c_str(), lowest, otherwise);
    return -1;
}

}  // namespace

std::string CommandLine_Join(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (i) line += ' ';
        const bool quote = !*arg || std::strpbrk(arg, " \t") != nullptr;
        if (quote) line += '"';
        // A quote inside an argument is kept as \", and the backslashes before it (or before the
        // closing quote) doubled, as the tokenizer reads them back.
        size_t backslashes = 0;
        for (const char* p = arg; *p; ++p) {
            if (*p == '\\') {
                ++backslashes;
                line += '\\';
                continue;
            }
            if (*p == '"') line.append(backslashes + 1, '\\');
            backslashes = 0;
            line += *p;
        }
        if (quote) line.append(backslashes, '\\') += '"';
    }
    return line;
}

size_t CommandLine_NextToken(size_t position, const char* text) {
    g_token[0] = 0;
    if (!text) return position;
    while (text[position] && static_cast<unsigned char>(text[position]) < '!') ++position;
    // Blanks at the end are no token; an empty quoted argument ("") is one.
    if (!text[position]) return position;
    size_t length = 0;
    bool quoted = false;
    const auto put = [&](char c) {
        if (length < kCommandLineTokenSize - 1) g_token[length++] = c;
    };
    for (; text[position]; ++position) {
        const unsigned char c = static_cast<unsigned char>(text[position]);
        if (c < '!' && !quoted) break;
        if (c == '\\') {
            // Backslashes before a quote: each pair is one backslash, and an odd one makes the quote a
            // character of the token; elsewhere they are themselves.
            size_t n = 0;
            while (text[position + n] == '\\') ++n;
            if (text[position + n] != '"') {
                for (size_t i = 0; i < n; ++i) put('\\');
                position += n - 1;
                continue;
            }
            for (size_t i = 0; i < n / 2; ++i) put('\\');
            position += n;
            if (n % 2 == 1) {
                put('"');
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        put(static_cast<char>(c));
    }
    g_token[length] = 0;
    if (g_parameters.size() < static_cast<size_t>(kCommandLineMaxParameters)) g_parameters.push_back(g_token);
    return position;
}

const char* CommandLine_Token() {
    return g_token;
}

int32_t CommandLine_ParameterCount() {
    return static_cast<int32_t>(g_parameters.size());
}

const char* CommandLine_Parameter(int32_t index) {
    if (index < 0 || index >= CommandLine_ParameterCount()) return nullptr;
    return g_parameters[static_cast<size_t>(index)].c_str();
}

void CommandLine_Parse(const char* text) {
    CommandLineSettings& s = g_CommandLine;
    s.executeCode = true;
    s.audioDebugFlags = 0;
    s.debugMode = false;
    s.extensionCalls = true;
    s.recording = false;
    s.playback = false;
    s.audio = true;
    s.inAWindow = false;
    s.screenshotNamesNothing = false;
    g_parameters.clear();
    if (!text) return;

    size_t at = 0;
    while (text[at]) {
        at = CommandLine_NextToken(at, text);
        const std::string token = g_token;
        if (token == "-debug") {
            // Only a game that was not named yet can be debugged from the command line.
            if (g_GameFileName.empty()) {
                s.debugMode = true;
                s.audioDebugFlags = kAudioDebugFlagsDebugMode;
            }
        } else if (token == "-trace") {
            s.trace = true;
        } else if (token == "-vmtrace") {
            s.vmTrace = true;
        } else if (token == "-ext") {
            s.extensionCalls = false;
        } else if (token == "-noerrors") {
            s.noErrors = true;
        } else if (token == "-oldexec") {
            s.executeCode = false;
        } else if (token == "-noaudio") {
            s.audio = false;
        } else if (token == "-inawindow") {
            s.inAWindow = true;
        } else if (token == "-minidump") {
            s.crashHandling = true;
            s.fullDumps = false;
        } else if (token == "-fullminidump") {
            s.crashHandling = true;
            s.fullDumps = true;
        } else if (token == "-outputdebugstring") {
            s.outputDebugString = true;
        } else if (token == "-minidumpdir") {
            s.minidumpDir = NextValue(&at, text);
        } else if (token == "-game") {
            s.gameFile = NextValue(&at, text);
            g_GameFileName = s.gameFile;
            s.gameNamesNothing = s.gameFile.empty();
        } else if (token == "-exit") {
            s.exitGame = NextValue(&at, text);
        } else if (token == "-dir" || token == "-kkdebugpath") {
            NextValue(&at, text);
        } else if (token == "-record") {
            s.recordFile = NextValue(&at, text);
            s.recording = true;
        } else if (token == "-playback") {
            s.playbackFile = NextValue(&at, text);
            s.playback = true;
        } else if (token == "-steam") {
            s.steam = true;
        } else if (token == "-audiodebug") {
            s.audioDebugFlags |= kAudioDebugFlagsAudioDebug;
        } else if (token == "-networkdebug") {
            s.networkDebug = true;
        } else if (token == "-output") {
            s.outputFile = NextValue(&at, text);
        } else if (token == "-debugoutput") {
            s.debugOutputFile = NextValue(&at, text);
        } else if (token == "-headless") {
            s.headless = true;
            s.crashHandling = true;
            s.fullDumps = false;
        } else if (token == "-profiledump") {
            s.profileDumpFile = NextValue(&at, text);
            s.profileDumpCount = std::atoi(NextValue(&at, text).c_str());
        } else if (token == "-debuggerport") {
            // The debugger link listens on this loopback port (0: one the system picks).
            s.debuggerPort =
                PortValue("-debuggerport", NextValue(&at, text), 0, "the debugger link stays off");
        } else if (token == "-debuggerping") {
            // The IDE waits for the link's ping on this loopback port.
            s.debuggerPingPort = PortValue("-debuggerping", NextValue(&at, text), 1, "no ping is sent");
        } else if (token == "-debuggerwait") {
            s.debuggerWait = true;
        } else if (token == "-screenshot") {
            s.screenshotFile = NextValue(&at, text);
            s.screenshotNamesNothing = s.screenshotFile.empty();
        } else if (token == "-screenshotframes") {
            const std::string value = NextValue(&at, text);
            char* end = nullptr;
            const long frames = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != 0 || frames < 1 || frames > kScreenshotFramesMax)
                s.screenshotFramesRefused = value.empty() ? "(nothing)" : value;
            else
                s.screenshotFrames = static_cast<int32_t>(frames);
        } else if (token == "-sleepmargin") {
            s.sleepMargin = std::atoi(NextValue(&at, text).c_str());
        } else if (token == "-multivb") {
            s.multiVB = true;
            s.noVB = false;
        } else if (token == "-novb") {
            s.noVB = true;
            s.multiVB = false;
        } else if (token == "-manualvsync") {
            s.manualVSync = true;
        } else if (token == "-nodirectinput") {
            s.noDirectInput = true;
        } else if (token == "-wallpaper") {
            s.wallpaper = true;
        } else if (token == "-monitor") {
            const std::string value = NextValue(&at, text);
            s.monitorGiven = true;
            if (value == "span")
                s.monitor = kMonitorSpan;
            else if (value == "main")
                s.monitor = kMonitorMain;
            else
                s.monitor = std::atoi(value.c_str());
        }
        // -software, -intel, -vanillaGFX, -compresstextures, -runTest, -nosteamrestart and every
        // unknown token (the program path among them) are accepted and do nothing.
    }
}

void CommandLine_Apply() {
    const CommandLineSettings& s = g_CommandLine;
    g_ConsoleOutputFile = s.outputFile.empty() ? nullptr : s.outputFile.c_str();
    g_ConsoleDebugOutputFile = s.debugOutputFile.empty() ? nullptr : s.debugOutputFile.c_str();
    g_ConsoleOutputDebugString = s.outputDebugString;
    // Until the outputs are checked against what the run reads, the console files take no line.
    if (g_ConsoleOutputFile || g_ConsoleDebugOutputFile) Console_HoldFileLines();
    g_VMTrace = s.vmTrace;
    g_VMCallTrace = s.trace;
    g_NewExecution = s.executeCode;
    InputStream_Configure(s.recording, s.recordFile, s.playback, s.playbackFile);
    if (!s.debugOutputFile.empty()) Console_EnableTrace();
    g_ErrorDialogsEnabled = !s.noErrors && !s.headless;
    g_RunnerHeadless = s.headless;
    Audio_SetEnabled(s.audio);
    g_GCSettings.enabled = !s.headless;
    g_GameDataSwitches.inAWindow = s.inAWindow;
    g_GameDataSwitches.liveWallpaper = s.wallpaper;
    g_ExtensionNativeCalls = s.extensionCalls;
    g_GameDataSwitches.headless = s.headless;
    if (s.multiVB || s.noVB) {
        g_PreGraphics.commandLineVertexBuffer = true;
        g_PreGraphics.singleVertexBuffer = !s.multiVB;
        g_PreGraphics.noVertexBuffer = s.noVB;
    }
    if (s.manualVSync) {
        g_PreGraphics.commandLineManualVSync = true;
        g_PreGraphics.manualVSync = true;
    }
    if (s.sleepMargin >= 0) {
        g_PreGraphics.commandLineSleepMargin = true;
        g_PreGraphics.sleepMargin = s.sleepMargin;
        g_SleepMargin = s.sleepMargin;
    }
    std::vector<const char*> tokens;
    for (const std::string& p : g_parameters) tokens.push_back(p.c_str());
    Param_Set(static_cast<int32_t>(tokens.size()), tokens.data());
}

bool CommandLine_CheckOutputs() {
    CommandLineSettings& s = g_CommandLine;
    if (s.gameNamesNothing && g_GameFileName.empty()) {
        g_CommandLineRefusal = "-game names no file";
        return false;
    }
    if (!s.screenshotFramesRefused.empty()) {
        g_CommandLineRefusal = "Screenshot refused: -screenshotframes " + s.screenshotFramesRefused +
                               " is no count of frames from 1 to " + std::to_string(kScreenshotFramesMax);
        return false;
    }
    // The game file counts as read from here on: no output may replace it, whatever name leads to it.
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = File_OpenRegular(g_GameFileName.c_str(), SIZE_MAX, &size, &status, &why);
    if (fd >= 0) {
        File_HoldInput(kHeldDataFile, fd);
        close(fd);
    }
    // What an earlier run held is no input of this one.
    for (const char* role : {kHeldGameFolder, kHeldSaveArea, kHeldStream, kHeldCompanion})
        File_ReleaseInput(role);
    // So do the files beside it (its audio groups, the translation table, the fonts' side files), and
    // a stream played back with its companion.
    const size_t slash = g_GameFileName.rfind('/');
    if (slash != std::string::npos)
        File_HoldFolder(kHeldGameFolder, slash == 0 ? "/" : g_GameFileName.substr(0, slash).c_str());
    if (s.playback && !s.playbackFile.empty()) {
        File_HoldInputFile(kHeldStream, s.playbackFile.c_str());
        File_HoldInputFile(kHeldCompanion, (s.playbackFile + ".run").c_str());
    }
    if (s.screenshotNamesNothing) {
        g_CommandLineRefusal = "Screenshot refused: -screenshot names no file";
        return false;
    }
    // A console file that is one the run reads refuses the start; one that cannot take the lines is
    // left out, and the lines still reach standard output.
    const struct {
        const char* name;
        std::string& file;
        const char*& target;
    } consoles[] = {{"-output", s.outputFile, g_ConsoleOutputFile},
                    {"-debugoutput", s.debugOutputFile, g_ConsoleDebugOutputFile}};
    for (const auto& c : consoles) {
        if (c.file.empty()) continue;
        const std::string input = File_InputRefusal(c.file.c_str());
        if (!input.empty()) {
            g_CommandLineRefusal = "Console output refused: " + std::string(c.name) + " " + c.file + " " + input;
            Console_ReleaseFileLines(false);
            return false;
        }
        const std::string refusal = File_OutputRefusal(c.file.c_str());
        if (refusal.empty()) continue;
        c.target = nullptr;
        if (MainConsole)
            MainConsole->Output("%s %s %s: the console's lines are not written to it\n", c.name,
                                c.file.c_str(), refusal.c_str());
        c.file.clear();
    }
    if (!s.screenshotFile.empty()) {
        const std::string refusal = File_OutputRefusal(s.screenshotFile.c_str());
        if (!refusal.empty()) {
            g_CommandLineRefusal = "Screenshot refused: " + s.screenshotFile + " " + refusal;
            return false;
        }
    }
    return true;
}

bool CommandLine_CheckRunOutputs() {
    const CommandLineSettings& s = g_CommandLine;
    // A recording refused for any reason is refused here, before a frame runs; the console files and
    // the screenshot only for being a file the run reads (the early check said the rest).
    const bool recording = s.recording && !s.playback;
    const struct {
        const char* refused;
        std::string file;
        bool anyReason;
    } outputs[] = {
        {"Recording refused: ", recording ? (s.recordFile.empty() ? "-record" : s.recordFile) : "", true},
        {"Recording refused: ", recording && !s.recordFile.empty() ? s.recordFile + ".run" : "", true},
        {"Console output refused: -output ", s.outputFile, false},
        {"Console output refused: -debugoutput ", s.debugOutputFile, false},
        {"Screenshot refused: ", s.screenshotFile, false},
    };
    for (const auto& o : outputs) {
        if (o.file.empty()) continue;
        const bool unnamed = o.anyReason && s.recordFile.empty();
        const std::string why = unnamed       ? std::string("names no file")
                                : o.anyReason ? File_OutputRefusal(o.file.c_str())
                                              : File_InputRefusal(o.file.c_str());
        if (why.empty()) continue;
        g_CommandLineRefusal = o.refused + o.file + " " + why;
        Console_ReleaseFileLines(false);
        return false;
    }
    Console_ReleaseFileLines(true);
    return true;
}

void CommandLine_RequestGameChange(const char* newGame, const char* returnTo) {
    g_gameChange.pending = newGame && *newGame;
    g_gameChange.newGame = newGame ? newGame : "";
    g_gameChange.returnTo = returnTo ? returnTo : "";
}

bool CommandLine_GameChangePending() {
    return g_gameChange.pending;
}

bool CommandLine_RestartFollows() {
    return g_gameChange.pending || !g_CommandLine.exitGame.empty();
}

void CommandLine_BuildRestart() {
    if (g_gameChange.pending) {
        std::string line = "-game \"" + g_gameChange.newGame + "\"";
        if (!g_gameChange.returnTo.empty()) {
            line += " -exit \"" + g_gameChange.returnTo + "\"";
            if (MainConsole) MainConsole->Output("%s\n", line.c_str());
        }
        if (line.size() > kCommandLineTokenSize - 1) line.resize(kCommandLineTokenSize - 1);
        g_CommandLineText = line;
        g_gameChange = PendingGameChange{};
        g_RestartRequested = true;
        return;
    }
    if (!g_CommandLine.exitGame.empty()) {
        g_CommandLineText = "-game \"" + g_CommandLine.exitGame + "\"";
        g_CommandLine.exitGame.clear();
        // The game we return to works out its own save area and name.
        SaveArea_Reset();
        g_RestartRequested = true;
    }
}
