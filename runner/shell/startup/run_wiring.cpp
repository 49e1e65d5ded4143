#include "runner/shell/startup/run_wiring.h"

#include "runner/core/gc/collector.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/state/render_state.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_state.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

template <typename F>
void Fill(F& slot, F value) {
    if (!slot) slot = value;
}

bool CurrentRoomForDrawing(RoomDrawRoom* out) {
    const CRoom* room = Run_Room;
    if (!room) return false;
    out->width = room->width;
    out->height = room->height;
    out->colour = room->colour;
    out->showColour = room->showColour;
    out->viewsEnabled = room->enableViews;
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
    }
    return true;
}

// The current room as the view bookkeeping reads it (window-to-room mapping, display size).
bool CurrentRoomForViews(bool* viewsEnabled, int32_t* width, int32_t* height) {
    const CRoom* room = Run_Room;
    if (!room) return false;
    *viewsEnabled = room->enableViews;
    *width = room->width;
    *height = room->height;
    return true;
}

bool CurrentRoomView(int32_t index, RoomViewInfo* out) {
    const CRoom* room = Run_Room;
    if (!room || index < 0 || index >= 8) return false;
    const RoomView& v = room->views[index];
    *out = RoomViewInfo{v.visible,
                        v.cameraID,
                        -1,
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

}  // namespace

void Startup_WireRun() {
    RunHooks& h = g_RunHooks;
    Fill(
        h.flushRenderState, +[] { RenderStateManager::Flush(); });
    Fill(h.inputUpdate, IO_Update);
    Fill(h.clearInput, IO_ClearState);
    Fill(h.keyboardEvents, IO_DispatchKeyboardEvents);
    Fill(h.mouseEvents, IO_DispatchMouseEvents);
    Fill(h.asyncRequests, Async_ProcessQueue);
    Fill(
        h.collectGarbage, +[] { GC_Collect(-1); });
    Fill(
        h.collect, +[](int32_t generations) { GC_Collect(generations); });
    Fill(h.drawRoom, Room_Draw);
    Fill(g_RoomDrawHooks.currentRoom, CurrentRoomForDrawing);
    Fill(h.sizeApplicationSurface, Room_ApplyDisplaySize);
    ViewSetupHooks views;
    views.room = CurrentRoomForViews;
    views.roomView = CurrentRoomView;
    View_SetHooks(views);
}
