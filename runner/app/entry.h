// The runner's entry: flattened-name repair, then the restart loop. Each pass parses the command
// line, installs crash handling when asked, starts the runner, runs the main loop (no loop when
// headless) and shuts down; a restart asked for by -exit or a game change runs another pass.
#pragma once

#include <cstdint>
#include <string>

struct CompiledFunctionTable;

// The whole program: answers the process exit code.
int Runner_Main(int argc, const char* const* argv, const CompiledFunctionTable& functions);

// The executable's full path, made once.
const std::string& Platform_GetExecutablePath();
// The folder of the executable with a trailing "/".
std::string Platform_GetExecutableFolder();

// The pieces of one pass, for the entry and the end-to-end harness.
// Begins a pass on a command-line text: parse, crash handling, absolute game path, Runner_Init and
// Runner_StartUp. False when Runner_Init failed. A game that did not start has its reason written to the
// error stream and the exit code set to 1 (g_Startup.runStarted tells).
bool Runner_BeginPass(const char* commandLine);
// One pass of the main loop: copies the pointer slots, runs one frame (or waits on the frame timer),
// drains window messages. False once the running flag is clear.
bool Runner_LoopStep();
// Ends a pass: game end when the game ran, Runner_End, Runner_Shutdown, the restart decision and
// Run_Reset. Answers whether another pass follows.
bool Runner_EndPass();
// What the process does once no further pass follows: the scheduler resolution is given back and
// the temporary folder is deleted with everything in it.
void Runner_Exit();
// Called by the executable alone: its last pass ends the process (Runner_Shutdown leaves memory,
// the device and the window to the system, and Runner_Main ends with Runner_EndProcess). Passes
// run inside another program (the tests) free everything as before.
void Runner_SetOwnsProcess(bool owns);
// Ends the process at once after a fatal error or a game change: output flushed, the temporary
// folder gone. Other threads (mixer, streams, workers, collector) may still run, so no static
// destructor may run under them.
[[noreturn]] void Runner_EndProcess(int code);
// Whether the pass's game is running (the main loop's running flag); not once a request to end
// (SIGTERM) came, which a pass's start listens for.
bool Runner_IsRunning();
// Where the default data.win is looked for (default: the executable's folder).
void Runner_SetProgramFolder(const std::string& folder);
