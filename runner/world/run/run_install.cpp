#include "runner/world/run/run_install.h"

#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/room/room_table.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

bool CurrentRoomPersistent() {
    return g_RunRoom && g_RunRoom->persistent;
}

bool RoomSize(int32_t* width, int32_t* height) {
    if (!g_RunRoom) return false;
    *width = g_RunRoom->width;
    *height = g_RunRoom->height;
    return true;
}

int64_t FrameDelta() {
    return g_Run.frameDelta;
}

bool GameRunning() {
    return g_Run.running;
}
bool WaitingForDebugger() {
    return g_Run.waitingForDebugger;
}
bool DrawEnabled() {
    return g_Run.drawEventsEnabled;
}
bool RoomChangePending() {
    return RoomChangeCode != kRoomChangeNone;
}

}  // namespace

void Run_InstallHooks() {
    g_InstanceWorldHooks.depthChanged = Run_QueueDepthChange;
    g_RoomTableHooks.freeLiveRooms = Run_FreeLiveRooms;
    g_EventRoomHooks.currentRoomPersistent = CurrentRoomPersistent;
    if (!g_EventStageHooks.roomSize) g_EventStageHooks.roomSize = RoomSize;
    if (!g_EventStageHooks.frameDeltaMicroseconds) g_EventStageHooks.frameDeltaMicroseconds = FrameDelta;
}

void Run_FillFrameDriverHooks(FrameDriverHooks* hooks) {
    if (!hooks) return;
    hooks->frameBody = Run_FrameBody;
    hooks->gameRunning = GameRunning;
    hooks->waitingForDebugger = WaitingForDebugger;
    hooks->drawEnabled = DrawEnabled;
    hooks->roomChangePending = RoomChangePending;
    hooks->handleRoomChange = Run_HandleRoomChange;
}
