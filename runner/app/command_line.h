// The runner's command line: one text (argv is joined into one on this platform so that quoting
// reads the same everywhere), cut into tokens and read against the switch table. Each token is also
// kept for parameter_count / parameter_string. The restart builder makes the command line of the
// next pass of the restart loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bits of the audio debug flags the switches set.
constexpr uint32_t kAudioDebugFlagsDebugMode = 0x40000002u;
constexpr uint32_t kAudioDebugFlagsAudioDebug = 0x40000010u;

// The token buffer and the parameter list.
constexpr size_t kCommandLineTokenSize = 4096;  // 4095 bytes and the terminator
constexpr int32_t kCommandLineMaxParameters = 100;

// -monitor's words; any other value is a monitor's number.
constexpr int32_t kMonitorMain = -1, kMonitorSpan = -2;

// Every switch of the table. The parser resets the ones marked "owned" at its start; the others
// keep their value across passes and are replaced only by a later switch.
struct CommandLineSettings {
    // Owned: reset by every parse.
    bool executeCode = true;  // -oldexec clears it
    uint32_t audioDebugFlags = 0;
    bool debugMode = false;
    bool extensionCalls = true;  // -ext clears it
    bool recording = false;
    bool playback = false;
    bool audio = true;  // -noaudio clears it
    bool inAWindow = false;

    // Kept across passes.
    bool trace = false;
    bool vmTrace = false;
    bool noErrors = false;
    bool crashHandling = false;
    bool fullDumps = false;
    bool outputDebugString = false;
    bool steam = false;  // the external_* built-ins are not registered
    bool networkDebug = false;
    bool headless = false;
    bool wallpaper = false;
    bool noDirectInput = false;
    bool manualVSync = false;
    bool multiVB = false;
    bool noVB = false;
    int32_t sleepMargin = -1;  // -1: not given
    int32_t profileDumpCount = 0;
    int32_t debuggerPort = -1;       // -debuggerport: the debugger link's loopback port; -1 no link
    int32_t debuggerPingPort = -1;   // -debuggerping: the IDE's loopback port for the ping; -1 none
    bool debuggerWait = false;       // -debuggerwait: hold start-up until the IDE is there
    int32_t monitor = kMonitorMain;  // kMonitorMain, kMonitorSpan or a monitor's number
    bool monitorGiven = false;
    std::string minidumpDir;
    std::string gameFile;  // -game
    std::string exitGame;  // -exit
    std::string recordFile;
    std::string playbackFile;
    std::string outputFile;
    std::string debugOutputFile;
    std::string profileDumpFile;
    // -screenshot: the window's contents are saved as a PNG after this many drawn frames, then the
    // game ends (an off-screen run shows what it drew this way).
    std::string screenshotFile;
    int32_t screenshotFrames = 60;
    // What refuses the start: a -screenshotframes value that is no count of frames (as given), and
    // -game naming nothing.
    std::string screenshotFramesRefused;
    bool gameNamesNothing = false;
    // -screenshot given with no name ("" or the last token): no picture could end the run.
    bool screenshotNamesNothing = false;
};
// The most frames -screenshotframes may ask for: over four hours at 60 frames a second.
constexpr int32_t kScreenshotFramesMax = 1000000;
extern CommandLineSettings g_CommandLine;

// The command-line text of the pass (UTF-8) and the game file the pass runs (absolute once the
// entry made it so).
extern std::string g_CommandLineText;
extern std::string g_GameFileName;
// Set by CommandLine_BuildRestart when another pass must run.
extern bool g_RestartRequested;

// Joins argv into one command-line text: each argument is quoted when it holds a blank or is empty.
std::string CommandLine_Join(int argc, const char* const* argv);

// Reads the token at text[position...] into the token buffer (skipping leading characters below
// "!"; a double quote toggles quoting and is not copied) and appends it to the parameter list.
// Answers the position after the token. A token longer than the buffer keeps its first 4095 bytes;
// tokens past the hundredth are read but not listed.
size_t CommandLine_NextToken(size_t position, const char* text);
// The token the last CommandLine_NextToken read.
const char* CommandLine_Token();

// Parses the text against the switch table (null: only the reset of the owned switches).
void CommandLine_Parse(const char* text);

// The parameter list the last parse made (what parameter_count / parameter_string give).
int32_t CommandLine_ParameterCount();
const char* CommandLine_Parameter(int32_t index);

// A game change asked for by the game itself: the runner restarts on newGame and, when returnTo is
// not empty, comes back to returnTo when that game ends.
void CommandLine_RequestGameChange(const char* newGame, const char* returnTo);
bool CommandLine_GameChangePending();

// Builds the command line of the next pass: a pending game change first, else the -exit game.
// Sets g_RestartRequested when a pass must follow; otherwise changes nothing.
void CommandLine_BuildRestart();
// Whether CommandLine_BuildRestart will ask for another pass.
bool CommandLine_RestartFollows();

// Checks the files the switches write before anything is written: a console file that cannot take
// the lines is left out with a line; a screenshot that could not be saved there (a folder, a pipe
// or a device, the game's data file, a missing folder) refuses the start: false, with
// g_CommandLineRefusal saying why.
bool CommandLine_CheckOutputs();
extern std::string g_CommandLineRefusal;
// Once the data file's header has named the save area, and before the game runs or any output is
// opened: a recording (or its companion) that cannot be written, and any output (-output,
// -debugoutput, -screenshot) that is a file the run reads or writes (the data file and the files
// beside it, any name in the save area) refuses the start, false with g_CommandLineRefusal saying
// which and why. The console lines held until then
// go to their files when the start goes on, and are dropped when it is refused.
bool CommandLine_CheckRunOutputs();

// Applies the parsed switches to the subsystems that read them (consoles, error form, data-file
// loader, pre-graphics settings).
void CommandLine_Apply();
