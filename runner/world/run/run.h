// The game's heartbeat inside one frame: the frame body, the update stages, the pending changes
// applied after each stage, room changes (go to a room, restart, load, end), room start and room
// end with persistent instances, game start and game end, and the hooks a rollback session uses to
// step the game itself. Everything here runs on the main thread under the frame lock.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/error/error.h"

class CInstance;
class CRoom;
class CCode;
struct UpdateStageHooks;

// The pending room change. Built-ins only set it; the frame acts on it. It is the core's pending
// room code under this name, so the event gates of the lower layers see the same word.
constexpr int32_t kRoomChangeNone = -1;
constexpr int32_t kRoomChangeEndGame = -100;
constexpr int32_t kRoomChangeRestart = -200;
constexpr int32_t kRoomChangeLoadGame = -300;
constexpr int32_t kRoomChangeAbort = -400;  // game change, or a room that cannot be entered
inline int32_t& RoomChangeCode = PendingRoomCode;

// Instance flag of a persistent instance carried into this room: its create events already ran.
constexpr uint32_t kInstanceCarried = 0x100;
// Flags a carried instance drops on arrival (on-layer and both GUI-layer marks).
constexpr uint32_t kInstanceArrivalKeep = 0xF9FFFBFF;
// Flags that keep an instance from being carried: deleted, deactivated, persistent, stamped.
constexpr uint32_t kInstanceCarryMask = 0x100043;

// The run state that start-up resets (Run_Init / Game_Prepare) and the frame reads.
struct RunState {
    bool running = false;  // from game start until the game ends
    bool quitReceived = false;
    bool waitingForDebugger = false;
    bool waitingAcknowledged = false;
    int32_t currentRoomIndex = -1;
    int64_t frameCounter = 0;  // drawn frames
    bool drawEventsEnabled = true;
    int64_t frameBodyTime = 0;  // microseconds: the previous frame body's start
    int64_t frameDelta = 0;     // microseconds between the last two frame bodies
    bool gameEnding = false;    // the end-of-game code is running (game_end only sets the exit code)
    bool releaseBuild = false;  // the data file's release flag: no room-switch line for the debugger
    const char* pendingLoadFile = nullptr;  // game_load's file, for the -300 change (caller's text)
    int32_t transitionKind = 0;
};
extern RunState g_Run;

// Services of other areas that a frame calls; start-up fills them. Null entries do nothing (or
// answer false).
struct RunHooks {
    void (*flushRenderState)() = nullptr;
    void (*applyQueuedLoad)() = nullptr;     // game_load / game_load_buffer queued this frame
    void (*textureManagerFrame)() = nullptr;
    void (*drawRoom)() = nullptr;        // views, layers, Draw and Draw GUI events
    bool (*loadSavedGame)(const char* fileName) = nullptr;
    // Cameras of the room's views at room start and room end.
    void (*setUpRoomViews)() = nullptr;
    void (*dropUnkeptCameras)() = nullptr;
    void (*sizeApplicationSurface)() = nullptr;
    void (*effectsNotify)(const char* what) = nullptr;  // "room_start" / "room_end"
    void (*effectsReset)() = nullptr;
    void (*effectsClear)() = nullptr;
    void (*stopAudio)() = nullptr;
    void (*audioSyncUpkeep)() = nullptr;
    void (*resetCursor)() = nullptr;
    void (*renderStateDefaults)() = nullptr;
    void (*debugRoomSwitch)(const char* from, const char* to) = nullptr;

    // Frame-body pieces of other areas.
    void (*pauseEventUpkeep)() = nullptr;
    void (*profilerMarker)(const char* name, uint32_t colour, bool open) = nullptr;
    // Update stages of other areas (run in the fixed order of Run_Update).
    void (*networkEvents)() = nullptr;
    void (*effectsStep)() = nullptr;
    void (*spriteMessages)() = nullptr;
    void (*physicsStep)(double gameSpeed, bool someInstanceOnPath) = nullptr;
    void (*particles)() = nullptr;
    void (*wallpaperMessages)() = nullptr;
    void (*removeParticleSystem)(int32_t id) = nullptr;
    void (*particleDepths)() = nullptr;  // systems whose depth a script changed move to their layer
    // Room start and end pieces of other areas.
    void (*clearEffectParticles)() = nullptr;          // the two systems of the effect_create_* built-ins
    void (*removeRoomParticles)() = nullptr;           // room-bound particle systems at room end
    void (*reattachParticles)(CRoom* room) = nullptr;  // systems that outlive rooms
    void (*debuggerRestart)() = nullptr;
    // Game start and end pieces of other areas.
    void (*effectsInit)() = nullptr;
    void (*renderStatePopPush)() = nullptr;
    // Room end: a view's camera is kept when the room is persistent.
    void (*setCameraKept)(int32_t camera, bool kept) = nullptr;
    // Runs the queued end-of-game code with the global object as self and other, then empties the
    // queue; null: nothing queued.
    void (*runEndOfGameCode)() = nullptr;
    bool (*debuggerStopped)() = nullptr;  // the debugger holds the game: game_end does nothing
    void (*debugRestartNotice)() = nullptr;  // tells an attached debugger that the game restarts
    // Sprites: playback speed and its kind (1 frames per game frame, else per second); false when
    // the sprite does not exist.
    bool (*spritePlayback)(int32_t sprite, float* speed, int32_t* speedType) = nullptr;
    // A sprite made from a sequence advances its own position and answers true; false: an ordinary
    // sprite.
    bool (*advanceSequenceSprite)(CInstance* inst) = nullptr;
    // Lets the sprite's sequence wrap a position by its length; answers whether it wrapped, and the
    // image index a frames track gives for the position (negative: no frames track).
    bool (*sequenceWrap)(CInstance* inst, float* position, float* imageIndex) = nullptr;
    // Fires the sequence moments between two positions for the instance's layer element.
    void (*sequenceMoments)(CInstance* inst, float from, float to) = nullptr;
};
extern RunHooks g_RunHooks;

// Frame body and its pieces (a rollback callback calls the pieces in its own order).
void Run_FrameBody();
void Run_FrameBegin();
void Run_InputStep();
void Run_Update();
// The stages of one frame's update as the run hands them to the event stages, its hooks read now.
const UpdateStageHooks& Run_UpdateStages();
void Run_Draw();
void Run_CollectGarbage();

// Pending changes, applied after every stage.
void Run_ProcessPendingChanges();
void Run_RemoveFromPendingLists(CInstance* inst);
void Run_ClearPendingLists();
void Run_QueueActivationChange(CInstance* inst);
void Run_QueueObjectChange(CInstance* inst);
void Run_QueueDepthChange(CInstance* inst);
void Run_QueueParticleSystemRemoval(int32_t id);

// Room changes. Run_HandleRoomChange answers true when the game must end.
bool Run_HandleRoomChange();
void Room_Start(int32_t index, bool gameStart);
void Room_End(bool gameEnding);
void Room_Switch(int32_t index);
bool Run_GameStart();
void Run_GameEnd();
void Run_ResetPersistentLists();
// The running copy of a room (null when none exists: never entered, or not persistent).
CRoom* Run_GetLiveRoom(int32_t index);
// Deletes every running room copy and forgets the current room (game load, shutdown).
void Run_FreeLiveRooms();
// A saved game's rooms (by room index, taken over) replace the running copies without events; the
// instances of the old rooms go, those of the current room join their objects, the id map and their
// layers.
void Run_ReplaceLiveRooms(std::vector<CRoom*>* rooms, int32_t current);
// A room record let go of without events: its instances run no Clean Up, its views keep no cameras.
// The caller deletes it.
void Room_DiscardWithoutEvents(CRoom* room);
// How many instances wait in the carry list between a room end and the next room start, and each
// of them (null past the last).
int32_t Run_CarriedCount();
CInstance* Run_GetCarried(int32_t index);

// Requests that only set RoomChangeCode (with the console lines and errors the built-ins rely on).
void Room_RequestGoto(int32_t room, int32_t ignored = 0);
void Room_GotoNext();
void Room_GotoPrevious();
void Game_RequestRestart();
void Game_End();

// Animation of one instance per frame.
void Instance_AdvanceAnimation(CInstance* inst);
void Instance_SetSequenceFrame(CInstance* inst, float position, bool direct);

// Rollback hooks.
struct RunFrameContext {
    int64_t frame = 0;
    void* user = nullptr;  // the session's own data
};
using RunFrameCallback = void (*)(RunFrameContext* context);
void Run_SetFrameCallback(RunFrameCallback callback);
RunFrameContext* Run_GetFrameContext();
int64_t Run_GetFrameNumber();
void Run_SetFrameNumber(int64_t frame);
int64_t Run_GetConfirmedFrame();
void Run_SetConfirmedFrame(int64_t frame);
void Run_SetRollbackActive(bool active);
bool Run_GetRollbackActive();
void Run_SimulateStep(RunFrameContext* context);
