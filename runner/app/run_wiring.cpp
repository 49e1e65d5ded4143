#include "runner/app/run_wiring.h"

#include "runner/audio/runner/runner_audio.h"
#include "runner/core/compiled/compiled.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/font/text.h"
#include "runner/shell/video/video_player.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/game_window.h"
#include "runner/graphics/window/window_views.h"
#include "runner/library/system/system_builtins.h"
#include "runner/objects/event/stages.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/datafile/options.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/run_replay.h"
#include "runner/sprites/sprite.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

template <typename F>
void Fill(F& slot, F value) {
    if (!slot) slot = value;
}

// A sprite's own playback speed and its unit, which instances and layer sprites animate by.
bool SpritePlayback(int32_t sprite, float* speed, int32_t* speedType) {
    const CSprite* data = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
    if (!data) return false;
    *speed = data->playbackSpeed;
    *speedType = data->playbackSpeedType;
    return true;
}

bool CurrentRoomForDrawing(RoomDrawRoom* out) {
    const CRoom* room = g_RunRoom;
    if (!room) return false;
    out->width = room->width;
    out->height = room->height;
    out->colour = room->colour;
    out->showColour = room->showColour;
    out->clearDisplay = room->clearDisplayBuffer;
    out->viewsEnabled = room->enableViews;
    out->clearViewBackground = room->clearViewportBackground;
    for (int i = 0; i < 8; ++i) {
        const RoomView& v = room->views[i];
        RoomDrawView& d = out->views[i];
        d.visible = v.visible;
        d.x = v.xview;
        d.y = v.yview;
        d.width = v.wview;
        d.height = v.hview;
        d.angle = v.angle;
        d.portX = v.xport;
        d.portY = v.yport;
        d.portWidth = v.wport;
        d.portHeight = v.hport;
        d.cameraId = v.cameraID;
        d.surfaceId = v.surfaceId;
    }
    return true;
}

bool CurrentRoomSize(int32_t* width, int32_t* height) {
    const CRoom* room = g_RunRoom;
    if (!room) return false;
    *width = room->width;
    *height = room->height;
    return true;
}

// The current room as the view bookkeeping reads it (window-to-room mapping, display size).
bool CurrentRoomForViews(bool* viewsEnabled, int32_t* width, int32_t* height) {
    if (!CurrentRoomSize(width, height)) return false;
    *viewsEnabled = g_RunRoom->enableViews;
    return true;
}

bool CurrentRoomView(int32_t index, RoomViewInfo* out) {
    const CRoom* room = g_RunRoom;
    if (!room || index < 0 || index >= 8) return false;
    const RoomView& v = room->views[index];
    *out = RoomViewInfo{v.visible,
                        v.cameraID,
                        v.surfaceId,
                        static_cast<float>(v.xport),
                        static_cast<float>(v.yport),
                        static_cast<float>(v.wport),
                        static_cast<float>(v.hport),
                        v.xview,
                        v.yview,
                        v.wview,
                        v.hview,
                        v.angle};
    return true;
}

bool RoomViewsEnabled() {
    return g_RunRoom && g_RunRoom->enableViews;
}

bool RoomViewVisible(int32_t view) {
    return g_RunRoom && view >= 0 && view < 8 && g_RunRoom->views[view].visible;
}

// A view drawing into a surface of its own is no window view for the mouse.
bool RoomViewVisibleOnScreen(int32_t view, int32_t* surfaceId) {
    *surfaceId = RoomViewVisible(view) ? g_RunRoom->views[view].surfaceId : -1;
    return RoomViewVisible(view);
}

// The room size a perspective view covers; the caller keeps 1 x 1 without a room.
void RoomSizeForPerspective(int32_t* width, int32_t* height) {
    CurrentRoomSize(width, height);
}

// A game starts from the render state its start left on the stack's bottom entry (a restart
// drops what the last game did to it), and leaves that entry there again. The first start finds
// the stack empty: its bottom entry was never written, so nothing is taken from it.
void StartGameRenderState() {
    if (RenderStateManager::state.depth > 0) RenderStateManager::PopState(false);
    RenderStateManager::PushState();
}

}  // namespace

void Startup_WireRun() {
    RunHooks& h = g_RunHooks;
    // Frame body: the render state and drawing.
    Fill(
        h.flushRenderState, +[] { RenderStateManager::Flush(); });
    Fill(h.pauseEventUpkeep, Pause_Step);
    Fill(h.drawRoom, Room_Draw);
    Fill(h.spritePlayback, SpritePlayback);
    Fill(g_RoomWorldHooks.spritePlayback, SpritePlayback);
    Fill(h.sizeApplicationSurface, Room_ApplyDisplaySize);
    // Game start and end.
    Fill(h.renderStatePopPush, StartGameRenderState);
    Fill(h.stopAudio, Audio_StopAll);
    Fill(h.audioSyncUpkeep, Audio_SyncGroupUpkeep);
    Fill(
        h.resetCursor, +[] { GR_Window_SetCursor(0); });  // the default cursor
    Fill(
        h.renderStateDefaults, +[] {
            RenderStateManager::SetDefaults();
            GR_Draw_ResetState(g_PreGraphics.defaultDrawColour);
            // A restarted game starts without the font and alignments the last one chose.
            Text_Reset();
        });

    // The current room as the renderer, the view bookkeeping and the event stages read it.
    Fill(g_RoomDrawHooks.currentRoom, CurrentRoomForDrawing);
    Fill(g_RoomDrawHooks.pendingChanges, Run_ProcessPendingChanges);
    ViewSetupHooks views;
    views.room = CurrentRoomForViews;
    views.roomView = CurrentRoomView;
    views.frameNumber = [] { return g_Run.frameCounter; };
    View_SetHooks(views);
    WindowViewHooks windowViews;
    windowViews.currentRoom = CurrentRoomSize;
    windowViews.roomViewVisible = RoomViewVisibleOnScreen;
    GR_Window_SetViewHooks(windowViews);
    GR_SetRoomSizeHook(RoomSizeForPerspective);
    Fill(g_EventStageHooks.viewsEnabled, RoomViewsEnabled);
    Fill(g_EventStageHooks.viewVisible, RoomViewVisible);
}
