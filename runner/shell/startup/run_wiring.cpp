#include "runner/shell/startup/run_wiring.h"

#include "runner/core/gc/collector.h"
#include "runner/graphics/draw/room_draw.h"
#include "runner/graphics/state/render_state.h"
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
}
