// Fills the hooks of lower areas that point at the frame body and the room changes.
#pragma once

struct FrameDriverHooks;

// Instances (depth changes), the room table (freeing the running room copies), the rooms (the
// carried persistent instances), the event dispatcher (whether the current room persists) and the
// event stages' room size and frame delta.
// Entries another area already filled in the event stages and the room's world hooks are kept.
void Run_InstallHooks();

// Fills the run's members of the frame driver's table (frame body, game running, waiting for the
// debugger, draw enabled, room change pending and its handling) and leaves the others as they are;
// start-up merges the table and installs it.
void Run_FillFrameDriverHooks(FrameDriverHooks* hooks);
