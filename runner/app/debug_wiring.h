// Start-up wiring of the profiler and the debugger link: their hooks in the lower layers, their
// start at run start and their end at game end and shutdown.
#pragma once

#include <cstdint>

struct FrameDriverHooks;

// A line for the IDE, queued only when the game data's debugger-off byte is clear.
void QueueForDebugger(uint16_t kind, const char* text);

// Installs the profiler's sections and the link's hooks; wraps the frame driver's frame start.
void Startup_WireDebug(FrameDriverHooks* frame);
// The start-up step that starts the link when the command line asks for it: its loopback server, the
// IDE's ping and the wait for the IDE during script preparation.
void Startup_DebugInitRemoteInterface();
// Run start: the profiler, unless the game data's debugger-off byte is set.
void Startup_DebugRunStart();
// End of the run (after the input's shutdown): the profiler's final report.
void Startup_DebugGameEnd();
// Shutdown: the link closes and the profiler frees its tables.
void Startup_DebugShutdown();
