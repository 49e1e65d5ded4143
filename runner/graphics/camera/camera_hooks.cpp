// What the surface stack and the window mapping ask of the cameras, answered from the camera
// manager.
#include <cstring>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/view/view_setup.h"

namespace {

CCamera* Find(int32_t id) {
    return g_CameraManager.GetCamera(id);
}

}  // namespace

int32_t Camera_SurfaceActive(float area[5], float view[16], float projection[16]) {
    const CCamera* c = g_CameraManager.GetActiveCamera();
    if (!c) {
        GR_GetView(area);
        GR_GetMatrix(kMatrixView, view);
        GR_GetMatrix(kMatrixProjection, projection);
        return -1;
    }
    const float values[5] = {c->viewRectX, c->viewRectY, c->viewRectWidth, c->viewRectHeight, c->angle};
    std::memcpy(area, values, sizeof values);
    c->GetViewMatrix(view);
    c->GetProjMatrix(projection);
    return c->id;
}

namespace {

void SetMatricesAndApply(CCamera* c, const float view[16], const float projection[16]) {
    c->SetViewMatrix(view);
    c->SetProjMatrix(projection);
    c->Apply();
}

}  // namespace

void Camera_RestoreForSurface(int32_t id, const float area[5], const float view[16], const float projection[16]) {
    CCamera* c = id >= 0 ? Find(id) : nullptr;
    if (c) {
        g_CameraManager.SetActiveCamera(id);
        SetMatricesAndApply(c, view, projection);
        if (id != defaultCameraId) return;
    }
    CCamera* active = g_CameraManager.GetActiveCamera();
    Camera_SetupView2D(area[0], area[1], area[2], area[3], area[4], active ? active->id : -1);
    if (!active) {
        // No camera to set up: the area and the matrices the entry saved come back as they were.
        GR_RecordViewArea(area[0], area[1], area[2], area[3], area[4]);
        GR_SetViewProjMatrices(nullptr, view, projection);
    }
    if (id != -1 && active) SetMatricesAndApply(active, view, projection);
}

bool Camera_WindowMatrices(int32_t id, float invViewProj[16], float viewProj[16]) {
    CCamera* c = Find(id);
    if (!c) return false;
    if (c->dirty) c->Rebuild();
    c->GetInvViewProjMatrix(invViewProj);
    c->GetViewProjMatrix(viewProj);
    return true;
}
