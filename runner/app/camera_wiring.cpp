#include "runner/app/camera_wiring.h"

#include "runner/graphics/camera/camera.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/room/room_table.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

bool RoomSize(int32_t* width, int32_t* height) {
    if (!g_RunRoom) return false;
    *width = g_RunRoom->width;
    *height = g_RunRoom->height;
    return true;
}

bool RoomViewCameras(int32_t ids[8]) {
    if (!g_RunRoom) return false;
    for (int i = 0; i < 8; ++i) ids[i] = g_RunRoom->views[i].cameraID;
    return true;
}

int32_t CameraForRoomView(const RoomView& v) {
    return g_CameraManager
        .CreateCameraFromRoomView(static_cast<int32_t>(v.xview), static_cast<int32_t>(v.yview),
                                  static_cast<int32_t>(v.wview), static_cast<int32_t>(v.hview), v.hborder,
                                  v.vborder, v.hspeed, v.vspeed, v.object)
        ->id;
}

int32_t CloneCamera(int32_t id, bool roomInstance) {
    CCamera* c = g_CameraManager.CloneCamera(id);
    if (!c) return -1;
    c->roomInstance = roomInstance;
    return c->id;
}

bool ViewInverseViewProjection(int32_t view, float matrix[16]) {
    if (!g_RunRoom || view < 0 || view >= 8) return false;
    CCamera* c = g_CameraManager.GetCamera(g_RunRoom->views[view].cameraID);
    if (!c) return false;
    if (c->dirty) c->Rebuild();
    c->GetInvViewProjMatrix(matrix);
    return true;
}

}  // namespace

void Startup_MoveViewCamera(int32_t camera, ViewAreaField field, float value) {
    CCamera* c = g_CameraManager.GetCamera(camera);
    if (!c) return;
    switch (field) {
        case ViewAreaField::X:
            c->viewRectX = value;
            break;
        case ViewAreaField::Y:
            c->viewRectY = value;
            break;
        case ViewAreaField::Width:
            c->viewRectWidth = value;
            break;
        case ViewAreaField::Height:
            c->viewRectHeight = value;
            break;
        case ViewAreaField::Angle:
            c->angle = value;
            break;
    }
    c->dirty = true;
}

void Startup_ResetCameras() {
    Camera_ResetForGameData();
}

void Startup_WireCameras() {
    CameraWorldHooks world;
    world.roomSize = RoomSize;
    world.roomViewCameras = RoomViewCameras;
    Camera_SetWorldHooks(world);

    g_RoomWorldHooks.createCamera = CameraForRoomView;
    g_RoomWorldHooks.cloneCamera = CloneCamera;
    g_RoomWorldHooks.destroyCamera = [](int32_t id) { g_CameraManager.DestroyCamera(id); };
    g_RoomTableHooks.markLoadedCameras = Camera_MarkLoadedCameras;
    g_RunHooks.setUpRoomViews = [] { g_CameraManager.RoomStart(); };
    g_RunHooks.dropUnkeptCameras = [] { g_CameraManager.RoomEnd(); };
    g_RunHooks.setCameraKept = [](int32_t id, bool kept) {
        if (CCamera* c = g_CameraManager.GetCamera(id)) c->keepWithRoom = kept;
    };
    g_EventStageHooks.viewInverseViewProjection = ViewInverseViewProjection;
}
