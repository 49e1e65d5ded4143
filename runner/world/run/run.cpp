// The frame body, the update stages around the event stages of the objects layer, the pending
// changes applied between stages, the room-change requests and the rollback hooks.
#include "runner/sequences/playback_speed.h"
#include "runner/world/run/run.h"

#include <algorithm>
#include <vector>

#include "runner/core/code/profile_sections.h"
#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/video/video_player.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/collision/trees.h"
#include "runner/world/layer.h"
#include "runner/world/layer_builtins.h"
#include "runner/world/room.h"

RunState g_Run;
RunHooks g_RunHooks;

namespace {

// Depth changes are kept by instance id: an instance freed before the list is applied is then
// simply not found, whatever freed it.
std::vector<int32_t> g_DepthChanges;
std::vector<int32_t> g_ParticleRemovals;

RunFrameCallback g_FrameCallback = nullptr;
RunFrameContext g_FrameContext;
int64_t g_FrameNumber = 0;
int64_t g_ConfirmedFrame = 0;
bool g_RollbackActive = false;

template <typename F, typename... A>
void Call(F hook, A... args) {
    if (hook) hook(args...);
}

// Profiler markers of the frame's sections.
class Marker {
  public:
    Marker(const char* name, uint32_t colour) : name_(name), colour_(colour) {
        Call(g_RunHooks.profilerMarker, name_, colour_, true);
    }
    ~Marker() { Call(g_RunHooks.profilerMarker, name_, colour_, false); }
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;

  private:
    const char* name_;
    uint32_t colour_;
};

bool RemoveOne(PointerList& list, void* item) {
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.items[i] != item) continue;
        std::copy(list.items + i + 1, list.items + list.count, list.items + i);
        --list.count;
        return true;
    }
    return false;
}

bool RemoveOne(std::vector<int32_t>& list, int32_t id) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Stage 1: previous positions, path positions and animation of every active instance; answers
// whether one runs a timeline.
bool g_SomeInstanceOnPath = false;
bool PreviousPositions() {
    g_SomeInstanceOnPath = false;
    bool timelines = false;
    if (!g_RunRoom) return false;
    for (CInstance* inst = g_RunRoom->active.first; inst;) {
        CInstance* next = inst->roomNext;
        if (!(inst->instFlags & (InstanceFlags::Destroyed | InstanceFlags::Deactivated))) {
            inst->xprevious = inst->x;
            inst->yprevious = inst->y;
            if (inst->GetPathIndex() >= 0) {
                inst->SetPathPositionPrevious(inst->GetPathPosition());
                g_SomeInstanceOnPath = true;
            }
            Instance_AdvanceAnimation(inst);
            if (inst->instFlags & InstanceFlags::TimelineRunning) timelines = true;
        }
        inst = next;
    }
    return timelines;
}

void LayersAndBeginStepSequences() {
    if (g_RunRoom) g_RunRoom->UpdateLayers();
    Layer_SequenceBeginStep();
}

void EffectAndSequenceSteps() {
    Call(g_RunHooks.effectsStep);
    Layer_SequenceStep();
}

// Stage 13 without a physics world: friction and gravity, paths, then the move by the speed, for
// every instance, those a path-end event creates in the stage too; only instances that existed
// before the stage get the path-end event.
void Motion() {
    if (!g_RunRoom) return;
    ProfileScope section(PROFILE_RUNNER, PROFILE_HANDLE_INSTANCE_MOVEMENT);
    if (g_RunRoom->physics && g_RunHooks.physicsStep) {
        g_RunHooks.physicsStep(GameSpeed_GetFPS(), g_SomeInstanceOnPath);
        return;
    }
    const uint64_t pass = Event_TakePass();
    for (CInstance* inst = g_RunRoom->active.first; inst;) {
        CInstance* next = inst->roomNext;
        if (!(inst->instFlags & kStageAbsentMask)) {
            const bool existedBefore = inst->creationStamp <= pass;
            inst->ApplyFrictionAndGravity();
            if (inst->GetPathIndex() >= 0 && inst->AdvancePath() && existedBefore)
                Event_Perform(inst, inst, EVENT_OTHER, kOtherEndOfPath);
            if (inst->hspeed != 0.0f || inst->vspeed != 0.0f)
                inst->SetPosition(inst->x + inst->hspeed, inst->y + inst->vspeed);
        }
        // Still in the list, the instance leads to what its event appended after it; taken out, the
        // walk goes on from where it was.
        if (inst->roomNext || g_RunRoom->active.last == inst) next = inst->roomNext;
        inst = next;
    }
}

void CollisionEvents() {
    if (g_RunRoom && !g_RunRoom->physics) Collision_RunEvents();
}

}  // namespace

// ---- frame body --------------------------------------------------------------------------------

namespace {

// The shared block's focus flag is the one the window's focus messages keep (set until the window
// loses the focus).
bool PausedInBackground() {
    return g_Options.skipFrameWhenInBackground && !__atomic_load_n(&Window_Block()->focused, __ATOMIC_SEQ_CST);
}

}  // namespace

void Run_FrameBody() {
    if (g_FrameCallback) {
        g_FrameCallback(&g_FrameContext);
        return;
    }
    if (!RunReplay_BeginFrame()) return;
    Run_FrameBegin();
    Call(g_RunHooks.applyQueuedLoad);
    Run_InputStep();
    if (PausedInBackground()) return;
    Run_Update();
    if (RoomChangeCode != kRoomChangeNone) return;
    Run_Draw();
    Run_CollectGarbage();
}

void Run_FrameBegin() {
    // A recorded run's frames read their clock from the recording.
    const int64_t now = RunReplay_Microseconds();
    g_Run.frameDelta = g_Run.frameBodyTime ? now - g_Run.frameBodyTime : 0;
    g_Run.frameBodyTime = now;
    { Marker marker("Garbage Collector", 0xFFFF0000u); }
    Call(g_RunHooks.flushRenderState);
}

void Run_InputStep() {
    Marker marker("IO&Kavoko", 0xFF00FF00u);
    IO_Update();
    Call(g_RunHooks.pauseEventUpkeep);
}

const UpdateStageHooks& Run_UpdateStages() {
    static UpdateStageHooks stages;
    stages.previousPositions = PreviousPositions;
    stages.listUpkeepAndSequenceBeginStep = LayersAndBeginStepSequences;
    stages.networkEvents = g_RunHooks.networkEvents;
    stages.keyboardEvents = IO_DispatchKeyboardEvents;
    stages.mouseEvents = IO_DispatchMouseEvents;
    stages.effectAndSequenceSteps = EffectAndSequenceSteps;
    stages.spriteMessages = g_RunHooks.spriteMessages;
    stages.motionPathsPhysics = Motion;
    stages.asyncRequests = Async_ProcessQueue;
    stages.collisionEvents = CollisionEvents;
    stages.sequenceEndStep = Layer_SequenceEndStep;
    stages.particles = g_RunHooks.particles;
    stages.processPendingChanges = Run_ProcessPendingChanges;
    return stages;
}

void Run_Update() {
    Marker marker("Update", 0xFF0000FFu);
    ProfileStepScope step;
    Event_RunUpdateStages(Run_UpdateStages());
    if (RoomChangeCode == kRoomChangeNone) Call(g_RunHooks.wallpaperMessages);
}

void Run_Draw() {
    {
        Marker marker("Draw", 0xFF00FFFFu);
        Call(g_RunHooks.textureManagerFrame);
        if (g_RunRoom) g_RunRoom->DeleteDestroyedInstances();
        if (g_Run.drawEventsEnabled) {
            {
                ProfileScope section(PROFILE_RUNNER, PROFILE_DRAW_ROOM);
                Call(g_RunHooks.drawRoom);
            }
            Run_ProcessPendingChanges();
        }
    }
    Video_Update();
    Run_ProcessPendingChanges();
    ++g_Run.frameCounter;
}

void Run_CollectGarbage() {
    if (RoomChangeCode != kRoomChangeNone) return;
    Marker marker("Garbage Collector", 0xFFFF0000u);
    GC_Collect(-1);  // one adaptive collection step
}

// ---- pending changes ---------------------------------------------------------------------------

void Run_ProcessPendingChanges() {
    ProfileScope section(PROFILE_RUNNER, PROFILE_UPDATE_ACTIVE_LISTS);
    if (InstanceActivationChanges.count > 0) {
        if (g_RunRoom) g_RunRoom->UpdateActiveLists();
        PointerList_Clear(&InstanceActivationChanges);
    }
    if (ObjectChangedInstances.count > 0) {
        // Taken as a copy: a list change inside the loop must not skip or repeat entries.
        std::vector<CInstance*> changed;
        for (int32_t i = 0; i < ObjectChangedInstances.count; ++i)
            changed.push_back(static_cast<CInstance*>(ObjectChangedInstances.items[i]));
        PointerList_Clear(&ObjectChangedInstances);
        for (CInstance* inst : changed) {
            inst->RejoinObjectLists();
            inst->instFlags &= ~InstanceFlags::ObjectChanged;
        }
    }
    if (!g_DepthChanges.empty()) {
        std::vector<int32_t> ids;
        ids.swap(g_DepthChanges);
        for (int32_t id : ids)
            if (CInstance* inst = Instance_Find(id)) Layer_FollowInstanceDepth(g_RunRoom, inst);
    }
    if (!g_ParticleRemovals.empty()) {
        std::vector<int32_t> ids;
        ids.swap(g_ParticleRemovals);
        for (int32_t id : ids) Call(g_RunHooks.removeParticleSystem, id);
    }
    Call(g_RunHooks.particleDepths);
    Call(g_RunHooks.audioSyncUpkeep);
}

void Run_RemoveFromPendingLists(CInstance* inst) {
    if (!inst) return;
    RemoveOne(InstanceActivationChanges, inst);
    RemoveOne(ObjectChangedInstances, inst);
    RemoveOne(g_DepthChanges, inst->id);
}

void Run_ClearPendingLists() {
    g_DepthChanges.clear();
    PointerList_Clear(&ObjectChangedInstances);
}

void Run_QueueActivationChange(CInstance* inst) {
    if (inst) PointerList_AddUnique(&InstanceActivationChanges, inst);
}

void Run_QueueObjectChange(CInstance* inst) {
    if (!inst) return;
    PointerList_AddUnique(&ObjectChangedInstances, inst);
    inst->instFlags |= InstanceFlags::ObjectChanged;
}

void Run_QueueDepthChange(CInstance* inst) {
    if (!inst) return;
    if (std::find(g_DepthChanges.begin(), g_DepthChanges.end(), inst->id) == g_DepthChanges.end())
        g_DepthChanges.push_back(inst->id);
}

void Run_QueueParticleSystemRemoval(int32_t id) {
    g_ParticleRemovals.push_back(id);
}

// ---- requests ----------------------------------------------------------------------------------

void Room_RequestGoto(int32_t room, int32_t) {
    if (RoomChangeCode == kRoomChangeEndGame || RoomChangeCode == kRoomChangeAbort) {
        DebugConsole->Output("Unable to change room when exiting the game\n");
        return;
    }
    g_Run.transitionKind = 0;
    RoomChangeCode = room;
    if (Room_Exists(room)) return;
    // Set before raising: the raise does not return once scripts run.
    RoomChangeCode = kRoomChangeAbort;
    Error_Raise("Unexisting room number: %d", room);
}

void Room_GotoNext() {
    if (g_Run.currentRoomIndex == Room_GetLast()) {
        RoomChangeCode = kRoomChangeAbort;
        Error_Raise("Moving to next room after the last room.");
        return;
    }
    Room_RequestGoto(Room_GetNext(g_Run.currentRoomIndex));
}

void Room_GotoPrevious() {
    if (g_Run.currentRoomIndex == Room_GetFirst()) {
        RoomChangeCode = kRoomChangeAbort;
        Error_Raise("Moving to previous room before the first room.");
        return;
    }
    Room_RequestGoto(Room_GetPrevious(g_Run.currentRoomIndex));
}

void Game_RequestRestart() {
    RoomChangeCode = kRoomChangeRestart;
    Call(g_RunHooks.debugRestartNotice);
}

void Game_End() {
    if (g_RunHooks.debuggerStopped && g_RunHooks.debuggerStopped()) return;
    struct EndingScope {
        EndingScope() { g_Run.gameEnding = true; }
        ~EndingScope() { g_Run.gameEnding = false; }
    } ending;
    Call(g_RunHooks.runEndOfGameCode);
    RoomChangeCode = kRoomChangeEndGame;
}

// ---- animation ---------------------------------------------------------------------------------

void Instance_AdvanceAnimation(CInstance* inst) {
    if (!inst) return;
    if (g_RunHooks.advanceSequenceSprite && g_RunHooks.advanceSequenceSprite(inst)) return;
    float spriteSpeed = 0.0f;
    int32_t speedType = kSpeedFramesPerSecond;
    if (!g_RunHooks.spritePlayback ||
        !g_RunHooks.spritePlayback(inst->spriteIndex, &spriteSpeed, &speedType)) {
        inst->imageIndex += inst->imageSpeed;
    } else if (speedType == kSpeedFramesPerGameFrame) {
        inst->imageIndex += inst->imageSpeed * spriteSpeed;
    } else {
        const double fps = GameSpeed_GetFPS();
        if (fps != 0.0) inst->imageIndex += static_cast<float>(spriteSpeed / fps) * inst->imageSpeed;
    }
    const int32_t n = inst->GetSpriteFrameCount();
    if (n <= 0) return;
    const float frames = static_cast<float>(n);
    bool wrapped = false;
    if (inst->imageIndex >= frames) {
        inst->wrapCarry += frames;
        inst->imageIndex -= frames;
        wrapped = true;
    } else if (inst->imageIndex < 0.0f) {
        inst->wrapCarry -= frames;
        inst->imageIndex += frames;
        wrapped = true;
    }
    if (wrapped) Event_Perform(inst, inst, EVENT_OTHER, kOtherAnimationEnd);
}

void Instance_SetSequenceFrame(CInstance* inst, float position, bool direct) {
    if (!inst) return;
    const float old = inst->sequenceHead;
    float imageIndex = -1.0f;
    const bool wrapped = g_RunHooks.sequenceWrap && g_RunHooks.sequenceWrap(inst, &position, &imageIndex);
    inst->sequenceHead = position;
    if (imageIndex >= 0.0f) inst->imageIndex = imageIndex;
    if (!direct) Call(g_RunHooks.sequenceMoments, inst, old, position);
    if (wrapped) Event_Perform(inst, inst, EVENT_OTHER, kOtherAnimationEnd);
}

// ---- rollback ----------------------------------------------------------------------------------

void Run_SetFrameCallback(RunFrameCallback callback) {
    g_FrameCallback = callback;
}
RunFrameContext* Run_GetFrameContext() {
    return &g_FrameContext;
}
int64_t Run_GetFrameNumber() {
    return g_FrameNumber;
}
void Run_SetFrameNumber(int64_t frame) {
    g_FrameNumber = frame;
    g_FrameContext.frame = frame;
}
int64_t Run_GetConfirmedFrame() {
    return g_ConfirmedFrame;
}
void Run_SetConfirmedFrame(int64_t frame) {
    g_ConfirmedFrame = frame;
}
void Run_SetRollbackActive(bool active) {
    g_RollbackActive = active;
}
bool Run_GetRollbackActive() {
    return g_RollbackActive;
}
void Run_SimulateStep(RunFrameContext*) {
    Run_Update();
}
