// Connects the platform package to the running runner: its settings from the environment, its file
// in the save area, its log on the console, and its functions as an extension package built into
// the executable, reached by a game whose data file declares it.
#pragma once

void Startup_WireSteam();
// Writes what the platform has not written yet (the runner is shutting down).
void Steam_FlushAtShutdown();
