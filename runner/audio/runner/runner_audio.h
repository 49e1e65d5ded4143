// What the runner asks of the audio library over a game's life: start it when the game is
// prepared, tick it every frame, stop every sound at game end and shut it down with the runner.
// With audio switched off (-noaudio) every call returns at once.
#pragma once

void Audio_SetEnabled(bool enabled);
bool Audio_IsEnabled();
// Starts the library; false when it could not start (the game then runs without sound).
bool Audio_Init();
void Audio_Shutdown();
void Audio_StopAll();
// Per-frame work: the library's tick, and the ended-playback records taken off its queue.
void Audio_Update();
// Per-stage sync-group work; the sync groups keep their own state inside the library for now.
void Audio_SyncGroupUpkeep();
// The audio system's status as an asynchronous System event; the event needs the data-structure
// maps of the built-in library, so nothing is posted until they exist.
void Audio_PostSystemStatus();
