// Connects the frame body and the room changes to the areas that serve them (input, asynchronous
// results, the collector, the renderer and the least room drawing).
#pragma once

// Fills g_RunHooks and the room drawing's hooks; entries already filled are kept.
void Startup_WireRun();
