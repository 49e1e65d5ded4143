#include "runner/graphics/draw/room_draw.h"

#include <algorithm>
#include <cmath>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/game_window.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"

RoomDrawHooks g_RoomDrawHooks;

namespace {

constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawGui = 64;

bool HasDrawEvent(const CInstance* inst, int32_t subtype) {
    const CObject* object = Object_Get(inst->objectIndex);
    return object && object->HasEvent(EVENT_DRAW, subtype);
}

void RunDrawEvents(const std::vector<CInstance*>& instances, int32_t subtype,
                   const std::vector<RoomDrawable>* drawables = nullptr) {
    size_t next = 0;
    // Deeper elements go before an instance; those of its depth after the instances of that depth.
    auto drawDeeperThan = [&](double depth) {
        for (; drawables && next < drawables->size() && (*drawables)[next].depth > depth; ++next)
            (*drawables)[next].draw((*drawables)[next].item);
    };
    for (CInstance* inst : instances) {
        drawDeeperThan(inst->depth);
        if (inst->HasFlag(InstanceFlags::Absent)) continue;
        if (subtype == kDrawNormal && !HasDrawEvent(inst, subtype) && g_RoomDrawHooks.drawInstanceSprite)
            g_RoomDrawHooks.drawInstanceSprite(inst);
        else
            Event_Perform(inst, inst, EVENT_DRAW, subtype);
    }
    drawDeeperThan(-HUGE_VAL);
}

// One view drawn through its camera: begin script, the camera applied, the Draw events, end script.
// A view whose camera is gone shows its own rectangle.
void DrawThroughCamera(int32_t cameraId, const RoomDrawView& view, const std::vector<CInstance*>& instances,
                       const std::vector<RoomDrawable>& drawables) {
    CCamera* camera = g_CameraManager.SetActiveCamera(cameraId);
    if (camera) {
        camera->RunBeginScript();
        camera->Apply();
    } else {
        GR_SetView(view.x, view.y, view.width, view.height, view.angle);
    }
    RunDrawEvents(instances, kDrawNormal, &drawables);
    VertexBuilder_Flush();
    if (CCamera* active = g_CameraManager.GetActiveCamera()) active->RunEndScript();
    g_CameraManager.SetActiveCamera(-1);
}

}  // namespace

void RoomDraw_CollectInstances(std::vector<CInstance*>* out) {
    out->clear();
    CInstance* active = nullptr;
    CInstance* deactivated = nullptr;
    if (!g_InstanceWorldHooks.currentRoomLists ||
        !g_InstanceWorldHooks.currentRoomLists(&active, &deactivated))
        return;
    for (CInstance* inst = active; inst; inst = inst->roomNext)
        if (inst->HasFlag(InstanceFlags::Visible) && !inst->HasFlag(InstanceFlags::Absent))
            out->push_back(inst);
    std::stable_sort(out->begin(), out->end(),
                     [](const CInstance* a, const CInstance* b) { return a->depth > b->depth; });
}

void Room_Draw() {
    RoomDrawRoom room;
    if (!g_RoomDrawHooks.currentRoom || !g_RoomDrawHooks.currentRoom(&room)) return;
    // The views' cameras and the window-to-room mapping follow this frame's views.
    Room_UpdateViews();
    if (room.clearDisplay) GR_D3D_Clear(GR_GameWindow.windowColour, 1.0f, 0, 1);
    if (room.showColour) GR_D3D_Clear(0xFF000000u | (room.colour & 0xFFFFFFu), 1.0f, 0, 1);

    std::vector<CInstance*> instances;
    RoomDraw_CollectInstances(&instances);
    std::vector<RoomDrawable> drawables;
    if (g_RoomDrawHooks.layerDrawables) g_RoomDrawHooks.layerDrawables(&drawables);
    std::stable_sort(drawables.begin(), drawables.end(),
                     [](const RoomDrawable& a, const RoomDrawable& b) { return a.depth > b.depth; });
    if (room.viewsEnabled) {
        for (const RoomDrawView& view : room.views) {
            if (!view.visible) continue;
            GR_D3D_SetViewport(view.portX, view.portY, view.portWidth, view.portHeight);
            DrawThroughCamera(view.cameraId, view, instances, drawables);
        }
    } else {
        GR_D3D_SetViewport(0, 0, room.width, room.height);
        const float w = static_cast<float>(room.width), h = static_cast<float>(room.height);
        Camera_ApplyDefaultView(0, 0, w, h, 0);
        const CCamera* camera = g_CameraManager.GetActiveCamera();
        RoomDrawView whole;
        whole.width = w;
        whole.height = h;
        DrawThroughCamera(camera ? camera->id : -1, whole, instances, drawables);
    }
    VertexBuilder_Flush();
    GR_RestoreGuiTransform();
    RunDrawEvents(instances, kDrawGui);
    VertexBuilder_Flush();
}
