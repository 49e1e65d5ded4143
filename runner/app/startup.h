// Start-up of one pass of the runner: the one-time initialisation (Runner_Init), the start-up proper
// with its console steps (Runner_StartUp), graphics start, the splash, run start and the resets that
// make the next pass start clean.
#pragma once

#include <cstdint>
#include <string>

struct CompiledFunctionTable;
struct RValue;

// The compiled functions the data file's CODE entries are linked to (kept for every pass).
void Runner_SetCompiledFunctions(const CompiledFunctionTable* table);

// Installs every subsystem's chunk readers, preparation steps, built-in groups and hooks. Done by
// Runner_Init; safe to call again.
void Startup_InstallAll();
// Names the save area from the data file's header (its game name, the roaming flag) and holds it as
// the run's: no output may take a name in it. Done as soon as the header is read, before any output
// is opened, and again by the general chunk's reader.
void Startup_HoldSaveArea();

// The run state of start-up that the frame and the built-ins read.
struct StartupState {
    bool graphicsReady = false;
    bool gameLoaded = false;  // LoadGameData and PrepareGame succeeded
    bool runStarted = false;  // Run_Start ran
    int64_t startTime = 0;    // seconds since 1970
    bool timeBasedFrames = false;
};
extern StartupState g_Startup;

// The caption texts of the run (caption_score, caption_lives, caption_health).
struct RunCaptions {
    std::string score;
    std::string lives;
    std::string health;
};
extern RunCaptions g_RunCaptions;

// Sound and gamepads start on a thread of their own while the main thread makes the pages' shaders:
// their platform start waits on sound servers and device scans. Begun by Runner_StartUp once the
// data file's sounds are read; PrepareGame's steps for them (Startup_AwaitAudio, then
// Startup_AwaitGamepads) wait for that thread, or start them in place when nothing was begun. The
// main bus struct, a collected object, is made on the main thread by Startup_AwaitAudio.
void Startup_BeginAudioAndGamepads();
bool Startup_AwaitAudio();
void Startup_AwaitGamepads();

// False when a script exception escaped.
bool Runner_Init();
void Runner_StartUp();
// "GR_D3D_Init()": the graphics device for the main window; false when no device was made.
bool Graphics_Init();
void Run_Start();
void Game_Prepare();
void Run_Init();
// The pass's state forgotten and its collected objects freed; when the process ends next
// (processEnds), the objects are left to the system with the rest of the memory.
void Run_Reset(bool processEnds = false);
void Runner_End();
// The end-of-pass clean-up of every subsystem. When the process ends next (processEnds), what only
// gives memory, the device and a windowed window back is left to the system, which takes it all
// back at once; everything that writes, closes or stops a thread still runs.
void Runner_Shutdown(bool processEnds);

// The splash: splash.png in the program folder, five frames, a wait before every frame but the first
// of the process. The wait is injectable so that tests never sleep.
bool Splash_IsAvailable();
void Splash_Draw(int32_t frame);
void Splash_SetWait(void (*wait)(int32_t milliseconds));
// The folder splash.png is looked for in (default: the executable's folder).
void Splash_SetFolder(const std::string& folder);
// Frames the splash drew since the process started (tests).
int32_t Splash_FramesDrawn();
