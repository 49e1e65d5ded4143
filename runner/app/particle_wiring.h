// The particle area's place in start-up, the data-file walk and shutdown.
#pragma once

#include "runner/library/general/general.h"

void Particles_Install();
void Particles_FillDebugHooks(DebugEventHooks* debug);
// Before each walk of the game data: every type, system and asset of a previous load goes.
void Particles_BeforeLoad();
void Particles_Shutdown();
